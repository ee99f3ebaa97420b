#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "cameras/BCAMCamera.h"
#include "cameras/BCAMVideoServer.h"
#include "cameras/CamfeedError.h"
#include "cameras/ImageSample.h"
#include "platform/bcam/Bcam.h"
#include "platform/pixops/IImage.h"
#include "platform/win/Sync.h"
#include "platform/win/Window.h"
#include "testing/BcamTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/WinTestSupport.h"

using testsupport::raises;

namespace {

struct BcamCountingCB : ImageCB {
    explicit BcamCountingCB(int* calls) : _calls(calls) {}
    void imageCB() override { ++*_calls; }
    int* _calls;
};

struct WindowedBCAMCamera : BCAMCamera {
    using BCAMCamera::BCAMCamera;
    using BCAMCamera::getHiddenWnd;
};

// A camera on a small device (64 x 48, 8-bit, a frame every 0.75 ms without
// smart features) and the BCAM video server whose chronometer dates the
// images; the clock starts at 3500 ms.
class BCAMAcquisitionTest : public ::testing::Test {
protected:
    BCAMAcquisitionTest() : sims(3500.0)
    {
        createBCAMVideoServer(false);
        event = win::CreateEvent(false, false);
    }
    ~BCAMAcquisitionTest() override
    {
        cameras.clear();
        win::CloseHandle(event);
        if (isVideoServerAllocated()) destroyVideoServer();
    }

    WindowedBCAMCamera& make(const Bcam::sim::DeviceDescription& d = testsupport::smallBcamDevice())
    {
        dev = sims.add(d);
        cameras.emplace_back(new WindowedBCAMCamera(sims.open(dev)));
        return *cameras.back();
    }
    // One frame period on the clock, then the sample it gave.
    void grab(double periodMs = 0.75)
    {
        sims.advance(periodMs);
        ASSERT_EQ(win::WaitForSingleObject(event, win::INFINITE), win::WAIT_OBJECT_0);
    }
    // The newest sample, taken out of the buffer (which is left empty).
    static boost::shared_ptr<ImageSample> takeNewest(BCAMCamera& cam)
    {
        cam.lockImagesBuffer();
        const unsigned long idx = cam.getImagesBufferContent(0)->getIdx();
        boost::shared_ptr<ImageSample> sample = cam.captureImage(idx);
        cam.unlockImagesBuffer();
        cam.releaseImage();
        return sample;
    }
    static const void* pixelsOf(const ImageSample& s)
    {
        return s.getImage()->getBuffer().getDataPtr();
    }

