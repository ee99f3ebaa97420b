// GearHub on the simulation default: the simulated sensor and probe over the
// default scenario's cameras, driven by the default operator script,
// offscreen on the manual clock. The probe is found in the image pairs at
// the scenario's pose of their exposure.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/grabmaster/GrabParams.h"
#include "bodies/stiffset/Stiffset.h"
#include "cameras/IEEE1394VideoServer.h"
#include "cameras/ImageSample.h"
#include "detection/OmbrelDetection.h"
#include "devices/gearhub/GearHub.h"
#include "frame/RBProbe.h"
#include "platform/camsim/Bus.h"
#include "platform/camsim/scenario/Scenario.h"
#include "platform/hwgate/ProbeHandler.h"
#include "platform/mfc/Gui.h"
#include "platform/operator/Operator.h"
#include "platform/pixops/IImage.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Window.h"
#include "sensor/SensorDataCoder.h"
#include "testing/DetectionHead.h"
#include "testing/GearHubFakes.h"
#include "testing/GuiTestSupport.h"
#include "testing/TestSupport.h"
#include "vision/sightkit/Point3DProj.h"

namespace {

using ghtest::Journal;

constexpr int kWidth = 1624, kHeight = 1224;

// FNV-1a of the pixels below the first row (which carries the frame
// information the camera writes over the picture).
std::uint64_t pictureHash(const std::uint8_t* pixels, std::size_t rowBytes)
{
    std::uint64_t h = 1469598103934665603ull;
    for (int r = 1; r < kHeight; ++r)
        for (int c = 0; c < kWidth; ++c) h = (h ^ pixels[r * rowBytes + c]) * 1099511628211ull;
    return h;
}

// The scene's frames, each remembered by its picture with its exposure
// start (ms, process clock).
class ExposureLog : public camsim::FrameSource {
public:
    explicit ExposureLog(std::shared_ptr<const camsim::FrameSource> scene) : _scene(std::move(scene)) {}
    void render(const camsim::FrameContext& frame, std::uint8_t* pixels, std::size_t rowBytes) const override
    {
        _scene->render(frame, pixels, rowBytes);
        const std::uint64_t h = pictureHash(pixels, rowBytes);
        std::lock_guard<std::mutex> lock(_m);
        _exposures[h] = timekeep::toMs(frame.exposureStart);
    }
    bool exposureOf(std::uint64_t hash, double& ms) const
    {
        std::lock_guard<std::mutex> lock(_m);
        const auto it = _exposures.find(hash);
        if (it == _exposures.end()) return false;
        ms = it->second;
        return true;
    }

private:
    std::shared_ptr<const camsim::FrameSource> _scene;
    mutable std::mutex _m;
    mutable std::map<std::uint64_t, double> _exposures;
};

struct Pair {
    grabMaster::GrabParams params;
    std::vector<std::uint8_t> pixels[2];
};

// Keeps a copy of the first pairs' pixels.
class PairKeeper : public ghtest::Receiver {
public:
    std::vector<Pair> pairs;
    std::size_t keep = 4;
    void onImages(grabMaster::GrabParams& params, const ImageSample& i0, const ImageSample& i1) override
    {
        ghtest::Receiver::onImages(params, i0, i1);
        if (pairs.size() >= keep) return;
        Pair p;
        p.params = params;
        const ImageSample* images[2] = {&i0, &i1};
        for (int k = 0; k < 2; ++k) {
            const IImage* image = images[k]->getImage();
            if (!image || image->getSize().width != kWidth || image->getSize().height != kHeight) return;
            const auto* data = static_cast<const std::uint8_t*>(image->getData());
            p.pixels[k].assign(data, data + kWidth * kHeight);
        }
        pairs.push_back(std::move(p));
    }
};

struct ProbeEvents : RBProbeCB {
    Journal events;
    void onLoadProbe() override { events.push_back("load"); }
    void onChangeProbe() override { events.push_back("change"); }
    void onNoProbe() override { events.push_back("noProbe"); }
};

std::unique_ptr<ImageSample> sampleOf(const std::vector<std::uint8_t>& pixels)
{
    std::unique_ptr<ImageSample> s(new ImageSample);
    IImage* image = new IImage(ISize(kWidth, kHeight), IDataType::UChar);
    std::copy(pixels.begin(), pixels.end(), static_cast<std::uint8_t*>(image->getData()));
    s->setImage(image);
    return s;
}

// The rotation angle (deg) and the distance (mm) between two poses.
void difference(const MatrixTH& a, const MatrixTH& b, double& degrees, double& mm)
{
    double trace = 0.0, d2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) trace += a[i][j] * b[i][j];
        d2 += (a[i][3] - b[i][3]) * (a[i][3] - b[i][3]);
    }
    degrees = std::acos(std::max(-1.0, std::min(1.0, (trace - 1.0) / 2.0))) * 180.0 / M_PI;
    mm = std::sqrt(d2);
}

