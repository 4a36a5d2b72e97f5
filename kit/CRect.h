/*
 * Provides the point and rectangle arithmetic behind layout, hit tests and clipping. The methods
 * that move or combine rectangles change the object in place and return it, so calls can be
 * chained, but a caller that still needs the old rectangle must copy it first. Nothing reorders
 * the edges: a rectangle built with right < left has a negative width and counts as empty.
 */
#pragma once
// Integer pixel geometry of the kit. Coordinates grow right (x) and down (y);
// a rectangle covers left <= x < right and top <= y < bottom.
#include <algorithm>

using CCoord = int;

struct CPoint {
    CCoord x = 0;
    CCoord y = 0;

    constexpr CPoint() = default;
    constexpr CPoint(CCoord px, CCoord py) : x(px), y(py) {}
    constexpr CPoint& offset(CCoord dx, CCoord dy) { x += dx; y += dy; return *this; }
    friend constexpr bool operator==(const CPoint&, const CPoint&) = default;
};

struct CRect {
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(CCoord l, CCoord t, CCoord r, CCoord b) : left(l), top(t), right(r), bottom(b) {}
    constexpr CRect(CPoint topLeft, CCoord width, CCoord height)
        : left(topLeft.x), top(topLeft.y), right(topLeft.x + width), bottom(topLeft.y + height) {}

    constexpr CCoord width() const { return right - left; }
    constexpr CCoord height() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr CPoint topLeft() const { return {left, top}; }

    constexpr bool pointInside(CPoint p) const {
        // With left 0 and right 10, x = 9 is inside and x = 10 is not, so two rectangles that
        // share an edge do not both claim a point.
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    constexpr bool rectOverlap(const CRect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    constexpr CRect& offset(CCoord dx, CCoord dy) {
        left += dx; right += dx; top += dy; bottom += dy;
        return *this;
    }
    constexpr CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
    // Intersection; an empty result keeps left <= right and top <= bottom.
    constexpr CRect& bound(const CRect& o) {
        left = std::max(left, o.left);
        top = std::max(top, o.top);
        // Relies on the left updated above: 0..10 bound to 20..30 gives left 20 and right max(20,
        // 10) = 20, a zero width instead of a negative one.
        right = std::max(left, std::min(right, o.right));
        bottom = std::max(top, std::min(bottom, o.bottom));
        return *this;
    }
    // Smallest rectangle covering both; an empty operand is ignored.
    constexpr CRect& unite(const CRect& o) {
        // Without the two empty tests, a default rectangle at 0,0 would stretch the result to the
        // origin.
        if (o.isEmpty()) return *this;
        if (isEmpty()) return *this = o;
        left = std::min(left, o.left);
        top = std::min(top, o.top);
        right = std::max(right, o.right);
        bottom = std::max(bottom, o.bottom);
        return *this;
    }
    friend constexpr bool operator==(const CRect&, const CRect&) = default;
};
