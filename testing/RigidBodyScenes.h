#pragma once

// Rigid bodies and frames of triangulated points, for tests and benchmarks of
// rigid-body identification, drawn from any standard random bit generator.
// Lengths in mm. The stereo head looks down -z
// from two cameras at (+-300, 0, 1500); bodies face it (+z normals), moved
// by a random rigid motion within 35 degrees of that attitude.

#include <algorithm>
#include <array>
#include <boost/shared_ptr.hpp>
#include <cmath>
#include <list>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "library/processing/math/Random.h"
#include "library/processing/math/Vector.h"

namespace testsupport {

using Point3 = std::array<double, 3>;

inline double distance3(const Point3& a, const Point3& b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// R = Rz(a) Ry(b) Rx(c), the numeric library's Euler angles, as a product
// of the three turns written out.
inline void eulerRotation(double a, double b, double c, double r[3][3])
{
    const double z[3][3] = {
        {std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}};
    const double y[3][3] = {
        {std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}};
    const double x[3][3] = {
        {1, 0, 0}, {0, std::cos(c), -std::sin(c)}, {0, std::sin(c), std::cos(c)}};
    double zy[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            zy[i][j] = 0;
            for (int k = 0; k < 3; ++k) zy[i][j] += z[i][k] * y[k][j];
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = 0;
            for (int k = 0; k < 3; ++k) r[i][j] += zy[i][k] * x[k][j];
        }
}

// Targets 1..n spread over a plate `span` wide with a relief of span / 6,
// normals within 20 degrees of +z (none when `normals` is false), angles of
// 160 degrees; drawn again until the body passes the strict identification
// test with the given distance tolerance.
template <class Random>
boost::shared_ptr<Rb::Stiffset> makeIdentifiableBody(Random& random, const std::string& id, int n,
                                                     double span, double distanceTolerance,
                                                     bool normals = true)
{
    std::uniform_real_distribution<double> plate(-span / 2, span / 2),
        relief(-span / 12, span / 12), tilt(-0.35, 0.35);
    for (;;) {
        boost::shared_ptr<Rb::Stiffset> body(new Rb::Stiffset(id));
        for (int t = 1; t <= n; ++t) {
            const double x = plate(random), y = plate(random), z = relief(random);
            if (normals)
                body->insertTarget(t, x, y, z, std::sin(tilt(random)), std::sin(tilt(random)), 1.0,
                                   160.0);
            else
                body->insertTarget(t, x, y, z);
        }
        if (body->canBeIdentified(2.0, distanceTolerance, 2.0, true)) return body;
    }
}

// Per point: the unit line of sight of each of the two test cameras.
inline std::map<int, std::vector<Vector>> sightLines(const std::vector<Point3>& points)
{
    const Point3 cameras[2] = {{-300, 0, 1500}, {300, 0, 1500}};
    std::map<int, std::vector<Vector>> out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::vector<Vector> lines;
        for (const auto& c : cameras) {
            Vector line(3);
            for (int k = 0; k < 3; ++k) line[k] = points[i][k] - c[k];
            line /= line.length();
            lines.push_back(line);
        }
        out[static_cast<int>(i)] = lines;
    }
    return out;
}

// One frame of a body: its visible targets, moved and noisy, and stray points.
struct BodyFrame {
    std::vector<Point3> points;
    std::vector<int> truth;  // per point: the target id it is, or -1 for a stray point
    std::map<int, std::vector<Vector>> lines;  // per point: unit line of sight of each camera
    int visible = 0;

    std::vector<double*> pointers()
    {
        std::vector<double*> p;
        for (auto& point : points) p.push_back(point.data());
        return p;
    }
};

// The numeric library's 15-bit generator as a standard random bit generator,
// for the distributions of the standard library.
struct NumericLibraryBits {
    using result_type = unsigned;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return kRandMax; }
    result_type operator()() { return static_cast<result_type>(randDraw()); }
};

struct FrameSettings {
    double noise = 0.02;  // largest error of each coordinate
    int hidden = 0;       // targets not seen
    int stray = 0;        // stray points added
    // A stray point never forms, with two other points, a triangle agreeing
    // within this margin with a triangle of the body: no identification can
    // take it for a target.
    double strayMargin = 0.6;
};

