/*
 * Builds small bundle problems with a known answer inside a bdl::Container. The StereoScene
 * constructor generates true poses and points, carries each visible point through pose and camera
 * with Rigid, adds noise, and turns the result into a measured pixel with distortedPixel. It ends
 * by loading the true values, and perturb() then moves the parameters off them, so a test can
 * compare what a solver finds with trueposes and truepoints. MonoRig is the hand-fed counterpart:
 * it starts with no points, and add() supplies observations whose residuals are known in advance.
 */
#pragma once

// Synthetic bundles for the solver tests: a calibrated stereo head with lens
// distortion seen from several poses, with exact observations plus Gaussian
// noise. The observations are synthesised with the model's own conventions
// written out independently here: p_cam = Rr (Rs p + Ts) + Tr,
// R = Rz(chi) Ry(beta) Rx(alpha), residual = projection - undistorted
// measurement.

#include <algorithm>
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

namespace opttest {

// Rotation r, stored by rows, and translation t, applied as out = r in + t.
struct Rigid {
    double r[3][3];
    double t[3];

    // chi, beta, alpha (radians), tx, ty, tz.
    static Rigid fromParams(const double p[6])
    {
        // Sines and cosines of chi, beta and alpha in that order; the entries below are the
        // product Rz Ry Rx multiplied out. With chi = 90 degrees and the other angles 0, r[0][1] =
        // -1 and r[1][0] = 1, so (1, 0, 0) turns into (0, 1, 0).
        const double cc = std::cos(p[0]), sc = std::sin(p[0]);
        const double cb = std::cos(p[1]), sb = std::sin(p[1]);
        const double ca = std::cos(p[2]), sa = std::sin(p[2]);
        Rigid m;
        m.r[0][0] = cb * cc;
        m.r[0][1] = cc * sb * sa - ca * sc;
        m.r[0][2] = cc * sb * ca + sa * sc;
        m.r[1][0] = cb * sc;
        m.r[1][1] = sc * sb * sa + cc * ca;
        m.r[1][2] = sc * sb * ca - cc * sa;
        m.r[2][0] = -sb;
        m.r[2][1] = cb * sa;
        m.r[2][2] = cb * ca;
        for (int i = 0; i < 3; ++i) m.t[i] = p[3 + i];
        return m;
    }
    // in and out must be different arrays: out[0] is written before in[0] is read for the second
    // and third rows.
    void apply(const double in[3], double out[3]) const
    {
        for (int i = 0; i < 3; ++i)
            out[i] = r[i][0] * in[0] + r[i][1] * in[1] + r[i][2] * in[2] + t[i];
    }
};

// Distortion of a measured pixel as the residual model removes it: the
// correction (Au dx, Av dy) at the normalised position of the pixel.
inline void distortionShift(const double cam[10], double u, double v, double& du, double& dv)
{
    // This parameter order is shared with the cams table and camParams. As an example, for the
    // first stereo camera at pixel (1840, 480), x = 1 and y = 0, so rad = -0.06, dx = -0.0594 and
    // du = -71.28, while dy = -1e-4 gives dv = -0.1195.
    const double au = cam[0], av = cam[1], cu = cam[2], cv = cam[3], af = cam[4];
    const double k1 = cam[5], k2 = cam[6], k3 = cam[7], p1 = cam[8], p2 = cam[9];
    const double x = (u - cu) / au, y = (v - cv) / av;
    const double r2 = x * x + y * y;
    const double rad = k1 * r2 + k2 * r2 * r2 + k3 * r2 * r2 * r2;
    const double dx = rad * x + p1 * (r2 + 2 * x * x) + 2 * p2 * x * y + af * y;
    const double dy = rad * y + p2 * (r2 + 2 * y * y) + 2 * p1 * x * y;
    du = au * dx;
    dv = av * dy;
}

// The measured pixel whose undistorted position is (tu, tv).
inline void distortedPixel(const double cam[10], double tu, double tv, double& u, double& v)
{
    // Solves u + du(u, v) = tu, and likewise for v, by fixed-point iteration starting from the
    // undistorted position. This converges while the correction changes slowly from pixel to
    // pixel, as with the mild coefficients used here. Without distortion the first pass already
    // ends it.
    u = tu;
    v = tv;
    for (int it = 0; it < 100; ++it) {
        double du, dv;
        distortionShift(cam, u, v, du, dv);
        const double nu = tu - du, nv = tv - dv;
        // Doubles between 512 and 1024 are about 1.1e-13 apart, so for such pixels this asks for
        // no change at all. If it is never met, the hundredth iterate is kept and nothing is
        // reported.
        const bool done = std::fabs(nu - u) < 1e-13 && std::fabs(nv - v) < 1e-13;
        u = nu;
        v = nv;
        if (done) break;
    }
}

// One set of options and seeds determines the whole scene. noise is used twice, as the spread of
// the pixel errors and, squared, as the variance given to each observation.
struct SceneOptions {
    unsigned int nbPoses = 4;
    unsigned int nbPoints = 30;
    double noise = 0.05;  // pixels, standard deviation
    unsigned int seed = 7;
    double pointPerturb = 0.01;   // start values: metres
    double anglePerturb = 0.002;  // radians
    double transPerturb = 0.01;   // metres
    bool fixFirstPose = true;     // gauge: pose 0 not estimated, at its true value
    // Share of the poses that see each point (both cameras of a pose); below 1
    // every point is still seen from at least two poses.
    double visibility = 1.0;
};

// One observation: pose, camera (0, 1) and point indices.
struct ObsRef {
    unsigned int pose, cam, point;
};

// The object pointers held here come from container and are not deleted by this class. Index k
// means the same pose in poses and trueposes, index i the same point in points and truepoints, and
// the frame of pose k and camera c is frames[2 * k + c].
class StereoScene {
public:
    // The order of the draws from rng is part of the result: all points first, then two noise
    // values per observation by pose, camera and point. Moving a draw changes every scene built
    // from a given seed.
    explicit StereoScene(const SceneOptions& o = SceneOptions()) : options(o), rng(o.seed)
    {
        const double cams[2][10] = {
            {1200.0, 1195.0, 640.0, 480.0, 0.0, -0.08, 0.02, 0.0, 2e-4, -1e-4},
            {1210.0, 1205.0, 630.0, 490.0, 0.0, -0.07, 0.015, 0.0, -1e-4, 2e-4}};
        // Camera 0 has the identity transform, so its frame coincides with the pose's sensor
        // frame; camera 1 is offset, mainly by -0.3 along x.
        const double rigids[2][6] = {{0, 0, 0, 0, 0, 0}, {0.01, 0.08, -0.005, -0.3, 0.002, 0.01}};
        for (int c = 0; c < 2; ++c) {
            camera[c] = container.createCameraAndRigidTx(std::to_string(c), "S");
            rigidTx[c] = container.getRigidTx(std::to_string(c), "S");
            for (int k = 0; k < 10; ++k) camParams[c][k] = cams[c][k];
            camera[c]->setParams(vis::FirstLightMode, Vector(cams[c], 10));
            rigidTx[c]->setParams(bdl::RigidTx::RigidParams, Vector(rigids[c], 6));
            rigid[c] = Rigid::fromParams(rigids[c]);
        }

        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::normal_distribution<double> gauss(0.0, 1.0);
        for (unsigned int k = 0; k < o.nbPoses; ++k) {
            // f spreads the poses evenly over -0.5 to 0.5; four poses get -0.5, -1/6, 1/6 and 0.5,
            // hence beta from -0.25 to 0.25 radians and tz from 2.4 to 2.6. A single pose takes 0,
            // which avoids dividing by zero.
            const double f = o.nbPoses > 1 ? double(k) / (o.nbPoses - 1) - 0.5 : 0.0;
            const double p[6] = {0.1 * std::sin(1.0 + k),  0.5 * f,
                                 0.1 * std::cos(2.0 + k),  0.15 + 0.3 * f,
                                 0.05 * std::sin(3.0 * k), 2.5 + 0.2 * f};
            bdl::SensorTx* pose = container.createSensorTx("P" + std::to_string(k), "S");
            trueposes.emplace_back(p, p + 6);
            poses.push_back(pose);
            for (int c = 0; c < 2; ++c)
                frames.push_back(
                    container.createFrameTx("P" + std::to_string(k), std::to_string(c), "S"));
        }
        for (unsigned int i = 0; i < o.nbPoints; ++i) {
            auto* point = static_cast<bdl::Point3D*>(
                container.createObject3D("Point3D", "Q" + std::to_string(i)));
            // A braced list is evaluated from left to right, so x, y and z take their draws in a
            // fixed order.
            const double p[3] = {0.5 * unit(rng), 0.5 * unit(rng), 0.3 * unit(rng)};
            truepoints.emplace_back(p, p + 3);
            points.push_back(point);
        }
        // seen[i * nbPoses + k]: pose k sees point i.
        std::vector<char> seen(std::size_t(o.nbPoints) * o.nbPoses, 1);
        if (o.visibility < 1.0 && o.nbPoses > 0) {
            // A generator of its own keeps the visibility draws from advancing rng. The noise
            // sequence therefore stays the same, although skipped observations take no values from
            // it and later ones receive different noise.
            std::mt19937 pick(o.seed + 1000003u);
            std::uniform_real_distribution<double> draw(0.0, 1.0);
            std::uniform_int_distribution<unsigned int> anyPose(0, o.nbPoses - 1);
            for (unsigned int i = 0; i < o.nbPoints; ++i) {
                char* row = &seen[std::size_t(i) * o.nbPoses];
                unsigned int n = 0;
                // The assignment stores 0 or 1 in the row and adds the same value to n, the number
                // of poses seeing the point.
                for (unsigned int k = 0; k < o.nbPoses; ++k)
                    n += (row[k] = draw(pick) < o.visibility);
                // Tops the point up to two poses. With one pose in the scene the target drops to
                // one, since the loop could otherwise never end; a pose already marked is simply
                // drawn again.
                while (n < std::min(2u, o.nbPoses)) {
                    const unsigned int k = anyPose(pick);
                    if (!row[k]) row[k] = 1, ++n;
                }
            }
        }
        Matrix cov(2, 2, Matrix::ZERO);
        cov[0][0] = cov[1][1] = o.noise * o.noise;
        for (unsigned int k = 0; k < o.nbPoses; ++k) {
            const Rigid pose = Rigid::fromParams(trueposes[k].data());
            for (int c = 0; c < 2; ++c)
                for (unsigned int i = 0; i < o.nbPoints; ++i) {
                    // Skipped before anything is created or drawn, so an unseen pair leaves no
                    // observation and uses no noise.
                    if (!seen[std::size_t(i) * o.nbPoses + k]) continue;
                    auto* obs = static_cast<bdl::ObsPoint3D*>(
                        container.createObservation("P" + std::to_string(k), std::to_string(c), "S",
                                                    "Point3D", "Q" + std::to_string(i)));
                    double ps[3], pc[3];
                    pose.apply(truepoints[i].data(), ps);
                    rigid[c].apply(ps, pc);
                    const double* cp = camParams[c];
                    // Noise is subtracted from the undistorted position, so that projection minus
                    // undistorted measurement equals plus noise times the draw at the true values.
                    // A draw of 1.2 with noise 0.05 puts tu 0.06 pixel below the projection and
                    // gives a residual of +0.06.
                    const double tu = cp[0] * pc[0] / pc[2] + cp[2] - o.noise * gauss(rng);
                    const double tv = cp[1] * pc[1] / pc[2] + cp[3] - o.noise * gauss(rng);
                    double u, v;
                    distortedPixel(cp, tu, tv, u, v);
                    const double uv[2] = {u, v};
                    obs->setParams(Vector(uv, 2));
                    obs->setCovMatrix(cov);
                    observations.push_back(obs);
                    obsRefs.push_back({k, static_cast<unsigned int>(c), i});
                }
        }
        // Comes last because it needs the poses, points and frames to exist; up to here the true
        // values are held only in the vectors.
        setTrueValues();
    }

