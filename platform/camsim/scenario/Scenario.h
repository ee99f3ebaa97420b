#pragma once

#include <cstdint>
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
//   period 20000                      (ms; 0: no repeat)
//   background 0.02
//   reference-ms 10
//   lit always|strobe
//   noise sigma seed
//   supersampling 8
//   frame-rate 15
//
// The world is camera 0's frame unless camera0-pose says otherwise.
struct Scenario {
    std::vector<ScenarioCamera> cameras;  // two
    Vector camera0Pose;                   // worldFromCam0, 6 values
    Vector stereo;                        // cam1FromCam0, 6 values
    RigidBody probe;
    SceneLighting lighting;
    double frameRate = 15.0;

    Scenario();
    Scene scene() const;
    BusDescription bus() const;
    MatrixTH worldFromCam0() const;
};

// Throws std::runtime_error "line N: ..." on an unknown key, a wrong count of
// values, a camera or a pivot given twice or a missing camera.
Scenario parseScenario(const std::string& text);
Scenario loadScenario(const std::string& path);

// Loads the bus with the scenario's cameras, each rendering the scene.
void installScenario(const Scenario& scenario);

// When TRACKER_CAMSIM_SCENARIO names a scenario file, installs it, once in
// the process; otherwise does nothing. A file that cannot be read is logged.
void installScenarioFromEnvironment();

}  // namespace camsim
