/*
 * Draws shapes by setting single pixels in a memory buffer and saves the result through libpng.
 * All drawing ends in plot(), which drops pixels outside the canvas, so shapes may hang over the
 * edges. A new colour replaces the old one, alpha included, without blending.
 */
#include "PlotCanvas.h"

#include <cmath>
#include <cstdio>

#include <png.h>

#include "TinyFont.h"

PlotCanvas::PlotCanvas(int width, int height, Rgba background)
    : w(width), h(height), rgba(static_cast<size_t>(width) * height * 4) {
    fillRect(0, 0, w - 1, h - 1, background);
}

void PlotCanvas::plot(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void PlotCanvas::fillRect(int x0, int y0, int x1, int y1, Rgba c) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            plot(x, y, c);
}

void PlotCanvas::line(double x0, double y0, double x1, double y1, Rgba c, int thickness) {
    const double dx = x1 - x0, dy = y1 - y0;
    // One step per pixel along the longer axis leaves no gaps, and the extra 1 keeps the division
    // by steps valid when both ends coincide.
    const int steps = static_cast<int>(std::ceil(std::fmax(std::fabs(dx), std::fabs(dy)))) + 1;
    const int half = thickness / 2;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const int x = static_cast<int>(std::lround(x0 + dx * t));
        const int y = static_cast<int>(std::lround(y0 + dy * t));
        // Thickness 3 at x = 10 covers 9 to 11; thickness 2 covers 9 to 10.
        fillRect(x - half, y - half, x - half + thickness - 1, y - half + thickness - 1, c);
    }
}

void PlotCanvas::dashedHorizontal(int x0, int x1, int y, Rgba c, int dash) {
    // With dash 6, the first six pixels are drawn, the next six skipped, and so on. dash must not
    // be 0.
    for (int x = x0; x <= x1; ++x)
        if (((x - x0) / dash) % 2 == 0)
            plot(x, y, c);
}

void PlotCanvas::text(int x, int y, const std::string& s, Rgba c, int scale) {
    for (char ch : s) {
        if (const uint8_t* rows = tinyGlyph(ch)) {
            for (int row = 0; row < kGlyphHeight; ++row)
                for (int col = 0; col < kGlyphWidth; ++col)
                    if (rows[row] & (0x10 >> col))
                        fillRect(x + col * scale, y + row * scale, x + (col + 1) * scale - 1,
                                 y + (row + 1) * scale - 1, c);
        }
        // A character without a glyph still advances, leaving a blank: 12 pixels at scale 2.
        x += (kGlyphWidth + 1) * scale;
    }
}

bool writePng(const PlotCanvas& canvas, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp(), which then returns nonzero and
    // enters the cleanup. png and info are set before it and not changed until the final cleanup,
    // so they are still valid after a jump.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, canvas.width(), canvas.height(), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const uint8_t* base = canvas.pixels().data();
    for (int y = 0; y < canvas.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(base + static_cast<size_t>(y) * canvas.width() * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}
