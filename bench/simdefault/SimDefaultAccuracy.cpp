// Accuracy of the simulation default over whole loops of its scenario.
//
// Each pair of the default scenario's frame rate is rendered at its date
// (exposure start, the default's 10 ms exposure) by both cameras and goes
// through the server's detection engine with the default's own calibration
// and probe (the files of build/share/tracker/sim/); the measured tip, the
// probe's pose applied to its calibrated tip, is compared with the scripted tip at that
// pair's date (not with the nearest point of the path). Printed: RMS, p99
// and worst while all targets are visible, then, for the worst pairs, the
// error of each stage: the 2D centres against the rendered targets' true
// projections (px), the triangulated targets against their true positions
// (mm), and the tip from the fitted pose (mm).

#include <algorithm>
#include <array>
#include <boost/make_shared.hpp>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGoal.h"
#include "bodies/stiffset/Stiffset.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/camsim/scenario/Scenario.h"
#include "testing/DetectionHead.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/SimServerTree.h"
#include "vision/sightkit/Distortions.h"

namespace simdefaultbench {

namespace {

// Pixels are one byte each, and kWidth is also the row step handed to render, so rows are packed
// without padding.
constexpr int kWidth = 1624, kHeight = 1224;
// The limit is inclusive. The label of the goal row at the end spells out 0.05 mm, so the two must
// change together.
constexpr double kGoalMm = 0.05;

// One record per rendered pair. Everything after identified and targets stays zero when the probe
// was not identified, so a zero error means something only if identified is true.
struct PairResult {
    double dateMs = 0.0;
    bool identified = false;
    unsigned int targets = 0;  // identified targets of the probe
    double tipError = 0.0;     // mm
    double centreRms[2] = {0, 0}, centreMax[2] = {0, 0};  // px, per camera
    double pointRms = 0.0, pointMax = 0.0;                // mm
    // What the 2D errors give in depth, the head's weak direction: the
    // disparity error times z^2 / (f B) at the targets' mean depth (mm).
    double fromCentres = 0.0;
};

// b must point to at least three values. A plain pointer lets the caller pass the data of any
// array of coordinates.
double distance(const std::array<double, 3>& a, const double* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// The same date sets the start of the exposure and the date stamped on the sample, so image and
// stamp agree. The exposure is converted from microseconds to milliseconds: 10000 becomes 10.
std::unique_ptr<ImageSample> rendered(const camsim::FrameSource& source, double dateMs)
{
    camsim::FrameContext f;
    f.width = kWidth;
    f.height = kHeight;
    f.shutterMs = simdefault::kExposureUs / 1000.0;
    f.exposureStart = timekeep::fromMs(dateMs);
    std::unique_ptr<ImageSample> s(new ImageSample);
    IImage* image = new IImage(ISize(kWidth, kHeight), IDataType::UChar);
    source.render(f, static_cast<std::uint8_t*>(image->getData()), kWidth);
    s->setImage(image);
    s->setSWDate(dateMs);
    return s;
}

// Where camera k sees the centre of each target at `dateMs`: the pinhole of
// its model, then its distortion (image pixels).
std::vector<std::array<double, 2>> trueCentres(const camsim::Scenario& s, const camsim::Scene& scene,
                                               int k, double dateMs)
{
    // The product is read from right to left: body to world at this date, then world to camera k.
    const MatrixTH camFromBody(scene.camFromWorld(k) * s.probe.poseAt(dateMs));
    const Vector& p = s.cameras[k].params;
    std::vector<std::array<double, 2>> out;
    for (const camsim::SceneTarget& t : s.probe.targets()) {
        double c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = camFromBody[i][0] * t.position[0] + camFromBody[i][1] * t.position[1] +
                   camFromBody[i][2] * t.position[2] + camFromBody[i][3];
        // Focal lengths are p[0] and p[1], the image centre p[2] and p[3]. With p[0] = 2000 and
        // p[2] = 800, a target at x = 100, z = 1000 gives u = 1000. There is no test on c[2], so
        // targets must lie in front of the camera.
        double u = p[0] * c[0] / c[2] + p[2], v = p[1] * c[1] / c[2] + p[3];
        // u and v are changed in place, from ideal pinhole pixels to distorted ones.
        vis::invDisto(p, u, v);
        out.push_back({u, v});
    }
    return out;
}

// The nearest of `truth` to each measured value: RMS and largest distance.
template <std::size_t N, class Measured>
void nearestErrors(const std::vector<std::array<double, N>>& truth, const Measured& measured,
                   double& rms, double& worst)
{
    // Each measured value looks for its own nearest truth, so order does not matter and two values
    // may share one truth. A target that was not measured adds nothing to the error. Distances of
    // 3 and 4 give an RMS of sqrt(25 / 2) = 3.54 and a worst of 4.
    double sum = 0.0;
    worst = 0.0;
    int n = 0;
    for (const auto& m : measured) {
        // With an empty truth list this start value survives and the errors come out huge rather
        // than zero.
        double best = 1e300;
        for (const auto& t : truth) {
            double d2 = 0.0;
            for (std::size_t i = 0; i < N; ++i) d2 += (t[i] - m[i]) * (t[i] - m[i]);
            best = std::min(best, d2);
        }
        sum += best;
        worst = std::max(worst, std::sqrt(best));
        ++n;
    }
    rms = n ? std::sqrt(sum / n) : 0.0;
}

// The vector is taken by value because it gets sorted, and the callers' lists must keep their
// order.
double percentileOf(std::vector<double> v, double p)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    // The rank is rounded to the nearest element, without interpolation. For 101 values, p = 0.99
    // gives index 99, the second largest, and p = 1 gives index 100, the largest.
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

}  // namespace

// Simulates and measures every pair first, then prints the statistics from the stored results. The
// return value is true as soon as one pair had all its targets identified; missing the 0.05 mm
// goal is reported but does not make it false.
bool accuracyOverLoops(const std::string& scenarioPath, int loops)
{
    const camsim::Scenario s = camsim::loadScenario(scenarioPath);
    // The rendered images and the true projections both come from this scene, so the 2D errors are
    // not mixed with a difference in camera geometry.
    const camsim::Scene scene = s.scene();
    const std::shared_ptr<const camsim::FrameSource> source[2] = {scene.frameSource(0),
                                                                  scene.frameSource(1)};
    detectionhead::Head<> head(simdefault::sensorDescription(s), simdefault::cameraData(s, 0),
                               simdefault::cameraData(s, 1), 2500);
    // The probe is the only body searched for. Its name must be kRigidBody, as the results are
    // asked for by that name.
    head.engine.setSearchList({boost::make_shared<Rb::Stiffset>(simdefault::rigidBody(s))}, {});
    const std::size_t all = s.probe.targets().size();

    const double framePeriodMs = 1000.0 / s.frameRate;
    const double spanMs = loops * s.probe.repeatPeriod();
    std::vector<PairResult> results;
    // The end is excluded, since the path is back at its start there. If the repeat period is not
    // a whole number of frame periods, later loops sample other points: with 1000 ms and 30 ms,
    // the second loop begins 20 ms into the path.
    for (double t = 0.0; t < spanMs; t += framePeriodMs) {
        PairResult r;
        r.dateMs = t;
        const std::unique_ptr<ImageSample> img0 = rendered(*source[0], t), img1 = rendered(*source[1], t);
        grabMaster::GrabParams gp;
        // The engine keeps the outcome of this call. The pose, blobs and targets read below belong
        // to this pair only until the next detect.
        head.engine.detect(gp, *img0, *img1);
        boost::array<double, 6> pose{};
        std::vector<std::bitset<7>> bits;
        const std::bitset<4> status = head.engine.getRbDetection(simdefault::kRigidBody, r.targets, pose, bits);
        // Both status bits are required before the pose is used; otherwise the pair counts as not
        // measured.
        r.identified = status[0] && status[1];
        if (r.identified) {
            const MatrixTH found(pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]);
            const double* p = simdefault::kTipPosition;
            // Rotation times the tip's position in the body, plus the translation in column 3. The
            // result is compared with the scripted point without a further transform, so both must
            // be in the same reference frame.
            const std::array<double, 3> tip = {
                found[0][0] * p[0] + found[0][1] * p[1] + found[0][2] * p[2] + found[0][3],
                found[1][0] * p[0] + found[1][1] * p[1] + found[1][2] * p[2] + found[1][3],
                found[2][0] * p[0] + found[2][1] * p[1] + found[2][2] * p[2] + found[2][3]};
            const std::array<double, 3> truth = simdefault::scriptedPoint(s, t, p);
            r.tipError = distance(tip, truth.data());
            // The stages.
            DetectionFrame::Blobs blobs[2];
            head.engine.getBlobs(blobs[0], blobs[1]);
            for (int k = 0; k < 2; ++k) {
                std::vector<std::array<double, 2>> centres;
                // This test relies on the order of the blob classes: BlobRbTarget and the classes
                // after it are kept, so a blob of a lower class cannot spoil the centre errors.
                for (const auto& b : blobs[k])
                    if (b.second >= BlobRbTarget) centres.push_back({b.first[0], b.first[1]});
                nearestErrors(trueCentres(s, scene, k, t), centres, r.centreRms[k], r.centreMax[k]);
            }
            std::vector<std::array<double, 3>> points, truePoints;
            // Targets detected for another body name are left out, so the comparison is with the
            // probe's own targets.
            for (const auto& target : head.engine.getRbDetectedTargets())
                if (target.second == simdefault::kRigidBody)
                    points.push_back({target.first[0], target.first[1], target.first[2]});
            for (const camsim::SceneTarget& target : s.probe.targets())
                truePoints.push_back(simdefault::scriptedPoint(s, t, target.position));
            nearestErrors(truePoints, points, r.pointRms, r.pointMax);
            // Mean depth of all the probe's targets in camera 0, whether detected or not: only the
            // third row of the transform, the z coordinate, is needed.
            double depth = 0.0;
            for (const camsim::SceneTarget& target : s.probe.targets()) {
                const MatrixTH camFromBody(scene.camFromWorld(0) * s.probe.poseAt(t));
                depth += camFromBody[2][0] * target.position[0] + camFromBody[2][1] * target.position[1] +
                         camFromBody[2][2] * target.position[2] + camFromBody[2][3];
            }
            depth /= static_cast<double>(all);
            // Elements 3 to 5 of the stereo transform are its translation, whose length is the
            // distance between the cameras.
            const double baseline = std::sqrt(s.stereo[3] * s.stereo[3] + s.stereo[4] * s.stereo[4] +
                                              s.stereo[5] * s.stereo[5]);
            // The two cameras' errors are combined as independent ones. At a depth of 1500 with a
            // focal length of 2000 and a baseline of 300, one pixel is worth 3.75 mm; 0.01 px in
            // each camera then gives 0.0141 px, or 0.053 mm. Camera 0's focal length stands for
            // both.
            r.fromCentres = depth * depth / (s.cameras[0].params[0] * baseline) *
                            std::hypot(r.centreRms[0], r.centreRms[1]);
        }
        results.push_back(r);
    }

