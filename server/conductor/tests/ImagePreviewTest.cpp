// The image preview module over simulated cameras: its notifications, its
// windows on the work area and in the registry store, the modes and their
// pairs, the overlays, the nested dispatch and the controller's row.
#include "server/conductor/modules/ImagePreview.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/grabmaster/GrabMaster.h"
#include "acquisition/grabmaster/GrabParams.h"
#include "cameras/IEEE1394Camera.h"
#include "cameras/ImageSample.h"
#include "comm/doortalk/ImagePreviewToUCB.h"
#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/oadi/StPacket.h"
#include "detection/CameraAdaptation.h"
#include "detection/OmbrelDetection.h"
#include "detection/VolumeChecker.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "platform/pixops/IImage.h"
#include "platform/win/Desktop.h"
#include "platform/win/Registry.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/tests/ControllerFixture.h"
#include "server/conductor/tests/SurveyFixture.h"
#include "settings/ImagePreviewSettings.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RFDetectorSettings.h"
#include "support/admin/WindowPosReg.h"
#include "support/lang/TxtData.h"
#include "testing/DoorTalkTestSupport.h"
#include "testing/GuiTestSupport.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/ScriptedDetection.h"
#include "testing/TestSupport.h"
#include "testing/VideoHub.h"
#include "ui/components/picturescope/PictureScope.h"
#include "ui/components/picturescope/Shapes2D.h"

namespace imagepreviewtest {

using oapm::ImagePreview;

// Drives the image preview module the way its controller does and watches it from outside: the
// notifications it sends, the pixels and shapes in its two windows, the streaming parameters it
// leaves for the cameras, and its log. The fixture sets up process-wide state (registry store,
// desktop size, sensor status, texts) and builds the module with simulated cameras and a scripted
// detection. Tests choose a mode, then feed image pairs by hand; the shutter and gain written on a
// pair tell the module which mode it belongs to. The module must be destroyed before the fixture,
// because its destructor stores the window places.
struct Answers : oisa::ImagePreviewToUCB {
    std::vector<int> sent;
    void onStart() override { sent.push_back(0); }
    void onEnd() override { sent.push_back(7); }
};

// Product and version form the key under which the window places are stored; the test that reads
// them back has to use the same two values.
const char* const kProduct = "PreviewTest";
const char* const kVersion = "1.1";

// A sample of w x h pixels at `level`, with shutter and gain unless told.
std::unique_ptr<ImageSample> sample(unsigned long shutter, long gain, int level, int w = 640,
                                    int h = 480, bool withParams = true)
{
    std::unique_ptr<ImageSample> s(new ImageSample);
    auto* image = new IImage(ISize(w, h), IDataType::UChar);
    // An image without pixels skips the fill, which lets a test build a 640 x 0 sample. All pixels
    // get the same level, so reading a single one later identifies the sample.
    if (w > 0 && h > 0) std::memset(image->getData(), level, static_cast<std::size_t>(w) * h);
    s->setImage(image);
    // Without this step the sample reports no shutter and no gain, as from a camera that gives no
    // image information.
    if (withParams) {
        s->setShutter(shutter);
        s->setGain(gain);
    }
    return s;
}

// Member order matters: the engine is built from references to the volume checker and the two
// adaptations, so these are declared before it and destroyed after it.
struct Preview : ::testing::Test {
    ctrltest::SavedMonitor savedMonitor;
    testsupport::TempDir registry{"preview-reg"};
    testsupport::VideoHubThread video;
    VolumeChecker volume;
    CameraAdaptation cam0, cam1;
    OmbrelDetection engine{volume, cam0, cam1, false};
    std::shared_ptr<testsupport::ScriptedDetection> steps =
        std::make_shared<testsupport::ScriptedDetection>();
    std::set<std::string> rbNames;
    boost::shared_ptr<StiffsetDB> db;
    ProbeDetectorSettings probeSettings;
    RFDetectorSettings rfSettings;
    ImagePreviewSettings previewSettings;
    boost::shared_ptr<Answers> answers = boost::make_shared<Answers>();
    grabMaster::GrabParams gp;

