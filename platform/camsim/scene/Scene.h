#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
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

// The keyframes of a rigid body's motion: worldFromBody maps body
// coordinates into the world (p_world = R * p + t). Between keyframes the
// position moves linearly and the rotation by spherical interpolation; before
// the first and after the last the body stands still. Without a keyframe the
// body sits at the world origin. With a repeat period (ms, > 0) the pose at t
// is the pose at t modulo the period. A hidden motion keeps the body out of
// every camera's view.
class Motion {
public:
    void addKeyframe(double timeMs, const MatrixTH& worldFromBody);
    // A keyframe at `timeMs` that turns the last keyframe's pose by `angle`
    // (rad) about the body axis `axis` through the pivot (the body origin
    // without one); std::logic_error without a keyframe before it.
    void addTurn(double timeMs, const double* axis, double angle);
    // A keyframe at `timeMs` that moves the last keyframe's pose by `shift`
    // (body frame, mm); std::logic_error without a keyframe before it.
    void addShift(double timeMs, const double* shift);
    // 0: no repeat; std::invalid_argument when negative.
    void setRepeatPeriod(double periodMs);
    double repeatPeriod() const { return _periodMs; }
    // A point of the body (its frame, mm) that the keyframes' translations
    // place instead of the origin: between keyframes it moves linearly while
    // the body turns about it.
    void setPivot(double x, double y, double z);
    bool hasPivot() const { return _bPivot; }
    const double* pivot() const { return _pivot; }
    void setHidden(bool hidden) { _bHidden = hidden; }
    bool hidden() const { return _bHidden; }
    // After its act the body stays where the act left it (until an act with
    // a motion of its own moves it).
    void setStays(bool stays) { _bStays = stays; }
    bool stays() const { return _bStays; }
    // Out of view until the stage's first act: a body that only the
    // simulated operator brings.
    void setOffstage(bool offstage) { _bOffstage = offstage; }
    bool offstage() const { return _bOffstage; }
    bool empty() const { return _keyframes.empty(); }
    // The time of the last keyframe (0 without one).
    double endMs() const { return _keyframes.empty() ? 0.0 : _keyframes.back().timeMs; }

    MatrixTH poseAt(double timeMs) const;
    void poseAt(double timeMs, double* rotation, double* position) const;

    struct Keyframe {
        double timeMs;
        double rotation[9];  // row-major
        double position[3];  // where the pivot is
    };

private:
    void insert(const Keyframe& k);

    std::vector<Keyframe> _keyframes;  // by time
    double _periodMs = 0.0;
    double _pivot[3] = {0.0, 0.0, 0.0};
    bool _bPivot = false;
    bool _bHidden = false;
    bool _bStays = false;
    bool _bOffstage = false;
};

// What the person in front of the head is doing: the act's name and when it
// began on the process clock (ms). The acts of one process follow one
// another; each frame is rendered in the act current at its rendering.
struct Act {
    std::string name;
    double startMs = 0.0;
};
struct PastAct {
    Act act;
    double endMs = 0.0;
};

// The acts of the process (thread-safe): the current one and those before
// it, latest first (a bounded history).
class Stage {
public:
    static Stage& instance();
    // Begins `name` now (an empty name: the bodies' own motions).
    void begin(const std::string& name);
    void begin(const std::string& name, double startMs);
    Act current() const;
    std::vector<PastAct> past() const;
    // Back to no act and no history.
    void clear();

private:
    Stage() = default;
    mutable std::mutex _mutex;
    Act _current;
    std::vector<PastAct> _past;  // latest first
};

// A rigid body of targets. Its own motion serves when no act moves it; an
// act named "a:b" takes the body's motion for "a:b", else for "a". A body
// whose act has no motion for it stays where the last act with a staying
// motion left it, else follows its own motion.
class RigidBody {
public:
    explicit RigidBody(std::string name = "probe") : _name(std::move(name)) {}
    const std::string& name() const { return _name; }

    void addTarget(const SceneTarget& target) { _targets.push_back(target); }
    const std::vector<SceneTarget>& targets() const { return _targets; }

    // The body's own motion, and the motion of an act (made when missing).
    Motion& motion() { return _motion; }
    const Motion& motion() const { return _motion; }
    Motion& actMotion(const std::string& act) { return _acts[act]; }
    // The motion an act takes, or null.
    const Motion* motionOf(const std::string& act) const;
    std::vector<std::string> acts() const;

    // The body's own motion (see Motion).
    void addKeyframe(double timeMs, const MatrixTH& worldFromBody) { _motion.addKeyframe(timeMs, worldFromBody); }
    void setRepeatPeriod(double periodMs) { _motion.setRepeatPeriod(periodMs); }
    double repeatPeriod() const { return _motion.repeatPeriod(); }
    void setPivot(double x, double y, double z) { _motion.setPivot(x, y, z); }
    bool hasPivot() const { return _motion.hasPivot(); }

    // The pose of the body's own motion at a clock time, the repeat period
    // applied. The plain form writes the rotation (row-major) and the
    // position, for callers that must not share the numeric library's values.
    MatrixTH poseAt(double timeMs) const { return _motion.poseAt(timeMs); }
    void poseAt(double timeMs, double* rotation, double* position) const
    {
        _motion.poseAt(timeMs, rotation, position);
    }
    // The pose at a clock time in the act `current` after the acts `past`
    // (latest first): false when the body is out of view then. Every
    // rendered frame goes through here.
    bool poseIn(const Act& current, const std::vector<PastAct>& past, double timeMs, double* rotation,
                double* position) const;
    bool poseIn(const Act& current, const std::vector<PastAct>& past, double timeMs, MatrixTH& pose) const;

    using Keyframe = Motion::Keyframe;

private:
    std::string _name;
    std::vector<SceneTarget> _targets;
    Motion _motion;
    std::map<std::string, Motion> _acts;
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
