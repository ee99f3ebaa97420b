/*
 * Checks the regulator that adjusts a camera's shutter until the LED targets in its images reach
 * an expected grey level. The first tests call it step by step with drawn images and a recording
 * camera, and compare the shutter values written, the results and the log lines. One test stores
 * it inside camera and acquisition configurations and reads it back. The last ones run it within a
 * real stereo grab, where the first camera draws its images from the shutter it was given, so each
 * proposal affects the next measurement. The video server is global, so the fixtures that create
 * it also destroy it.
 */
#include "acquisition/shotkit/LedRegulator.h"

#include <boost/make_shared.hpp>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/grabmaster/CamVideoCfg.h"
#include "acquisition/grabmaster/GrabMaster.h"
#include "acquisition/grabmaster/GrabMasterArchive.h"
#include "acquisition/grabmaster/tests/GrabMasterRecording.h"
#include "acquisition/shotkit/AcqConfig.h"
#include "cameras/ImageSample.h"
#include "platform/pixops/IImage.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Window.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/GrabMasterTestSupport.h"
#include "testing/SpotImages.h"
#include "testing/TestSupport.h"

using grabMaster::RegulationResult;
using testsupport::LogCapture;
using testsupport::RecordingCamera;

namespace {

// The first argument is the low half: the text form below puts 00000007 before 00001092.
const su::CamGUID kLedGuid(0x1092, 0x7);
const std::string kLedGuidText = "0000000700001092";
const char* const kSummary = "CamVideoPrmsRegulator.ledRegulator.summary";
const char* const kDetails = "CamVideoPrmsRegulator.ledRegulator.details";
constexpr int kDebug = 10000, kInfo = 20000, kWarn = 30000, kErrorLevel = 40000;

// Bright discs of radius 3 in a row, one per peak level, on a black ground:
// every disc keeps its level on its inner pixels.
void drawLeds(IImage& image, const std::vector<double>& peaks)
{
    const int w = image.getWidth(), h = image.getHeight();
    std::vector<double> values(std::size_t(w) * std::size_t(h), 0.0);
    // The centres lie at x = 10, 26, 42 and so on, always at y = 12. Tests read these positions
    // back as interest points and as a pixel index, so they depend on the spacing of 16.
    for (std::size_t i = 0; i < peaks.size(); ++i)
        spotimages::addDisc(values, w, h, 10.0 + 16.0 * double(i), 12.0, 3.0, peaks[i]);
    spotimages::fill(image, values);
}

std::unique_ptr<ImageSample> ledSample(unsigned long shutter, long gain, const std::vector<double>& peaks,
                                       IDataType type = IDataType::UChar)
{
    auto s = std::make_unique<ImageSample>();
    auto* image = new IImage(ISize(64, 24), type);
    drawLeds(*image, peaks);
    s->setImage(image);
    // The regulator takes the current shutter and gain from the image, so a step can be played
    // with every shutter value without a camera delivering it.
    s->setShutter(shutter);
    s->setGain(gain);
    return s;
}

// One camera of the global video server whose images carry their shutter
// and gain.
struct LedCamera {
    LedCamera()
    {
        camera = new RecordingCamera(kLedGuid);
        camera->smartFeatures = true;
        camera->enabledFeatures.insert(sfDCAM);
        // The same gain as in the images of these tests, so that a regulator using the camera's
        // default gain has no gain to write.
        camera->gain = 16;
        // With time base 1 and no offset the exposure equals the shutter value, which keeps the
        // expected proposals simple: half the level gives twice the shutter.
        camera->timeBase = 1.0f;
        testsupport::TestVideoServer::create().list({camera});
    }
    // Removes the global server, so at most one LedCamera may exist at a time. Tests that need a
    // new one open a new scope.
    ~LedCamera() { destroyVideoServer(); }
    RecordingCamera* camera;
};

// Binds the regulator and runs its first step from an image of 1000 us;
// answers the step's result.
RegulationResult ledStart(LedRegulator& regulator, unsigned short initShutter)
{
    // The initial shutter has to be set before the first step, because that step writes it to the
    // camera.
    regulator.setInitShutter(initShutter);
    regulator.setCamera(kLedGuid);
    regulator.reset();
    std::string description;
    // The level of 100 in this image plays no part: the first step only sets the initial values,
    // and the measured level remains -1. The shutter of 1000 is the old value that appears in the
    // log lines.
    return regulator.regulate(*ledSample(1000, 16, {100.0}), description);
}

}  // namespace

