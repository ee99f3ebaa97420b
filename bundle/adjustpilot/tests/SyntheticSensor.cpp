/*
 * Generates the synthetic scenes shared by the tests: points from a fixed generator, poses from
 * closed formulas and pixels from a pinhole projection with the distortion inverted. The two fill
 * functions create cameras, poses and points in a container, then carry each point through the
 * object pose, and for camera "1" also through the rigid transformation, before projecting it.
 * Nothing random enters, so a scene is the same on every run.
 */
#include "bundle/adjustpilot/tests/SyntheticSensor.h"

#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/Observation.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"
#include "vision/sightkit/Distortions.h"

namespace aptest {

Vector pixelOf(const Vector& cam, const Vector& pc)
{
    // Needs a point with non-zero depth. With camera(), the point (0.12, 0, 1.2) gives u = 1200 *
    // 0.1 + 640 = 760 and v = 512.
    const double ut = cam[0] * pc[0] / pc[2] + cam[2];
    const double vt = cam[1] * pc[1] / pc[2] + cam[3];
    double u = ut, v = vt;
    // Each pass undistorts the current guess and adds the gap still left to the ideal position.
    // The count is fixed, with no convergence test.
    for (int it = 0; it < 50; ++it) {
        double cu = u, cv = v;
        vis::unDisto(cam, cu, cv);
        u += ut - cu;
        v += vt - cv;
    }
    return vec({u, v});
}

std::vector<Vector> objectPoints(unsigned int n, unsigned int seed)
{
    // Small deterministic generator: the tests do not touch the library's one.
    unsigned int state = seed;
    auto next = [&state]() {
        // Unsigned arithmetic wraps by definition, so the sequence is repeatable. Bits 8 to 23 are
        // used because the low bits of such a generator repeat quickly; the result lies in [-0.5,
        // 0.5].
        state = state * 1103515245u + 12345u;
        return ((state >> 8) & 0xFFFF) / 65535.0 - 0.5;
    };
    std::vector<Vector> pts;
    // A braced list is evaluated left to right, so the three draws go to x, y and z in that order.
    // The points lie within 0.25, 0.2 and 0.15 of the origin.
    for (unsigned int i = 0; i < n; ++i)
        pts.push_back(vec({0.5 * next(), 0.4 * next(), 0.3 * next()}));
    return pts;
}

void fillContainer(bdl::Container& c, const std::vector<unsigned int>& seen, bool stereo,
                   const MatrixTH& pose)
{
    c.createCameraAndRigidTx("0", "0")->setParams(vis::LightMode(0), camera());
    if (stereo) {
        c.createCameraAndRigidTx("1", "0")->setParams(vis::LightMode(0), camera());
        c.getRigidTx("1", "0")->setParams(bdl::RigidTx::RigidParams, trueRigidParams());
    }
    c.createSensorTx("0", "0");
    const std::vector<Vector> pts = objectPoints(static_cast<unsigned int>(seen.size()));
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const std::string id = "p" + std::to_string(i);
        c.createObject3D("Point3D", id)->setParams(vec({pts[i][0], pts[i][1], pts[i][2], 1.0}));
        const Vector pc = apply(pose, pts[i]);
        for (int cam = 0; cam < 2; ++cam) {
            // A value of 2 fails the test for camera 0 (2 & 1 = 0) and passes for camera 1 (2 & 2
            // = 2). Bit 1 goes with stereo being true, since camera "1" is created only then.
            if (!(seen[i] & (1u << cam))) continue;
            const std::string camId = cam == 0 ? "0" : "1";
            // Created at the first point the camera sees; a camera that sees none gets no frame.
            if (!c.getFrameTx("0", camId, "0")) c.createFrameTx("0", camId, "0");
            bdl::Observation* obs = c.createObservation("0", camId, "0", "Point3D", id);
            obs->setParams(pixelOf(camera(), cam == 0 ? pc : apply(trueRigid(), pc)));
            obs->setLightMode(vis::LightMode(0));
        }
    }
}

// Pose 0 is (0.1, 0.05, 0.15, 0.05, -0.03, 1.1); the last value, the depth, grows by 0.05 per
// pose.
MatrixTH calibPose(unsigned int k)
{
    const double a = 0.15 * k;
    return MatrixTH(0.1 + 0.3 * std::sin(a), -0.2 + 0.25 * std::cos(a), 0.15 - 0.05 * k,
                    0.05 + 0.04 * k, -0.03 + 0.02 * std::sin(2.0 * a), 1.1 + 0.05 * k);
}

void fillCalibContainer(bdl::Container& c, unsigned int nbPoses, unsigned int nbPoints)
{
    c.createCameraAndRigidTx("0", "0")->setParams(vis::LightMode(0), camera());
    c.createCameraAndRigidTx("1", "0")->setParams(vis::LightMode(0), camera());
    c.getRigidTx("1", "0")->setParams(bdl::RigidTx::RigidParams, trueRigidParams());
    const std::vector<Vector> pts = objectPoints(nbPoints);
    for (std::size_t i = 0; i < pts.size(); ++i)
        c.createObject3D("Point3D", "p" + std::to_string(i))
            ->setParams(vec({pts[i][0], pts[i][1], pts[i][2], 1.0}));
    for (unsigned int k = 0; k < nbPoses; ++k) {
        const std::string poseId = std::to_string(k);
        // The pose, like the rigid transformation above, has to be set before the frames call
        // updateParams(), since a frame is derived from them.
        c.createSensorTx(poseId, "0")->setMatrixTH(calibPose(k));
        for (int cam = 0; cam < 2; ++cam) {
            const std::string camId = cam == 0 ? "0" : "1";
            c.createFrameTx(poseId, camId, "0")->updateParams();
            for (std::size_t i = 0; i < pts.size(); ++i) {
                Vector pc = apply(calibPose(k), pts[i]);
                if (cam == 1) pc = apply(trueRigid(), pc);
                bdl::Observation* obs =
                    c.createObservation(poseId, camId, "0", "Point3D", "p" + std::to_string(i));
                obs->setParams(pixelOf(camera(), pc));
                obs->setLightMode(vis::LightMode(0));
            }
        }
    }
}

}  // namespace aptest
