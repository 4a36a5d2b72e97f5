/*
 * Finds a face for a font description, measures UTF-8 text and blends it into a pixel image with
 * FreeType. The library and faces are shared, so they are used under one mutex; faceFor() starts
 * the library on first need and caches each lookup. layout() is the common glyph walk: textWidth()
 * runs it for the width alone, drawText() once to align and once to paint. acquire() and release()
 * count users, and the last release frees faces and library.
 */
#include "kit/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "kit/Compositing.h"
#include "kit/EmbeddedFonts.h"
#include "kit/FontDirectories.h"

namespace fonts {
namespace {

// face stays null if even the embedded data failed to open; that result is cached too, so callers
// must test it.
struct LoadedFace {
    FT_Face face = nullptr;
    std::string source;
};

struct Engine {
    std::mutex mutex;
    int users = 0;
    bool systemFonts = true;
    FT_Library library = nullptr;
    std::map<std::pair<std::string, bool>, LoadedFace> faces; // by lower-case name and boldness
    std::vector<std::string> fontFiles;                          // found once per library
    bool scanned = false;
};

Engine& engine() {
    static Engine e;
    return e;
}

std::string lower(std::string s) {
    // The cast matters because std::tolower is undefined for negative char values other than EOF.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void freeFaces(Engine& e) {
    // Faces go first, because FT_Done_FreeType also destroys the faces still open in the library
    // and would leave these handles dangling.
    for (auto& [key, loaded] : e.faces)
        if (loaded.face) FT_Done_Face(loaded.face);
    e.faces.clear();
    if (e.library) FT_Done_FreeType(e.library);
    e.library = nullptr;
    e.fontFiles.clear();
    e.scanned = false;
}

bool ensureLibrary(Engine& e) {
    if (e.library) return true;
    return FT_Init_FreeType(&e.library) == 0;
}

void scanFontFiles(Engine& e) {
    if (e.scanned) return;
    // Set before the walk, so missing or unreadable folders are not searched again at each lookup.
    e.scanned = true;
    for (const std::string& dir : systemFontDirectories()) {
        std::error_code ec;
        // With the error_code overload a missing folder sets ec and skips the loop instead of
        // throwing; the next folder starts with a fresh ec.
        std::filesystem::recursive_directory_iterator it(dir, std::filesystem::directory_options::skip_permission_denied, ec);
        for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const std::string ext = lower(it->path().extension().string());
            if (ext == ".ttf" || ext == ".otf" || ext == ".ttc") e.fontFiles.push_back(it->path().string());
        }
    }
}

// File stems under which the face "name" (lower case, spaces removed) is
// commonly installed: verdana.ttf / verdanab.ttf on Windows, Verdana.ttf /
// Verdana_Bold.ttf in Linux core-font packages.
std::vector<std::string> candidateStems(const std::string& name, bool bold) {
    if (!bold) return {name, name + "-regular", name + "_regular"};
    return {name + "b", name + "bd", name + "_bold", name + "-bold", name + "bold"};
}

FT_Face openSystemFace(Engine& e, const std::string& wanted, bool bold, std::string& source) {
    scanFontFiles(e);
    // File names are compared without spaces, "times new roman" as "timesnewroman", but the family
    // name below is compared with them.
    std::string compact;
    for (char c : wanted)
        if (c != ' ') compact += c;
    // Stems form the outer loop, so an earlier stem wins whatever order the files were found in.
    for (const std::string& stem : candidateStems(compact, bold)) {
        for (const std::string& file : e.fontFiles) {
            if (lower(std::filesystem::path(file).stem().string()) != stem) continue;
            FT_Face face = nullptr;
            // Index 0 opens the first face of a .ttc collection.
            if (FT_New_Face(e.library, file.c_str(), 0, &face) != 0) continue;
            // The file name only shortlists; the face's own family name and bold flag decide, and
            // a face that fails is closed again.
            const bool familyMatches = face->family_name && lower(face->family_name) == wanted;
            const bool boldMatches = ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0) == bold;
            if (familyMatches && boldMatches) {
                source = file;
                return face;
            }
            FT_Done_Face(face);
        }
    }
    return nullptr;
}

// Called with the mutex held.
LoadedFace* faceFor(Engine& e, const CFontDesc& font) {
    if (!ensureLibrary(e)) return nullptr;
    const bool bold = (font.getStyle() & kBoldFace) != 0;
    const auto key = std::make_pair(lower(font.getName()), bold);
    if (auto it = e.faces.find(key); it != e.faces.end()) return &it->second;
    LoadedFace loaded;
    if (e.systemFonts && !key.first.empty()) loaded.face = openSystemFace(e, key.first, bold, loaded.source);
    if (loaded.face == nullptr) {
        const EmbeddedFace embedded = embeddedFace(bold);
        if (FT_New_Memory_Face(e.library, embedded.data, FT_Long(embedded.size), 0, &loaded.face) != 0)
            loaded.face = nullptr;
        loaded.source = std::string("embedded:") + embedded.name;
    }
    // Map elements keep their address when others are added, so the pointer lasts until the cache
    // is cleared. Callers therefore use it under the same lock.
    return &e.faces.emplace(key, loaded).first->second;
}

