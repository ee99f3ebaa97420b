#pragma once

// What a measurement module of the server runs among in its benchmarks: the
// session in a given folder, a sensor ready for the measure action, the
// device manager over simulated cameras, the detection head, the scripted
// probe model of a scene's first body (a straight tip at (1, 2, -60) mm), a
// door that drops what its coders encode, the scene's image pair, and their
// logging; and the measurement module among them.
// Programs that include this link Google Benchmark and what
// testing/VideoHub.h, testing/DetectionHead.h and testing/ScriptedProbe.h
// need.

#include <benchmark/benchmark.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

#include <boost/make_shared.hpp>
#include <chrono>
#include <map>
#include <set>
#include <string>

#include "acquisition/grabmaster/GrabParams.h"
#include "comm/doortalk/DetectorForUDoorCoder.h"
#include "comm/oadi/CommDoor.h"
#include "comm/oadi/StPacket.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "frame/RBProbe.h"
#include "frame/StiffsetDB.h"
#include "frame/tests/ProbeModelSupport.h"
#include "server/conductor/modules/Detector.h"
#include "server/conductor/OmbrelSurvey.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RFDetectorSettings.h"
#include "settings/SurveySettings.h"
#include "testing/DetectionHead.h"
#include "testing/ProbeScenes.h"
#include "testing/ScriptedProbe.h"
#include "testing/VideoHub.h"

namespace testsupport {

// The root logger at WARN into a null appender, as the module benchmarks
// run.
inline void quietRootLogger()
{
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    log4cplus::Logger::getRoot().addAppender(
        log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
}

// The measurement benchmarks' scene: one probe of 8 targets, rendered with
// noise sigma 2 (seed 1), made at the first call.
inline probescene::Scene& eightTargetScene()
{
    static probescene::Scene s = [] {
        probescene::Settings settings;
        settings.targets = 8;
        probescene::Scene out(settings);
        out.render(2.0, 1);
        return out;
    }();
    return s;
}

// A door that encodes nothing further: the coders' packets are dropped, their
// ids counted.
class NullDoor : public oadi::CommDoor {
public:
    std::map<int, long long> sent;
    void sendPacket(const oadi::StPacket& packet, int) override { ++sent[packet.getMsgId()]; }
    bool sendPacketAndWait(const oadi::StPacket& packet, int, int, int) override
    {
        ++sent[packet.getMsgId()];
        return true;
    }
};

// Engine: OmbrelDetection or a benchmark's subclass of it.
template <class Engine = OmbrelDetection>
struct ModuleBench {
    ModuleBench(const std::string& folder, const probescene::Scene& scene)
        : session(folder), samples(*scene.frame, 1000.0, kCameraTemperature, kCameraTemperature)
    {
        const double tipAt[3] = {1.0, 2.0, -60.0};
        setUpProbeModel(*probe, *scene.body, folder, devices,
                        boost::make_shared<probetest::RecordingHandler>(), tipAt);
    }
    ~ModuleBench() { door->removeAllCoders(); }
    // The cameras' temperature in each sample (deg C), as a head reports it:
    // the detection's data log writes it for every pair.
    static constexpr double kCameraTemperature = 25.0;
    ModuleBench(const ModuleBench&) = delete;
    ModuleBench& operator=(const ModuleBench&) = delete;

    // With logs and trace off, whatever the session set up: one pair, the
    // benchmark skipped with `failure` unless measured(), then the time of
    // the module's onImages per pair (ms).
    template <class Module, class Measured>
    double timeOnImages(benchmark::State& state, Module& module, Measured measured,
                        const char* failure)
    {
        for (log4cplus::Logger& l : log4cplus::Logger::getCurrentLoggers())
            l.setLogLevel(log4cplus::WARN_LOG_LEVEL);
        module.onImages(gp, *samples.img[0], *samples.img[1]);
        if (!measured()) state.SkipWithError(failure);
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) module.onImages(gp, *samples.img[0], *samples.img[1]);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                   .count() /
               state.iterations();
    }

    // Set up before anything else is made.
    struct Session {
        explicit Session(const std::string& folder)
        {
            OmbrelSurvey::getInstance().init(folder, SurveySettings());
            OmbrelMonitor::getInstance().setTxTypeCompatible(true);
            OmbrelMonitor::getInstance().setSensorStatus(StatusData::SensorStatus(13), 0.0);
        }
    } session;
    VideoHub video;
    detectionhead::Head<Engine> head;
    boost::shared_ptr<probetest::ScriptedDevices> devices =
        boost::make_shared<probetest::ScriptedDevices>();
    boost::shared_ptr<RBProbe> probe = boost::make_shared<RBProbe>();
    boost::shared_ptr<NullDoor> door = boost::make_shared<NullDoor>();
    detectionhead::Samples samples;
    grabMaster::GrabParams gp;
};

// The measurement module on a bench's head, device manager and probe,
// reset, its points coded by `coder`.
struct MeasureModule {
    template <class Engine>
    MeasureModule(ModuleBench<Engine>& m, boost::shared_ptr<oisa::DetectorForUDoorCoder> coder)
    {
        probeSettings._probeRmsThreshold = 0.5;
        probeSettings._nProbeViewAngleThreshold = 40;
        module = boost::make_shared<oapm::Detector>(m.video.hub, m.head.engine, m.head.volume,
                                                    std::move(coder), names, db, probeSettings,
                                                    rfSettings);
        module->setTargetCS(boost::make_shared<RBCoordSystem>());
        module->setProbe(m.probe);
        module->reset();
    }
    ~MeasureModule()
    {
        module->stopLogger();
        module->clearCB(true);
    }
    MeasureModule(const MeasureModule&) = delete;
    MeasureModule& operator=(const MeasureModule&) = delete;

    std::set<std::string> names;
    boost::shared_ptr<StiffsetDB> db;
    ProbeDetectorSettings probeSettings;
    RFDetectorSettings rfSettings;
    boost::shared_ptr<oapm::Detector> module;
};

}  // namespace testsupport
