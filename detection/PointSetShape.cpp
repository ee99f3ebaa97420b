/*
 * Describes a 3D point cloud by an ellipsoid or a box aligned with the cloud's principal axes.
 * inertiaEllipsoid takes its semi-axes from the spreads, and its result is in the layout that
 * dimensionEllipsoid expects and rescales to enclose a chosen share of the points. boundingBox
 * measures the extents in the same kind of frame. Points are brought into the frame to be
 * measured, and centres are given back in the frame of the input.
 */
#include "detection/PointSetShape.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "detection/AnalyzerLogger.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixTH.h"

namespace {

MatrixTH pssPrincipalFrame(const std::vector<Vector>& points, Vector& spreads)
{
    MatrixTH frame;
    frame.init(points.data(), static_cast<int>(points.size()), spreads, 0);
    return frame;
}

// m^-1 x for a rigid m: R^T (x - t).
void pssToLocal(const MatrixTH& m, const Vector& x, double q[3])
{
    const double d[3] = {x[0] - m[0][3], x[1] - m[1][3], x[2] - m[2][3]};
    for (int i = 0; i < 3; ++i) q[i] = m[0][i] * d[0] + m[1][i] * d[1] + m[2][i] * d[2];
}

}  // namespace

void inertiaEllipsoid(std::vector<Vector> points, Vector& ellipsoid)
{
    ellipsoid = Vector(9);
    Vector spreads;
    const MatrixTH frame = pssPrincipalFrame(points, spreads);
    const Euler e = frame.getEuler();
    for (int i = 0; i < 3; ++i) {
        ellipsoid[i] = spreads[i];
        ellipsoid[3 + i] = frame[i][3];
        ellipsoid[6 + i] = e[i];
    }
}

void dimensionEllipsoid(std::vector<Vector> points, double percentage, Vector& ellipsoid)
{
    // Written as a negated test so that NaN, for which both comparisons are false, is refused too.
    if (!(percentage > 0.0 && percentage <= 1.0))
        ANALYZER_THROW("Invalid percentage, must be included in ]0,1]");
    if (ellipsoid.size() != 9) ANALYZER_THROW("Invalid Ellipsoid parameters size");
    // The squared semi-axes are divisors below.
    for (int i = 0; i < 3; ++i)
        if (ellipsoid[i] == 0.0) ANALYZER_THROW("Can't process, singular ellipsoid parameter");
    if (points.empty()) ANALYZER_THROW("Can't process, empty point set");

    const MatrixTH frame(ellipsoid[6], ellipsoid[7], ellipsoid[8], ellipsoid[3], ellipsoid[4],
                         ellipsoid[5]);
    // The set sorts the distances and merges equal ones, so duplicate points count once in the
    // ranking.
    std::set<double> distances;
    for (const auto& x : points) {
        double q[3];
        pssToLocal(frame, x, q);
        double d = 0.0;
        for (int i = 0; i < 3; ++i) d += q[i] * q[i] / (ellipsoid[i] * ellipsoid[i]);
        distances.insert(d);
    }
    // The rank is truncated: with 11 distinct distances, 0.5 gives index 5, the sixth smallest,
    // and 1.0 gives index 10, the largest.
    const auto k = static_cast<std::size_t>(static_cast<double>(distances.size() - 1) * percentage);
    // d is a squared distance in units of the semi-axes, so its root is the linear factor: d = 4
    // doubles each axis.
    const double s = std::sqrt(*std::next(distances.begin(), static_cast<long>(k)));
    Vector scaled(ellipsoid.data(), 9);
    for (int i = 0; i < 3; ++i) scaled[i] *= s;
    ellipsoid = scaled;
}

void boundingBox(std::vector<Vector> points, Vector& box)
{
    box = Vector(10);
    Vector spreads;
    const MatrixTH frame = pssPrincipalFrame(points, spreads);
    const Euler e = frame.getEuler();
    // Starting at zero does not widen the box, because the frame's origin is the centroid, which
    // lies within the extents.
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (const auto& x : points) {
        double q[3];
        pssToLocal(frame, x, q);
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], q[i]);
            hi[i] = std::max(hi[i], q[i]);
        }
    }
    double c[3];
    for (int i = 0; i < 3; ++i) c[i] = 0.5 * (lo[i] + hi[i]);
    for (int i = 0; i < 3; ++i) {
        box[i] = hi[i] - lo[i];
        // The middle of the extents, taken back through the rotation and translation. It usually
        // differs from the centroid: lo = -1 and hi = 3 give an extent of 4 and a centre 1 away
        // along that axis.
        box[3 + i] = frame[i][0] * c[0] + frame[i][1] * c[1] + frame[i][2] * c[2] + frame[i][3];
        box[6 + i] = e[i];
    }
}