    testsupport::SimulatedBcamBus sims;
    std::shared_ptr<Bcam::sim::Device> dev;
    std::vector<std::unique_ptr<WindowedBCAMCamera>> cameras;
    win::HANDLE event = nullptr;
};

TEST_F(BCAMAcquisitionTest, SamplesCountFromOneAfterEachStartAndHoldTheGrabbedBuffer)
{
    BCAMCamera& cam = make();
    cam.setNewImageEvent(event);
    testsupport::LogCapture stream("Camfeed.stream");
    for (int run = 0; run < 2; ++run) {
        cam.startAcquisition();
        EXPECT_TRUE(cam.isAcquisitionStarted());
        EXPECT_EQ(dev->pendingRequests(), 4u);
        for (unsigned long k = 1; k <= 2; ++k) {
            grab();
            const auto sample = takeNewest(cam);
            EXPECT_EQ(sample->getIdx(), k);
            double hw = 0.0;
            EXPECT_FALSE(sample->getHWDate(hw));
            EXPECT_EQ(sample->getValidity(), iv_unchecked);
            unsigned long shutter = 0;
            EXPECT_FALSE(sample->getShutter(shutter));
            // The pixels are the request's own buffer, filled by the device.
            EXPECT_EQ(pixelsOf(*sample), dev->filledBuffers().back());
            const auto* pixels = static_cast<const std::uint8_t*>(pixelsOf(*sample));
            const std::uint32_t frame = static_cast<std::uint32_t>(dev->filledBuffers().size());
            EXPECT_EQ(pixels[3 + 64 * 2], static_cast<std::uint8_t>(3 + 4 + frame));
            EXPECT_EQ(sample->getImage()->getSize().width, 64);
        }
        EXPECT_EQ(dev->pendingRequests(), 4u);  // every taken request replaced
        cam.stopAcquisition();
        EXPECT_FALSE(cam.isAcquisitionStarted());
        EXPECT_EQ(dev->pendingRequests(), 0u);
    }
    EXPECT_TRUE(stream.has(20000,
                           "acquiFunction; new image grabbed; portId = 0;\timgId = 1;"
                           "\tsw date = 0.750000;\thw date = -1.000000;\tvalidity: ?"));
    EXPECT_TRUE(raises([&] { cam.stopAcquisition(); }, "camera not acquiring"));
    cam.startAcquisition();
    EXPECT_TRUE(raises([&] { cam.startAcquisition(); }, "camera already acquiring"));
}

TEST_F(BCAMAcquisitionTest, SmartFeatureDataDatesCountsAndChecksTheFrames)
{
    BCAMCamera& cam = make();
    cam.init();
    for (SmartFeatureEnum f :
         {sfFrameCounter, sfCycleTimeStamp, sfGreyLevels, sfDCAM, sfCRCChecksum})
        ASSERT_TRUE(cam.enableSmartFeature(f, true)) << f;
    cam.setShutter(321);
    cam.setGain(17, gs_default);
    cam.setNewImageEvent(event);
    // 3072 pixels and 160 bytes of blocks in packets of 512: 7 bus cycles.
    const double period = 7 * 0.125;
    cam.startAcquisition();
    grab(period);
    auto sample = takeNewest(cam);
    EXPECT_EQ(sample->getIdx(), 1u);  // the frame counter
    double hw = 0.0;
    ASSERT_TRUE(sample->getHWDate(hw));
    EXPECT_DOUBLE_EQ(hw, 3500.875);  // 3 s and 4007 cycles
    EXPECT_EQ(sample->getValidity(), iv_valid);
    unsigned long shutter = 0;
    long gain = 0;
    ASSERT_TRUE(sample->getShutter(shutter));
    ASSERT_TRUE(sample->getGain(gain));
    EXPECT_EQ(shutter, 321u);
    EXPECT_EQ(gain, 17);
    unsigned long lowest = 0, highest = 0;
    ASSERT_TRUE(sample->getLowestGreyLevel(lowest));
    ASSERT_TRUE(sample->getHighestGreyLevel(highest));
    EXPECT_EQ(lowest, 1u);
    EXPECT_EQ(highest, 63u + 94u + 1u);

    dev->faults().failNext("Checksum", 1, 1);
    grab(period);
    sample = takeNewest(cam);
    EXPECT_EQ(sample->getValidity(), iv_invalid);
    cam.stopAcquisition();

    // The device's frame counter stands over the running count of a new start.
    cam.startAcquisition();
    grab(period);
    EXPECT_EQ(takeNewest(cam)->getIdx(), 3u);
    cam.stopAcquisition();
}

TEST_F(BCAMAcquisitionTest, WaitingNewImageMessagesCollapseIntoOneCallback)
{
    WindowedBCAMCamera& cam = make();
    cam.init();
    int calls = 0;
    cam.setImageCB(new BcamCountingCB(&calls), true);
    cam.startAcquisition();
    testsupport::LogCapture log("Camfeed");
    for (int k = 0; k < 3; ++k) win::PostMessage(cam.getHiddenWnd(), CWM_NEW_IMAGE_AVAILABLE, 0, 0);
    win::pumpMessages();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.count("BCAM CWM_NEW_IMAGE_AVAILABLE removed"), 2);

    // Frames reach the callback through the hidden window.
    sims.advance(0.75);
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return calls == 2; }));
    cam.stopAcquisition();
    win::PostMessage(cam.getHiddenWnd(), CWM_NEW_IMAGE_AVAILABLE, 0, 0);
    win::pumpMessages();
    EXPECT_EQ(calls, 2);  // not acquiring: no call
}

