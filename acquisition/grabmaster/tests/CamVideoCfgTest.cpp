/*
 * Checks how a camera video configuration holds optional settings, which writes it sends to a
 * camera, when it asks for the acquisition to stop, and how it is stored in XML and binary
 * archives. The camera tests set up a configuration, run it against a RecordingCamera that plays
 * the current state, and compare the recorded writes, text and order, with the expected list.
 * Table cases each get a new configuration and a new camera, so nothing carries over between them.
 * The archive tests store a configuration, load it into another and compare the two, look into the
 * element tree, or read data files of earlier format versions.
 */
#include "acquisition/grabmaster/CamVideoCfg.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <functional>

#include "acquisition/grabmaster/CamVideoPrmsRegulator.h"
#include "acquisition/grabmaster/GrabMasterArchive.h"
#include "acquisition/grabmaster/tests/GrabMasterTestValues.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/GrabMasterTestSupport.h"
#include "testing/TestSupport.h"

using grabMaster::CamVideoCfg;
using grabMaster::CamVideoCfgOnTheFly;
using grabMaster::CamVideoPrmsRegulator;
using grabMaster::RoiOffset;
using grabMaster::RoiSize;
using testsupport::RecordingCamera;
using Cfg = CamVideoCfgOnTheFly;

// An ignored setting is one the configuration leaves to the camera. Every setting must start that
// way, because a default taken for a wish would be written to the camera at the first apply.
TEST(CamVideoCfgTest, NewConfigurationSetsNothing)
{
    const CamVideoCfg cfg;
    EXPECT_TRUE(cfg.isShutterIgnored());
    EXPECT_TRUE(cfg.isGainIgnored());
    EXPECT_TRUE(cfg.isBrightnessIgnored());
    EXPECT_TRUE(cfg.isFrameRateIgnored());
    EXPECT_TRUE(cfg.isFrameRateActivationIgnored());
    EXPECT_TRUE(cfg.isAutoExposureIgnored());
    EXPECT_TRUE(cfg.isTrigStatusIgnored());
    EXPECT_TRUE(cfg.isTrigPolarityIgnored());
    EXPECT_TRUE(cfg.isROIOffsetIgnored());
    EXPECT_TRUE(cfg.isROISizeIgnored());
    EXPECT_TRUE(cfg.isPacketSzIgnored());
    EXPECT_FALSE(cfg.isRegulatorSet());
    EXPECT_FALSE(cfg.considerCfgReachedAfterFixedNbIter());
    for (int i = 0; i < Cfg::NbStrobes; ++i) {
        EXPECT_TRUE(cfg.isStrobeStatusIgnored(i));
        EXPECT_EQ(cfg.getStrobePolarity(i), Cfg::P_High);
        EXPECT_EQ(cfg.getStrobeDelay(i), 0u);
        EXPECT_EQ(cfg.getStrobeDuration(i), 0u);
    }

    // The trigger and strobe 0 are switched on so that an unset status mistaken for "free run" or
    // "off" would differ from the camera and show up as a stop request or a write. With the camera
    // at its initial state such a mistake would go unnoticed.
    RecordingCamera camera;
    camera.triggerOn = true;
    camera.strobes[0].enabled = true;
    EXPECT_FALSE(cfg.requestAcqStop(camera));
    cfg.applyToCamera(camera);
    EXPECT_TRUE(camera.writes().empty());
}

TEST(CamVideoCfgTest, IgnoringASettingForgetsItsValue)
{
    CamVideoCfg cfg;
    cfg.setShutter(700);
    cfg.setROISize(RoiSize(320, 200));
    EXPECT_EQ(cfg.getShutter(), 700u);
    EXPECT_EQ(cfg.xSz(), 320u);
    // Ignoring has to drop the value along with the setting: the shutter goes from 700 back to 0
    // and the region's width from 320 to 0, as in a new configuration.
    cfg.ignoreShutter();
    cfg.ignoreROISize();
    EXPECT_TRUE(cfg.isShutterIgnored());
    EXPECT_EQ(cfg.getShutter(), 0u);
    EXPECT_EQ(cfg.xSz(), 0u);
}

