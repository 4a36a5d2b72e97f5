/*
 * Parses the resource script once and decodes each listed image on first request, keeping both in
 * function statics so that later lookups return references to the same objects.
 */
#include "tests/artwork/ArtworkResources.h"

#include <map>

std::string resourcePath(const std::string& fileName) {
    return std::string(SONDREL_RESOURCES_DIR) + "/" + fileName;
}

const ResourceScript& resourceScript() {
    static const ResourceScript script = readResourceScript(resourcePath("Sondrel.rc"));
    return script;
}

const PngImage& resource(int number) {
    static std::map<int, PngImage> cache;
    static const PngImage empty;
    auto found = cache.find(number);
    if (found != cache.end())
        return found->second;
    auto name = resourceScript().files.find(number);
    if (name == resourceScript().files.end())
        return empty;
    std::string error;
    // Map nodes stay put, so references returned earlier survive later insertions.
    return cache.emplace(number, loadPng(resourcePath(name->second), error)).first->second;
}
