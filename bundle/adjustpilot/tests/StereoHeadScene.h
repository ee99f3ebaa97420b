#pragma once

// A synthetic stereo head with lens distortion looking at a 3D target from
// several sensor poses, with exact observations plus Gaussian noise, for the
// calibration and reconstruction controllers. The projection is written out
// here independently of the bundle model: p_cam = Rr (Rs p + Ts) + Tr with
// R = Rz(chi) Ry(beta) Rx(alpha), and a measured pixel m is the one whose
// undistorted position (m + its correction) is the pinhole projection.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/MdlColl.h"
#include "bundle/adjuststore/ObsPoint3D.h"
#include "bundle/adjuststore/Point3D.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace stereocaltest {

using Values = std::vector<double>;

// (chi, beta, alpha, tx, ty, tz) applied to a point.
inline void applyPose(const Values& pose, const double in[3], double out[3])
{
    const double cc = std::cos(pose[0]), sc = std::sin(pose[0]);
    const double cb = std::cos(pose[1]), sb = std::sin(pose[1]);
    const double ca = std::cos(pose[2]), sa = std::sin(pose[2]);
    const double r[3][3] = {{cc * cb, cc * sb * sa - sc * ca, cc * sb * ca + sc * sa},
                            {sc * cb, sc * sb * sa + cc * ca, sc * sb * ca - cc * sa},
                            {-sb, cb * sa, cb * ca}};
    for (int i = 0; i < 3; ++i)
        out[i] = r[i][0] * in[0] + r[i][1] * in[1] + r[i][2] * in[2] + pose[3 + i];
}

// The correction that the residual model adds to a measured pixel.
inline void correction(const Values& cam, double u, double v, double& du, double& dv)
{
    const double x = (u - cam[2]) / cam[0], y = (v - cam[3]) / cam[1];
    const double r2 = x * x + y * y;
    const double radial = cam[5] * r2 + cam[6] * r2 * r2 + cam[7] * r2 * r2 * r2;
    du = cam[0] * (radial * x + cam[8] * (r2 + 2 * x * x) + 2 * cam[9] * x * y + cam[4] * y);
    dv = cam[1] * (radial * y + cam[9] * (r2 + 2 * y * y) + 2 * cam[8] * x * y);
}

// The measured pixel m with m + correction(m) = (pu, pv), by fixed point.
inline void measuredPixel(const Values& cam, double pu, double pv, double& u, double& v)
{
    u = pu;
    v = pv;
    for (int it = 0; it < 200; ++it) {
        double du, dv;
        correction(cam, u, v, du, dv);
        const double nu = pu - du, nv = pv - dv;
        const bool done = std::fabs(nu - u) < 1e-12 && std::fabs(nv - v) < 1e-12;
        u = nu;
        v = nv;
        if (done) break;
    }
}

struct SceneOptions {
    unsigned int nbCameras = 2;  // 1: camera "0" alone
    unsigned int nbPoses = 6;
    unsigned int nbPoints = 40;
    double noise = 0.05;  // pixels, standard deviation of each coordinate
    unsigned int seed = 3;
    vis::LightMode lightMode = vis::FirstLightMode;
};