TEST(LedRegulatorTest, DefaultsAndCopies)
{
    LedRegulator r;
    EXPECT_EQ(r.getExpectedMeanGL(), 180.0);
    EXPECT_EQ(r.getExpectedGreyLevelTolerance(), 5.0);
    EXPECT_EQ(r.getInitGain(), 0);
    EXPECT_TRUE(r.isCamDefaultGainUsedAsInit());
    EXPECT_EQ(r.getMeasuredMeanGL(), -1.0);
    EXPECT_TRUE(r.getInterestPts().empty());

    LedCamera fx;
    // The first step comes before the settings are changed, so the next call to regulate is the
    // one that measures.
    ledStart(r, 100);
    std::string description;
    r.setExpectedMeanGL(150.0);
    r.setExpectedGreyLevelTolerance(2.0);
    r.setInitGain(false, 33);
    r.regulate(*ledSample(100, 16, {120.0, 120.0}), description);
    ASSERT_EQ(r.getInterestPts().size(), 2u);
    // The second disc is centred at 10 + 16 = 26, 12, and the points come in the order of the
    // discs.
    EXPECT_NEAR(r.getInterestPts()[1].first, 26.0, 1e-9);
    EXPECT_NEAR(r.getInterestPts()[1].second, 12.0, 1e-9);

    const LedRegulator copy(r);
    EXPECT_EQ(copy.getExpectedMeanGL(), 150.0);
    EXPECT_EQ(copy.getExpectedGreyLevelTolerance(), 2.0);
    EXPECT_EQ(copy.getInitShutter(), 100);
    EXPECT_EQ(copy.getInitGain(), 33);
    EXPECT_FALSE(copy.isCamDefaultGainUsedAsInit());
    EXPECT_EQ(copy.getMeasuredMeanGL(), 120.0);
    EXPECT_EQ(copy.getNbTargets(), 2u);
    EXPECT_EQ(copy.getNbIter(), 1u);
    EXPECT_EQ(copy.getCamGUID(), kLedGuid);
    // A copy takes over the number of targets but not their positions, so the two can differ in a
    // copied regulator.
    EXPECT_TRUE(copy.getInterestPts().empty());
    LedRegulator assigned;
    assigned = LedRegulator();
    // Assignment resets settings and measured level to those of the source, here a new regulator.
    r = assigned;
    EXPECT_EQ(r.getExpectedMeanGL(), 180.0);
    EXPECT_EQ(r.getMeasuredMeanGL(), -1.0);
    EXPECT_EQ(r.getInterestPts().size(), 2u);  // kept
}

TEST(LedRegulatorTest, FirstStepSetsTheInitialShutterAndGain)
{
    {
        LedCamera fx;
        LedRegulator r;
        EXPECT_EQ(ledStart(r, 100), grabMaster::RegulationRunning);
        // The camera's default gain (16) is the image's: only the shutter is written.
        EXPECT_EQ(fx.camera->writes(), (std::vector<std::string>{"setShutter(100)"}));
        // No measurement has been made yet; -1 marks that state.
        EXPECT_EQ(r.getMeasuredMeanGL(), -1.0);
    }
    {
        LedCamera fx;
        LedRegulator r;
        // Switches off the camera's default gain. As 40 differs from the image's 16, the gain is
        // written this time, after the shutter.
        r.setInitGain(false, 40);
        EXPECT_EQ(ledStart(r, 5), grabMaster::RegulationRunning);
        // Below the camera's minimum shutter (10): clamped by the base.
        EXPECT_EQ(fx.camera->writes(), (std::vector<std::string>{"setShutter(10)", "setGain(40, 0)"}));
    }
}

