#include "testing/simdefault/SimDefaultFiles.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/tuple/tuple.hpp>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "bodies/stiffset/Stiffset.h"
#include "devices/probe/ProbeData.h"
#include "devices/probe/ProbeDataText.h"
#include "frame/TipDB.h"
#include "platform/camsim/CameraDescription.h"
#include "sensor/SensorDataSaver.h"
#include "testing/MeshTestValues.h"
#include "testing/StereoHeadSensor.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/Point3DProj.h"

namespace simdefault {

namespace {

constexpr unsigned short kWidth = 1624, kHeight = 1224;

void writeText(const std::string& path, const std::string& text)
{
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) throw std::runtime_error("cannot write \"" + part + "\"");
    }
    std::filesystem::rename(part, path);
}

}  // namespace

SensorDesc sensorDescription(const camsim::Scenario& scenario)
{
    SensorDesc d;
    d.setId(7001);
    d.setProduct(1);
    d.setHdwVersion(d.buildHdwVersion(2, 1));
    for (int k = 0; k < 2; ++k)
        d.setCamGuid(k == 0 ? CamIdx0 : CamIdx1, SensorDesc::GuidPair(scenario.cameras.at(k).serial, 0));
    boost::array<double, 6> tx;
    for (int i = 0; i < 6; ++i) tx[i] = scenario.stereo[i];
    d.setFactoryTx(tx);
    d.setUserTx(tx);
    const boost::posix_time::ptime date = boost::posix_time::time_from_string("2026-01-05 09:00:00");
    d.setFactoryTxDate(date);
    d.setUserTxDate(date);
    d.setLastUserAccess(date);
    d.setFactoryTxTemperatures(kCam0Temperature, kCam1Temperature);
    d.setUserTxTemperatures(kCam0Temperature, kCam1Temperature);
    // Sizes (mm) and centre of a box in the sensor's frame around the path
    // of the probe from 1.4 to 2.2 m, not turned.
    d.setCalibVolume({{1600, 1400, 1400, 0, 0, 1800, 0, 0, 0, 0}});
    d.setTemperatureConversion(boost::tuples::make_tuple(1.0, 0.0));
    // Temperature check on. The replayed temperatures are constant: they give
    // the warm-up analysis no gradient to end on, so the head becomes ready
    // through the warm session of the server's tree (storeWarmSession).
    d.setFlags(std::bitset<32>(1));
    return d;
}

unsigned short packetSize(const camsim::Scenario& scenario, int k)
{
    const camsim::CameraDescription camera =
        camsim::modelDescription(scenario.cameras.at(k).model, scenario.cameras.at(k).serial, 0);
    const unsigned int unit = camera.format7.packetUnit;
    // One packet per 125 us bus cycle; a frame of 8-bit pixels.
    const double cycles = std::floor(1000.0 / scenario.frameRate / 0.125);
    const double bytes = double(kWidth) * kHeight;
    unsigned int size = static_cast<unsigned int>(std::ceil(bytes / cycles / unit)) * unit;
    size = std::min(size, camera.format7.packetMax / unit * unit);
    return static_cast<unsigned short>(std::min(size, 0xFFFFu / unit * unit));
}