// Sensor "S" with cameras "0" and "1" (camera 1's rigid transformation is the
// head's), poses "P<k>", target points "T<i>", every point seen in every
// image. Every object starts at its true value.
class StereoHeadScene {
public:
    explicit StereoHeadScene(const SceneOptions& o = SceneOptions()) : options(o)
    {
        trueCams = {{1500.0, 1490.0, 642.0, 508.0, 1e-4, -0.1, 0.05, 0.0, 1e-4, -2e-4},
                    {1510.0, 1505.0, 636.0, 515.0, -1e-4, -0.08, 0.04, 0.0, -2e-4, 1e-4}};
        trueRigids = {{0, 0, 0, 0, 0, 0}, {0.005, 0.1, -0.004, -0.35, 0.002, 0.03}};
        for (unsigned int c = 0; c < o.nbCameras; ++c) {
            const std::string id = std::to_string(c);
            cameras.push_back(container.createCameraAndRigidTx(id, "S"));
            rigids.push_back(container.getRigidTx(id, "S"));
        }

        std::mt19937 rng(o.seed);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        for (unsigned int i = 0; i < o.nbPoints; ++i) {
            truePoints.push_back({0.8 * unit(rng), 0.6 * unit(rng), 0.2 * unit(rng)});
            points.push_back(static_cast<bdl::Point3D*>(
                container.createObject3D("Point3D", "T" + std::to_string(i))));
        }
        for (unsigned int k = 0; k < o.nbPoses; ++k) {
            const double f = o.nbPoses > 1 ? double(k) / (o.nbPoses - 1) - 0.5 : 0.0;
            truePoses.push_back({0.2 * std::sin(1.0 + 2 * k), 0.5 * f, 0.3 * std::cos(2.0 + 3 * k),
                                 0.15 - 0.2 * f, 0.05 * std::sin(3.0 * k), 2.4 + 0.3 * f});
            const std::string pose = "P" + std::to_string(k);
            poses.push_back(container.createSensorTx(pose, "S"));
            for (unsigned int c = 0; c < o.nbCameras; ++c)
                frames.push_back(container.createFrameTx(pose, std::to_string(c), "S"));
        }

        std::normal_distribution<double> gauss(0.0, o.noise);
        Matrix cov(2, 2, Matrix::ZERO);
        cov[0][0] = cov[1][1] = o.noise * o.noise;
        for (unsigned int k = 0; k < o.nbPoses; ++k)
            for (unsigned int c = 0; c < o.nbCameras; ++c)
                for (unsigned int i = 0; i < o.nbPoints; ++i) {
                    double ps[3], pc[3];
                    applyPose(truePoses[k], truePoints[i].data(), ps);
                    applyPose(trueRigids[c], ps, pc);
                    const Values& cam = trueCams[c];
                    double u, v;
                    measuredPixel(cam, cam[0] * pc[0] / pc[2] + cam[2] + gauss(rng),
                                  cam[1] * pc[1] / pc[2] + cam[3] + gauss(rng), u, v);
                    auto* obs = static_cast<bdl::ObsPoint3D*>(
                        container.createObservation("P" + std::to_string(k), std::to_string(c), "S",
                                                    "Point3D", "T" + std::to_string(i)));
                    const double uv[2] = {u, v};
                    obs->setParams(Vector(uv, 2));
                    obs->setCovMatrix(cov);
                    obs->setLightMode(o.lightMode);
                    observations.push_back(obs);
                }
        setTrueValues();
    }

