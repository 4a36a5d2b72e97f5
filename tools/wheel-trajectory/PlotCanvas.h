#pragma once
// PlotCanvas: a CPU-drawn RGBA image for simple line plots: filled
// rectangles, one-pixel lines, dashed lines and tiny-font text.

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
    uint8_t r, g, b, a;
};

class PlotCanvas {
public:
    PlotCanvas(int width, int height, Rgba background);

    int width() const { return w; }
    int height() const { return h; }
    const std::vector<uint8_t>& pixels() const { return rgba; } // row-major, 4 bytes per pixel

    void fillRect(int x0, int y0, int x1, int y1, Rgba colour); // inclusive corners, clipped
    void line(double x0, double y0, double x1, double y1, Rgba colour, int thickness = 1);
    void dashedHorizontal(int x0, int x1, int y, Rgba colour, int dash = 6);
    void text(int x, int y, const std::string& s, Rgba colour, int scale = 1); // top-left origin

private:
    void plot(int x, int y, Rgba colour);
    int w, h;
    std::vector<uint8_t> rgba;
};

// Writes the canvas as an 8-bit RGBA PNG; false when the file cannot be written.
bool writePng(const PlotCanvas& canvas, const std::string& path);