TEST_F(BCAMAcquisitionTest, NotifiedWindowTakesPrecedenceOverEventAndHiddenWindow)
{
    testsupport::RecordingWindow window;
    BCAMCamera& cam = make();
    cam.init();
    int calls = 0;
    cam.setImageCB(new BcamCountingCB(&calls), true);
    cam.setNewImageNotifiedWnd(window.hwnd(), 9);
    cam.setNewImageEvent(event);
    cam.startAcquisition();
    sims.advance(0.75);
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return window.count(CWM_NEW_IMAGE_AVAILABLE) == 1; }));
    EXPECT_EQ(win::WaitForSingleObject(event, 0), win::WAIT_TIMEOUT);
    EXPECT_EQ(window.messages().back().wParam, 9u);
    cam.stopAcquisition();
    win::pumpMessages();
    EXPECT_EQ(calls, 0);
}

TEST_F(BCAMAcquisitionTest, CompletionOutOfOrderIsLoggedAndDropped)
{
    BCAMCamera& cam = make();
    cam.setNewImageEvent(event);
    testsupport::LogCapture stream("Camfeed.stream");
    cam.startAcquisition();  // requests 0 to 3
    dev->postCompletion(21, 0, 2);
    grab();
    auto sample = takeNewest(cam);
    EXPECT_EQ(sample->getIdx(), 1u);
    EXPECT_EQ(pixelsOf(*sample), dev->filledBuffers().front());
    EXPECT_TRUE(
        stream.has(40000, "buffer id not found in allocated buffers queue (2 vs { 0 1 2 3 })"));
    dev->postCompletion(21, 0, 99);  // never queued
    grab();
    EXPECT_EQ(takeNewest(cam)->getIdx(), 2u);
    EXPECT_TRUE(
        stream.has(40000, "buffer id not found in allocated buffers queue (99 vs { 1 2 3 4 })"));
    cam.stopAcquisition();
}

TEST_F(BCAMAcquisitionTest, FailedGrabRequestIsRetiredAndReplaced)
{
    BCAMCamera& cam = make();
    cam.setNewImageEvent(event);
    testsupport::LogCapture stream("Camfeed.stream");
    cam.startAcquisition();
    dev->faults().failNext("Frame", 1, 7);
    sims.advance(0.75);  // request 0 fails
    grab();              // request 1 gives the first image
    EXPECT_EQ(takeNewest(cam)->getIdx(), 1u);
    grab();
    EXPECT_EQ(takeNewest(cam)->getIdx(), 2u);
    EXPECT_EQ(dev->pendingRequests(), 4u);
    EXPECT_TRUE(
        stream.has(40000, "acquiFunction; grab request 0 failed with error code 7; portId = 0"));
    EXPECT_FALSE(stream.contains("buffer id not found"));
    cam.stopAcquisition();
}

TEST_F(BCAMAcquisitionTest, FramesWithoutAOneOrTwoBytePixelEndTheThread)
{
    // A 0 x 48 region (its frame only a checksum) and a 3-byte fixed format.
    auto empty = testsupport::smallBcamDevice("0030530000000021");
    empty.format7.at(0).maxWidth = 0;
    BCAMCamera& zero = make(empty);
    zero.init();
    ASSERT_TRUE(zero.enableSmartFeature(sfCRCChecksum, true));
    auto colour = testsupport::smallBcamDevice("0030530000000022");
    colour.format7.clear();
    colour.videoModes = {{0, 0, 2}};  // 160 x 120 YUV 4:4:4
    BCAMCamera& yuv = make(colour);
    for (BCAMCamera* cam : {&zero, &yuv}) {
        testsupport::LogCapture log("Camfeed");
        cam->startAcquisition();
        cam->stopAcquisition();  // finds the thread ended
        EXPECT_TRUE(log.contains("unknown pixel format"));
        EXPECT_FALSE(cam->isAcquisitionStarted());
    }
}