// The range check has to come first in all ten strobe accessors, getters included, since the id
// indexes arrays of fixed size. The expected text is the checked condition itself.
TEST(CamVideoCfgTest, StrobeIdOutsideRangeRaisesBeforeAnythingChanges)
{
    const std::function<void(CamVideoCfg&, int)> calls[] = {
        [](CamVideoCfg& c, int id) { c.setStrobeStatus(id, Cfg::SS_Off); },
        [](CamVideoCfg& c, int id) { c.ignoreStrobeStatus(id); },
        [](CamVideoCfg& c, int id) { c.isStrobeStatusIgnored(id); },
        [](CamVideoCfg& c, int id) { c.getStrobeStatus(id); },
        [](CamVideoCfg& c, int id) { c.setStrobePolarity(id, Cfg::P_Low); },
        [](CamVideoCfg& c, int id) { c.getStrobePolarity(id); },
        [](CamVideoCfg& c, int id) { c.setStrobeDelay(id, 9); },
        [](CamVideoCfg& c, int id) { c.getStrobeDelay(id); },
        [](CamVideoCfg& c, int id) { c.setStrobeDuration(id, 9); },
        [](CamVideoCfg& c, int id) { c.getStrobeDuration(id); },
    };
    // Both sides of the range: -1 lies just below it, 4 is the first id past the last port (0 to
    // 3), and 100 is far outside.
    for (const int id : {-1, 4, 100}) {
        for (const auto& call : calls) {
            // A new configuration for each call, so that the comparison with a default one shows
            // exactly what this call changed before it raised.
            CamVideoCfg cfg;
            EXPECT_TRUE(testsupport::raises([&] { call(cfg, id); },
                                            "strobeId >= 0 && strobeId < NbStrobes"))
                << id;
            gmtest::expectSameCfg(cfg, CamVideoCfg());
        }
    }
}

namespace {

// One row of the apply table: `configure` fills a new configuration, `prepare` moves a new camera
// away from its initial state, and `writes` is the complete expected list in order. An empty list
// means that the camera must not be written to.
struct ApplyCase {
    const char* name;
    std::function<void(CamVideoCfg&)> configure;
    std::function<void(RecordingCamera&)> prepare;
    std::vector<std::string> writes;
};

}  // namespace

