#pragma once

#include <array>
#include <string>

#include "platform/camsim/scenario/Scenario.h"
#include "sensor/CamData.h"
#include "sensor/SensorDesc.h"


class TipDB;
namespace Rb {
class Stiffset;
}

// The files of the simulation default that match a scenario: the simulated
// sensor's ".bvi" with the head's calibration, its replayed temperatures, the
// probe's rigid body and memory, and the operator script that hands them to
// the simulators' windows.
namespace simdefault {

// The sensor's reference temperatures (deg C), which the replay keeps.
constexpr double kCam0Temperature = 24.5;
constexpr double kCam1Temperature = 24.75;
// The id of the probe in the operator script and its rigid body's name.
constexpr const char* kProbeId = "1";
constexpr const char* kRigidBody = "SIMPROBE";
// The probe's stylus tip, calibrated on its rigid body: the centre (mm) and
// the direction in the body frame, away from the side that faces the head. The
// tip is straight: the direction measured is the probe's default stylus
// direction, which its memory carries.
constexpr const char* kTipName = "SIMTIP";
constexpr double kTipDiameter = 3.0;
constexpr double kTipPosition[3] = {12.5, -140.0, -95.0};
constexpr double kTipDirection[3] = {0.0, -0.6, -0.8};
// The tip database's file name in the server's stylus folder.
constexpr const char* kTipDBFile = "styliiDB.dat";
// The scenario's reference frame, a body of the server's rigid-body database,
// and its fixture of loose reflectors.
constexpr const char* kReferenceBody = "SIMREF";
constexpr const char* kFixtureBody = "SIMFIX";
// The bent tip whose calibrations the scenario's acts play, and its shaft's
// direction in the body frame (the scenario's tip-axis act turns about it).
constexpr const char* kBentTipName = "SIMBENT";
constexpr double kBentTipDirection[3] = {0.24938, -0.54863, -0.79801};


// The head: camera identifiers, the stereo transform, the reference
// temperatures and a calibration volume around the probe's path.
SensorDesc sensorDescription(const camsim::Scenario& scenario);
// Camera k's data: the scenario's 10 parameters and their inverse, the full
// image as ROI, packet sizes that stream at the scenario's frame rate, and
// residual meshes for this camera, each node kResidualPx.
constexpr double kResidualPx = 1e-6;
CamData cameraData(const camsim::Scenario& scenario, int k);
// The probe's targets (ids from 1, body frame, mm, diameters).
Rb::Stiffset rigidBody(const camsim::Scenario& scenario);
// The tip database with the one tip, calibrated for the rigid body.
TipDB tipDatabase();
// The bytes per packet that bring a full frame of camera k at the scenario's
// frame rate (a multiple of 4 bytes, at most the camera's largest packet).
unsigned short packetSize(const camsim::Scenario& scenario, int k);

// The sensor's frame (where the server gives measured points) from the
// scenario's world.
MatrixTH sensorFromWorld(const camsim::Scenario& scenario);
// Where the scripted path puts the body point `p` at `ms` of the scenario's
// clock (its period applied), in the sensor's frame (mm).
std::array<double, 3> scriptedPoint(const camsim::Scenario& scenario, double ms, const double* p);

// A body of the scenario other than the probe, as a rigid body (ids from 1);
// std::runtime_error when the scenario has none of that name.
Rb::Stiffset bodyOf(const camsim::Scenario& scenario, const std::string& name);
// Where the scenario puts a body's point `p` in the sensor's frame (mm) at
// `ms` of `act` (the stage's acts before it: none).
std::array<double, 3> actPoint(const camsim::Scenario& scenario, const std::string& body, const std::string& act,
                               double ms, const double* p);

// How the head's data are written: the one stream file "head.bvi" of the
// simulated sensor (which has no place for a trajectory checksum), or the
// two memory images "head.ic0" and "head.ic1" that a head's own cameras hold,
// which carry the checksum of the trajectory its calibration followed and
// keep what a stereo calibration saves.
struct HeadFiles {
    bool memoryImages = false;
    unsigned short trajectoryChecksum = 0;
};

// Writes the head's files (above), "head-temperatures.csv", "probe.rb", the
// probe's memory "probe.spd", "operator.txt" (dropping the head's files) and
// the tip database "styliiDB.dat" into `folder` (made when missing);
// std::runtime_error on failure.
void writeFiles(const camsim::Scenario& scenario, const std::string& folder, const HeadFiles& head = {});

}  // namespace simdefault