// Each case runs the first step to set the shutter, then one measuring step, and looks at what the
// second one writes. The expected level is 180 with a tolerance of 5.
TEST(LedRegulatorTest, ShutterProposalsFromTheMeasuredLevel)
{
    struct Case {
        const char* name;
        unsigned short shutter;  // current
        std::vector<double> peaks;
        RegulationResult result;
        std::vector<std::string> writes;  // after the first step's
        const char* description;
        // The exposure is offset + time base * shutter. The proposal scales this exposure, not the
        // bare shutter value.
        float timeBase;
        double offset;
        // Levels such as 174.9 need a Float image, since 8-bit pixels hold whole numbers only.
        IDataType type;
    };
    // The text a step gives when it has neither a warning nor an error to explain.
    const char* none = "no description available";
    // The band from 175 to 185 includes both ends. Outside it the exposure is scaled by 180 /
    // level: 100 * 180 / 174.9 = 102.9 gives 103. With offset 50 and time base 20, shutter 1000 is
    // an exposure of 20050; at level 90 it doubles to 40100, and (40100 - 50) / 20 = 2002.5 rounds
    // to 2003. For 173 at shutter 10 the result 10.4 rounds back to 10, which counts as success. A
    // time base of 0 is an error only when a proposal has to be calculated.
    const Case cases[] = {
        {"band low end", 100, {175.0}, grabMaster::RegulationSuccess, {}, none, 1.0f, 0.0, IDataType::UChar},
        {"band high end", 100, {185.0}, grabMaster::RegulationSuccess, {}, none, 1.0f, 0.0, IDataType::UChar},
        {"just below the band", 100, {174.9}, grabMaster::RegulationRunning, {"setShutter(103)"}, none,
         1.0f, 0.0, IDataType::Float},
        {"just above the band", 100, {185.1}, grabMaster::RegulationRunning, {"setShutter(97)"}, none,
         1.0f, 0.0, IDataType::Float},
        {"half the level", 100, {90.0}, grabMaster::RegulationRunning, {"setShutter(200)"}, none, 1.0f,
         0.0, IDataType::UChar},
        {"mean of the targets' maxima", 100, {60.0, 120.0}, grabMaster::RegulationRunning,
         {"setShutter(200)"}, none, 1.0f, 0.0, IDataType::UChar},
        {"proposal rounds to the current shutter", 10, {173.0}, grabMaster::RegulationSuccess, {}, none,
         1.0f, 0.0, IDataType::UChar},
        {"exposure with offset and time base", 1000, {90.0}, grabMaster::RegulationRunning,
         {"setShutter(2003)"}, none, 20.0f, 50.0, IDataType::UChar},
        {"proposal clamped to the camera's maximum", 20000, {60.0}, grabMaster::RegulationRunning,
         {"setShutter(30000)"}, none, 1.0f, 0.0, IDataType::UChar},
        {"no target", 100, {}, grabMaster::RegulationError, {}, "no 2D target detected", 1.0f, 0.0,
         IDataType::UChar},
        {"time base 0", 100, {90.0}, grabMaster::RegulationError, {}, "invalid shutter time base", 0.0f,
         0.0, IDataType::UChar},
        {"time base 0 in the band", 100, {180.0}, grabMaster::RegulationSuccess, {}, none, 0.0f, 0.0,
         IDataType::UChar},
    };
    for (const Case& c : cases) {
        LedCamera fx;
        // Time base and offset must be set before the regulator starts, so that both steps see the
        // same camera.
        fx.camera->timeBase = c.timeBase;
        fx.camera->shutterOffset = c.offset;
        LedRegulator r;
        ASSERT_EQ(ledStart(r, c.shutter), grabMaster::RegulationRunning) << c.name;
        // Drops the writes of the first step, so the list holds only what the measuring step does.
        fx.camera->calls.clear();
        std::string description;
        // The image carries the shutter set by the first step, as if the camera had already
        // applied it.
        EXPECT_EQ(r.regulate(*ledSample(c.shutter, 16, c.peaks, c.type), description), c.result)
            << c.name;
        EXPECT_EQ(description, c.description) << c.name;
        EXPECT_EQ(fx.camera->writes(), c.writes) << c.name;
        EXPECT_EQ(r.getNbTargets(), c.peaks.size()) << c.name;
    }
}