// Two rules are checked together. A setting is written when it is set and the camera holds
// something else, and the writes follow a fixed order: region, packet size, trigger, strobes,
// frame rate, shutter, gain, brightness, auto exposure.
TEST(CamVideoCfgTest, ApplyWritesOnlyWhatDiffersInOrder)
{
    const auto none = [](RecordingCamera&) {};
    const ApplyCase cases[] = {
        {"region equal to the camera's",
         [](CamVideoCfg& c) {
             // These are the values a RecordingCamera starts with: offset (0, 0), size 640 x 480
             // and packet size 4096. The rows below count on them; setting the size to 320 x 240
             // at offset (0, 0), for example, gives setSize alone.
             c.setROIOffset(RoiOffset(0, 0));
             c.setROISize(RoiSize(640, 480));
             c.setPacketSz(4096);
         },
         none,
         {}},
        {"size only", [](CamVideoCfg& c) { c.setROIOffset(RoiOffset(0, 0)), c.setROISize(RoiSize(320, 240)); },
         none, {"setSize(320, 240)"}},
        {"offset only", [](CamVideoCfg& c) { c.setROIOffset(RoiOffset(8, 4)), c.setROISize(RoiSize(640, 480)); },
         none, {"setPos(8, 4)"}},
        {"offset and size", [](CamVideoCfg& c) { c.setROIOffset(RoiOffset(8, 4)), c.setROISize(RoiSize(320, 240)); },
         none, {"setRoi(8, 4, 320, 240)"}},
        {"packet size", [](CamVideoCfg& c) { c.setPacketSz(2048); }, none, {"setNbBytesPerPacket(2048)"}},
        {"trigger switched off, polarity of the trigger that was on",
         [](CamVideoCfg& c) { c.setTrigStatus(Cfg::TS_FreeRun), c.setTrigPolarity(Cfg::P_High); },
         [](RecordingCamera& cam) { cam.triggerOn = true; },
         {"turnOnTrigger(false)", "setPolarity(true)"}},
        {"trigger switched on: its polarity is left",
         [](CamVideoCfg& c) { c.setTrigStatus(Cfg::TS_Triggered), c.setTrigPolarity(Cfg::P_High); },
         none, {"turnOnTrigger(true)"}},
        {"trigger polarity alone does nothing", [](CamVideoCfg& c) { c.setTrigPolarity(Cfg::P_High); },
         [](RecordingCamera& cam) { cam.triggerOn = true; }, {}},
        {"trigger already as wanted, polarity to low",
         [](CamVideoCfg& c) { c.setTrigStatus(Cfg::TS_Triggered), c.setTrigPolarity(Cfg::P_Low); },
         [](RecordingCamera& cam) { cam.triggerOn = true, cam.polarityHigh = true; },
         {"setPolarity(false)"}},
        {"strobe with its status set; the others keep the camera's values",
         [](CamVideoCfg& c) {
             // Strobe 1 has its status set, so its other three values are compared and written
             // too, after the switch itself.
             c.setStrobeStatus(1, Cfg::SS_On);
             c.setStrobePolarity(1, Cfg::P_Low);
             c.setStrobeDelay(1, 5);
             c.setStrobeDuration(1, 100);
             // Strobe 2 gets a polarity, a delay and a duration but no status. The status decides
             // whether a strobe is handled at all, so none of these three may appear among the
             // writes.
             c.setStrobePolarity(2, Cfg::P_Low);
             c.setStrobeDelay(2, 7);
             c.setStrobeDuration(2, 70);
         },
         none,
         {"enableStrobeOutput(1, true)", "setStrobeOutputPolarity(1, false)",
          "setStrobeOutputDelay(1, 5)", "setStrobeOutputDuration(1, 100)"}},
        {"strobe disabled; invalid and unsupported ports skipped",
         [](CamVideoCfg& c) {
             for (int i = 0; i < 4; ++i) c.setStrobeStatus(i, Cfg::SS_Off);
         },
         [](RecordingCamera& cam) {
             // All four strobes start enabled, so switching each one off would need a write. Port
             // 0 is then made invalid and port 1 unsupported, which leaves writes for ports 2 and
             // 3 only.
             for (auto& s : cam.strobes) s.enabled = true;
             cam.strobes[0].valid = false;
             cam.strobes[1].supported = false;
         },
         {"enableStrobeOutput(2, false)", "enableStrobeOutput(3, false)"}},
        {"strobes beyond the camera's ports", [](CamVideoCfg& c) { c.setStrobeStatus(3, Cfg::SS_On); },
         [](RecordingCamera& cam) { cam.strobes.resize(2); }, {}},
        {"frame rate switch and rate",
         [](CamVideoCfg& c) { c.enableFrameRate(true), c.setFrameRate(30.0); }, none,
         {"enableFrameRateFeature(true)", "setFrameRate(30)"}},
        {"frame rate without the camera's feature",
         [](CamVideoCfg& c) { c.enableFrameRate(true), c.setFrameRate(30.0); },
         [](RecordingCamera& cam) { cam.frameRateAvailable = false; }, {}},
        {"gain written when the camera holds none, even if equal", [](CamVideoCfg& c) { c.setGain(0); },
         [](RecordingCamera& cam) { cam.gainIgnored = true; }, {"setGain(0, 0)"}},
        {"gain equal to the camera's", [](CamVideoCfg& c) { c.setGain(0); }, none, {}},
        {"shutter, gain, brightness, exposure",
         [](CamVideoCfg& c) {
             c.setShutter(2000);
             c.setGain(30);
             c.setBrightness(1.5);
             c.enableAutoExposure(true);
         },
         none,
         {"setShutter(2000)", "setGain(30, 0)", "setBrightness(1.5)", "enableAutoExposureFeature(true)"}},
        {"everything, in the order of the steps",
         [](CamVideoCfg& c) {
             // The setters are called roughly from the last step to the first. The order of the
             // writes therefore has to come from applyToCamera and cannot merely mirror the order
             // of these calls.
             c.enableAutoExposure(true);
             c.setBrightness(2.0);
             c.setGain(3);
             c.setShutter(99);
             c.setFrameRate(7.5);
             c.enableFrameRate(true);
             c.setStrobeStatus(0, Cfg::SS_On);
             c.setStrobeDuration(0, 50);
             c.setTrigStatus(Cfg::TS_Triggered);
             c.setPacketSz(1024);
             c.setROISize(RoiSize(100, 100));
             // Offset and size both differ from the camera's, so they go out as a single setRoi(2,
             // 2, 100, 100) in place of setPos and setSize.
             c.setROIOffset(RoiOffset(2, 2));
         },
         none,
         {"setRoi(2, 2, 100, 100)", "setNbBytesPerPacket(1024)", "turnOnTrigger(true)",
          "enableStrobeOutput(0, true)", "setStrobeOutputDuration(0, 50)",
          "enableFrameRateFeature(true)", "setFrameRate(7.5)", "setShutter(99)", "setGain(3, 0)",
          "setBrightness(2)", "enableAutoExposureFeature(true)"}},
    };
    for (const auto& c : cases) {
        CamVideoCfg cfg;
        c.configure(cfg);
        RecordingCamera camera;
        c.prepare(camera);
        cfg.applyToCamera(camera);
        // The whole list is compared, so a superfluous write or a changed order fails the row just
        // as a missing write does.
        EXPECT_EQ(camera.writes(), c.writes) << c.name;
    }
}