struct Measured {
    double exposureMs;
    boost::array<double, 6> pose;
};

// One run of the default from the start: the hub, the probe model and the
// operator on a fresh clock and bus.
class DefaultRun {
public:
    DefaultRun()
    {
        for (const char* leaf :
             {"head.bvi", "head-temperatures.csv", "probe.rb", "probe.spd", "operator.txt"})
            boost::filesystem::copy_file(std::string(TRACKER_SIM_DIR) + "/" + leaf, dir / leaf);
        boost::filesystem::create_directories(dir / "stylii");
        camsim::Bus::instance().reset();
        camsim::installScenario(scenario);
        const camsim::Scene scene = scenario.scene();
        for (int k = 0; k < 2; ++k) {
            logs[k] = std::make_shared<ExposureLog>(scene.frameSource(k));
            camsim::Bus::instance().camera(scenario.cameras[k].serial)->setFrameSource(logs[k]);
        }
        mfc::setMessageBoxResponder([this](const mfc::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return 1;
        });
        hub.setSensorDataType(SDTSimu);
        hub.setSensorTempType(SDTSimu);
        hub.setSensorTrigType(SDTSimu);
        hub.setVideoType(VDTFlyCap, SDTSimu);
        hub.setProbeDataType(PDTSimu);
        hub.setProbeUIType(PDTSimu);
        hub.setCB(receiver);
        hub.createHdw();
        model->setProbeDevices(hub.getProbeDataDevices());
        model->setProbeHandler(hub.getPH());
        model->setEventsCB(probeEvents);
        model->setTipDbPath(dir / "stylii/styliiDB.dat");
        hub.getPH()->setCB(model);
    }
    ~DefaultRun()
    {
        // The cameras leave first: their acquisition threads end without
        // waiting for frames of the standing clock.
        camsim::Bus::instance().reset();
        testsupport::settleGui();
        hub.clearHdw();
        if (isVideoServerAllocated()) destroyVideoServer();
        testsupport::settleGui();
        camsim::Bus::instance().reset();
        mfc::setMessageBoxResponder(nullptr);
    }
    // The clock runs on in 10 ms steps until the video is ready, then one
    // frame period at a time, each pair awaited (at most 10 s of real time
    // once pairs come: the camera threads follow the clock), until the operator is done and
    // the pairs are kept; at most `limitMs` of the process clock.
    void play(double limitMs)
    {
        op = std::make_unique<oper::Operator>(oper::loadScript(dir / "operator.txt"));
        op->start();
        const double period = 1000.0 / scenario.frameRate;
        for (double t = 0; t < limitMs;) {
            if (!has("videoReady")) {
                clock.advance(10);
                t += 10;
                testsupport::settleGui();
                continue;
            }
            const std::size_t before = images();
            clock.advance(period);
            t += period;
            // The first frame of a stream makes no pair yet.
            win::pumpMessagesUntil([&] { return images() > before; }, images() ? std::chrono::milliseconds(10000) : std::chrono::milliseconds(500));
            testsupport::settleGui();
            if (op->state() != oper::Operator::State::Running && receiver->pairs.size() >= receiver->keep) break;
        }
    }
    std::size_t images() const
    {
        return static_cast<std::size_t>(std::count(receiver->events.begin(), receiver->events.end(), "images"));
    }
    bool has(const std::string& event) const
    {
        return std::find(receiver->events.begin(), receiver->events.end(), event) != receiver->events.end();
    }
    // The probe found in each kept pair by a detection engine set up from
    // the sensor's stored data, with the exposure of the pair's pictures.
    std::vector<Measured> measure()
    {
        const boost::shared_ptr<SensorDataCoder> coder = hub.getSDC();
        EXPECT_TRUE(coder);
        if (!coder) return {};
        auto body = boost::make_shared<Rb::Stiffset>(model->getStiffset());
        body->setBestFitRmsThreshold(0.5);
        EXPECT_TRUE(body->canBeIdentified(2.0, 0.5, 2.0, true));
        detectionhead::Head<> head(coder->getSensorDescription(), coder->getCameraData(CamIdx0),
                                   coder->getCameraData(CamIdx1), 2500);
        OmbrelDetection& engine = head.engine;
        engine.setSearchList({body}, {});

        std::vector<Measured> out;
        for (Pair& p : receiver->pairs) {
            double exposure[2] = {-1, -1};
            for (int k = 0; k < 2; ++k)
                EXPECT_TRUE(logs[k]->exposureOf(pictureHash(p.pixels[k].data(), kWidth), exposure[k]))
                    << "a picture the scene did not render";
            EXPECT_EQ(exposure[0], exposure[1]) << "both pictures of a pair from one exposure";
            const std::unique_ptr<ImageSample> i0 = sampleOf(p.pixels[0]), i1 = sampleOf(p.pixels[1]);
            engine.detect(p.params, *i0, *i1);
            Measured m{exposure[0], {}};
            unsigned int count = 0;
            std::vector<std::bitset<7>> bits;
            const std::bitset<4> status = engine.getRbDetection(body->getId(), count, m.pose, bits);
            EXPECT_TRUE(status[0]) << "at " << exposure[0] << " ms: " << status;
            EXPECT_EQ(count, scenario.probe.targets().size());
            out.push_back(m);
        }
        return out;
    }