// Decodes one UTF-8 code point; malformed bytes become U+FFFD.
char32_t nextCodePoint(const unsigned char*& p) {
    const unsigned char c = *p++;
    if (c < 0x80) return c;
    // The lead byte tells how many continuation bytes follow; 0x80 to 0xBF cannot start a
    // character and gives -1.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // The shifted mask keeps the lead byte's payload: 0xC3 leaves 3, and a following 0xA9 makes (3
    // << 6) | 0x29 = 0xE9.
    char32_t cp = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        // The byte that breaks a sequence is not consumed, so decoding resumes there and a cut-off
        // sequence cannot run past the terminating zero.
        if ((*p & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    return cp;
}

bool setSize(FT_Face face, const CFontDesc& font) {
    // One cached face serves all sizes, so the size has to be set again before each use; it is
    // held to 1..512 pixels.
    const int px = std::clamp(font.getSize(), 1, 512);
    return FT_Set_Pixel_Sizes(face, 0, FT_UInt(px)) == 0;
}

// Walks the glyphs of the text, calling visit(slot, penX) with the pen in pixels.
template <typename Visit>
int layout(FT_Face face, const char* utf8, bool render, Visit&& visit) {
    FT_Pos pen = 0; // 26.6
    FT_UInt previous = 0;
    const bool kerning = FT_HAS_KERNING(face);
    for (auto p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
        const FT_UInt index = FT_Get_Char_Index(face, nextCodePoint(p));
        // Index 0 means the face lacks the character, so no kerning is applied next to it.
        if (kerning && previous && index) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0) pen += delta.x;
        }
        if (FT_Load_Glyph(face, index, render ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) == 0) {
            // The pen counts 64ths of a pixel and adding 32 rounds to nearest: 100 units give 132
            // >> 6 = 2. A glyph that fails to load is skipped without advancing.
            visit(face->glyph, int((pen + 32) >> 6));
            pen += face->glyph->advance.x;
        }
        previous = index;
    }
    return int((pen + 32) >> 6);
}

} // namespace

void acquire() {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    ++e.users;
}

void release() {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    // The first test keeps a surplus release() from taking the count below zero.
    if (e.users > 0 && --e.users == 0) freeFaces(e);
}

void setSystemFontsEnabled(bool enabled) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    if (e.systemFonts == enabled) return;
    e.systemFonts = enabled;
    // Cached faces were chosen under the old setting, so they are dropped and looked up again; the
    // library and the list of font files stay.
    for (auto& [key, loaded] : e.faces)
        if (loaded.face) FT_Done_Face(loaded.face);
    e.faces.clear();
}

std::string faceSource(const CFontDesc& font) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    LoadedFace* f = faceFor(e, font);
    return f ? f->source : std::string();
}

int textWidth(const CFontDesc& font, const char* utf8) {
    if (utf8 == nullptr) return 0;
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    LoadedFace* f = faceFor(e, font);
    if (f == nullptr || f->face == nullptr || !setSize(f->face, font)) return 0;
    return layout(f->face, utf8, false, [](FT_GlyphSlot, int) {});
}

void drawText(PixelImage& surface, const CRect& clip, const CFontDesc& font, CColor colour, const char* utf8,
              const CRect& box, CHoriTxtAlign align) {
    if (utf8 == nullptr || *utf8 == 0 || colour.alpha == 0) return;
    CRect area = box;
    // Limits writing to pixels inside box, clip and surface. Alignment below still uses box, so a
    // partly clipped text keeps its place.
    area.bound(clip).bound(surface.bounds());
    if (area.isEmpty()) return;
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    LoadedFace* f = faceFor(e, font);
    if (f == nullptr || f->face == nullptr || !setSize(f->face, font)) return;
    FT_Face face = f->face;

    const int width = layout(face, utf8, false, [](FT_GlyphSlot, int) {});
    int originX = box.left;
    // Text wider than the box sticks out evenly: 80 pixels in a box of 50 start 15 left of it.
    if (align == kCenterText) originX = box.left + (box.width() - width) / 2;
    else if (align == kRightText) originX = box.right - width;
    const int ascender = int((face->size->metrics.ascender + 63) >> 6);
    // FreeType gives the descender as a negative number, hence the sign change; adding 63 rounds
    // up to whole pixels.
    const int descender = int((-face->size->metrics.descender + 63) >> 6);
    // Centres the line height: in a box 20 high, ascender 12 and descender 4 put the baseline at
    // top + 2 + 12.
    const int baseline = box.top + (box.height() - (ascender + descender)) / 2 + ascender;

    const uint8_t src[4] = {colour.red, colour.green, colour.blue, colour.alpha};
    layout(face, utf8, true, [&](FT_GlyphSlot slot, int penX) {
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
        const int x0 = originX + penX + slot->bitmap_left;
        // bitmap_top counts upwards from the baseline while y grows down, so it is subtracted.
        const int y0 = baseline - slot->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row) {
            const int y = y0 + int(row);
            if (y < area.top || y >= area.bottom) continue;
            // Rows lie pitch bytes apart, which can differ from the bitmap's width.
            const unsigned char* coverage = bm.buffer + ptrdiff_t(row) * bm.pitch;
            for (unsigned col = 0; col < bm.width; ++col) {
                const int x = x0 + int(col);
                if (x < area.left || x >= area.right || coverage[col] == 0) continue;
                // Coverage acts as the opacity: 128 with an opaque colour blends at 128 * 255 /
                // 65025, about half.
                compositing::blendOver(surface.pixel(x, y), src, coverage[col]);
            }
        }
    });
}

} // namespace fonts