    void setTrueValues()
    {
        for (std::size_t k = 0; k < poses.size(); ++k)
            poses[k]->setParams(Vector(trueposes[k].data(), 6));
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double p[4] = {truepoints[i][0], truepoints[i][1], truepoints[i][2], 1.0};
            points[i]->setParams(Vector(p, 4));
        }
        // The frames are updated after the poses have been set, here and in perturb(); any other
        // change to a pose needs the same order.
        for (bdl::FrameTx* frame : frames) frame->updateParams();
        if (options.fixFirstPose && !poses.empty()) poses[0]->setEstimFlags(false);
    }

    // Start values off the truth (pose 0 stays when it is fixed); the same
    // seed gives the same start.
    void perturb(unsigned int seed = 11)
    {
        std::mt19937 gen(seed);
        std::normal_distribution<double> gauss(0.0, 1.0);
        // Offsets are added to the true values, not the current ones, so repeated calls do not
        // accumulate. A fixed pose 0 takes no draws, so the same seed gives different offsets when
        // fixFirstPose differs.
        for (std::size_t k = options.fixFirstPose ? 1 : 0; k < poses.size(); ++k) {
            double p[6];
            for (int j = 0; j < 6; ++j)
                p[j] = trueposes[k][j] +
                       (j < 3 ? options.anglePerturb : options.transPerturb) * gauss(gen);
            poses[k]->setParams(Vector(p, 6));
        }
        for (std::size_t i = 0; i < points.size(); ++i) {
            double p[4];
            for (int j = 0; j < 3; ++j) p[j] = truepoints[i][j] + options.pointPerturb * gauss(gen);
            p[3] = 1.0;
            points[i]->setParams(Vector(p, 4));
        }
        for (bdl::FrameTx* frame : frames) frame->updateParams();
    }

