/*
 * Checks how new-image events of two cameras reach a window as posted messages, with one message
 * outstanding at a time. The tests signal the receiver's events; its thread posts the first camera
 * in wParam and, until that message is finished, only remembers the latest camera. The window side
 * ends its intake by an event or by a direct call, which posts the remembered camera or makes the
 * receiver ready again. Since the thread runs on its own, the tests wait for a visible effect
 * before they signal the next event.
 */
#include "acquisition/grabmaster/ImagesReceiver.h"

#include "platform/win/Sync.h"
#include "platform/win/Window.h"
#include "testing/TestSupport.h"
#include "testing/WinTestSupport.h"

namespace {

// The using declarations make two inherited state getters public for the tests and leave the
// behaviour as it is.
class ObservedReceiver : public ImagesReceiver {
public:
    using ImagesReceiver::getPendingCamera;
    using ImagesReceiver::isReady;
};

// Returns the cameras in order of arrival. The filter keeps other window messages out of the
// counts that the tests rely on.
std::vector<win::WPARAM> imageMessages(const testsupport::RecordingWindow& window)
{
    std::vector<win::WPARAM> cams;
    for (const auto& m : window.messages())
        if (m.message == 0x8003) cams.push_back(m.wParam);
    return cams;
}

}  // namespace

TEST(ImagesReceiverTest, OneMessageOutstandingAndTheLastPendingCameraRemembered)
{
    testsupport::RecordingWindow window;
    ObservedReceiver receiver;
    EXPECT_TRUE(receiver.isReady());
    EXPECT_EQ(receiver.getPendingCamera(), -1);
    receiver.run(window.hwnd());

    // Camera 1 goes first, so that the expected wParam of 1 cannot be mistaken for a value that
    // was simply left at zero.
    win::SetEvent(receiver.getNewImageCam1Evt());
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return imageMessages(window).size() == 1; }));
    EXPECT_EQ(imageMessages(window), (std::vector<win::WPARAM>{1}));
    EXPECT_FALSE(receiver.isReady());

    win::SetEvent(receiver.getNewImageCam0Evt());
    // Camera 0 must be seen as pending before camera 1 is signalled. With both events set at once
    // the order in which the thread takes them would be open, and so would the camera remembered
    // last.
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return receiver.getPendingCamera() == 0; }));
    win::SetEvent(receiver.getNewImageCam1Evt());
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return receiver.getPendingCamera() == 1; }));
    // Gives a message posted by mistake the chance to arrive before the count is checked.
    win::pumpMessages();
    EXPECT_EQ(imageMessages(window).size(), 1u);

    // The control is done: the remembered camera is posted at once.
    win::SetEvent(receiver.getImagesCoupleProcessedEvt());
    ASSERT_TRUE(win::pumpMessagesUntil([&] {
        // Waits for both effects together, because the other thread may make one visible before
        // the other.
        return imageMessages(window).size() == 2 && receiver.getPendingCamera() == -1;
    }));
    EXPECT_EQ(imageMessages(window), (std::vector<win::WPARAM>{1, 1}));
    EXPECT_FALSE(receiver.isReady());

    // Nothing remembered: ready again, no message.
    win::SetEvent(receiver.getImagesCoupleProcessedEvt());
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return receiver.isReady(); }));
    win::SetEvent(receiver.getNewImageCam0Evt());
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return imageMessages(window).size() == 3; }));
    EXPECT_EQ(imageMessages(window).back(), 0u);
    for (const auto& m : window.messages()) {
        if (m.message == 0x8003) {
            EXPECT_EQ(m.lParam, 0);
        }
    }
}