    std::vector<double> errors, partial;
    std::size_t missed = 0, within = 0;
    double sum2 = 0.0;
    // Each pair falls into exactly one group: not measured, all targets identified, or fewer. Only
    // the second group counts for the RMS and the goal.
    for (const PairResult& r : results) {
        if (!r.identified) {
            ++missed;
        } else if (r.targets == all) {
            errors.push_back(r.tipError);
            sum2 += r.tipError * r.tipError;
            within += r.tipError <= kGoalMm;
        } else {
            partial.push_back(r.tipError);
        }
    }
    std::printf("accuracy: %d loops of %.0f ms, %zu pairs at %.2f ms (exposure start, %.1f ms), the "
                "server's detection engine on the default's calibration and probe; measured tip "
                "against the scripted tip at the pair's date\n",
                loops, s.probe.repeatPeriod(), results.size(), framePeriodMs,
                simdefault::kExposureUs / 1000.0);
    std::printf("all %zu targets visible: %zu pairs; tip error RMS %.4f mm, p99 %.4f mm, worst %.4f mm; "
                "%zu (%.1f %%) within %.2f mm (goal: all) -> %s\n",
                all, errors.size(), errors.empty() ? 0.0 : std::sqrt(sum2 / errors.size()),
                percentileOf(errors, 0.99), percentileOf(errors, 1.0), within,
                errors.empty() ? 0.0 : 100.0 * within / errors.size(), kGoalMm,
                within == errors.size() && !errors.empty() ? "met" : "NOT met");
    // The test for an empty list matters: with no full pair, 0 of 0 would otherwise count as met.
    benchgoal::row("tip error, all targets visible: pairs within 0.05 mm",
                   std::to_string(within) + " of " + std::to_string(errors.size()), "all",
                   within == errors.size() && !errors.empty());
    std::printf("fewer targets visible: %zu pairs, worst %.4f mm; probe not measured: %zu pairs\n",
                partial.size(), percentileOf(partial, 1.0), missed);