    const camsim::Scenario scenario = camsim::loadScenario(std::string(CAMSIM_DATA_DIR) + "/probe-scenario.txt");
    timekeep::ManualClock clock;
    testsupport::TempDir dir;
    std::shared_ptr<ExposureLog> logs[2];
    std::vector<std::string> boxes;
    boost::shared_ptr<PairKeeper> receiver = boost::make_shared<PairKeeper>();
    boost::shared_ptr<ProbeEvents> probeEvents = boost::make_shared<ProbeEvents>();
    boost::shared_ptr<RBProbe> model = boost::make_shared<RBProbe>();
    GearHub hub;
    std::unique_ptr<oper::Operator> op;
};

}  // namespace

TEST(GearHubSimDefault, TheOperatorScriptBringsUpTheSensorAndProbeAndThePairsShowTheScriptedPose)
{
    std::vector<Measured> runs[2];
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        DefaultRun d;
        d.play(20000);
        EXPECT_EQ(d.op->state(), oper::Operator::State::Finished) << "stopped at line " << d.op->stoppedAt();
        EXPECT_TRUE(d.has("dataKnown 1")) << testing::PrintToString(d.receiver->events);
        EXPECT_TRUE(d.has("videoReady")) << testing::PrintToString(d.receiver->events);
        EXPECT_TRUE(d.boxes.empty()) << testing::PrintToString(d.boxes);

        // The probe is active with the targets of its rigid body (the dropped
        // memory holds the body of probe.rb).
        EXPECT_EQ(d.model->getActiveProbeId(), 1u);
        const boost::shared_ptr<Rb::Stiffset> dropped = Rb::Stiffset::restoreStiffset(d.dir / "probe.rb");
        ASSERT_TRUE(dropped);
        EXPECT_EQ(d.model->getStiffset().getNbTargets(), dropped->getNbTargets());
        // The probe's record numbers the targets anew; their order stays.
        std::list<int> ids, modelIds;
        dropped->getTargetsList(ids);
        d.model->getStiffset().getTargetsList(modelIds);
        ASSERT_EQ(ids.size(), modelIds.size());
        for (auto i = ids.begin(), j = modelIds.begin(); i != ids.end(); ++i, ++j) {
            double a[3], b[3];
            dropped->getTargetPosition(*i, a[0], a[1], a[2]);
            d.model->getStiffset().getTargetPosition(*j, b[0], b[1], b[2]);
            EXPECT_EQ(std::vector<double>(a, a + 3), std::vector<double>(b, b + 3)) << *i;
        }

        ASSERT_EQ(d.receiver->pairs.size(), d.receiver->keep) << testing::PrintToString(d.receiver->events);
        runs[run] = d.measure();
        const SensorDesc desc = d.hub.getSDC()->getSensorDescription();
        const boost::array<double, 6> tx = desc.getUserTx();
        MatrixTH central;
        vis::cam0ToCentralRef(MatrixTH(tx[0], tx[1], tx[2], tx[3], tx[4], tx[5]), central);
        for (const Measured& m : runs[run]) {
            SCOPED_TRACE(m.exposureMs);
            const MatrixTH found(m.pose[0], m.pose[1], m.pose[2], m.pose[3], m.pose[4], m.pose[5]);
            const MatrixTH truth(central * MatrixTH(d.scenario.worldFromCam0().inverse()) *
                                 d.scenario.probe.poseAt(m.exposureMs));
            double degrees = 0, mm = 0;
            difference(found, truth, degrees, mm);
            EXPECT_LT(mm, 0.1);
            EXPECT_LT(degrees, 0.05);
        }
    }
    // The same pairs, the same poses.
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (std::size_t i = 0; i < runs[0].size(); ++i) {
        EXPECT_EQ(runs[0][i].exposureMs, runs[1][i].exposureMs);
        EXPECT_EQ(runs[0][i].pose, runs[1][i].pose);
    }
}