TEST_F(BCAMAcquisitionTest, StopRunsEveryStepAndRaisesTheFirstFailure)
{
    BCAMCamera& cam = make();
    cam.startAcquisition();
    dev->faults().failNext("ContinuousShot", 1, 9);
    dev->faults().failNext("FreeResources", 1, 10);
    EXPECT_TRUE(
        raises([&] { cam.stopAcquisition(); },
               "error in BCAMCamera::stopAcquisition: \"ContinuousShot failed (error 9)\""));
    EXPECT_FALSE(cam.isAcquisitionStarted());
    EXPECT_EQ(dev->pendingRequests(), 0u);
    EXPECT_TRUE(raises([&] { cam.stopAcquisition(); }, "camera not acquiring"));
}

TEST_F(BCAMAcquisitionTest, StartFailingOnceItsThreadExistsIsUndoneByTheStop)
{
    BCAMCamera& cam = make();
    cam.setNewImageEvent(event);
    dev->faults().failNext("AllocateResources", 1, 3);
    EXPECT_TRUE(raises([&] { cam.startAcquisition(); },
                       "Error in BCAMCamera::startAcquisition, while allocating resources: "
                       "AllocateResources failed (error 3)"));
    EXPECT_FALSE(cam.isAcquisitionStarted());

    dev->faults().failNext("ContinuousShot", 1, 4);
    EXPECT_TRUE(raises([&] { cam.startAcquisition(); },
                       "Error in BCAMCamera::startAcquisition, while switching to continuous "
                       "shot: ContinuousShot failed (error 4)"));
    EXPECT_TRUE(cam.isAcquisitionStarted());
    cam.stopAcquisition();  // the suspended thread runs into the stop notification

    dev->faults().failNext("GrabImageAsync", 1, 5);
    EXPECT_TRUE(raises([&] { cam.startAcquisition(); },
                       "Error in BCAMCamera::startAcquisition, while requesting async image "
                       "grab: GrabImageAsync failed (error 5)"));
    cam.stopAcquisition();
    EXPECT_EQ(dev->pendingRequests(), 0u);

    cam.startAcquisition();  // all well again
    grab();
    EXPECT_EQ(takeNewest(cam)->getIdx(), 1u);
    cam.stopAcquisition();
}

TEST_F(BCAMAcquisitionTest, RequeueFailureOnTheThreadEndsItWithoutASample)
{
    BCAMCamera& cam = make();
    testsupport::LogCapture log("Camfeed");
    cam.startAcquisition();
    dev->faults().failNext("GrabImageAsync", 1, 6);
    sims.advance(0.75);
    cam.stopAcquisition();
    EXPECT_TRUE(log.has(40000,
                        "error in BCAMCamera::acquiFunction, while requesting async image "
                        "grab: GrabImageAsync failed (error 6)"));
    cam.lockImagesBuffer();
    EXPECT_EQ(cam.getImagesBufferSize(), 0u);
    cam.unlockImagesBuffer();
}

TEST_F(BCAMAcquisitionTest, StartUpQueryFailureOnTheThreadEndsItWithoutASample)
{
    BCAMCamera& cam = make();
    testsupport::LogCapture log("Camfeed");
    dev->faults().failNext("ImageSize", 1, 5);  // the thread's getSize, not the start's calls
    cam.startAcquisition();
    sims.advance(0.75);
    EXPECT_TRUE(cam.isAcquisitionStarted());
    cam.stopAcquisition();
    EXPECT_TRUE(log.contains("error calling BCAMCamera::getSize: ImageSize failed (error 5)"));
    cam.lockImagesBuffer();
    EXPECT_EQ(cam.getImagesBufferSize(), 0u);
    cam.unlockImagesBuffer();
}

TEST_F(BCAMAcquisitionTest, DestructionStopsAnAcquiringCamera)
{
    make();
    cameras.back()->startAcquisition();
    sims.advance(0.75);
    cameras.clear();
    EXPECT_FALSE(dev->continuousShot());
}

}  // namespace