    // Variables: the poses, then the points; equations: every observation;
    // updates: the frames.
    bdl::ParamsColl varColl() const
    {
        // Pose k sits at position k and point i at poses.size() + i. A fixed pose 0 is still
        // listed; only its estimation flags mark it as not estimated.
        bdl::ParamsColl out(poses.begin(), poses.end());
        out.insert(out.end(), points.begin(), points.end());
        return out;
    }
    bdl::ParamsColl mdlColl() const { return {observations.begin(), observations.end()}; }
    bdl::ParamsColl updateColl() const { return {frames.begin(), frames.end()}; }

    SceneOptions options;
    std::mt19937 rng;
    bdl::Container container;
    bdl::Camera* camera[2] = {nullptr, nullptr};
    bdl::RigidTx* rigidTx[2] = {nullptr, nullptr};
    double camParams[2][10];
    Rigid rigid[2];
    std::vector<bdl::SensorTx*> poses;
    std::vector<std::vector<double>> trueposes;
    std::vector<bdl::FrameTx*> frames;
    std::vector<bdl::Point3D*> points;
    std::vector<std::vector<double>> truepoints;
    std::vector<bdl::ObsPoint3D*> observations;
    std::vector<ObsRef> obsRefs;  // one per observation, in the same order
};

// One camera without distortion (Au = Av = 1, principal point 0) at the
// identity pose; every point at (0, 0, 1) projects to (0, 0), so an
// observation (u, v) has the residual (-u, -v).
class MonoRig {
public:
    // Only the camera parameters are set; the pose and the camera's rigid transform keep the
    // values they are created with.
    MonoRig()
    {
        camera = container.createCameraAndRigidTx("C", "S");
        const double cam[10] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
        camera->setParams(vis::FirstLightMode, Vector(cam, 10));
        pose = container.createSensorTx("P", "S");
        frame = container.createFrameTx("P", "C", "S");
        frame->updateParams();
    }

    // Adds one point and its single observation at the same index of both vectors. For example,
    // add("a", 3, 4) gives the residual (-3, -4), of norm 5. No covariance is set, so a caller
    // that wants one sets it on the returned observation.
    bdl::ObsPoint3D* add(const std::string& id, double u, double v)
    {
        auto* point = static_cast<bdl::Point3D*>(container.createObject3D("Point3D", id));
        const double p[4] = {0, 0, 1, 1};
        point->setParams(Vector(p, 4));
        auto* obs = static_cast<bdl::ObsPoint3D*>(
            container.createObservation("P", "C", "S", "Point3D", id));
        const double uv[2] = {u, v};
        obs->setParams(Vector(uv, 2));
        points.push_back(point);
        observations.push_back(obs);
        return obs;
    }

    bdl::Container container;
    bdl::Camera* camera = nullptr;
    bdl::SensorTx* pose = nullptr;
    bdl::FrameTx* frame = nullptr;
    std::vector<bdl::Point3D*> points;
    std::vector<bdl::ObsPoint3D*> observations;
};

}  // namespace opttest