    // The flag switches a smart feature on both cameras, and with it whether the module can tell
    // the mode of a pair from the pair itself. It has to be set before the module is made.
    explicit Preview(bool imageInfo = true)
    {
        // A store of its own for each test, so window places stored by one test do not move the
        // windows of the next.
        win::setRegistryStoreRoot((registry.path / "store").string());
        // A fixed desktop makes the window sizes computable: a panel of 300 leaves 1920 - 300 =
        // 1620, so 810 for each window.
        win::setDesktopMetricsProvider([] {
            win::DesktopMetrics m;
            m.screenWidth = 1920;
            m.screenHeight = 1080;
            m.workArea = win::DesktopRect{0, 0, 1920, 1080};
            return m;
        });
        // With this status onImages works on the pairs it gets; one test changes it to see the
        // pairs turned away.
        OmbrelMonitor::getInstance().setSensorStatus(StatusData::SensorStatus(13), 0.0);
        // Camera 0's region of interest starts at (100, 50); filter centre
        // (420, 290), radii 30 and 20.
        SensorDesc desc;
        desc.setCamGuid(CamIdx0, SensorDesc::GuidPair(0x10, 0));
        desc.setCamGuid(CamIdx1, SensorDesc::GuidPair(0x20, 0));
        CamData c0 = video->coder->getCameraData(CamIdx0), c1 = video->coder->getCameraData(CamIdx1);
        VideoCamCfg cfg = c0.getVideoCfg();
        cfg.setROIXStart(100);
        cfg.setROIYStart(50);
        c0.setVideoCfg(cfg);
        c0.setFilter({420.0, 290.0, 0.0, 30.0, 20.0});
        c1.setFilter({320.0, 240.0, 0.0, 40.0, 40.0});
        video->coder->setRecords(desc, c0, c1);
        grabMaster::GrabMaster& g = *video->hub->getVideoGrabber();
        for (su::StereoCamId id : {su::Camera0, su::Camera1})
            g.cam(id).enableSmartFeature(sfDCAM, imageInfo);
        // The text table is a singleton, so it is emptied before loading and again in the
        // destructor, and no text is carried from one test to another.
        TxtData& txt = TxtData::getInstance();
        txt.clear();
        txt.setRoot(CONDUCTOR_DATA_ROOT);
        txt.setLanguage("EN");
        txt.loadDomainFromText("Brevon");
    }
    // Takes back the process-wide settings while the members still exist: this body runs before
    // the temporary directory and the cameras are destroyed.
    ~Preview() override
    {
        TxtData::getInstance().clear();
        win::setDesktopMetricsProvider({});
        win::setRegistryStoreRoot("");
    }

    void feed(ImagePreview& p, const ImageSample& a, const ImageSample& b)
    {
        // The same grab parameters go with each pair; what distinguishes pairs here is the
        // shutter, gain and pixels of the two samples.
        p.onImages(gp, a, b);
    }

    // Returns a module that has announced its start but has no mode and no windows yet; the caller
    // picks the mode. The caller also holds the sole strong reference made here, so dropping it
    // destroys the module.
    boost::shared_ptr<ImagePreview> make()
    {
        auto p = boost::make_shared<ImagePreview>(video->hub, engine, volume, rbNames, db,
                                                  probeSettings, rfSettings, previewSettings,
                                                  kProduct, kVersion, answers, steps);
        // As the controller does: the coordinate system, then a reset.
        p->setTargetCS(cs);
        p->onReset();
        return p;
    }
    boost::shared_ptr<RBCoordSystem> cs = boost::make_shared<RBCoordSystem>();
    const oapm::CamPreviewParams& cam(const ImagePreview& p, int k) const
    {
        return p.cameraParams()._camParams[k];
    }
    // A pair with the detection parameters.
    void detectionPair(ImagePreview& p, int level)
    {
        // Matching the default shutter and gain exactly is what makes this a detection pair. The
        // samples are gone when the helper returns, so the windows need pixels of their own for
        // shown() to read later.
        auto a = sample(cam(p, 0).usDefaultShutter, cam(p, 0).lDefaultGain, level);
        auto b = sample(cam(p, 1).usDefaultShutter, cam(p, 1).lDefaultGain, level);
        feed(p, *a, *b);
    }
    // A pair with the visible parameters.
    void visiblePair(ImagePreview& p, int level)
    {
        // The visible shutter is common to both cameras and needs 32 bits, since 100 ms at a time
        // base of 1 microsecond is 100000. The gain is taken per camera.
        const std::uint32_t s = p.cameraParams()._uiShutterVisible;
        auto a = sample(s, cam(p, 0).lGainVisible, level);
        auto b = sample(s, cam(p, 1).lGainVisible, level);
        feed(p, *a, *b);
    }
    // The pairs the module still ignores, fed.
    void ignored(ImagePreview& p)
    {
        while (p.pairsToIgnore() > 0) visiblePair(p, 1);
    }
    // Gives the grey level of the last pair shown, or -1 when there is no window, no image buffer
    // or no width. The first pixel is enough because the samples are uniform.
    static int shown(const ImagePreview& p, int k)
    {
        const auto v = p.viewer(k);
        return v && v->getImgBuffer() && v->getImgWidth() > 0 ? v->getImgBuffer()[0] : -1;
    }
    // Fills r with x, y, width and height in this order. The window must exist, so a mode has to
    // be chosen first.
    static void rect(const ImagePreview& p, int k, int r[4])
    {
        p.viewer(k)->getPosition(r[0], r[1], r[2], r[3]);
    }
    // Returns a copy, so it is a snapshot: call it again after each mode switch to see the new
    // parameters.
    grabMaster::CamVideoCfg streaming(su::StereoCamId id)
    {
        return video->hub->getVideoGrabber()->getDefaultStreamingParams().camVideoCfg(id);
    }
};

// Here the module cannot read shutter and gain from a pair, so it has to count pairs after a
// switch instead of recognising them.
struct PreviewWithoutImageInfo : Preview {
    PreviewWithoutImageInfo() : Preview(false) {}
};

// The start message 0 is sent by the construction, the end message 7 by clearCB(true) alone.
TEST_F(Preview, CreationStartsAndOnlyAClearWithNotificationEnds)
{
    {
        auto p = make();
        EXPECT_EQ(answers->sent, (std::vector<int>{0}));
        EXPECT_EQ(p->mode(), ImagePreview::NoMode);
        EXPECT_TRUE(p->imageInfo());
        EXPECT_TRUE(p->autoExposure());  // FlyCapture cameras
        EXPECT_EQ(p->pairsToIgnore(), 0);
        // Before any visible computation: the detection's values.
        EXPECT_EQ(p->cameraParams()._uiShutterVisible, cam(*p, 0).usDefaultShutter);
        EXPECT_EQ(cam(*p, 1).lGainVisible, cam(*p, 1).lDefaultGain);
        // Clearing without notification drops the receiver, so the notifying call after it has
        // nobody left to tell and the list still holds just the 0.
        p->clearCB(false);
        p->clearCB(true);
        EXPECT_EQ(answers->sent, (std::vector<int>{0}));
    }
    answers->sent.clear();
    auto p = make();
    // The end is sent once: neither the second clear nor the destruction may repeat it, hence
    // exactly {0, 7}.
    p->clearCB(true);
    p->clearCB(true);
    p.reset();
    EXPECT_EQ(answers->sent, (std::vector<int>{0, 7}));
}

TEST_F(Preview, TheCameraStepFailingLeavesTheStartValues)
{
    testsupport::LogCapture log("Conductor");
    // An empty but typed pointer stands for a missing device manager. The constructor must log the
    // failure and still give a usable object, with flags off and the shutter at 0.
    boost::shared_ptr<GearHub> none;
    auto p = boost::make_shared<ImagePreview>(none, engine, volume, rbNames, db, probeSettings,
                                              rfSettings, previewSettings, kProduct, kVersion,
                                              answers, steps);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "ImagePreview::ImagePreview : no device manager"));
    EXPECT_FALSE(p->imageInfo());
    EXPECT_FALSE(p->autoExposure());
    EXPECT_EQ(p->cameraParams()._uiShutterVisible, 0u);
    // Mode requests fail on the cameras and leave no mode.
    p->onTarget(300);
    // The two modes differ on failure: onTarget gives up and leaves no mode, while onVisible logs
    // the error but still makes the windows and enters its mode.
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "ImagePreview::onTarget"));
    EXPECT_EQ(p->mode(), ImagePreview::NoMode);
    p->onVisible(300);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        " during ImagePreview::onVisible : no device manager"));
    EXPECT_EQ(p->mode(), ImagePreview::Visible);  // the windows are still made
}

