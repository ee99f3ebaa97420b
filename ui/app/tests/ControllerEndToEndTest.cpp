// The controller against the real server: measuring opens when the
// resynchronisation asks for it, and the server's action changes move the
// services on the client's door.
#include <gtest/gtest.h>

#include <fstream>

#include "comm/doortalk/UforDetectorDoorCoder.h"
#include "comm/doortalk/UforImagePreviewDoorCoder.h"
#include "comm/doortalk/UforReflectorDoorCoder.h"
#include "testing/TestSupport.h"
#include "testing/simdefault/SimulatedServer.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/OspDetectToUCB.h"
#include "ui/app/tests/KorvoHarness.h"

namespace {

TEST(ControllerEndToEnd, TheServersActionsMoveTheServicesOnTheDoor)
{
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    ASSERT_TRUE(h.start(widgetry::kNoAnswer));
    const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
    ASSERT_TRUE(callback);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return callback->isConnected(); }, std::chrono::seconds(30)));
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    const auto until = [](const std::function<bool()>& done) {
        return win::pumpMessagesUntil(done, std::chrono::seconds(30));
    };

    // The connection callback identifies and resynchronises.
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::Measure && ctrl->detectorCoder(); }));
    EXPECT_EQ(ctrl->coderDoor(), ctrl->detectorCoder());
    EXPECT_TRUE(boost::dynamic_pointer_cast<OspDetectToUCB>(ctrl->detectorCoder()->getCB()));

    ASSERT_TRUE(korvotest::startImagePreview(*ctrl));
    EXPECT_FALSE(ctrl->detectorCoder());
    ASSERT_TRUE(ctrl->imagePreviewCoder());
    EXPECT_EQ(ctrl->coderDoor(), ctrl->imagePreviewCoder());

    // The server refuses any action while the preview runs: the preview
    // ends through its own service, then measuring is asked for again.
    ctrl->imagePreviewCoder()->onAbort();
    ASSERT_TRUE(until([&] { return ctrl->currentAction() != OAData::ImagePreview; }));
    EXPECT_FALSE(ctrl->imagePreviewCoder());
    if (ctrl->currentAction() != OAData::Measure) ctrl->onAction(OAData::Measure);
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::Measure && ctrl->detectorCoder(); }));

    ctrl->onReqMode(OAData::ReflectorMeasure);
    ASSERT_TRUE(until([&] { return ctrl->reflectorCoder() != nullptr; }));
    EXPECT_EQ(ctrl->currentAction(), OAData::Measure);
    EXPECT_FALSE(ctrl->detectorCoder());
    EXPECT_EQ(ctrl->coderDoor(), ctrl->reflectorCoder());
    EXPECT_EQ(ctrl->mode(), OAData::ReflectorMeasure);

    // A dropped trajectory file, sent on the first button: the server takes
    // it by its path into its trajectories.
    std::string bytes(70000, 'x');
    for (std::size_t i = 0; i < bytes.size(); i += 7) bytes[i] = ",<>\0"[i % 4];
    const std::string source = sim.root() + "/korvo-send.sbtj";
    testsupport::writeFile(source, bytes);
    ctrl->askSendFile(source);
    ASSERT_TRUE(ctrl->sendFileWnd());
    ctrl->sendFileWnd()->postAnswer(MsgWnd::kFirstButton);
    const std::string target = sim.root() + "/data/trajectories/korvo-send.sbtj";
    ASSERT_TRUE(until([&] { return boost::filesystem::exists(target) && boost::filesystem::file_size(target) == bytes.size(); }));
    EXPECT_EQ(testsupport::readFile(target), bytes);

    ASSERT_EQ(h.shutdown(), 0);
    std::ifstream log(h.logFile());
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("identification accepted by the server"), std::string::npos);
}

}  // namespace