CamData cameraData(const camsim::Scenario& scenario, int k)
{
    const Vector& p = scenario.cameras.at(k).params;
    Vector inv(5);
    if (!vis::computeInvCamParams(p, inv, 200))
        throw std::runtime_error("no inverse of the parameters of camera " + std::to_string(k));
    CamData c = stereohead::camData(p, inv, kWidth, kHeight);
    VideoCamCfg v = c.getVideoCfg();
    v.setVersion(2);
    const unsigned short single = packetSize(scenario, k);
    // The same on one bus and on two (the head's cameras each have a bus of
    // their own, where the grabber takes the two-bus size; the head's
    // stream file keeps one size for both).
    v.setPacketSizeSingle(single);
    v.setPacketSizeDual(single);
    v.setPixelWidth(0.0044);
    v.setPixelHeight(0.0044);
    c.setVideoCfg(v);
    // The filter of a calibrated head's camera, the image region where its
    // targets are taken (the image preview draws it): for a simulated camera,
    // which renders targets up to the sensor's edges, the ellipse inscribed
    // in the sensor (centre x, y, unused, radii x, y; pixels).
    c.setFilter({{kWidth / 2.0, kHeight / 2.0, 0.0, kWidth / 2.0, kHeight / 2.0}});
    // The simulated cameras follow their model exactly: residual meshes made
    // for this camera, as a calibrated head carries them, of a millionth of
    // a pixel (a head's memory takes meshes of zeros, whose check value is
    // 0, for no meshes at all).
    const auto zero = [](double, double) { return kResidualPx; };
    const std::uint32_t serial = scenario.cameras.at(k).serial;
    for (const rc::MeshDirection direction : {rc::UMeshDirection, rc::VMeshDirection}) {
        const boost::shared_ptr<rc::RegularMesh> mesh = testsupport::boostMesh(
            testsupport::fieldMesh(kWidth, kHeight, 5, 4, zero, zero, direction, serial, 0));
        if (direction == rc::UMeshDirection)
            c.setResidualMeshU(mesh);
        else
            c.setResidualMeshV(mesh);
    }
    return c;
}

Rb::Stiffset rigidBody(const camsim::Scenario& scenario)
{
    Rb::Stiffset body(kRigidBody);
    int id = 1;
    for (const camsim::SceneTarget& t : scenario.probe.targets()) {
        body.insertTarget(id, t.position[0], t.position[1], t.position[2]);
        body.setTargetSize(id, 2.0 * t.radius);
        ++id;
    }
    body.setBestFitRmsThreshold(0.5);
    return body;
}

MatrixTH sensorFromWorld(const camsim::Scenario& scenario)
{
    MatrixTH central;
    vis::cam0ToCentralRef(MatrixTH(scenario.stereo[0], scenario.stereo[1], scenario.stereo[2],
                                   scenario.stereo[3], scenario.stereo[4], scenario.stereo[5]),
                          central);
    return MatrixTH(central * MatrixTH(scenario.worldFromCam0().inverse()));
}

std::array<double, 3> scriptedPoint(const camsim::Scenario& scenario, double ms, const double* p)
{
    const MatrixTH pose(sensorFromWorld(scenario) * scenario.probe.poseAt(ms));
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = pose[i][0] * p[0] + pose[i][1] * p[1] + pose[i][2] * p[2] + pose[i][3];
    return out;
}

Rb::Stiffset bodyOf(const camsim::Scenario& scenario, const std::string& name)
{
    const camsim::RigidBody* b = scenario.body(name);
    if (!b) throw std::runtime_error("the scenario has no body " + name);
    Rb::Stiffset body(name);
    int id = 1;
    for (const camsim::SceneTarget& t : b->targets()) {
        body.insertTarget(id, t.position[0], t.position[1], t.position[2]);
        body.setTargetSize(id, 2.0 * t.radius);
        ++id;
    }
    body.setBestFitRmsThreshold(0.5);
    return body;
}

std::array<double, 3> actPoint(const camsim::Scenario& scenario, const std::string& body, const std::string& act,
                               double ms, const double* p)
{
    const camsim::RigidBody* b = scenario.body(body);
    if (!b) throw std::runtime_error("the scenario has no body " + body);
    MatrixTH worldFromBody;
    if (!b->poseIn(camsim::Act{act, 0.0}, {}, ms, worldFromBody))
        throw std::runtime_error(body + " is out of view in " + act);
    const MatrixTH pose(sensorFromWorld(scenario) * worldFromBody);
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = pose[i][0] * p[0] + pose[i][1] * p[1] + pose[i][2] * p[2] + pose[i][3];
    return out;
}