TEST(LedRegulatorTest, SummaryAndDetailLines)
{
    LedCamera fx;
    // Both captures start before the first line is logged; the header goes to the details logger
    // only.
    LogCapture summary(kSummary), details(kDetails);
    LedRegulator::logDetailsHeader();
    EXPECT_EQ(details.messages(kDebug),
              (std::vector<std::string>{"regulator type;regulator id.;cur iter;iter max;cur shutter; exp "
                                        "shutter; gl mean; nb targets;reg status; description"}));

    LedRegulator r;
    r.setNbMaxIter(4);
    ledStart(r, 100);
    std::string description;
    // 100 * 180 / 89.6 = 200.9 gives the proposal 201, while the log shows the level rounded to
    // 90. A proposal made from the rounded level would have been 200.
    r.regulate(*ledSample(100, 16, {89.6}, IDataType::Float), description);
    r.regulate(*ledSample(201, 16, {180.0}), description);
    const std::string lead = "LedRegulator for camera " + kLedGuidText;
    // The first step counts as iteration 0 and has no level yet, shown as "?" here and as -1 in
    // the details. On success the shutter stays, so old and new value are both 201.
    EXPECT_EQ(summary.events(),
              (std::vector<std::pair<int, std::string>>{
                  {kDebug, lead + "; iter #0/4; 1000 >> 100 (mean gl=?)"},
                  {kDebug, lead + "; iter #1/4; 100 >> 201 (mean gl=90)"},
                  {kDebug, lead + "; iter #2/4; 201 >> 201 (mean gl=180)"},
                  {kInfo, lead + " terminated with success"}}));
    const std::string row = "LedRegulator;" + kLedGuidText + ";";
    EXPECT_EQ(details.messages(kDebug),
              (std::vector<std::string>{
                  "regulator type;regulator id.;cur iter;iter max;cur shutter; exp shutter; gl mean; nb "
                  "targets;reg status; description",
                  row + "0;4; 1000;100;-1;0;running;no description available",
                  row + "1;4; 100;201;90;1;running;no description available",
                  row + "2;4; 201;201;180;1;success;no description available"}));

    // Without an iteration maximum; the endings of warnings and errors.
    LogCapture summary2(kSummary), details2(kDetails);
    LedRegulator w;
    ledStart(w, 100);
    // Set after the first step, so the line for iteration 0 shows no maximum and the next one
    // shows 1/1. In the details a maximum that is not set appears as 0.
    w.setNbMaxIter(1);
    // The step still proposes 200, but it uses up the only iteration allowed, so the result
    // becomes a warning instead of running.
    w.regulate(*ledSample(100, 16, {90.0}), description);
    LedRegulator e;
    ledStart(e, 100);
    // Without targets the level is logged as 0 and the shutter stays at 100, since there is
    // nothing to scale by.
    e.regulate(*ledSample(100, 16, {}), description);
    EXPECT_TRUE(summary2.has(kDebug, lead + "; iter #0; 1000 >> 100 (mean gl=?)"));
    EXPECT_TRUE(summary2.has(kDebug, lead + "; iter #1/1; 100 >> 200 (mean gl=90)"));
    EXPECT_TRUE(summary2.has(kWarn, lead + " terminated with warning: number of iterations max reached"));
    EXPECT_TRUE(summary2.has(kDebug, lead + "; iter #1; 100 >> 100 (mean gl=0)"));
    EXPECT_TRUE(summary2.has(kErrorLevel, lead + " terminated with error: no 2D target detected"));
    EXPECT_TRUE(details2.has(kDebug, row + "0;0; 1000;100;-1;0;running;no description available"));
    EXPECT_TRUE(details2.has(kDebug, row + "1;1; 100;200;90;1;warning;number of iterations max reached"));
    EXPECT_TRUE(details2.has(kDebug, row + "1;0; 100;100;0;0;error;no 2D target detected"));
}

