#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "platform/camsim/CameraDescription.h"
#include "platform/camsim/scene/Scene.h"

namespace camsim {

// One camera of the stereo head: who it is and its camera model (10
// parameters, pixels).
struct ScenarioCamera {
    std::uint32_t serial = 0;
    int bus = 0;
    std::string model;
    Vector params;
};

// A probe seen by the two cameras of the stereo head, from its text form:
//
//   # comment
//   camera 7340001 bus 0 model Grasshopper GRAS-20S4M   (camera 0, then camera 1)
//   camera-params 0 fx fy u0 v0 p4 .. p9                (camera 0 or 1, 10 values)
//   camera0-pose a b c x y z          (camera 0 in the world: Euler angles rad, mm)
//   stereo a b c x y z                (camera 1 from camera 0: p1 = R * p0 + t)
//   target x y z radius reflectance   (body frame, mm)
//   keyframe t a b c x y z            (ms; the body's pose in the world)
//   pivot x y z                       (body frame, mm: the point that the
//                                      keyframes' translations place)
//   turn t x y z angle                (a keyframe: the last one turned by
//                                      angle rad about the body axis x y z
//                                      through the pivot)
//   shift t x y z                     (a keyframe: the last one moved by
//                                      x y z mm in the body frame)
//   period 20000                      (ms; 0: no repeat)
//   hidden                            (the motion keeps the body out of view)
//   stays                             (after its act the body stays where
//                                      the act left it)
//   offstage                          (the body's own motion: out of view
//                                      until the first act begins)
//   body <name>                       (the lines after it, up to the next
//                                      body, describe another rigid body)
//   act <name>...                     (the motion lines after it, up to the
//                                      next act or body, are the body's
//                                      motion in those acts; times from the
//                                      act's start)
//   press t <button>                  (in an act: the simulated operator
//                                      presses the probe's button first,
//                                      second or third at t ms of the act)
//   background 0.02
//   reference-ms 10
//   lit always|strobe
//   noise sigma seed
//   supersampling 8
//   frame-rate 15
//
// The world is camera 0's frame unless camera0-pose says otherwise. The
// lines before the first "body" describe the probe.
struct Cue {
    double ms = 0.0;
    std::string button;  // first, second or third
};
struct Scenario {
    std::vector<ScenarioCamera> cameras;  // two
    Vector camera0Pose;                   // worldFromCam0, 6 values
    Vector stereo;                        // cam1FromCam0, 6 values
    RigidBody probe;
    std::vector<RigidBody> bodies;  // the others, in their order
    // The probe's button presses of each act, by time.
    std::map<std::string, std::vector<Cue>> presses;
    SceneLighting lighting;
    double frameRate = 15.0;

    Scenario();
    Scene scene() const;
    BusDescription bus() const;
    MatrixTH worldFromCam0() const;
    // The probe or another body by name; null when none has it.
    const RigidBody* body(const std::string& name) const;
    // The presses of an act "a:b": those of "a:b", else those of "a".
    const std::vector<Cue>* pressesOf(const std::string& act) const;
};

// Throws std::runtime_error "line N: ..." on an unknown key, a wrong count of
// values, a value that is not a finite number or out of its range, a camera,
// a body or a motion's pivot given twice, a turn or shift without a keyframe
// before it, a press outside an act or a missing camera. loadScenario puts
// the file's path before it ("<path>: line N: ...").
Scenario parseScenario(const std::string& text);
Scenario loadScenario(const std::string& path);

// Loads the bus with the scenario's cameras, each rendering the scene.
void installScenario(const Scenario& scenario);

// When TRACKER_CAMSIM_SCENARIO names a scenario file, installs it, once in
// the process; otherwise does nothing. A file that cannot be read is logged.
void installScenarioFromEnvironment();

}  // namespace camsim
