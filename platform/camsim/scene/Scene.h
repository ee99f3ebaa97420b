#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "platform/camsim/FrameSource.h"

namespace camsim {

// A retro-reflective target: a sphere fixed on a rigid body.
struct SceneTarget {
    double position[3] = {0.0, 0.0, 0.0};  // in the body frame, mm
    double radius = 3.0;                   // mm
    double reflectance = 0.8;  // grey added at full coverage, lit, at the reference exposure
};

// A rigid body of targets whose pose follows keyframes in clock time:
// worldFromBody maps body coordinates into the world (p_world = R * p + t).
// Between keyframes the position moves linearly and the rotation by spherical
// interpolation; before the first and after the last the body stands still.
// Without a keyframe the body sits at the world origin. With a repeat period
// (ms, > 0) the pose at t is the pose at t modulo the period.
class RigidBody {
public:
    void addTarget(const SceneTarget& target) { _targets.push_back(target); }
    void addKeyframe(double timeMs, const MatrixTH& worldFromBody);
    // 0: no repeat; std::invalid_argument when negative.
    void setRepeatPeriod(double periodMs);
    double repeatPeriod() const { return _periodMs; }
    // A point of the body (its frame, mm) that the keyframes' translations
    // place instead of the origin: between keyframes it moves linearly while
    // the body turns about it.
    void setPivot(double x, double y, double z);
    bool hasPivot() const { return _bPivot; }

    const std::vector<SceneTarget>& targets() const { return _targets; }
    // The pose at a clock time, the repeat period applied: every consumer of
    // the body's motion (rendered frames, truth read by tests and tools)
    // goes through here. The plain form writes the rotation (row-major) and
    // the position, for callers that must not share the numeric library's values.
    MatrixTH poseAt(double timeMs) const;
    void poseAt(double timeMs, double* rotation, double* position) const;

    struct Keyframe {
        double timeMs;
        double rotation[9];  // row-major
        double position[3];
    };

private:
    std::vector<SceneTarget> _targets;
    std::vector<Keyframe> _keyframes;  // by time
    double _periodMs = 0.0;
    double _pivot[3] = {0.0, 0.0, 0.0};
    bool _bPivot = false;
};

// How the scene lights the sensor. A pixel's grey, full scale 1, saturating:
// (background + sum of reflectance * coverage * lit) * shutter * 10^(dB/20) / reference,
// lit when a strobe output of the camera is on or the scene is always lit;
// plus seeded Gaussian noise of sigma when sigma > 0.
struct SceneLighting {
    double background = 0.02;
    double referenceMs = 10.0;  // shutter (ms) at 0 dB that maps a grey of 1 to full scale
    bool alwaysLit = true;
    double noiseSigma = 0.0;
    std::uint64_t noiseSeed = 1;
    int supersampling = 8;  // n x n rays per pixel near a target
};

// Targets seen by the two cameras of the stereo head. Camera 0 sits at
// cam0FromWorld (the world is camera 0's frame unless set), camera 1 at the
// stereo transform from camera 0 (p1 = R * p0 + t). Each camera has a
// parameter vector of the system's camera model (pixels); a pixel's
// undistorted position is its measured position plus the model's correction,
// so undistorting a rendered target gives back its true projection.
class Scene {
public:
    Scene();

    // 10 values (std::invalid_argument otherwise); camera 0 or 1.
    void setCameraParams(int camera, const Vector& params);
    const Vector& cameraParams(int camera) const;
    void setCam0FromWorld(const MatrixTH& cam0FromWorld);
    void setStereoTransform(const MatrixTH& cam1FromCam0);
    // Three Euler angles (rad), then the translation (mm).
    void setStereoTransform(const Vector& rigid);
    MatrixTH camFromWorld(int camera) const;

    void addBody(const RigidBody& body) { _bodies.push_back(body); }
    const std::vector<RigidBody>& bodies() const { return _bodies; }
    SceneLighting& lighting() { return _lighting; }
    const SceneLighting& lighting() const { return _lighting; }

    // Renders what camera 0 or 1 sees: a copy of the scene as it is now.
    std::shared_ptr<const FrameSource> frameSource(int camera) const;

private:
    Vector _params[2];
    MatrixTH _cam0FromWorld;
    MatrixTH _cam1FromCam0;
    std::vector<RigidBody> _bodies;
    SceneLighting _lighting;
};

}  // namespace camsim
