#pragma once

// Bodies seen in part among spurious points, identified on both paths: the
// distance identifier with its identification refiner, as the localizer
// chains them, and the tree identifier of the rigid-body pose processing.
// Shared by the identification tests and benchmarks. Lengths in mm.

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bodies/bodypose/Identifier.h"
#include "bodies/bodypose/RBSolution.h"
#include "bodies/bodypose/tests/BodyPoseScenes.h"
#include "bodies/stiffset/IdentificationRefiner.h"
#include "bodies/stiffset/Identifier.h"
#include "library/processing/math/MatrixTH.h"
#include "testing/RigidBodyScenes.h"

namespace testsupport {

namespace partial {

using Bodies = std::vector<boost::shared_ptr<Rb::Stiffset>>;
using Couples = std::map<int, int>;

constexpr double kTolerance = 0.5;  // identification tolerance, mm
constexpr double kNoise = 0.05;     // largest error of each coordinate, mm

struct Frame {
    std::vector<Point3> points;
    std::vector<int> truth;        // per point: the target it measures, or -1
    std::map<int, Point3> images;  // true image of every target, hidden ones too
    std::map<int, std::vector<Vector>> lines;

    std::vector<double*> pointers()
    {
        std::vector<double*> p;
        for (auto& point : points) p.push_back(point.data());
        return p;
    }
};

// The body moved, hidden down to its required count at most, with 0 to 10
// spurious points around it, one in four within 2 mm of a target.
inline Frame makeFrame(std::mt19937& random, const Rb::Stiffset& body)
{
    std::list<int> ids;
    body.getTargetsList(ids);
    std::uniform_real_distribution<double> unit(-1, 1), angle(0, 35 * M_PI / 180),
        place(-150, 150), noise(-kNoise, kNoise), near(0, 2);
    Point3 axis;
    double length;
    do {
        axis = {unit(random), unit(random), unit(random)};
        length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    } while (length < 0.1 || length > 1);
    for (double& a : axis) a /= length;
    const auto r = detail::rotation(axis, angle(random));
    const Point3 shift = {place(random), place(random), place(random) / 1.5};

    Frame frame;
    std::vector<int> order(ids.begin(), ids.end());
    for (int id : order) {
        Point3 p;
        body.getTargetPosition(id, p[0], p[1], p[2]);
        p = detail::apply(r, p);
        for (int i = 0; i < 3; ++i) p[i] += shift[i];
        frame.images[id] = p;
    }
    std::shuffle(order.begin(), order.end(), random);
    const int n = static_cast<int>(order.size());
    const int required = static_cast<int>(body.getNbMinTargets());
    order.resize(std::uniform_int_distribution<int>(required, n)(random));
    for (int id : order) {
        Point3 p = frame.images[id];
        for (double& c : p) c += noise(random);
        frame.points.push_back(p);
        frame.truth.push_back(id);
    }
    double span = 0;
    for (const auto& a : frame.images)
        for (const auto& b : frame.images) span = std::max(span, distance3(a.second, b.second));
    std::uniform_real_distribution<double> around(-span, span);
    std::uniform_int_distribution<int> target(0, n - 1);
    const int spurious = std::uniform_int_distribution<int>(0, 10)(random);
    for (int s = 0; s < spurious; ++s) {
        Point3 p;
        if (s % 4 == 0) {
            // Near a target, seen or hidden.
            auto it = frame.images.begin();
            std::advance(it, target(random));
            Point3 d;
            double l;
            do {
                d = {unit(random), unit(random), unit(random)};
                l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            } while (l < 0.1 || l > 1);
            const double at = near(random);
            for (int i = 0; i < 3; ++i) p[i] = it->second[i] + d[i] / l * at;
        } else {
            p = {shift[0] + around(random), shift[1] + around(random),
                 shift[2] + around(random) / 2};
        }
        std::uniform_int_distribution<std::size_t> at(0, frame.points.size());
        const std::size_t where = at(random);
        frame.points.insert(frame.points.begin() + where, p);
        frame.truth.insert(frame.truth.begin() + where, -1);
    }
    frame.lines = sightLines(frame.points);
    return frame;
}

// Points given a target whose true image is farther than the tolerance.
inline int wrongCouples(const Couples& couples, const Frame& frame)
{
    int wrong = 0;
    for (const auto& c : couples)
        if (c.second >= 0 &&
            distance3(frame.points.at(c.second), frame.images.at(c.first)) > kTolerance)
            ++wrong;
    return wrong;
}

// A wrong couple that no check can tell from a right one: a spurious point
// given a hidden target, agreeing with every other couple's point in distance
// and lying under the pose fitted to the other couples within half the
// tolerance of the target, every other couple being right.
inline bool indistinguishable(const Couples& couples, const Frame& frame,
                              const Rb::Stiffset& body)
{
    auto nominal = [&body](int id) {
        Vector v(3);
        body.getTargetPosition(id, v[0], v[1], v[2]);
        return v;
    };
    int wrongId = -1;
    std::vector<Vector> a, b;
    for (const auto& c : couples) {
        if (c.second < 0) continue;
        if (distance3(frame.points.at(c.second), frame.images.at(c.first)) <= kTolerance) {
            a.push_back(nominal(c.first));
            b.emplace_back(frame.points[c.second].data(), 3);
        } else if (wrongId >= 0 || frame.truth.at(c.second) != -1) {
            return false;
        } else {
            wrongId = c.first;
        }
    }
    if (wrongId < 0 || a.size() < 3) return false;
    if (std::count(frame.truth.begin(), frame.truth.end(), wrongId)) return false;  // seen
    const Point3& point = frame.points[couples.at(wrongId)];
    const Vector target = nominal(wrongId);
    for (std::size_t k = 0; k < a.size(); ++k) {
        const Point3 other = {b[k][0], b[k][1], b[k][2]};
        const double nominalDistance = (a[k] - target).length();
        if (std::fabs(distance3(point, other) - nominalDistance) > kTolerance / 2) return false;
    }
    MatrixTH pose;
    pose.init(a.data(), b.data(), static_cast<int>(a.size()), nullptr, true);
    const Vector moved = pose.getMatrixRot() * target + pose.getVectorPos();
    return distance3(point, {moved[0], moved[1], moved[2]}) <= kTolerance / 2;
}

// Distance identifier and identification refiner, as the localizer chains them.
inline bool identifyByDistances(Bodies& bodies, Frame& frame, Couples& chosen)
{
    Rb::Identifier identifier;
    identifier.setDistThreshold(kTolerance);
    identifier.initFromEstmTargets(frame.pointers());
    identifier.initFromNominalTargets(&bodies);
    identifier.doIt();
    std::vector<Couples> proposals;
    identifier.getIdentifiedCouples(0, proposals);
    Rb::IdentificationRefiner refiner;
    refiner.setDistThreshold(kTolerance);
    refiner.setEstmTargets(frame.pointers());
    refiner.setRbs(bodies);
    refiner.setRetroProjLines(frame.lines);
    refiner.setSolution({proposals});
    std::vector<Couples> solutions;
    std::vector<Rb::RBEval> evals(1);
    const bool identified = refiner.refine(solutions, evals);
    chosen = solutions[0];
    return identified;
}

inline bool identifyByTree(const boost::shared_ptr<Rb::Stiffset>& body, const Frame& frame,
                           Couples& chosen)
{
    RbP::Identifier identifier;
    identifier.setDistThreshold(kTolerance);
    identifier.addOpticalCenter(-300, 0, 1500);
    identifier.addOpticalCenter(300, 0, 1500);
    for (const Point3& p : frame.points) identifier.add3DTarget(bptest::makeTarget(p));
    identifier.setRB(body);
    identifier.doIt();
    const RbP::RBSolution& solution = identifier.getSolution();
    chosen.clear();
    if (!solution.isPoseComputable()) return false;
    std::list<int> ids;
    body->getTargetsList(ids);
    for (int id : ids)
        chosen[id] = solution.hasCorrespEstmTarget(id)
                         ? static_cast<int>(solution.getCorrespEstmTargetIdx(id))
                         : -1;
    return true;
}

// Frames with a wrong identification, frames whose only wrong couple no
// check can tell from a right one (not counted as wrong), and refused frames,
// on each path ([0] distances, [1] tree).
struct Tally {
    int frames = 0;
    int wrong[2] = {0, 0};
    int indistinguishable[2] = {0, 0};
    int refused[2] = {0, 0};

