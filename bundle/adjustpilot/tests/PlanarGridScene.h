#pragma once

// One camera calibrated from views of a planar grid of known points, as a
// calibration target is used: a 9 x 6 grid of unit spacing (54 points in its
// plane z = 0) seen from six poses, observations with Gaussian noise. The
// images are made with the projection of StereoHeadScene.h, written out
// independently of the bundle model.

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bundle/adjustpilot/MonoCalibCtrl.h"
#include "bundle/adjustpilot/SparseMonoCalibCtrl.h"
#include "bundle/adjustpilot/tests/StereoHeadScene.h"
#include "bundle/adjustsolve/BaseBundleSolver.h"
#include "bundle/adjustsolve/CFBundle.h"
#include "bundle/adjustsolve/DataFilter.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/ObsPoint3D.h"
#include "bundle/adjuststore/Point3D.h"
#include "bundle/adjuststore/SensorTx.h"
#include "library/processing/math/LMSolver.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace stereocaltest {

struct GridOptions {
    double noise = 0.15;  // pixels, each coordinate
    unsigned int seed = 11;
    double startFocal = 600.0;  // pixels; the truth is 536
};

// Camera "0" of sensor "S", frames "V<k>" of the camera (the variables of a
// mono calibration, started at the true poses), points "G<i>" fixed at the
// grid. The camera starts at startFocal without distortion; Au, Av, Cu, Cv,
// K1, K2, P1 and P2 are estimated.
class PlanarGridScene {
public:
    static constexpr unsigned int kCols = 9, kRows = 6, kViews = 6;

    explicit PlanarGridScene(const GridOptions& o = GridOptions()) : options(o)
    {
        trueCam = {536.0, 536.0, 320.0, 240.0, 0.0, -0.2, 0.1, 0.0, 1e-3, -5e-4};
        camera = container.createCameraAndRigidTx("0", "S");
        for (unsigned int r = 0; r < kRows; ++r)
            for (unsigned int c = 0; c < kCols; ++c) {
                const unsigned int i = r * kCols + c;
                gridPoints.push_back({c - 4.0, r - 2.5, 0.0});
                auto* p = static_cast<bdl::Point3D*>(
                    container.createObject3D("Point3D", "G" + std::to_string(i)));
                const double v[4] = {c - 4.0, r - 2.5, 0.0, 1.0};
                p->setParams(Vector(v, 4));
                p->setEstimFlags(false);
                points.push_back(p);
            }
        for (unsigned int k = 0; k < kViews; ++k) {
            // Tilted towards the grid from both sides, 11 to 14 units away.
            const double a = 0.45 * std::sin(1.3 * k + 0.4), b = 0.4 * std::cos(2.1 * k + 0.3);
            truePoses.push_back({0.3 * std::sin(0.9 * k), a, b, 0.4 * std::cos(1.7 * k),
                                 0.3 * std::sin(2.3 * k), 11.0 + 0.6 * k});
            const std::string pose = "V" + std::to_string(k);
            container.createSensorTx(pose, "S");
            frames.push_back(container.createFrameTx(pose, "0", "S"));
        }

        std::mt19937 rng(o.seed);
        std::normal_distribution<double> gauss(0.0, o.noise);
        Matrix cov(2, 2, Matrix::ZERO);
        cov[0][0] = cov[1][1] = o.noise * o.noise;
        for (unsigned int k = 0; k < kViews; ++k)
            for (unsigned int i = 0; i < gridPoints.size(); ++i) {
                double pc[3];
                applyPose(truePoses[k], gridPoints[i].data(), pc);
                double u, v;
                measuredPixel(trueCam, trueCam[0] * pc[0] / pc[2] + trueCam[2] + gauss(rng),
                              trueCam[1] * pc[1] / pc[2] + trueCam[3] + gauss(rng), u, v);
                auto* obs = static_cast<bdl::ObsPoint3D*>(container.createObservation(
                    "V" + std::to_string(k), "0", "S", "Point3D", "G" + std::to_string(i)));
                const double uv[2] = {u, v};
                obs->setParams(Vector(uv, 2));
                obs->setCovMatrix(cov);
                observations.push_back(obs);
            }
        setStart();
    }