TEST_F(Preview, WindowsShareTheWorkAreaAndKeepTheirStoredPlaces)
{
    {
        auto p = make();
        // Setting the flag must not create windows; it is remembered and takes effect when a mode
        // is chosen.
        p->onShowReflectors(true);  // before any mode: only the flag
        EXPECT_TRUE(p->showsReflectors());
        EXPECT_FALSE(p->viewer(0));
        p->onVisible(300);
        ASSERT_TRUE(p->viewer(0) && p->viewer(1));
        EXPECT_EQ(p->mode(), ImagePreview::Visible);
        int r[4];
        rect(*p, 0, r);
        // Width (1920 - 300) / 2 = 810, height 810 * 0.94203 = 763.04, cut to 763. The second
        // window starts where the first one ends, at x = 810.
        EXPECT_EQ(std::vector<int>(r, r + 4), (std::vector<int>{0, 0, 810, 763}));
        rect(*p, 1, r);
        EXPECT_EQ(std::vector<int>(r, r + 4), (std::vector<int>{810, 0, 810, 763}));
        EXPECT_EQ(p->viewer(0)->getTitle(), "Camera 0");
        EXPECT_EQ(p->viewer(1)->getTitle(), "Camera 1");
        EXPECT_TRUE(p->viewer(1)->isVisible());
        // onTarget neither moves nor resizes windows that exist.
        p->viewer(0)->setPosition(40, 30, 500, 470);
        // A panel width of 0 would compute windows 960 wide, so the unchanged 500 x 470 below
        // shows that no new layout was made.
        p->onTarget(0);
        EXPECT_EQ(p->mode(), ImagePreview::Detection);
        rect(*p, 0, r);
        EXPECT_EQ(std::vector<int>(r, r + 4), (std::vector<int>{40, 30, 500, 470}));
        // The query has a side effect: it also hides the windows, as the next check shows. The
        // block then ends and destroys the module, which writes both places to the store.
        EXPECT_TRUE(p->canBeDestroyed());
        EXPECT_FALSE(p->viewer(0)->isVisible());
    }
    // Stored at destruction, under the product's name and version.
    admin::WindowPosReg stored(kProduct, kVersion);
    // readWinPos has to come first, since it loads the stored places that getProp then looks up by
    // window name.
    ASSERT_TRUE(stored.readWinPos());
    int s[4] = {};
    ASSERT_TRUE(stored.getProp("PreviewWndCam0", s[0], s[1], s[2], s[3]));
    EXPECT_EQ(std::vector<int>(s, s + 4), (std::vector<int>{40, 30, 500, 470}));
    ASSERT_TRUE(stored.getProp("PreviewWndCam1", s[0], s[1], s[2], s[3]));
    EXPECT_EQ(std::vector<int>(s, s + 4), (std::vector<int>{810, 0, 810, 763}));
    {
        // onVisible takes the stored place and size.
        auto p = make();
        p->onVisible(300);
        int r[4];
        rect(*p, 0, r);
        EXPECT_EQ(std::vector<int>(r, r + 4), (std::vector<int>{40, 30, 500, 470}));
    }
    {
        // onTarget the stored place with the computed size.
        auto p = make();
        // The size follows from this width, not from the store: (1920 - 500) / 2 = 710 and 710 *
        // 0.94203 = 668.8, cut to 668. The corner (40, 30) is still the stored one.
        p->onTarget(500);
        int r[4];
        rect(*p, 0, r);
        EXPECT_EQ(std::vector<int>(r, r + 4), (std::vector<int>{40, 30, 710, 668}));
    }
}

