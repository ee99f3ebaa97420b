#pragma once

// A probe (rigid body of n targets facing the head) seen by the stereo head
// of StereoHead.h, for tests and benchmarks of the localizer: its true pose
// (body frame to the central frame of the head), the camera-0 positions of
// its visible targets, reflections (stray spots seen by both cameras or by
// one), and both images rendered with a spot centred on the projection of
// each target centre.

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <cmath>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "correction/temperature/CorrectTemperatureXYZ.h"
#include "library/processing/math/MatrixTH.h"
#include "testing/RigidBodyScenes.h"
#include "testing/StereoHead.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/Point3DProj.h"

namespace probescene {

inline Vector moved(const MatrixTH& m, const Vector& p)
{
    Vector out(3);
    for (int r = 0; r < 3; ++r) out[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3];
    return out;
}

inline MatrixTH centralRef()
{
    const Vector s = stereohead::stereoTx();
    MatrixTH central;
    vis::cam0ToCentralRef(MatrixTH(s[0], s[1], s[2], s[3], s[4], s[5]), central);
    return central;
}

// Plain triangulation model of the head (no temperature compensation).
inline boost::shared_ptr<ttool::CorrectTemperatureXYZ> triangulationModel()
{
    auto model = boost::make_shared<ttool::CorrectTemperatureXYZ>();
    for (int c = 0; c < 2; ++c) {
        Vector inv(5);
        vis::computeInvCamParams(stereohead::cameraParams(c), inv, 200);
        model->setCameraParams(c == 0 ? "0" : "1", stereohead::cameraParams(c), inv);
    }
    model->setStereoParams(stereohead::stereoTx());
    return model;
}

struct Settings {
    std::string id = "probe";
    int targets = 8;
    double span = 250.0;  // mm
    int hidden = 0;       // the last `hidden` targets are not seen
    int reflections = 0;  // stray spots seen by both cameras
    int singleSpots = 0;  // stray spots seen by camera 0 only
    unsigned seed = 3;
    // Pose of the body in the central frame: angles about the turned-over
    // attitude (normals towards the head) and position.
    double roll = 0.05, pitch = -0.08, yaw = 0.3;
    double x = 20.0, y = -15.0, z = 1500.0;
    // Target moved by `shift` (camera-0 frame, mm) from where the pose puts it.
    int shiftedTarget = -1;
    double shift[3] = {0.0, 0.0, 0.0};
};

struct Scene {
    boost::shared_ptr<Rb::Stiffset> body;  // the first body
    MatrixTH pose;                         // its pose: body frame to central frame
    std::vector<boost::shared_ptr<Rb::Stiffset>> bodies;
    std::vector<MatrixTH> poses;
    std::vector<Vector> points;  // camera-0 positions of what is rendered
    std::vector<int> truth;      // per point: target id, or -1 for a reflection
    std::vector<int> owner;      // per point: its body, or -1
    std::unique_ptr<stereohead::StereoFrame> frame;

    explicit Scene(const Settings& s = Settings()) : Scene(std::vector<Settings>{s}) {}

    explicit Scene(const std::vector<Settings>& all)
    {
        for (const Settings& s : all) addBody(s);
        body = bodies.front();
        pose = poses.front();
        std::mt19937 random(all.front().seed + 101);
        // Reflections well away from the bodies' targets.
        std::uniform_real_distribution<double> side(-400.0, 400.0), depth(1300.0, 1900.0);
        for (int r = 0; r < all.front().reflections; ++r) {
            points.push_back(stereohead::point(side(random), side(random) * 0.6, depth(random)));
            truth.push_back(-1);
            owner.push_back(-1);
        }
        frame.reset(new stereohead::StereoFrame(points));
        for (int r = 0; r < all.front().singleSpots; ++r) {
            frame->u[0].push_back(100.0 + 90.0 * r);
            frame->v[0].push_back(900.0 - 40.0 * r);
            frame->u[1].push_back(-100.0);  // off the image of camera 1
            frame->v[1].push_back(-100.0);
            frame->points.push_back(stereohead::point(0, 0, 1));
        }
    }

    void render(double noise = 0.0, unsigned seed = 1) { frame->render(1.6, 200.0, noise, seed); }

private:
    void addBody(const Settings& s)
    {
        std::mt19937 random(s.seed);
        auto b = testsupport::makeIdentifiableBody(random, s.id, s.targets, s.span, 0.5);
        b->setBestFitRmsThreshold(0.5);
        // Turned over about x, so that the targets' normals face the head.
        Matrix flip(4, 4);
        flip[0][0] = flip[3][3] = 1.0;
        flip[1][1] = flip[2][2] = -1.0;
        const MatrixTH p(MatrixTH(s.roll, s.pitch, s.yaw, s.x, s.y, s.z) * flip);
        const MatrixTH toCam0(centralRef().inverse());
        std::list<int> ids;
        b->getTargetsList(ids);
        int k = 0;
        for (int id : ids) {
            if (k++ >= s.targets - s.hidden) break;
            Vector q(3);
            b->getTargetPosition(id, q[0], q[1], q[2]);
            Vector x0 = moved(toCam0, moved(p, q));
            if (id == s.shiftedTarget)
                for (int r = 0; r < 3; ++r) x0[r] += s.shift[r];
            points.push_back(x0);
            truth.push_back(id);
            owner.push_back(static_cast<int>(bodies.size()));
        }
        bodies.push_back(b);
        poses.push_back(p);
    }
};

// Rotation angle (degrees) and translation distance between two poses.
inline void poseError(const MatrixTH& a, const MatrixTH& b, double& degrees, double& distance)
{
    double trace = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) trace += a[i][j] * b[i][j];
    degrees = std::acos(std::max(-1.0, std::min(1.0, (trace - 1.0) / 2.0))) * 180.0 / M_PI;
    double s = 0.0;
    for (int i = 0; i < 3; ++i) s += (a[i][3] - b[i][3]) * (a[i][3] - b[i][3]);
    distance = std::sqrt(s);
}

}  // namespace probescene
