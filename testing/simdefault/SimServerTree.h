#pragma once

#include <string>
#include <vector>

namespace camsim {
struct Scenario;
}

// What a server process of the simulation default needs on disk: the
// registry store under XDG_DATA_HOME naming the data tree, the data tree's
// folders, the stored settings (loopback address, port, measuring while
// warming) and the tip database of the probe's stylus tip.
namespace simdefault {

// The product whose registry key and settings the server reads.
constexpr const char* kProduct = "Korvo";
constexpr const char* kProductVersion = "1.1";
constexpr const char* kProductId = "1112";

// The default exposure of the cameras (us): the default scenario's lighting
// ("reference-ms 10") brings its targets near full scale at 10 ms, where the
// server's own default (240 us) leaves them in the dark.
constexpr unsigned short kExposureUs = 10000;

// The folder of this process's program, and the data of its installation
// (share/tracker beside bin/, in the build tree as in an installed prefix:
// language texts, the camera simulator's scenarios, the simulated default).
// std::runtime_error when the program's own file cannot be found.
std::string programFolder();
std::string dataFolder();

// The registry store of a process whose XDG_DATA_HOME is `dataHome`.
std::string registryStoreRoot(const std::string& dataHome);

// Makes this process use the store of `dataHome` and writes there
// HKLM\SOFTWARE\Tolvane 3D\Korvo\1.1\CONFIG with "ServerAppPath" and
// "Data path" (`root`), then the folders of the data tree under `root`.
void prepareServerTree(const std::string& dataHome, const std::string& root,
                       const std::string& serverAppPath);

// The server's texts (domain "Brevon") in English under <root>/lang/EN, in
// the archive form the server reads. Clears the process's text tables.
// std::runtime_error when they cannot be written.
void installServerTexts(const std::string& root);

// The operator program's texts (domain "KorvoViewer") in English and French
// under <root>/lang/<L>, in the archive form. Clears the process's text
// tables. std::runtime_error when they cannot be written.
void installViewerTexts(const std::string& root);
// What the stylus configuration program StylusPrefs reads: its own key
// (product "Korvo" of its version, kStylusProgramVersion) naming `root` as
// the data path and `serverAppPath`, and its texts (domain "WandGen2",
// English) under <root>/lang/EN in the archive form. Needs the store of
// prepareServerTree; clears the process's text tables. std::runtime_error
// when they cannot be written.
constexpr const char* kStylusProgramVersion = "3.1";
void prepareStylusProgram(const std::string& root, const std::string& serverAppPath);

// The operator program's "ServerAppPath" (product "KorvoViewer" 1.1): the
// server program it starts. Needs the store of prepareServerTree.
void storeViewerServerPath(const std::string& serverProgram);
// The stored connection settings: 127.0.0.1 and `port` (0: any free one);
// `allowWarmingMeasure` lets the head measure during its warm-up analysis;
// the cameras' default exposure is kExposureUs.
// Needs the store of prepareServerTree.
void storeServerSettings(unsigned int port, bool allowWarmingMeasure);
// The stored level of the detection status log (an OAData::LogLevels value;
// 4 writes its information lines for every pair).
void storeDetectionStatusLevel(unsigned int level);

// The scale bar of the head: prepareServerTree puts kSimBarName's two files
// in the data tree's bar folder; storeFreeVolumeCalibration stores the
// calibration settings naming it with the free volume allowed. Needs the
// store of prepareServerTree.
constexpr const char* kSimBarName = "SIMBAR";
void storeFreeVolumeCalibration(const std::string& root);
// What storeFreeVolumeCalibration does, and the trajectory the default
// settings name (trajectoryK7 in the data tree's trajectory folder, its
// bricks inside the simulated head's volume) so that the guided modes are
// confirmed, and the operator program's guide meshes (kGuideMeshes, text
// .x files under <root>/data/cad files). std::runtime_error when they cannot
// be written.
constexpr const char* kGuidedTrajectory = "trajectoryK7";
constexpr double kGuidedInfoValue = 1.5;
void storeGuidedCalibration(const std::string& root);
// The default trajectory's targets (sensor's frame, mm), in their order:
// few measures in each, which the simulated operator's 3 s in a brick give
// at a few image pairs a second.
struct TrajectoryTarget {
    int measures;
    const char* axis;
    int box1[3];
    int box2[3];
    int edge;
};
constexpr TrajectoryTarget kGuidedTargets[] = {
    {8, "X", {-500, 0, 2000}, {500, 0, 2000}, 200},
    {8, "Y", {0, -500, 2000}, {0, 500, 2000}, 200},
    {8, "Z", {0, -350, 1650}, {0, 350, 2350}, 200},
    {8, "Z", {0, 350, 1650}, {0, -350, 2350}, 200},
};
// The default trajectory's file, its checksum included, and that checksum.
std::string defaultTrajectory();
unsigned short defaultTrajectoryChecksum();
// The simulated head of the tree: the files of the simulation default for
// `scenario` in <root>/sim (kSimFolder), the head as the two memory images
// of its cameras, which keep what is saved into them and carry the checksum
// of the default trajectory, the one its calibration followed. The server
// reads them through that folder's operator script. std::runtime_error when
// they cannot be written.
constexpr const char* kSimFolder = "sim";
void installSimulatedHead(const std::string& root, const camsim::Scenario& scenario);
// A text .x file of axis-aligned boxes (centre, edges), each in its colour.
struct MeshBox {
    double centre[3];
    double edges[3];
    double colour[3];
};
std::string boxesXFile(const std::vector<MeshBox>& boxes);
// The guide's five meshes in `folder`: the bar (the guide scales it by
// 1 / 0.0014, so 1.4 units are a metre) at the scene's y = -500 mm along x,
// y and z (with a marker below or above for z down and up), and the head
// "brevon.x", a beam with a camera box at each end (mm).
void installGuideMeshes(const std::string& folder);

// What the client libraries read (product "KorvoViewer" 1.1): their registry
// "Data path" is `root` too, and <root>/config/configOSP.cfg names the server
// at 127.0.0.1:`port`. Needs the store of prepareServerTree.
// std::runtime_error when it cannot be written.
void storeClientSettings(const std::string& root, unsigned int port);

// A session of a moment ago under <root>/log, as the server leaves one after
// its head got warm: its warm file holds the simulated head's temperatures
// with an idle status. A server started within the sessions' time limit (5
// minutes) takes that session on and ends the head's warm-up analysis at its
// second reading of those temperatures, as for any head still warm. Returns
// the session folder; std::runtime_error when it cannot be written.
std::string storeWarmSession(const std::string& root);

// The rigid-body database of the scenario's installation: the probe's body
// and the reference frame's (when the scenario has one) in the data tree's
// rigid-body folder. std::runtime_error when they cannot be written.
void installRigidBodies(const std::string& root, const camsim::Scenario& scenario);

// What the simulated operator's acts are made for: a tip position
// calibration of kTipCalibrationPoses poses (one loop of the scenario's
// pivoting), kFreeVolumeMeasures of each scale-bar position in the free
// volume, and the head's temperatures read every
// kTemperatureReadingSeconds during its warm-up analysis. Needs the store of
// prepareServerTree.
constexpr unsigned short kTipCalibrationPoses = 150;
// The scale-bar measures of each position of a free-volume stereo
// calibration (a few seconds of the scenario's sweeps).
constexpr unsigned short kFreeVolumeMeasures = 40;
constexpr unsigned int kTemperatureReadingSeconds = 2;
void storeSimulatedWorkflows();

// The simulated probe's tip database in the data tree's stylus folder.
// std::runtime_error when it cannot be written.
void installTipDatabase(const std::string& root);

// The distance (mm) from `point` to the scripted path of the body point `tip`
// over one period of `scenario`, in the sensor's frame (where the server
// gives measured points).
double distanceToPath(const camsim::Scenario& scenario, const double* point, const double* tip);

// The moment of that path nearest to `point`: the distance (mm) and where the
// body direction `dir` points then, in the sensor's frame.
struct PathPoint {
    double distance = 0.0;
    double direction[3] = {0.0, 0.0, 0.0};
};
PathPoint nearestOnPath(const camsim::Scenario& scenario, const double* point, const double* tip,
                        const double* dir);

}  // namespace simdefault