TEST_F(Preview, AWidthLeavingNoRoomGivesTheNarrowestWindows)
{
    // 1920 leaves nothing and 5000 less than nothing. The two int limits test the subtraction,
    // because 1920 minus the lowest int does not fit an int. That value is written as a difference
    // since 2147483648 is itself no int.
    for (int width : {1920, 5000, 2147483647, -2147483647 - 1}) {
        SCOPED_TRACE(width);
        // A store for each width: the module of the previous round wrote its window places when it
        // was destroyed.
        win::setRegistryStoreRoot((registry.path / ("w" + std::to_string(width))).string());
        testsupport::LogCapture log("Conductor");
        auto p = make();
        p->onTarget(width);
        ASSERT_TRUE(p->viewer(0));
        int r[4];
        rect(*p, 0, r);
        // Too little room gives the minimum width 64, with height 60; a negative panel width would
        // make the windows wider than the desktop, so the width stops at 1920, with height 1808.
        const int w = width < 0 ? 1920 : 64;
        EXPECT_EQ(r[2], w);
        EXPECT_EQ(r[3], static_cast<int>(w * 0.9420289855072463));
        EXPECT_TRUE(log.contains("does not fit a work area"));
    }
}

// Blob statuses 0 to 7 and 9, drawn on camera 0's window as filled circles.
TEST_F(Preview, DetectionModeDrawsTheReflectorsAndTheFilterEllipse)
{
    auto p = make();
    p->onShowReflectors(true);
    p->onTarget(300);
    // Status 8 is left out, so nine blobs get the circle ids 0 to 8 without a gap. The last one
    // has status 9 but id 8, and its x is 10 + 30 * 9 = 280.
    for (int i = 0; i < 10; ++i)
        if (i != 8)
            steps->blobs[0].push_back({{{10.0 + 30 * i, 20.0}}, static_cast<BlobStatus>(i)});
    steps->blobs[1].push_back({{{5.0, 6.0}}, BlobInVolume});
    // The cameras take the detection parameters.
    EXPECT_EQ(streaming(su::Camera0).getShutter(), cam(*p, 0).usDefaultShutter);
    // Other parameters: not shown.
    auto a = sample(7, 7, 80), b = sample(7, 7, 80);
    feed(*p, *a, *b);
    EXPECT_EQ(shown(*p, 0), -1);
    // Before any image the ellipse has no scale: none is drawn.
    EXPECT_FALSE(p->viewer(0)->doesEntityExist(1000));
    detectionPair(*p, 80);
    // One detection after two pairs: the pair with foreign parameters was not only kept off the
    // screen but also never searched for blobs.
    EXPECT_EQ(steps->detections, 1);
    EXPECT_EQ(shown(*p, 0), 80);
    const imgv::PictureScope& v = *p->viewer(0);
    struct Colour {
        unsigned char r, g, b;
    };
    // Indexed by circle id, not by status, so the last entry, white, belongs to status 9.
    const Colour colours[] = {{255, 0, 255}, {255, 0, 255}, {0, 0, 255}, {255, 128, 0},
                              {255, 0, 0},   {0, 255, 0},   {255, 128, 0}, {255, 0, 0},
                              {255, 255, 255}};
    for (unsigned int id = 0; id < 9; ++id) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(v.doesEntityExist(id));
        // A cast to a reference throws when the entity is another shape, so the test also fails if
        // the id belongs to something else than a circle.
        const auto& c = dynamic_cast<const imgv::Circle2D&>(v.entity(id));
        EXPECT_EQ(c.getRadius(), 8);
        EXPECT_DOUBLE_EQ(c.getXPos(), id < 8 ? 10.0 + 30 * id : 280.0);
        EXPECT_FALSE(c.pickable());
        EXPECT_FALSE(c.isTransparent());
        // Outline and content have the same colour, which is what makes the circle look filled.
        EXPECT_EQ((std::vector<int>{c.red(), c.green(), c.blue(), c.getContentRed(),
                                    c.getContentGreen(), c.getContentBlue()}),
                  (std::vector<int>{colours[id].r, colours[id].g, colours[id].b, colours[id].r,
                                    colours[id].g, colours[id].b}));
    }
    EXPECT_FALSE(v.doesEntityExist(9));
    ASSERT_TRUE(v.doesEntityExist(1000));
    const auto& e = dynamic_cast<const imgv::Ellipse2D&>(v.entity(1000));
    // The filter centre is given on the full sensor, the image begins at the region of interest:
    // 420 - 100 = 320 and 290 - 50 = 240. The radii need no shift.
    EXPECT_DOUBLE_EQ(e.getXPos(), 320.0);
    EXPECT_DOUBLE_EQ(e.getYPos(), 240.0);
    int rx = 0, ry = 0;
    e.getRadius(rx, ry);
    EXPECT_EQ(rx, 30);
    EXPECT_EQ(ry, 20);
    EXPECT_EQ((std::vector<int>{e.red(), e.green(), e.blue()}), (std::vector<int>{255, 0, 0}));
    EXPECT_FALSE(e.pickable());
    // Camera 1 has one blob, so id 0 exists and id 1 does not: the two windows must not share
    // their circles.
    EXPECT_TRUE(p->viewer(1)->doesEntityExist(0));
    EXPECT_FALSE(p->viewer(1)->doesEntityExist(1));

    // No blob: every circle goes, the ellipse comes back.
    steps->blobs[0].clear();
    detectionPair(*p, 90);
    // The circles are rebuilt for each detection; old ones left in place would show reflectors
    // that are no longer there. The ellipse, id 1000, lies outside the range of circle ids used
    // here.
    EXPECT_FALSE(p->viewer(0)->doesEntityExist(0));
    EXPECT_TRUE(p->viewer(0)->doesEntityExist(1000));
    // A pair that reports no shutter or gain is not shown.
    auto c = sample(0, 0, 120, 640, 480, false), d = sample(0, 0, 120, 640, 480, false);
    feed(*p, *c, *d);
    EXPECT_EQ(shown(*p, 0), 90);
}

