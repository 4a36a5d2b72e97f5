#pragma once
// A decoded PNG for the artwork tests: the file's own format (bit depth, colour type) and its pixels
// as straight 8-bit RGBA, row by row from the top.
#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct PngImage {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = -1;   // PNG colour type as stored (6 = RGBA)
    std::vector<Rgba> pixels;

    const Rgba& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Rows [top, top + rows) as an image of their own (one frame of a strip, one button state).
    PngImage rows(int top, int count) const;
};

// Reads the file; on failure returns an image of width 0 and puts the reason into error.
PngImage loadPng(const std::string& path, std::string& error);

// Source-over of straight-alpha src onto an opaque dst pixel.
Rgba over(const Rgba& src, const Rgba& dst);