// The control's own thread signals the end of its intake directly: the
// remembered camera is in its queue on return, else the receiver is ready.
TEST(ImagesReceiverTest, CoupleProcessedFromTheControlThreadPostsTheRememberedCameraAtOnce)
{
    testsupport::RecordingWindow window;
    ObservedReceiver receiver;
    receiver.run(window.hwnd());
    win::SetEvent(receiver.getNewImageCam0Evt());
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return imageMessages(window).size() == 1; }));
    win::SetEvent(receiver.getNewImageCam1Evt());
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return receiver.getPendingCamera() == 1; }));

    receiver.coupleProcessed();
    // Still not ready, because the message for camera 1 has taken the place of the one just
    // finished.
    EXPECT_FALSE(receiver.isReady());
    EXPECT_EQ(receiver.getPendingCamera(), -1);
    win::pumpMessages();
    EXPECT_EQ(imageMessages(window), (std::vector<win::WPARAM>{0, 1}));

    receiver.coupleProcessed();
    EXPECT_TRUE(receiver.isReady());
    win::pumpMessages();
    EXPECT_EQ(imageMessages(window).size(), 2u);
    // Ready again through either signal: the next image is posted at once.
    win::SetEvent(receiver.getNewImageCam1Evt());
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return imageMessages(window).size() == 3; }));
    EXPECT_EQ(imageMessages(window).back(), 1u);
}

// After an intake that searched both buffers, the remembered camera is
// posted only when an event was taken since the intake read the counts.
TEST(ImagesReceiverTest, CoupleProcessedAfterASearchForgetsWhatTheSearchHasSeen)
{
    testsupport::RecordingWindow window;
    ObservedReceiver receiver;
    receiver.run(window.hwnd());
    EXPECT_EQ(receiver.eventsTaken(), (ImagesReceiver::EventCounts{0, 0}));
    win::SetEvent(receiver.getNewImageCam0Evt());
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return imageMessages(window).size() == 1; }));
    win::SetEvent(receiver.getNewImageCam1Evt());
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return receiver.getPendingCamera() == 1; }));

    // The camera 1 image came before the search: nothing to post.
    const ImagesReceiver::EventCounts seen = receiver.eventsTaken();
    // Events count when they are taken, whether the camera was posted at once, like camera 0 here,
    // or only remembered, like camera 1.
    EXPECT_EQ(seen, (ImagesReceiver::EventCounts{1, 1}));
    // The counts are still {1, 1}, so no event came after the snapshot and the remembered camera 1
    // is dropped instead of posted.
    receiver.coupleProcessed(&seen);
    EXPECT_TRUE(receiver.isReady());
    EXPECT_EQ(receiver.getPendingCamera(), -1);
    win::pumpMessages();
    EXPECT_EQ(imageMessages(window), (std::vector<win::WPARAM>{0}));

    // An image of either camera after the search is posted.
    for (const int late : {0, 1}) {
        win::SetEvent(receiver.getNewImageCam1Evt());
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return !receiver.isReady(); }));
        // The snapshot is taken before the late event. In the first round it is {1, 2} and the
        // late camera 0 makes it {2, 2}; this difference is what gets the remembered camera
        // posted.
        const ImagesReceiver::EventCounts before = receiver.eventsTaken();
        win::SetEvent(late == 0 ? receiver.getNewImageCam0Evt() : receiver.getNewImageCam1Evt());
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return receiver.getPendingCamera() == late; }));
        receiver.coupleProcessed(&before);
        EXPECT_FALSE(receiver.isReady());
        EXPECT_EQ(receiver.getPendingCamera(), -1);
        // Finishes the late image's own message. Nothing is remembered by then, so the receiver is
        // ready for the next round.
        receiver.coupleProcessed();
        ASSERT_TRUE(receiver.isReady());
    }
    win::pumpMessages();
    // Camera 0 from the first part, then 1 with the late 0, then 1 with the late 1.
    EXPECT_EQ(imageMessages(window), (std::vector<win::WPARAM>{0, 1, 0, 1, 1}));
}

TEST(ImagesReceiverTest, DestructionStopsTheThreadWhileItWaits)
{
    testsupport::RecordingWindow window;
    {
        // The block ends while the thread has no event to take, so the destructor has to wake and
        // end it by itself.
        ImagesReceiver receiver;
        receiver.run(window.hwnd());
    }
    {
        ImagesReceiver neverRun;
    }
    win::pumpMessages();
    // The window is declared outside both blocks, so it is still there to record a message posted
    // during destruction.
    EXPECT_EQ(window.count(0x8003), 0u);
}