// A rate given together with the switch set to off is a contradiction. It is detected at the frame
// rate step and not before the first write, so the camera is left partly configured when the call
// raises.
TEST(CamVideoCfgTest, FrameRateContradictionRaisesAfterTriggerAndStrobes)
{
    CamVideoCfg cfg;
    cfg.setTrigStatus(Cfg::TS_Triggered);
    cfg.setStrobeStatus(0, Cfg::SS_On);
    // These two lines make the contradiction. Shutter and brightness belong to later steps and
    // serve as markers: they must not be written while it lasts.
    cfg.enableFrameRate(false);
    cfg.setFrameRate(10.0);
    cfg.setShutter(123);
    cfg.setBrightness(4.0);
    RecordingCamera camera;
    EXPECT_TRUE(testsupport::raises(
        [&] { cfg.applyToCamera(camera); },
        "!(!isFrameRateActivationIgnored() && !isFrameRateEnabled() && !isFrameRateIgnored())"));
    // What was written before the raise stays on the camera; shutter 123 and brightness 4 are
    // absent because their steps were not reached.
    EXPECT_EQ(camera.writes(),
              (std::vector<std::string>{"turnOnTrigger(true)", "enableStrobeOutput(0, true)"}));

    // Switched off without a rate is no contradiction.
    cfg.ignoreFrameRate();
    // The camera's switch has to be on, otherwise "off" would equal its state and nothing would be
    // written for it.
    camera.frameRateEnabled = true;
    // Only the record of calls is cleared, not the camera's state. Trigger and strobe 0 are
    // already as wanted from the first attempt, so the second list holds just the frame rate
    // switch, the shutter and the brightness.
    camera.calls.clear();
    cfg.applyToCamera(camera);
    EXPECT_EQ(camera.writes(), (std::vector<std::string>{"enableFrameRateFeature(false)",
                                                         "setShutter(123)", "setBrightness(4)"}));
}

TEST(CamVideoCfgTest, CameraErrorsArePassedOn)
{
    CamVideoCfg cfg;
    cfg.setShutter(5);
    RecordingCamera camera;
    // Makes a setting fail inside the camera. The camera's own exception type has to come out of
    // applyToCamera, so that callers can tell a device error from a contradictory configuration.
    camera.failingSettings = 1;
    EXPECT_THROW(cfg.applyToCamera(camera), CamfeedError);
}