TipDB tipDatabase()
{
    TipDB db;
    const unsigned short id = db.insertTip(kTipName, kTipDiameter, false);
    db.setTipCalib(id, kRigidBody, ProbeTipCalib(kTipPosition, kTipDirection));
    return db;
}

void writeFiles(const camsim::Scenario& scenario, const std::string& folder, const HeadFiles& head)
{
    std::filesystem::create_directories(folder);
    SensorDesc desc = sensorDescription(scenario);
    const CamData cam0 = cameraData(scenario, 0), cam1 = cameraData(scenario, 1);
    SensorDataSaver saver;
    std::string headFile = "head.bvi";
    if (head.memoryImages) {
        desc.setTrajectoryCheksum(head.trajectoryChecksum);
        headFile = "head.ic0";
        const std::string ic0 = folder + "/head.ic0", ic1 = folder + "/head.ic1";
        // The images are written whole: a file left from before would keep
        // bytes past what this head writes.
        std::filesystem::remove(ic0);
        std::filesystem::remove(ic1);
        if (!saver.saveTo(ic0, ic1, desc, cam0, cam1))
            throw std::runtime_error("cannot write \"" + ic0 + "\" and \"" + ic1 + "\"");
    } else {
        const std::string bvi = folder + "/head.bvi";
        if (!saver.saveTo(bvi, desc, cam0, cam1)) throw std::runtime_error("cannot write \"" + bvi + "\"");
    }

    // The replay holds each camera at its reference temperature.
    std::string csv = "name;camera;time (ms);temperature;\r\n";
    for (const unsigned int t : {0u, 3600000u}) {
        char line[96];
        std::snprintf(line, sizeof line, "head;0;%u;%.2f;\r\nhead;1;%u;%.2f;\r\n", t, kCam0Temperature, t,
                      kCam1Temperature);
        csv += line;
    }
    writeText(folder + "/head-temperatures.csv", csv);

    Rb::Stiffset body = rigidBody(scenario);
    body.setFilename(folder + "/probe.rb");
    body.save();

    // The probe's memory as the simulated probe reads it: the rigid body and
    // the default stylus direction, which a straight tip takes.
    ProbeData memory;
    memory.setStiffset(body);
    memory.setDefaultDir(kTipDirection[0], kTipDirection[1], kTipDirection[2]);
    memory.setMaskThickness(0);
    memory.setChecksum(memory.computeChecksum());
    const std::string spd = folder + "/probe.spd";
    if (!saveToFile(spd, memory, false)) throw std::runtime_error("cannot write \"" + spd + "\"");

    const std::string tips = folder + "/" + kTipDBFile;
    TipDB db = tipDatabase();
    if (!db.save(tips)) throw std::runtime_error("cannot write \"" + tips + "\"");

    // Both head files go in while the sensor is being found: a temperature
    // file that comes later fails the head's first temperature read, and the
    // server then tests, resets and finds the sensor again, which restarts
    // the cameras' acquisition and loses the pairs in flight.
    writeText(folder + "/operator.txt",
              "# The operator of the simulation default: the simulated sensor found\n"
              "# with the head's calibration and temperatures, then the probe woken\n"
              "# and given its memory (rigid body and stylus direction). Paths are\n"
              "# relative to this folder.\n"
              "wait-window \"Sensor Simulator\"\n"
              "type 8015 \"1\"\n"
              "check 8100\n"
              "drop \"" + headFile + "\"\n"
              "drop \"head-temperatures.csv\"\n"
              "wait-window \"OmbrelProbeDlg Simulation\"\n"
              "type 0 \"" + std::string(kProbeId) + "\"\n"
              "click \"Accepter\"\n"
              "wait-window \"Drop Probe Data Simulation File here\"\n"
              "drop \"probe.spd\"\n"
              "# From now on the operator plays the scenario's acts, following the\n"
              "# server's workflows (with TRACKER_SIM_PORT set).\n"
              "follow-server\n");
}

}  // namespace simdefault