// The cycle is: show a visible pair, switch to the detection parameters, detect on one pair,
// switch back. The shown images stay visible ones while the circles come from the pair in between.
TEST_F(Preview, VisibleModeInterleavesOneDetectionPairWhenReflectorsAreShown)
{
    auto p = make();
    p->onShowReflectors(true);
    p->onVisible(300);
    steps->blobs[0] = {{{{50.0, 60.0}}, BlobInVolume}, {{{70.0, 80.0}}, BlobSingle}};
    // A visible pair is shown (no detection yet: no circle) and switches the
    // cameras to the detection parameters for one pair.
    visiblePair(*p, 100);
    // The ellipse does not wait for a detection, the circles do.
    EXPECT_EQ(shown(*p, 0), 100);
    EXPECT_FALSE(p->viewer(0)->doesEntityExist(0));
    EXPECT_TRUE(p->viewer(0)->doesEntityExist(1000));
    EXPECT_EQ(streaming(su::Camera1).getShutter(), cam(*p, 1).usDefaultShutter);
    ignored(*p);  // automatic exposure: five pairs after each switch
    // While the detection pair is awaited, visible pairs are not shown.
    visiblePair(*p, 110);
    EXPECT_EQ(shown(*p, 0), 100);
    // The detection pair is never shown; it switches back.
    detectionPair(*p, 120);
    // The detection pair has done its work, but the window keeps level 100: a pair taken with the
    // detection exposure would flash between the visible images.
    EXPECT_EQ(steps->detections, 1);
    EXPECT_EQ(shown(*p, 0), 100);
    EXPECT_EQ(streaming(su::Camera1).getShutter(), p->cameraParams()._uiShutterVisible);
    ignored(*p);
    // The next visible pair carries the circles of that detection.
    steps->blobs[0].clear();
    // The scripted blobs are already cleared, so the two circles can only come from the stored
    // result of the earlier detection; the count below stays at 1 for the same reason.
    visiblePair(*p, 130);
    EXPECT_EQ(shown(*p, 0), 130);
    EXPECT_TRUE(p->viewer(0)->doesEntityExist(0));
    EXPECT_TRUE(p->viewer(0)->doesEntityExist(1));
    EXPECT_TRUE(p->viewer(0)->doesEntityExist(1000));
    EXPECT_EQ(steps->detections, 1);
}

TEST_F(Preview, VisibleModeWithoutReflectorsShowsEveryPairWithItsPixels)
{
    auto p = make();
    p->onVisible(300);
    visiblePair(*p, 40);
    EXPECT_EQ(shown(*p, 1), 40);
    // With automatic exposure a pair without shutter or gain is shown...
    auto a = sample(0, 0, 50, 640, 480, false), b = sample(0, 0, 50, 640, 480, false);
    feed(*p, *a, *b);
    EXPECT_EQ(shown(*p, 1), 50);
    // ...but one without pixels never is, nor any with an empty image.
    ImageSample none;
    auto c = sample(1, 1, 60);
    // One good sample does not save the pair: here camera 0 has no image, further down camera 1
    // has an image of height 0. Both windows stay as they were, so the two images on screen belong
    // together.
    feed(*p, none, *c);
    EXPECT_EQ(shown(*p, 1), 50);
    auto flat = sample(1, 1, 70, 640, 0);
    feed(*p, *c, *flat);
    EXPECT_EQ(shown(*p, 0), 50);
    // With the reflectors hidden there is no use for a detection, so the cameras never leave the
    // visible parameters.
    EXPECT_EQ(steps->detections, 0);
}