    void setTrueValues()
    {
        for (std::size_t c = 0; c < cameras.size(); ++c) {
            cameras[c]->setParams(options.lightMode, Vector(trueCams[c].data(), 10));
            cameras[c]->setEstimFlags(options.lightMode);
            rigids[c]->setParams(bdl::RigidTx::RigidParams, Vector(trueRigids[c].data(), 6));
        }
        for (std::size_t k = 0; k < poses.size(); ++k)
            poses[k]->setParams(Vector(truePoses[k].data(), 6));
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double p[4] = {truePoints[i][0], truePoints[i][1], truePoints[i][2], 1.0};
            points[i]->setParams(Vector(p, 4));
        }
        for (bdl::FrameTx* frame : frames) frame->updateParams();
    }

    // Start values off the truth for what the caller estimates; the same
    // seed gives the same start. Cameras lose their distortion. The frames
    // follow the poses, then are perturbed themselves when asked (for the
    // controllers that estimate frames directly).
    struct Perturbation {
        bool cameras = false, rigid = false, poses = false, points = false, frames = false;
    };
    void perturb(const Perturbation& what, unsigned int seed = 17)
    {
        std::mt19937 gen(seed);
        std::normal_distribution<double> g(0.0, 1.0);
        if (what.cameras)
            for (std::size_t c = 0; c < cameras.size(); ++c) {
                Values v = trueCams[c];
                v[0] *= 1.0 + 0.01 * g(gen);
                v[1] *= 1.0 + 0.01 * g(gen);
                v[2] += 5.0 * g(gen);
                v[3] += 5.0 * g(gen);
                for (int j = 4; j < 10; ++j) v[j] = 0.0;
                cameras[c]->setParams(options.lightMode, Vector(v.data(), 10));
            }
        if (what.rigid && rigids.size() > 1)
            rigids[1]->setParams(bdl::RigidTx::RigidParams,
                                 Vector(perturbedPose(trueRigids[1], gen).data(), 6));
        if (what.poses)
            for (std::size_t k = 0; k < poses.size(); ++k)
                if (poses[k]->getNbEstimParams() > 0)
                    poses[k]->setParams(Vector(perturbedPose(truePoses[k], gen).data(), 6));
        if (what.points)
            for (std::size_t i = 0; i < points.size(); ++i)
                if (points[i]->getNbEstimParams() > 0) {
                    double p[4] = {0, 0, 0, 1.0};
                    for (int j = 0; j < 3; ++j) p[j] = truePoints[i][j] + 0.002 * g(gen);
                    points[i]->setParams(Vector(p, 4));
                }
        for (bdl::FrameTx* frame : frames) frame->updateParams();
        if (what.frames)
            for (bdl::FrameTx* frame : frames)
                if (frame->getNbEstimParams() > 0) {
                    const Vector& fv = frame->getParams();
                    const Values v(fv.data(), fv.data() + 6);
                    frame->setParams(Vector(perturbedPose(v, gen).data(), 6));
                }
    }

    bdl::ParamsColl models() const { return {observations.begin(), observations.end()}; }
    bdl::ParamsColl sensorTxs() const { return {poses.begin(), poses.end()}; }
    bdl::ParamsColl objects3D() const { return {points.begin(), points.end()}; }
    bdl::ParamsColl frameTxs() const { return {frames.begin(), frames.end()}; }

    SceneOptions options;
    bdl::Container container;
    std::vector<bdl::Camera*> cameras;
    std::vector<bdl::RigidTx*> rigids;
    std::vector<bdl::SensorTx*> poses;
    std::vector<bdl::FrameTx*> frames;
    std::vector<bdl::Point3D*> points;
    std::vector<bdl::ObsPoint3D*> observations;
    std::vector<Values> trueCams, trueRigids, truePoses, truePoints;

private:
    static Values perturbedPose(const Values& p, std::mt19937& gen)
    {
        std::normal_distribution<double> g(0.0, 1.0);
        Values out = p;
        for (int j = 0; j < 6; ++j) out[j] += (j < 3 ? 0.005 : 0.01) * g(gen);
        return out;
    }
};

// Normalised errors (estimate - truth) / sigma of the estimated values of a
// set, sigma from its covariance; truth lists the values from `first` on.
inline void addErrors(const bdl::VariableSet& set, const Values& truth, std::vector<double>& out,
                      unsigned int first = 0)
{
    const Vector& v = set.getParams();
    const Matrix& cov = set.getCovMatrix();
    for (unsigned int j = 0; j < truth.size(); ++j) {
        const unsigned int i = first + j;
        if (set.getEstimFlag(i)) out.push_back((v[i] - truth[j]) / std::sqrt(cov[i][i]));
    }
}

// Every error within `bound` sigma; with many values, their mean square
// near 1 (estimates consistent with their covariances).
inline void expectWithinSigmas(const std::vector<double>& z, double bound, const char* what)
{
    ASSERT_FALSE(z.empty()) << what;
    double sum2 = 0.0;
    for (std::size_t i = 0; i < z.size(); ++i) {
        EXPECT_LT(std::fabs(z[i]), bound) << what << ", value " << i;
        sum2 += z[i] * z[i];
    }
    if (z.size() >= 50) {
        EXPECT_GT(sum2 / z.size(), 0.5) << what;
        EXPECT_LT(sum2 / z.size(), 1.6) << what;
    }
}

}  // namespace stereocaltest