TEST(LedRegulatorTest, StoredThroughTheRegulatorOfACameraConfiguration)
{
    auto led = boost::make_shared<LedRegulator>();
    led->setExpectedMeanGL(150.5);
    led->setExpectedGreyLevelTolerance(3.25);
    led->setInitShutter(777);
    led->setInitGain(false, 33);
    led->setNbMaxIter(6);
    // Belongs to the base part of the regulator, so the test also covers the values stored for the
    // base class.
    led->setShutterRange({100, 900});
    grabMaster::CamVideoCfg cfg;
    cfg.setRegulator(led);

    // Used for each restored configuration. The failed ASSERT leaves only this lambda, which keeps
    // the following lines from using a null pointer.
    const auto expectLed = [&](const grabMaster::CamVideoCfg& restored) {
        // The configuration returns a pointer to the base class; the cast succeeds only if the
        // archive created a LedRegulator again.
        const auto back = boost::dynamic_pointer_cast<LedRegulator>(restored.getRegulator());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getExpectedMeanGL(), 150.5);
        EXPECT_EQ(back->getExpectedGreyLevelTolerance(), 3.25);
        EXPECT_EQ(back->getInitShutter(), 777);
        EXPECT_EQ(back->getInitGain(), 33);
        EXPECT_FALSE(back->isCamDefaultGainUsedAsInit());
        EXPECT_EQ(back->getNbMaxIter(), boost::optional<unsigned int>(6));
        EXPECT_EQ(back->getShutterRange(), (std::pair<unsigned long, unsigned long>(100, 900)));
        EXPECT_EQ(back->getMeasuredMeanGL(), -1.0);
    };
    grabMaster::CamVideoCfg fromXml, fromBinary;
    const std::string xml = testsupport::toXml(cfg);
    testsupport::fromXml(xml, fromXml);
    expectLed(fromXml);
    testsupport::fromBinary(testsupport::toBinary(cfg), fromBinary);
    expectLed(fromBinary);

    const auto tree = testsupport::parseXml(xml);
    const auto& stored = tree.get_child("boost_serialization.object.Regulator.px");
    EXPECT_EQ(stored.get<std::string>("<xmlattr>.class_name"), "LedRegulator");
    EXPECT_EQ(stored.get<int>("<xmlattr>.version"), 0);
    // The base class comes first as an element of its own. The measured level is not among the
    // stored elements, so a restored regulator starts without one.
    EXPECT_EQ(testsupport::childNames(stored),
              (std::vector<std::string>{"CamVideoPrmsRegulator", "fExpectedMeanGL", "nInitShutter",
                                        "nInitGain", "bUseCamDefaultGainAsInit", "fExpGLTolerance"}));
    EXPECT_EQ(stored.get<int>("nInitShutter"), 777);
    EXPECT_EQ(stored.get<int>("CamVideoPrmsRegulator.nReqShutterMax"), 900);

    // In an acquisition configuration's file.
    testsupport::TempDir dir;
    AcqConfig config;
    GrabRequest request;
    request.camVideoCfg(su::Camera1) = cfg;
    // The first request has no regulator, which shows after loading that the regulator returns to
    // the request it was set on and to no other.
    config.setGrabRequests({GrabRequest(), request});
    config.save(dir / "acq.xml");
    AcqConfig loaded;
    loaded.load(dir / "acq.xml");
    ASSERT_EQ(loaded.getGrabRequests().size(), 2u);
    EXPECT_FALSE(loaded.getGrabRequests()[0].camVideoCfg(su::Camera1).isRegulatorSet());
    expectLed(loaded.getGrabRequests()[1].camVideoCfg(su::Camera1));
}

namespace {

// Two cameras of a stereo head on the manual clock; the first one sees lit
// targets whose brightest level grows with the exposure and saturates at
// `scenePeak`.
class LedGrabTest : public ::testing::Test {
protected:
    // Prepares two cameras with 64 x 24 images, the size drawLeds is used with elsewhere, and
    // lists them before the grab master is created from their ids.
    LedGrabTest() : clock(1000.0)
    {
        auto& server = testsupport::TestVideoServer::create();
        cam0 = new RecordingCamera(su::CamGUID(0x2001, 0), 0);
        cam1 = new RecordingCamera(su::CamGUID(0x2002, 0), 1);
        for (RecordingCamera* c : {cam0, cam1}) {
            c->model = CameraModel(6);
            c->smartFeatures = true;
            c->temperatureAvailable = true;
            c->width = 64;
            c->height = 24;
            c->shutterOffset = 30.0;
        }
        // Called with the camera's shutter for an image, so each value the regulator writes
        // changes the level it measures next. The peak is read at that moment, so a test can
        // change it after construction.
        cam0->render = [this](IImage& image, unsigned long shutter, long) {
            const double exposure = cam0->shutterOffset + cam0->timeBase * double(shutter);
            // The level approaches scenePeak but never exceeds it. With a peak of 255, level 180
            // needs an exposure of about 32680 * ln(255 / 75) = 40000. As the curve flattens,
            // twice the exposure gives less than twice the level, so proposals from below fall
            // short and several steps are needed.
            const double level = scenePeak * (1.0 - std::exp(-exposure / 32680.0));
            drawLeds(image, {level, level, level});
        };
        server.list({cam0, cam1});
        control = grabMaster::GrabMaster::createStereoGrabMaster(cam0->getUniqueId(), cam1->getUniqueId());
        control->setEventsCB(cb);
        win::pumpMessages();
    }
    ~LedGrabTest() override
    {
        // The grab master goes first, while the server and its cameras still exist. Messages that
        // are still waiting are then handled before the server is destroyed.
        control.reset();
        win::pumpMessages();
        destroyVideoServer();
    }