// The parameters of both modes are ones the cameras take, with camera 0
// free running at 15 fps and camera 1 on its trigger (the head) or at
// 15 fps of its own: in visible mode the free-running cameras run with
// their frame rate off and both take the long shutter, longer than a frame
// period; detection mode brings the rates back.
struct PreviewAt15Fps : Preview {
    // Applies the streaming parameters of each mode to the simulated cameras, which is where a
    // shutter that does not fit the frame rate would be refused.
    void bothModesAreTaken(bool cameraOneTriggered)
    {
        grabMaster::GrabMaster& g = *video->hub->getVideoGrabber();
        for (su::StereoCamId id : {su::Camera0, su::Camera1}) {
            g.cam(id).setSize(640, 480);  // the full sensor goes at 7.8 fps at most
            g.cam(id).setNbBytesPerPacket(2048);
            g.cam(id).setFrameRate(15.0);
        }
        // The defaults are changed on a copy and set back as a whole before the module is made, so
        // the module meets the trigger setup it has to respect.
        grabMaster::GrabParams head = g.getDefaultStreamingParams();
        head.camVideoCfg(su::Camera1)
            .setTrigStatus(cameraOneTriggered ? grabMaster::CamVideoCfg::TS_Triggered
                                              : grabMaster::CamVideoCfg::TS_FreeRun);
        g.setDefaultStreamingParams(head);
        auto p = make();
        // Does what the acquisition would do with the defaults. The parameters are fetched again
        // on each call because each mode switch rewrites them.
        const auto apply = [&] {
            for (su::StereoCamId id : {su::Camera0, su::Camera1}) streaming(id).applyToCamera(g.cam(id));
        };
        p->onVisible(300);
        EXPECT_NO_THROW(apply());
        EXPECT_EQ(g.cam(su::Camera1).isTriggerTurnedOn(), cameraOneTriggered);
        const std::uint32_t visible = p->cameraParams()._uiShutterVisible;
        EXPECT_EQ(visible, 100000u);  // microseconds, against a 66.7 ms period
        for (su::StereoCamId id : {su::Camera0, su::Camera1}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(g.cam(id).getShutter(), visible);
        }
        EXPECT_FALSE(g.cam(su::Camera0).isFrameRateFeatureEnabled());
        // A triggered camera is not bound to its own rate, so its frame rate feature stays as it
        // was; a free-running one must have it off to take 100 ms.
        EXPECT_EQ(g.cam(su::Camera1).isFrameRateFeatureEnabled(), cameraOneTriggered);
        p->onTarget(300);
        EXPECT_NO_THROW(apply());
        for (su::StereoCamId id : {su::Camera0, su::Camera1}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(g.cam(id).getShutter(), cam(*p, id).usDefaultShutter);
            EXPECT_TRUE(g.cam(id).isFrameRateFeatureEnabled());
            EXPECT_DOUBLE_EQ(g.cam(id).getFrameRate(), 15.0);
        }
        // Visible mode a second time, coming from detection: the rates have to go off again, and
        // the visible shutter must come out the same as before.
        p->onVisible(300);
        EXPECT_NO_THROW(apply());
        EXPECT_EQ(p->cameraParams()._uiShutterVisible, visible);
    }
};

TEST_F(PreviewAt15Fps, BothModesParametersAreTakenWithCameraOneOnItsTrigger)
{
    bothModesAreTaken(true);
}

TEST_F(PreviewAt15Fps, BothModesParametersAreTakenWithCameraOneAtItsOwnRate)
{
    bothModesAreTaken(false);
}

// Without image information a new exposure cannot be confirmed, so five pairs are dropped after
// each switch and after each shown pair. The sixth is shown.
TEST_F(PreviewWithoutImageInfo, EveryVisiblePairIsFollowedByFiveIgnoredOnes)
{
    auto p = make();
    EXPECT_FALSE(p->imageInfo());
    p->onVisible(300);
    EXPECT_EQ(p->pairsToIgnore(), 5);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 5; ++i) {
            // The ignored pairs of the first round carry levels 10 to 14 and leave the window
            // empty (-1). Those of the second carry 20 to 24 and leave the 10 shown before.
            visiblePair(*p, 10 + round * 10 + i);
            EXPECT_EQ(shown(*p, 0), round == 0 ? -1 : 10);
        }
        EXPECT_EQ(p->pairsToIgnore(), 0);
        visiblePair(*p, 10 + round * 10);
        EXPECT_EQ(shown(*p, 0), 10 + round * 10);
        EXPECT_EQ(p->pairsToIgnore(), 5);
    }
}