// The answer depends on the difference between the configuration and the camera, not on a setting
// merely being present. That is why most settings here come in pairs, one row that differs and one
// that is equal.
TEST(CamVideoCfgTest, RequestAcqStopForFormatTriggerBrightnessFrameRateSwitchAndStrobes)
{
    // `stop` is the expected answer for a new configuration after `configure`, asked against a new
    // camera after `prepare`.
    struct Case {
        const char* name;
        std::function<void(CamVideoCfg&)> configure;
        std::function<void(RecordingCamera&)> prepare;
        bool stop;
    };
    const auto none = [](RecordingCamera&) {};
    const Case cases[] = {
        {"offset differs", [](CamVideoCfg& c) { c.setROIOffset(RoiOffset(1, 0)); }, none, true},
        {"offset equal", [](CamVideoCfg& c) { c.setROIOffset(RoiOffset(0, 0)); }, none, false},
        {"size differs", [](CamVideoCfg& c) { c.setROISize(RoiSize(640, 479)); }, none, true},
        {"size equal", [](CamVideoCfg& c) { c.setROISize(RoiSize(640, 480)); }, none, false},
        {"packet differs", [](CamVideoCfg& c) { c.setPacketSz(1000); }, none, true},
        {"packet equal", [](CamVideoCfg& c) { c.setPacketSz(4096); }, none, false},
        {"trigger on wanted, camera off", [](CamVideoCfg& c) { c.setTrigStatus(Cfg::TS_Triggered); },
         none, true},
        {"free run wanted, camera off", [](CamVideoCfg& c) { c.setTrigStatus(Cfg::TS_FreeRun); }, none,
         false},
        {"free run wanted, camera on", [](CamVideoCfg& c) { c.setTrigStatus(Cfg::TS_FreeRun); },
         [](RecordingCamera& cam) { cam.triggerOn = true; }, true},
        {"brightness differs", [](CamVideoCfg& c) { c.setBrightness(0.5); }, none, true},
        {"frame rate switch differs", [](CamVideoCfg& c) { c.enableFrameRate(true); }, none, true},
        {"frame rate switch without the feature", [](CamVideoCfg& c) { c.enableFrameRate(true); },
         [](RecordingCamera& cam) { cam.frameRateAvailable = false; }, false},
        {"strobe to enable", [](CamVideoCfg& c) { c.setStrobeStatus(2, Cfg::SS_On); }, none, true},
        {"strobe on with another duration",
         [](CamVideoCfg& c) { c.setStrobeStatus(2, Cfg::SS_On), c.setStrobeDuration(2, 9); },
         [](RecordingCamera& cam) { cam.strobes[2].enabled = true; }, true},
        {"strobe on with its duration",
         [](CamVideoCfg& c) { c.setStrobeStatus(2, Cfg::SS_On), c.setStrobeDuration(2, 9); },
         [](RecordingCamera& cam) { cam.strobes[2].enabled = true, cam.strobes[2].duration = 9; },
         false},
        {"strobe off: its duration does not matter",
         [](CamVideoCfg& c) { c.setStrobeStatus(2, Cfg::SS_Off), c.setStrobeDuration(2, 9); }, none,
         false},
        {"strobe beyond the camera's ports", [](CamVideoCfg& c) { c.setStrobeStatus(3, Cfg::SS_On); },
         [](RecordingCamera& cam) { cam.strobes.resize(3); }, false},
        {"on-the-fly settings never stop",
         [](CamVideoCfg& c) {
             // These settings can be changed while images are coming in, so they must give false.
             // Strobe 0 has a polarity and a delay here but no status, and this must not stop the
             // acquisition either.
             c.setShutter(1), c.setGain(7), c.setFrameRate(60.0), c.setTrigPolarity(Cfg::P_High);
             c.setStrobePolarity(0, Cfg::P_Low), c.setStrobeDelay(0, 3), c.enableAutoExposure(true);
         },
         none, false},
    };
    for (const auto& c : cases) {
        CamVideoCfg cfg;
        c.configure(cfg);
        RecordingCamera camera;
        c.prepare(camera);
        EXPECT_EQ(cfg.requestAcqStop(camera), c.stop) << c.name;
        // requestAcqStop only asks. The caller needs the answer before the settings are applied,
        // so the question itself may not change the camera.
        EXPECT_TRUE(camera.writes().empty()) << c.name;
    }
}

// Copies of a configuration share one regulator through the pointer. Applying any copy therefore
// binds and resets the regulator that the others see too.
TEST(CamVideoCfgTest, ApplyBindsAndResetsTheRegulatorSharedByCopies)
{
    auto& server = testsupport::TestVideoServer::create();
    auto* camera = new RecordingCamera(su::CamGUID(77, 0));
    // Limits that the regulator can only have obtained from this camera; they are looked for again
    // after the apply.
    camera->shutterMin = 20;
    camera->shutterMax = 5000;
    server.list({camera});

    auto regulator = boost::make_shared<CamVideoPrmsRegulator>();
    CamVideoCfg cfg;
    cfg.setRegulator(regulator);
    // Copy construction and assignment are tried separately, as both have to hand on the same
    // pointer and not a duplicate of the regulator.
    const CamVideoCfg copy = cfg;
    CamVideoCfg assigned;
    assigned = cfg;
    EXPECT_EQ(copy.getRegulator(), regulator);
    EXPECT_EQ(assigned.getRegulator(), regulator);

    // The copy is applied, yet the checks below read the pointer created first: identity, shutter
    // range 20 to 5000 and the waiting state must all be visible there.
    copy.applyToCamera(*camera);
    EXPECT_EQ(regulator->getCamGUID(), su::CamGUID(77, 0));
    EXPECT_EQ(regulator->getShutterRange(), (std::pair<unsigned long, unsigned long>(20, 5000)));
    EXPECT_EQ(regulator->getRegulationResult(), grabMaster::RegulationWaiting);
    // Binding the regulator reads from the camera but writes nothing to it, since no other setting
    // is set.
    EXPECT_TRUE(camera->writes().empty());
    // Comes last because the checks above still use the camera that was listed with the server.
    destroyVideoServer();
}

// Archives.