    // Grabs once with the LED regulator on the first camera; answers the
    // number of image pairs it took.
    int grabRegulated(int maxPairs)
    {
        grabMaster::GrabParams p;
        p.setId("lit");
        // The grab works with the fixture's own regulator object, so the tests can read its result
        // and measured level afterwards.
        p.camVideoCfg(su::Camera0).setRegulator(regulator);
        control->grab(p);
        win::pumpMessages();
        for (int n = 1; n <= maxPairs; ++n) {
            // Remembers the number of events, so the wait below ends with the first event this
            // pair causes.
            const std::size_t before = cb->events.size();
            // The hardware date advances by 40 per pair and the second camera follows 0.1 later,
            // so the images of a pair lie close together and the pairs far apart.
            hwDate += 40.0;
            cam0->pushImage({hwDate, clock.nowMs(), 0});
            cam1->pushImage({hwDate + 0.1, clock.nowMs(), 0});
            // Answers -1 if no event arrives in time, as it does when all pairs are used up; the
            // tests check for a positive number.
            if (!win::pumpMessagesUntil([&] { return cb->events.size() > before; })) return -1;
            // The events are never cleared, so a second call in the same test would end with its
            // first pair. Call it once per test.
            if (cb->count("grabbed") || cb->count("error")) return n;
        }
        return -1;
    }

    timekeep::ManualClock clock;
    // Brightest level the targets can reach. Below 175 the band cannot be reached with any
    // shutter.
    double scenePeak = 255.0;
    double hwDate = 0.0;
    RecordingCamera* cam0 = nullptr;
    RecordingCamera* cam1 = nullptr;
    boost::shared_ptr<gmtest::RecordingCB> cb = boost::make_shared<gmtest::RecordingCB>();
    boost::shared_ptr<grabMaster::GrabMaster> control;
    boost::shared_ptr<LedRegulator> regulator = boost::make_shared<LedRegulator>();
};

}  // namespace

TEST_F(LedGrabTest, ConvergesToTheExpectedLevelInAFewIterations)
{
    regulator->setInitShutter(500);
    LogCapture summary(kSummary);
    const int pairs = grabRegulated(40);
    ASSERT_GT(pairs, 0);
    EXPECT_EQ(cb->count("grabbed"), 1u);
    EXPECT_EQ(cb->count("error"), 0u);
    EXPECT_EQ(regulator->getRegulationResult(), grabMaster::RegulationSuccess);
    EXPECT_NEAR(regulator->getMeasuredMeanGL(), 180.0, 5.0);
    // The bounds check that the regulator really had to iterate from the short initial shutter and
    // still got there quickly.
    EXPECT_LE(regulator->getNbIter(), 6u);
    EXPECT_GE(regulator->getNbIter(), 3u);
    EXPECT_EQ(regulator->getNbTargets(), 3u);
    // The grabbed image is the one of the level within the band.
    const double grabbedPeak = cb->of("grabbed")[0].samples[0].pixels[12 * 64 + 10];
    // Index 12 * 64 + 10 is row 12, column 10, the centre of the first disc, where the full level
    // is drawn.
    EXPECT_NEAR(grabbedPeak, 180.0, 5.0);
    EXPECT_EQ(cam1->shutter, 1000u);  // the other camera is left alone
    EXPECT_EQ(summary.count("LedRegulator for camera 0000000000002001 terminated with success"), 1);
}

TEST_F(LedGrabTest, WarnsAtTheShutterMaximumWhenTheTargetsAreTooDark)
{
    // With a ceiling of 120 each proposal asks for more exposure, until the shutter is held at the
    // camera's maximum.
    scenePeak = 120.0;
    regulator->setInitShutter(3000);
    LogCapture summary(kSummary);
    const int pairs = grabRegulated(40);
    ASSERT_GT(pairs, 0);
    // A warning still ends in a grabbed image: the grab goes on with the best shutter the camera
    // allows.
    EXPECT_EQ(cb->count("grabbed"), 1u);
    EXPECT_EQ(regulator->getRegulationResult(), grabMaster::RegulationWarning);
    EXPECT_EQ(regulator->getRegStatusDescription(), "max video params reached");
    EXPECT_EQ(cam0->shutter, cam0->shutterMax);
    // 175 is the lower end of the band, 180 - 5, so the regulator stopped without having reached
    // it.
    EXPECT_LT(regulator->getMeasuredMeanGL(), 175.0);
    EXPECT_TRUE(summary.has(kWarn, "LedRegulator for camera 0000000000002001 terminated with warning: "
                                   "max video params reached"));
}