// Without cameras, the simulated sensor's camera search fails; it is tried
// again a second later on the process clock, not at once.
TEST(GearHubSimDefault, AFailedCameraSearchIsTriedAgainASecondLater)
{
    timekeep::ManualClock clock;
    camsim::Bus::instance().reset();
    testsupport::LogCapture log("Sensor");
    const std::string failed = "VideoDevice::doFindDevice failed because of 0 cameras connected";
    mfc::setMessageBoxResponder([](const mfc::MessageBoxRequest&) { return 1; });
    {
        GearHub hub;
        hub.setSensorDataType(SDTSimu);
        hub.setSensorTempType(SDTSimu);
        hub.setSensorTrigType(SDTSimu);
        hub.setVideoType(VDTFlyCap, SDTSimu);
        hub.setProbeDataType(PDTNone);
        hub.setProbeUIType(PDTNone);
        hub.setCB(boost::make_shared<ghtest::Receiver>());
        hub.createHdw();
        testsupport::settleGui();
        EXPECT_EQ(log.count(failed), 1);
        clock.advance(999);
        testsupport::settleGui();
        EXPECT_EQ(log.count(failed), 1);
        // The retry, and the search of the sensor's own new find (its dialog
        // answers "not connected" after a second).
        clock.advance(1);
        testsupport::settleGui();
        EXPECT_EQ(log.count(failed), 3);
        clock.advance(1000);
        testsupport::settleGui();
        EXPECT_EQ(log.count(failed), 5);
        hub.clearHdw();
        clock.advance(5000);
        testsupport::settleGui();
        EXPECT_EQ(log.count(failed), 5) << "no search after clearHdw";
        if (isVideoServerAllocated()) destroyVideoServer();
    }
    mfc::setMessageBoxResponder(nullptr);
}