TEST_F(Preview, NotReadyTouchesNeitherTheOverlaysNorTheMessages)
{
    auto p = make();
    p->onTarget(300);
    detectionPair(*p, 30);
    ASSERT_TRUE(p->viewer(0)->doesEntityExist(1000));
    int handled = 0;
    // The handler claims its own message and returns false for others, which then go their usual
    // way.
    testsupport::HandlerWindow window(8, 8, [&](win::HWND, win::UINT m, win::WPARAM, win::LPARAM) {
        if (m != WM_APP + 7) return false;
        ++handled;
        return true;
    });
    // Posted, not sent: the message waits in the queue until something dispatches it, so the
    // counter shows exactly when onImages does.
    win::PostMessage(window.hwnd(), WM_APP + 7, 0, 0);
    OmbrelMonitor::getInstance().setSensorStatus(StatusData::SensorStatus(9), 0.0);
    testsupport::LogCapture log("Conductor");
    detectionPair(*p, 40);
    EXPECT_TRUE(log.has(log4cplus::DEBUG_LOG_LEVEL,
                        "ImagePreview::onImages end -> System not Ready for action"));
    // The early return comes before the overlays are redrawn, the image replaced or the queue
    // emptied. The ellipse and level 30 therefore remain and the message is still waiting.
    EXPECT_TRUE(p->viewer(0)->doesEntityExist(1000));
    EXPECT_EQ(shown(*p, 0), 30);
    EXPECT_EQ(handled, 0);
    OmbrelMonitor::getInstance().setSensorStatus(StatusData::SensorStatus(13), 0.0);
    detectionPair(*p, 40);
    EXPECT_EQ(handled, 1);  // dispatched inside onImages
    EXPECT_EQ(shown(*p, 0), 40);
}

// The message that ends the action destroys the module inside onImages,
// which touches nothing of it afterwards (AddressSanitizer would tell).
TEST_F(Preview, AMessageDispatchedInsideOnImagesMayDestroyTheModule)
{
    boost::shared_ptr<ImagePreview> holder = make();
    // A weak pointer does not keep the module alive, so it can tell afterwards whether the
    // handler's reset destroyed it.
    boost::weak_ptr<ImagePreview> watch = holder;
    holder->onTarget(300);
    testsupport::HandlerWindow window(8, 8, [&](win::HWND, win::UINT m, win::WPARAM, win::LPARAM) {
        if (m != WM_APP + 8) return false;
        holder.reset();
        return true;
    });
    win::PostMessage(window.hwnd(), WM_APP + 8, 0, 0);
    // The handler empties the holder in the middle of the call, so the module is reached by a
    // plain pointer that must not be used after feed. The samples belong to the test and outlive
    // the module.
    ImagePreview* raw = holder.get();
    const std::uint16_t s0 = cam(*raw, 0).usDefaultShutter, s1 = cam(*raw, 1).usDefaultShutter;
    auto a = sample(s0, cam(*raw, 0).lDefaultGain, 20);
    auto b = sample(s1, cam(*raw, 1).lDefaultGain, 20);
    feed(*raw, *a, *b);
    EXPECT_TRUE(watch.expired());
}

TEST_F(Preview, SetTargetCSRefusesAnEmptyPointerAndAbortEndsTheAction)
{
    auto p = make();
    EXPECT_TRUE(testsupport::raises([&] { p->setTargetCS(nullptr); }, "pTargetCs.get() != NULL"));
    p->setTargetCS(boost::make_shared<RBCoordSystem>());
    // Static, because a lambda without captures can reach it only this way. It therefore outlives
    // the test and is cleared before use.
    static std::vector<int> ends;
    ends.clear();
    oapm::Action::setAutoDestroyFunc([](int code) { ends.push_back(code); });
    p->onVisible(300);
    p->onAbort();
    // The hook is shared by the actions, so it is removed before the checks; a later abort must
    // not call into this test.
    oapm::Action::setAutoDestroyFunc(nullptr);
    // Aborting asks for the end once, with code 0, hides the windows and gives the cameras their
    // detection parameters back, so the next action does not start with the long exposure.
    EXPECT_EQ(ends, (std::vector<int>{0}));
    EXPECT_EQ(p->mode(), ImagePreview::NoMode);
    EXPECT_FALSE(p->viewer(0)->isVisible());
    EXPECT_EQ(streaming(su::Camera0).getShutter(), cam(*p, 0).usDefaultShutter);
}