namespace {

// A regulator of its own kind, stored through the configuration's pointer to
// the base class.
class SteppingRegulator : public CamVideoPrmsRegulator {
public:
    // Belongs to the derived class alone, so finding its value again after a load proves that more
    // than the base part was stored and read.
    int step = 0;
    template <class Archive>
    void serialize(Archive& archive, const unsigned int)
    {
        // base_object also registers the relation between the two classes with the library, which
        // it needs to load a derived object through a pointer to the base. Calling the base's
        // serialize directly would skip that.
        archive& boost::serialization::make_nvp(
            "CamVideoPrmsRegulator", boost::serialization::base_object<CamVideoPrmsRegulator>(*this));
        archive& BOOST_SERIALIZATION_NVP(step);
    }
};

}  // namespace

// The key is the name written to the archive and looked up on loading, independent of the C++
// class name. The export has to follow the includes of the archive types, because it instantiates
// the serialization code for the archives known at this point.
BOOST_CLASS_EXPORT_KEY2(SteppingRegulator, "test::SteppingRegulator")
BOOST_CLASS_EXPORT_IMPLEMENT(SteppingRegulator)

TEST(CamVideoCfgTest, DerivedRegulatorIsStoredUnderItsExportKey)
{
    auto regulator = boost::make_shared<SteppingRegulator>();
    regulator->step = 7;
    regulator->setShutterRange({5, 50});
    CamVideoCfg cfg;
    cfg.setRegulator(regulator);
    const std::string xml = testsupport::toXml(cfg);
    const auto tree = testsupport::parseXml(xml);
    // The class name is an attribute of the pointed-to object. It is what tells the loader to
    // construct a SteppingRegulator although the configuration's pointer names the base class.
    EXPECT_EQ(tree.get<std::string>("boost_serialization.object.Regulator.px.<xmlattr>.class_name"),
              "test::SteppingRegulator");
    for (const std::string kind : {"xml", "binary"}) {
        CamVideoCfg loaded;
        if (kind == "xml")
            testsupport::fromXml(xml, loaded);
        else
            testsupport::fromBinary(testsupport::toBinary(cfg), loaded);
        auto* read = dynamic_cast<SteppingRegulator*>(loaded.getRegulator().get());
        // A failed cast would mean that a plain base object was created. The assertion ends the
        // test there, as the next lines dereference the pointer.
        ASSERT_NE(read, nullptr) << kind;
        EXPECT_EQ(read->step, 7);
        gmtest::expectSameRegulator(*read, *regulator);
    }
}

namespace {

// A configuration with every setting given, mostly with values unlike the defaults, so that a
// field lost, swapped or cut short in an archive becomes visible.
CamVideoCfg everythingSet()
{
    CamVideoCfg cfg;
    cfg.enableFrameRate(true);
    cfg.setFrameRate(12.5);
    // Above 2147483647, the largest signed 32-bit number, so a detour through a signed type would
    // spoil it. The negative gain next to it checks the opposite case.
    cfg.setShutter(4000000000u);
    cfg.setGain(-12);
    cfg.setBrightness(0.25);
    cfg.setTrigStatus(Cfg::TS_FreeRun);
    cfg.setTrigPolarity(Cfg::P_Low);
    for (int i = 0; i < Cfg::NbStrobes; ++i) {
        // Even strobes are on and odd ones off, only strobe 2 has low polarity, and delays and
        // durations count up with the index. Items stored under the wrong index or in the wrong
        // array would thus be noticed.
        cfg.setStrobeStatus(i, i % 2 ? Cfg::SS_Off : Cfg::SS_On);
        cfg.setStrobePolarity(i, i == 2 ? Cfg::P_Low : Cfg::P_High);
        cfg.setStrobeDelay(i, 10 + i);
        cfg.setStrobeDuration(i, 100 + i);
    }
    // Set to false and not left unset: the archive has to keep "switched off" apart from "not
    // specified".
    cfg.enableAutoExposure(false);
    cfg.considerCfgReachedAfterFixedNbIter(true);
    cfg.setROIOffset(RoiOffset(16, 8));
    cfg.setROISize(RoiSize(1024, 768));
    cfg.setPacketSz(3000);
    auto regulator = boost::make_shared<CamVideoPrmsRegulator>();
    regulator->setShutterRange({30, 9000});
    regulator->setNbMaxIter(12);
    cfg.setRegulator(regulator);
    return cfg;
}

}  // namespace

