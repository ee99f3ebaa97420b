#include "vision/drawing/Draw.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "vision/drawing/DrawingError.h"

namespace drw {

namespace {

// Whether the shape contains the image point (u, v).
struct Probe {
    const AbstractShape2D& shape;
    const AbstractMapping2D& mapping;

    bool operator()(double u, double v) const
    {
        double x, y;
        mapping.fromRef(u, v, x, y);
        return shape.contains(x, y);
    }
};

// Edge test of the square [x0, x0 + side] x [y0, y0 + side] with step s: true
// when every border sample agrees with the corner (x0, y0), whose answer is
// left in corner. The bottom and top sides are sampled at x0, x0 + s, ... up
// to the far corner, the left and right sides in between.
bool isUniform(const Probe& probe, double x0, double y0, double side, double s, bool& corner)
{
    corner = probe(x0, y0);
    const double x1 = x0 + side, y1 = y0 + side;
    // Steps along a side; the margin keeps the far corner despite rounding.
    const long m = static_cast<long>(std::floor(side / s + 1e-9));
    for (long k = 0; k <= m; ++k) {
        const double x = x0 + static_cast<double>(k) * s;
        if (probe(x, y0) != corner || probe(x, y1) != corner) return false;
    }
    for (long k = 1; k < m; ++k) {
        const double y = y0 + static_cast<double>(k) * s;
        if (probe(x0, y) != corner || probe(x1, y) != corner) return false;
    }
    return true;
}

// Pixel range [first, last] covered by the image bounds [lo, hi] of the
// shape, clipped to [0, size - 1]; false when nothing is left.
bool pixelRange(double lo, double hi, int size, int& first, int& last)
{
    const double a = std::trunc(lo + 0.5), b = std::trunc(hi + 0.5);
    if (!(a <= b)) return false;  // also NaN bounds
    const double f = std::max(a, 0.0), l = std::min(b, static_cast<double>(size) - 1.0);
    if (!(f <= l)) return false;
    first = static_cast<int>(f);
    last = static_cast<int>(l);
    return true;
}

// Visits every pixel of the shape's image bounding box that lies in the image.
template <class PerPixel>
void forEachPixel(IImage& image, const AbstractShape2D& shape, const AbstractMapping2D& mapping,
                  PerPixel perPixel)
{
    const Rectangle r = mapping.toRef(shape.getBounds());
    int i0, i1, j0, j1;
    if (!pixelRange(r.getMinX(), r.getMaxX(), image.getWidth(), i0, i1)) return;
    if (!pixelRange(r.getMinY(), r.getMaxY(), image.getHeight(), j0, j1)) return;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) perPixel(i, j);
}

void checkPointers(const IImage* image, const AbstractMapping2D* mapping)
{
    if (image == nullptr || mapping == nullptr) DRAWING_THROW("Bad pointer");
}

}  // namespace

void draw(IImage* image, const AbstractShape2D& shape, const AbstractMapping2D* mapping,
          double inside, double outside, unsigned int n)
{
    checkPointers(image, mapping);
    if (n == 0) DRAWING_THROW("Invalid subdivision");
    const Probe probe{shape, *mapping};
    const double s = 1.0 / n;
    const double weight = (inside - outside) / (static_cast<double>(n) * n);
    forEachPixel(*image, shape, *mapping, [&](int i, int j) {
        const double x0 = i - 0.5, y0 = j - 0.5;
        bool corner;
        if (isUniform(probe, x0, y0, 1.0, s, corner)) {
            if (corner) image->setPixel(i, j, inside);
            return;
        }
        unsigned long count = 0;
        for (unsigned int l = 0; l < n; ++l) {
            const double y = y0 + (l + 0.5) / n;
            for (unsigned int k = 0; k < n; ++k)
                if (probe(x0 + (k + 0.5) / n, y)) ++count;
        }
        image->setPixel(i, j, outside + static_cast<double>(count) * weight);
    });
}

void draw(IImage* image, const AbstractShape2D& shape, const Ipp::Point<double>& centre,
          double angle, double inside, double outside, unsigned int n)
{
    AffinityMapping placement;
    placement.setTranslation(centre.x, centre.y);
    if (angle != 0.0) {
        const double a = angle * 0.017453292519943295;
        placement.setAffinity(std::cos(a), -std::sin(a), std::sin(a), std::cos(a));
    }
    draw(image, shape, &placement, inside, outside, n);
}

void drawQuadTree(IImage* image, const AbstractShape2D& shape, const AbstractMapping2D* mapping,
                  double inside, double outside, unsigned int depth)
{
    checkPointers(image, mapping);
    const Probe probe{shape, *mapping};
    const double s = std::ldexp(1.0, -static_cast<int>(depth));
    const double cells = std::ldexp(1.0, 2 * static_cast<int>(depth));  // N^2
    struct Cell {
        double cx, cy, w;
    };
    std::deque<Cell> queue;
    forEachPixel(*image, shape, *mapping, [&](int i, int j) {
        bool corner;
        if (isUniform(probe, i - 0.5, j - 0.5, 1.0, s, corner)) {
            if (corner) image->setPixel(i, j, inside);
            return;
        }
        double covered = 0.0;  // in finest cells
        queue.assign(1, Cell{static_cast<double>(i), static_cast<double>(j), 1.0});
        while (!queue.empty()) {
            const Cell c = queue.front();
            queue.pop_front();
            if (c.w > s) {
                if (isUniform(probe, c.cx - c.w / 2, c.cy - c.w / 2, c.w, s, corner)) {
                    if (corner) covered += (c.w / s) * (c.w / s);
                } else {
                    const double q = c.w / 4, h = c.w / 2;
                    queue.push_back(Cell{c.cx - q, c.cy - q, h});
                    queue.push_back(Cell{c.cx + q, c.cy - q, h});
                    queue.push_back(Cell{c.cx - q, c.cy + q, h});
                    queue.push_back(Cell{c.cx + q, c.cy + q, h});
                }
            } else if (probe(c.cx, c.cy)) {
                covered += 1.0;
            }
        }
        image->setPixel(i, j, outside + covered * (inside - outside) / cells);
    });
}

}  // namespace drw