// Window 0 under the offscreen platform: the sample's grey, the red filter
// ellipse and a blue reflector.
TEST_F(Preview, WindowPixelsShowTheImageTheEllipseAndAReflector)
{
    auto p = make();
    p->onShowReflectors(true);
    p->onTarget(300);
    steps->blobs[0] = {{{{200.0, 150.0}}, BlobInVolume}};
    detectionPair(*p, 100);
    const boost::shared_ptr<imgv::PictureScope> v = p->viewer(0);
    const win::HWND hwnd = v->getHwnd();
    v->invalidate();
    const QImage shot = testsupport::grabWindow(hwnd);
    testsupport::expectMatchesReference(shot, "image-preview", {0, 8});
    // The picture covers the whole window with its frame, but image points map to the client area.
    // The client origin on screen minus the outer corner gives the shift to add.
    RECT outer{};
    win::GetWindowRect(hwnd, &outer);
    POINT origin{0, 0};
    win::ClientToScreen(hwnd, &origin);
    const auto at = [&](double x, double y) {
        return testsupport::pixelAt(
            shot, static_cast<int>(v->fromImgToVP_X(x)) + origin.x - outer.left,
            static_cast<int>(v->fromImgToVP_Y(y)) + origin.y - outer.top);
    };
    // Somewhere within a pixel of the outline: the pen's colour.
    const auto near = [&](double x, double y, win::COLORREF colour) {
        // Searches two window pixels to each side. Dividing by the zoom factor turns window pixels
        // into image units, so the search is equally wide on screen at any zoom.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (at(x + dx / v->getZoomFactor(), y + dy / v->getZoomFactor()) == colour)
                    return true;
        return false;
    };
    EXPECT_EQ(at(500, 400), win::RGB(100, 100, 100));
    EXPECT_EQ(at(200, 150), win::RGB(0, 0, 255));
    // Centre (320, 240) with radii 30 and 20: the right end is at x = 350, the top at y = 220. The
    // centre itself must show the plain grey.
    EXPECT_TRUE(near(350, 240, win::RGB(255, 0, 0)));  // right of the ellipse
    EXPECT_TRUE(near(320, 220, win::RGB(255, 0, 0)));  // its top
    EXPECT_EQ(at(320, 240), win::RGB(100, 100, 100));  // hollow
}

// The controller's row of action 9 on a settings store.
TEST_F(Preview, TheControllersRowMakesThePreviewOnItsDoor)
{
    surveytest::LiveSession session;
    ctrltest::Store store;
    auto door = boost::make_shared<testsupport::RecordingServerDoor>();
    auto oaCoder = boost::make_shared<oisa::OAForUDoorCoder>();
    auto ctrl = boost::make_shared<OACtrl>(store.settings, video->hub, door, oaCoder);
    door->addCoder(oaCoder, door, -1);
    oaCoder->setCallback(ctrl);
    ctrl->objectsToDetect().insert("absent");
    // From here the controller builds the module itself, so this checks its arguments and wiring
    // and not those of make().
    ctrl->onAction(OAData::ImagePreview);
    ASSERT_EQ(ctrl->getCurrentAction(), OAData::ImagePreview);
    auto module = boost::dynamic_pointer_cast<ImagePreview>(ctrl->getMainAction());
    ASSERT_TRUE(module);
    oadi::StPacket start(174);
    start.addArg(0);
    // The start notification has to arrive at the door as bytes: the expected packet is encoded
    // and looked for anywhere in the recorded traffic, since other packets may be there too.
    EXPECT_NE(std::find(door->wire.begin(), door->wire.end(), testsupport::wireOf(start)),
              door->wire.end());
    EXPECT_EQ(module->cameraParams()._dGreyLevelMean, 150.0);
    ImagePreviewSettings grey;
    // Read, change one field, write back: the other preview settings keep their stored values. The
    // running module sees the new target once changeActionSettings is called.
    store.settings->getSettings(OAData::SETTINGS_IMAGE_PREVIEW, &grey);
    grey._nGreyLevelMean = 90;
    store.settings->setSettings(OAData::SETTINGS_IMAGE_PREVIEW, &grey);
    ctrl->changeActionSettings(OAData::ImagePreview);
    EXPECT_EQ(module->cameraParams()._dGreyLevelMean, 90.0);
    // The test lets go of its own reference first, so it does not keep the module alive while the
    // controller clears its action; then the callback and the coders registered above are taken
    // off again.
    module.reset();
    oaCoder->removeCB();
    ctrl->clearCB(false);
    door->removeAllCoders();
}

// Started as the controller's row starts it without a probe (the
// coordinate system, no setProbe, no reset): detection mode draws the
// reflectors of the first pair, without waiting for a device or probe event.
TEST_F(Preview, StartedWithoutAProbeItDetectsInDetectionModeAtOnce)
{
    // Built by hand because make() also calls onReset, and this test is about a module that never
    // got one.
    auto p = boost::make_shared<ImagePreview>(video->hub, engine, volume, rbNames, db,
                                              probeSettings, rfSettings, previewSettings, kProduct,
                                              kVersion, answers, steps);
    p->setTargetCS(cs);
    p->onShowReflectors(true);
    p->onTarget(300);
    steps->blobs[0].push_back({{{10.0, 20.0}}, BlobInVolume});
    testsupport::LogCapture log("Conductor");
    detectionPair(*p, 80);
    EXPECT_EQ(steps->detections, 1);
    // The missing probe must not count as an error in onImages; the pair is detected, shown and
    // marked like any other.
    EXPECT_FALSE(log.has(log4cplus::ERROR_LOG_LEVEL, "ImagePreview::onImages"));
    EXPECT_EQ(shown(*p, 0), 80);
    EXPECT_TRUE(p->viewer(0)->doesEntityExist(0));
}

}  // namespace imagepreviewtest