TEST(CamVideoCfgTest, RoundTripsInBothArchivesWithEverythingOrNothingSet)
{
    // The two extremes: all optional values present with a regulator, and all absent with a null
    // regulator pointer. Each load goes into a new configuration, so the result can only stem from
    // the archive.
    for (const CamVideoCfg& cfg : {everythingSet(), CamVideoCfg()}) {
        CamVideoCfg fromXml;
        testsupport::fromXml(testsupport::toXml(cfg), fromXml);
        gmtest::expectSameCfg(fromXml, cfg);
        CamVideoCfg fromBinary;
        testsupport::fromBinary(testsupport::toBinary(cfg), fromBinary);
        gmtest::expectSameCfg(fromBinary, cfg);
    }
}

// The target is full and the archive holds an empty configuration. Loading has to clear each
// optional value and drop the regulator; skipping absent values would leave the old ones in place.
TEST(CamVideoCfgTest, LoadingReplacesEverySetting)
{
    CamVideoCfg target = everythingSet();
    testsupport::fromXml(testsupport::toXml(CamVideoCfg()), target);
    gmtest::expectSameCfg(target, CamVideoCfg());
}

// Fixes the stored format. The archive reads elements in sequence, so moving, renaming or
// inserting one without a version step would make existing files unreadable.
TEST(CamVideoCfgTest, XmlElementsInTheirOrder)
{
    const auto tree = testsupport::parseXml(testsupport::toXml(everythingSet()));
    const auto& object = tree.get_child("boost_serialization.object");
    EXPECT_EQ(testsupport::childNames(object),
              (std::vector<std::string>{"CamVideoCfgOnTheFly", "roiOffset", "roiSz", "nPacketSz",
                                        "Regulator"}));
    const auto& base = object.get_child("CamVideoCfgOnTheFly");
    EXPECT_EQ(testsupport::childNames(base),
              (std::vector<std::string>{"bFrameRateEnabled", "fFrameRate", "nShutter", "nGain",
                                        "fBrightness", "trigStatus", "trigPolarity", "strobeStatus",
                                        "strobeDuration", "strobePolarity", "strobeDelay",
                                        "bAutoExposureEnabled",
                                        "bConsiderCfgReachedAfterFixedNbIter"}));
    // The two classes are versioned separately: the on-the-fly part has reached version 3, while
    // the outer configuration is still at 0.
    EXPECT_EQ(base.get<int>("<xmlattr>.version"), 3);
    EXPECT_EQ(object.get<int>("<xmlattr>.version"), 0);
    // Optional values, enumerations as integers, 32-bit numbers.
    EXPECT_EQ(base.get<int>("nShutter.initialized"), 1);
    // Compared as text, since 4000000000 does not fit into an int.
    EXPECT_EQ(base.get<std::string>("nShutter.value"), "4000000000");
    EXPECT_EQ(base.get<int>("trigStatus.value"), 1);
    EXPECT_EQ(base.get<int>("trigPolarity.value"), 0);
    EXPECT_EQ(base.get<int>("fBrightness.initialized"), 1);
    // Fixed arrays: a count, then the items.
    const auto& strobes = base.get_child("strobeStatus");
    EXPECT_EQ(strobes.get<int>("count"), 4);
    std::vector<int> status;
    std::vector<int> durations;
    // The node also has children that are not items, such as the count, hence the filter. Strobe
    // statuses are optional values with the number in a `value` child, whereas the durations below
    // are plain numbers.
    for (const auto& item : strobes)
        if (item.first == "item") status.push_back(item.second.get<int>("value"));
    for (const auto& item : base.get_child("strobeDuration"))
        if (item.first == "item") durations.push_back(item.second.get_value<int>());
    // Strobes 0 and 2 were set to on, which is stored as 0, and strobes 1 and 3 to off, stored as
    // 1.
    EXPECT_EQ(status, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(durations, (std::vector<int>{100, 101, 102, 103}));
    EXPECT_EQ(object.get<int>("roiOffset.value.x"), 16);
    EXPECT_EQ(object.get<int>("roiSz.value.y"), 768);
    // The regulator through its shared pointer.
    const auto& px = object.get_child("Regulator.px");
    EXPECT_EQ(testsupport::childNames(px),
              (std::vector<std::string>{"nbMaxIter", "nShutterMin", "nShutterMax", "nGainMin",
                                        "nGainMax", "nReqShutterMin", "nReqShutterMax",
                                        "nReqGainMin", "nReqGainMax"}));
    // The upper bound given to setShutterRange is stored as the requested one, apart from
    // nShutterMax.
    EXPECT_EQ(px.get<int>("nReqShutterMax"), 9000);
    EXPECT_EQ(px.get<int>("nbMaxIter.value"), 12);

    const auto empty = testsupport::parseXml(testsupport::toXml(CamVideoCfg()));
    EXPECT_EQ(empty.get<int>("boost_serialization.object.CamVideoCfgOnTheFly.nShutter.initialized"),
              0);
    // The archive library marks a null pointer with class id -1 and writes no object for it.
    EXPECT_EQ(empty.get<int>("boost_serialization.object.Regulator.px.<xmlattr>.class_id"), -1);
}

// Version 0 has no strobe polarities or delays. Loading must set them to high and 0 and not keep
// what the target held, so the target starts with low and 55 everywhere.
TEST(CamVideoCfgTest, VersionZeroReadsWithHighPolaritiesAndNoDelays)
{
    CamVideoCfgOnTheFly cfg;
    for (int i = 0; i < Cfg::NbStrobes; ++i) {
        cfg.setStrobePolarity(i, Cfg::P_Low);
        cfg.setStrobeDelay(i, 55);
    }
    // Unlike polarities and delays, these two later fields get no default when an older version is
    // read; they are set here so that the checks at the end can tell "kept" from "reset".
    cfg.enableAutoExposure(true);
    cfg.considerCfgReachedAfterFixedNbIter(true);
    testsupport::fromXml(testsupport::readFile("data/camvideocfg-onthefly-v0.xml"), cfg, "cfg");
    EXPECT_EQ(cfg.getShutter(), 1500u);
    EXPECT_EQ(cfg.getGain(), 20);
    EXPECT_EQ(cfg.getTrigStatus(), Cfg::TS_Triggered);
    EXPECT_EQ(cfg.getStrobeStatus(0), Cfg::SS_On);
    EXPECT_TRUE(cfg.isStrobeStatusIgnored(1));
    EXPECT_EQ(cfg.getStrobeDuration(0), 250u);
    for (int i = 0; i < Cfg::NbStrobes; ++i) {
        EXPECT_EQ(cfg.getStrobePolarity(i), Cfg::P_High);
        EXPECT_EQ(cfg.getStrobeDelay(i), 0u);
    }
    // Fields added later are left as they were.
    EXPECT_TRUE(cfg.isAutoExposureEnabled());
    EXPECT_TRUE(cfg.considerCfgReachedAfterFixedNbIter());
}

// Each version adds fields: 1 brings strobe polarity and delay, 2 auto exposure, 3 the flag for a
// fixed number of iterations. A field newer than the file keeps the target's value.
TEST(CamVideoCfgTest, VersionOneAndTwoReadTheFieldsOfTheirTime)
{
    CamVideoCfgOnTheFly v1;
    v1.enableAutoExposure(true);
    v1.considerCfgReachedAfterFixedNbIter(true);
    testsupport::fromXml(testsupport::readFile("data/camvideocfg-onthefly-v1.xml"), v1, "cfg");
    // Now taken from the file: low and 33, where version 0 gave high and 0.
    EXPECT_EQ(v1.getStrobePolarity(0), Cfg::P_Low);
    EXPECT_EQ(v1.getStrobeDelay(0), 33u);
    EXPECT_TRUE(v1.isAutoExposureEnabled());
    EXPECT_TRUE(v1.considerCfgReachedAfterFixedNbIter());

    CamVideoCfgOnTheFly v2;
    v2.considerCfgReachedAfterFixedNbIter(true);
    testsupport::fromXml(testsupport::readFile("data/camvideocfg-onthefly-v2.xml"), v2, "cfg");
    EXPECT_TRUE(v2.isAutoExposureIgnored());
    EXPECT_TRUE(v2.considerCfgReachedAfterFixedNbIter());
}

TEST(CamVideoCfgTest, DamagedArchiveRaisesTheArchiveError)
{
    std::string text = testsupport::toXml(everythingSet());
    // Cuts the text in the middle of the on-the-fly part, right after the shutter. The element has
    // to exist: if find returned npos, resize would throw a length error and the test would fail
    // here.
    text.resize(text.find("<nGain"));
    CamVideoCfg cfg;
    EXPECT_THROW(testsupport::fromXml(text, cfg), boost::archive::archive_exception);
    std::string bytes = testsupport::toBinary(everythingSet());
    // Half of the data is gone, so the binary archive runs out of input while reading and has to
    // report it with the same exception type.
    bytes.resize(bytes.size() / 2);
    EXPECT_THROW(testsupport::fromBinary(bytes, cfg), boost::archive::archive_exception);
}
