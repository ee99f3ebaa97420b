#pragma once

#include <algorithm>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"
#include "platform/pixops/Point.h"
#include "vision/drawing/Shape2D.h"

namespace drw {

namespace detail {
// Axis-aligned bounding rectangle of the four corners of r mapped by
// map(x, y, u, v).
template <class MapPoint>
Rectangle boundsOfMappedCorners(const Rectangle& r, MapPoint map)
{
    const double xs[2] = {r.getCenterX() - r.getWidth() / 2, r.getCenterX() + r.getWidth() / 2};
    const double ys[2] = {r.getCenterY() - r.getHeight() / 2, r.getCenterY() + r.getHeight() / 2};
    Ipp::Point<double> lo, hi;
    bool first = true;
    for (double y : ys)
        for (double x : xs) {
            double u, v;
            map(x, y, u, v);
            if (first) {
                lo = hi = Ipp::Point<double>(u, v);
                first = false;
            } else {
                lo.x = std::min(lo.x, u);
                lo.y = std::min(lo.y, v);
                hi.x = std::max(hi.x, u);
                hi.y = std::max(hi.y, v);
            }
        }
    Rectangle out;
    out.setFrameFromDiag(lo, hi);
    return out;
}

}  // namespace detail

// A mapping between its own frame (a plan, a shape frame) and a reference
// frame (an image, in pixels): toRef goes from the own frame to the
// reference, fromRef back. The rectangle forms map the four corners and
// return their axis-aligned bounding rectangle.
class AbstractMapping2D {
public:
    virtual ~AbstractMapping2D();

    virtual Rectangle fromRef(const Rectangle& r) const = 0;
    virtual void fromRef(double u, double v, double& x, double& y) const = 0;
    virtual Rectangle toRef(const Rectangle& r) const = 0;
    virtual void toRef(double x, double y, double& u, double& v) const = 0;

    void fromRef(const Ipp::Point<double>& in, Ipp::Point<double>& out) const;
    void toRef(const Ipp::Point<double>& in, Ipp::Point<double>& out) const;

protected:
    AbstractMapping2D() = default;
    AbstractMapping2D(const AbstractMapping2D&) = default;
    AbstractMapping2D& operator=(const AbstractMapping2D&) = default;

    // Bounding rectangle of the corners of r mapped by the point slot of one
    // direction.
    Rectangle mapCornersToRef(const Rectangle& r) const;
    Rectangle mapCornersFromRef(const Rectangle& r) const;
};

// (u, v) = A (x, y) + t.
class AffinityMapping : public AbstractMapping2D {
public:
    // Identity.
    AffinityMapping();
    ~AffinityMapping() override;

    void setTranslation(double tx, double ty);
    void setAffinity(double a11, double a12, double a21, double a22);
    // Translation of 2 values, linear part 2 x 2 (row-major).
    void init(const Vector& translation, const Matrix& linear);

    using AbstractMapping2D::fromRef;
    using AbstractMapping2D::toRef;
    Rectangle fromRef(const Rectangle& r) const override;
    // With a singular linear part the results are not finite.
    void fromRef(double u, double v, double& x, double& y) const override;
    Rectangle toRef(const Rectangle& r) const override;
    void toRef(double x, double y, double& u, double& v) const override;

private:
    double _tx = 0.0;
    double _ty = 0.0;
    double _a11 = 1.0;
    double _a12 = 0.0;
    double _a21 = 0.0;
    double _a22 = 1.0;
};

}  // namespace drw