    // Camera at the start focal length without distortion, frames at the
    // true poses.
    void setStart()
    {
        Values start = trueCam;
        start[0] = start[1] = options.startFocal;
        for (int j = 4; j < 10; ++j) start[j] = 0.0;
        camera->setParams(vis::FirstLightMode, Vector(start.data(), 10));
        camera->setEstimFlags(vis::FirstLightMode);
        for (unsigned int j : {4u, 7u}) camera->setEstimFlag(j, false);
        for (unsigned int k = 0; k < kViews; ++k) {
            frames[k]->setParams(Vector(truePoses[k].data(), 6));
            frames[k]->setEstimFlags(true);
        }
    }

    // Frame k started turned by angle (radians) about the camera's optical
    // axis: Rz(angle) applied after the true pose, rotation and translation.
    void turnFrameStart(unsigned int k, double angle)
    {
        Values p = truePoses[k];
        p[0] += angle;  // Rz(angle) Rz(chi) Ry(beta) Rx(alpha)
        const double c = std::cos(angle), s = std::sin(angle);
        const double tx = p[3], ty = p[4];
        p[3] = c * tx - s * ty;
        p[4] = s * tx + c * ty;
        frames[k]->setParams(Vector(p.data(), 6));
    }

    bdl::ParamsColl models() const { return {observations.begin(), observations.end()}; }
    bdl::ParamsColl frameTxs() const { return {frames.begin(), frames.end()}; }

    GridOptions options;
    bdl::Container container;
    bdl::Camera* camera = nullptr;
    std::vector<bdl::FrameTx*> frames;
    std::vector<bdl::Point3D*> points;
    std::vector<bdl::ObsPoint3D*> observations;
    Values trueCam;
    std::vector<Values> truePoses, gridPoints;
};

// What a mono calibration of the scene ended with.
struct GridCalibration {
    double rms = 0.0;
    unsigned int outliers = 0;      // the controller's count
    unsigned int unusable = 0;      // observations
    unsigned int notEstimable = 0;  // frames
    bool normalEnd = false;
    Values camera;  // the ten values
    std::vector<Values> frames;
};

// Calibrates the scene from its current start with the dense or the sparse
// controller, the data filter's outlier detection on or off.
inline GridCalibration calibrate(PlanarGridScene& s, bool sparse, bool detect)
{
    bdl::ParamsColl models = s.models(), frames = s.frameTxs();
    GridCalibration r;
    if (sparse) {
        bctrl::SparseMonoCalibCtrl c;
        c.setDataColl(models, frames, s.camera);
        c.getSolver().getDataFilter().setBoolDetectOutliers(detect);
        c.solve();
        r.rms = c.getRms();
        r.outliers = c.getNbOutliers();
        r.normalEnd = c.getSolver().getEndFlag() == opt::BaseBundleSolver::NORMAL_END;
    } else {
        bctrl::MonoCalibCtrl c;
        c.setDataColl(models, frames, s.camera);
        c.getCostFun().getDataFilter().setBoolDetectOutliers(detect);
        c.solve();
        r.rms = c.getRms();
        r.outliers = c.getNbOutliers();
        r.normalEnd = c.getLMSolver().getEndFlag() == LMSolver::EndNormal;
    }
    for (const bdl::ObsPoint3D* o : s.observations) r.unusable += !o->getBoolUsable();
    for (const bdl::FrameTx* f : s.frames) {
        r.notEstimable += !f->getBoolEstimable();
        const Vector& v = f->getParams();
        r.frames.emplace_back(v.data(), v.data() + 6);
    }
    const Vector cam = s.camera->getParams(vis::FirstLightMode);
    r.camera.assign(cam.data(), cam.data() + 10);
    return r;
}

// Largest difference of the camera values relative to their size (1 for
// the small ones) and of the frame values.
inline double cameraDiff(const GridCalibration& a, const GridCalibration& b)
{
    double d = 0.0;
    for (std::size_t i = 0; i < a.camera.size(); ++i)
        d = std::max(d,
                     std::fabs(a.camera[i] - b.camera[i]) / std::max(1.0, std::fabs(b.camera[i])));
    return d;
}

inline double framesDiff(const GridCalibration& a, const GridCalibration& b)
{
    double d = 0.0;
    for (std::size_t k = 0; k < a.frames.size(); ++k)
        for (std::size_t i = 0; i < 6; ++i)
            d = std::max(d, std::fabs(a.frames[k][i] - b.frames[k][i]));
    return d;
}

}  // namespace stereocaltest