namespace detail {

// Rotation by `angle` about the unit axis (Rodrigues), row-major.
inline std::array<double, 9> rotation(const Point3& axis, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    return {t * x * x + c,     t * x * y - s * z, t * x * z + s * y,
            t * x * y + s * z, t * y * y + c,     t * y * z - s * x,
            t * x * z - s * y, t * y * z + s * x, t * z * z + c};
}

inline Point3 apply(const std::array<double, 9>& r, const Point3& p)
{
    return {r[0] * p[0] + r[1] * p[1] + r[2] * p[2], r[3] * p[0] + r[4] * p[1] + r[5] * p[2],
            r[6] * p[0] + r[7] * p[1] + r[8] * p[2]};
}

// Whether s agrees, within margin, with target t of a triangle (t, w1, w2)
// whose two other corners are points of the frame.
inline bool mimicsATarget(const Point3& s, const std::vector<Point3>& others,
                          const std::vector<Point3>& nominal, double margin)
{
    const int n = static_cast<int>(nominal.size());
    const int m = static_cast<int>(others.size());
    // For each other point, the target pairs (t, w) its distance to s agrees with.
    std::vector<std::vector<std::pair<int, int>>> agree(m);
    for (int q = 0; q < m; ++q) {
        const double d = distance3(s, others[q]);
        for (int t = 0; t < n; ++t)
            for (int w = 0; w < n; ++w)
                if (t != w && std::fabs(d - distance3(nominal[t], nominal[w])) <= margin)
                    agree[q].push_back({t, w});
    }
    for (int q1 = 0; q1 < m; ++q1)
        for (int q2 = q1 + 1; q2 < m; ++q2)
            for (const auto& a : agree[q1])
                for (const auto& b : agree[q2])
                    if (a.first == b.first && a.second != b.second &&
                        std::fabs(distance3(others[q1], others[q2]) -
                                  distance3(nominal[a.second], nominal[b.second])) <= margin)
                        return true;
    return false;
}

}  // namespace detail

template <class Random>
BodyFrame makeFrame(Random& random, const Rb::Stiffset& body, const FrameSettings& settings)
{
    std::list<int> ids;
    body.getTargetsList(ids);
    std::vector<int> targets(ids.begin(), ids.end());
    std::vector<Point3> nominal;
    for (int id : targets) {
        Point3 p;
        body.getTargetPosition(id, p[0], p[1], p[2]);
        nominal.push_back(p);
    }

    std::uniform_real_distribution<double> unit(-1, 1), angle(0, 35 * M_PI / 180), place(-150, 150),
        noise(-settings.noise, settings.noise);
    Point3 axis;
    double length;
    do {
        axis = {unit(random), unit(random), unit(random)};
        length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    } while (length < 0.1 || length > 1);
    for (double& a : axis) a /= length;
    const auto r = detail::rotation(axis, angle(random));
    const Point3 shift = {place(random), place(random), place(random) / 1.5};

    std::vector<int> order(targets.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    std::shuffle(order.begin(), order.end(), random);
    order.resize(order.size() - std::min<std::size_t>(settings.hidden, order.size()));

    BodyFrame frame;
    std::vector<Point3> seen;
    for (int k : order) {
        Point3 p = detail::apply(r, nominal[k]);
        for (int i = 0; i < 3; ++i) p[i] += shift[i] + noise(random);
        seen.push_back(p);
        frame.points.push_back(p);
        frame.truth.push_back(targets[k]);
    }
    frame.visible = static_cast<int>(order.size());

    double span = 0;
    for (const auto& a : nominal)
        for (const auto& b : nominal) span = std::max(span, distance3(a, b));
    std::uniform_real_distribution<double> around(-span, span);
    for (int s = 0; s < settings.stray; ++s)
        for (int attempt = 0; attempt < 200; ++attempt) {
            const Point3 p = {shift[0] + around(random), shift[1] + around(random),
                              shift[2] + around(random) / 2};
            if (detail::mimicsATarget(p, frame.points, nominal, settings.strayMargin)) continue;
            // Stray points go anywhere in the list.
            std::uniform_int_distribution<std::size_t> at(0, frame.points.size());
            const std::size_t i = at(random);
            frame.points.insert(frame.points.begin() + i, p);
            frame.truth.insert(frame.truth.begin() + i, -1);
            break;
        }

    frame.lines = sightLines(frame.points);
    return frame;
}

}  // namespace testsupport