    // The worst pairs, stage by stage.
    std::vector<const PairResult*> ranked;
    // The pointers refer to elements of results, which must not grow or be reordered from here on.
    for (const PairResult& r : results)
        if (r.identified && r.targets == all) ranked.push_back(&r);
    std::sort(ranked.begin(), ranked.end(),
              [](const PairResult* a, const PairResult* b) { return a->tipError > b->tipError; });
    std::printf("worst pairs: date ms | 2D centres vs true projections, RMS/max px, camera 0 and 1 | "
                "their depth error, mm | triangulated targets vs true, RMS/max mm | tip from the "
                "pose, mm\n");
    std::size_t followCentres = 0, shown = std::min<std::size_t>(8, ranked.size());
    for (std::size_t i = 0; i < shown; ++i) {
        const PairResult& r = *ranked[i];
        std::printf("  %9.2f | %.4f/%.4f  %.4f/%.4f | %.4f | %.4f/%.4f | %.4f\n", r.dateMs,
                    r.centreRms[0], r.centreMax[0], r.centreRms[1], r.centreMax[1], r.fromCentres,
                    r.pointRms, r.pointMax, r.tipError);
        // A pair counts when its triangulation error is at most 1.5 times the estimate: for 0.04
        // mm the limit is 0.06 mm.
        followCentres += r.pointRms <= 1.5 * r.fromCentres;
    }
    // The verdict needs a strict majority: 5 of 8 pairs blame the 2D centres, 4 of 8 do not. With
    // no pair to show, nothing is printed.
    if (shown)
        std::printf("limit: in %zu of the %zu worst pairs the triangulation error is what the 2D "
                    "centres' error gives in depth (within 1.5x): %s\n",
                    followCentres, shown,
                    followCentres * 2 > shown ? "the 2D centres (rendering and centroids) set it"
                                              : "triangulation or pose add to the 2D error");
    return !errors.empty();
}

}  // namespace simdefaultbench