    void count(int path, const Couples& chosen, const Frame& frame, const Rb::Stiffset& body)
    {
        if (wrongCouples(chosen, frame) == 0) return;
        ++(partial::indistinguishable(chosen, frame, body) ? indistinguishable : wrong)[path];
    }

    double refusedPercent(int path) const { return 100.0 * refused[path] / frames; }
};

// `frames` frames of bodies of `targets` targets, a new body every
// frames / bodies frames.
inline Tally run(std::mt19937& random, int targets, int frames, int bodies)
{
    Tally tally;
    tally.frames = frames;
    Bodies body;
    for (int f = 0; f < frames; ++f) {
        if (f % (frames / bodies) == 0)
            body = {makeIdentifiableBody(
                random, "B" + std::to_string(targets) + "_" + std::to_string(f), targets, 200,
                2 * kTolerance + 2 * kNoise)};
        Frame frame = makeFrame(random, *body[0]);
        Couples chosen;
        if (frame.points.size() >= 3 && identifyByDistances(body, frame, chosen))
            tally.count(0, chosen, frame, *body[0]);
        else
            ++tally.refused[0];
        if (identifyByTree(body[0], frame, chosen))
            tally.count(1, chosen, frame, *body[0]);
        else
            ++tally.refused[1];
    }
    return tally;
}

}  // namespace partial

}  // namespace testsupport
