// The controller against the scripted server: the service of each action,
// the stale coder that measuring closes, the release after the handler, the
// answers to refused actions, the status model, the user access, the
// advice and the send-file question.
#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>
#include <fstream>
#include <set>

#include "comm/doortalk/TipPosCalibToUCB.h"
#include "comm/doortalk/UforDetectorDoorCoder.h"
#include "comm/doortalk/UforStatusDoorCoder.h"
#include "comm/doortalk/UforStiffsetDBDoorCoder.h"
#include "comm/doortalk/UforTipDBDoorCoder.h"
#include "comm/doortalk/UforImagePreviewDoorCoder.h"
#include "comm/doortalk/UforRBEditDoorCoder.h"
#include "comm/doortalk/UforRFDetectorDoorCoder.h"
#include "comm/doortalk/UforRFExtendDoorCoder.h"
#include "comm/doortalk/UforReflectorDoorCoder.h"
#include "comm/doortalk/UforStereoCalibDoorCoder.h"
#include "comm/doortalk/UforTipDirCalibDoorCoder.h"
#include "comm/doortalk/UforTipPosCalibDoorCoder.h"
#include "comm/netlink/OwadClient.h"
#include "comm/oadi/CommDoor.h"
#include "support/lang/TxtData.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"
#include "tools/prefpages/GuiOspPassword.h"
#include "ui/app/KorvoError.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/OspDetectToUCB.h"
#include "ui/app/OspOAToUCB.h"
#include "ui/app/tests/KorvoHarness.h"

namespace {

using korvotest::KorvoHarness;
using testsupport::makePacket;
using testsupport::PacketValue;

// The coder a door hands a message id to.
struct DoorPeek : oadi::CommDoor {
    static boost::shared_ptr<oadi::Coder> coderOf(oadi::CommDoor& door, int id)
    {
        oadi::Dispatcher oadi::CommDoor::*dispatcher = &DoorPeek::_dispatcher;
        return (door.*dispatcher).getCoder(id, 0);
    }
};

// Every message id that a service coder of an action decodes.
const std::vector<int>& serviceIds()
{
    static const std::vector<int> ids = [] {
        std::vector<boost::shared_ptr<oadi::Coder>> coders = {
            boost::make_shared<oisa::UforStereoCalibDoorCoder>(), boost::make_shared<oisa::UforTipPosCalibDoorCoder>(),
            boost::make_shared<oisa::UforTipDirCalibDoorCoder>(), boost::make_shared<oisa::UforRFDetectorDoorCoder>(),
            boost::make_shared<oisa::UforRFExtendDoorCoder>(), boost::make_shared<oisa::UforRBEditDoorCoder>(),
            boost::make_shared<oisa::UforDetectorDoorCoder>(), boost::make_shared<oisa::UforReflectorDoorCoder>(),
            boost::make_shared<oisa::UforImagePreviewDoorCoder>()};
        std::vector<int> out;
        for (int id = 0; id < 70000; ++id)
            for (const auto& c : coders)
                if (c->handled(id)) {
                    out.push_back(id);
                    break;
                }
        return out;
    }();
    return ids;
}

class KorvoController : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.coder->setHandler([this](const oadi::StPacket& p, unsigned int sockId) {
            const PacketValue v = testsupport::valueOf(p);
            if (v.id == 8 && v.args.size() >= 2) server.server->markIdentified(sockId, v.args[0], v.args[1]);
        });
        h.writeConnection(server.port);
        ASSERT_TRUE(h.start(widgetry::kNoAnswer));
        const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
        ASSERT_TRUE(callback);
        ASSERT_TRUE(win::pumpMessagesUntil(
            [&] { return server.server->connected().size() == 1 && callback->isConnected(); }));
        ctrl = theApp.controller();
        ctrl->onIdentify("OSP", "1.1");
        ASSERT_TRUE(server.awaitPackets(1));
        startupCoders = {boost::shared_ptr<oadi::Coder>(ctrl), boost::shared_ptr<oadi::Coder>(theApp.statusCoder()),
                         boost::shared_ptr<oadi::Coder>(theApp.tipDBCoder()),
                         boost::shared_ptr<oadi::Coder>(theApp.stiffsetDBCoder()),
                         boost::shared_ptr<oadi::Coder>(ctrl->settingsCoder())};
    }
    void TearDown() override { ctrl.reset(); }

    // Sends an event and waits until the client handled it (a view-flags
    // event behind it flips the console flag).
    void deliver(int id, std::initializer_list<std::string> args)
    {
        server.server->sendPacket(makePacket(id, args), -1);
        const bool console = !ctrl->consoleShown();
        server.server->sendPacket(makePacket(13, {console ? "true" : "false", "false", "false"}), -1);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return ctrl->consoleShown() == console; }));
    }
    // The action coders the client's door holds for the services' ids.
    std::set<oadi::Coder*> doorCoders()
    {
        std::set<oadi::Coder*> out;
        for (int id : serviceIds()) {
            const auto c = DoorPeek::coderOf(*theApp.client(), id);
            if (!c) continue;
            bool startup = false;
            for (const auto& s : startupCoders) startup = startup || s.get() == c.get();
            if (!startup) out.insert(c.get());
        }
        return out;
    }
    std::set<oadi::Coder*> only(const boost::shared_ptr<oadi::Coder>& c)
    {
        return c ? std::set<oadi::Coder*>{c.get()} : std::set<oadi::Coder*>{};
    }
    std::vector<PacketValue> requests(int id)
    {
        std::vector<PacketValue> out;
        for (const PacketValue& p : server.coder->packets())
            if (p.id == id) out.push_back(p);
        return out;
    }

    KorvoHarness h;
    testsupport::LoopbackServer server{{2, 3, 8, 19, 22, 5, 53, 100, 130, 152}};
    boost::shared_ptr<OSPCtrl> ctrl;
    std::vector<boost::shared_ptr<oadi::Coder>> startupCoders;
};

TEST_F(KorvoController, TheActionTableOpensAndClosesEachService)
{
    // Measuring in mode 0, 1 and 7.
    deliver(9, {"7", "0"});
    EXPECT_EQ(ctrl->currentAction(), OAData::Measure);
    ASSERT_TRUE(ctrl->detectorCoder());
    EXPECT_TRUE(boost::dynamic_pointer_cast<OspDetectToUCB>(ctrl->detectorCoder()->getCB()));
    EXPECT_EQ(doorCoders(), only(ctrl->detectorCoder()));

    // A calibration while measuring is open: the error, measuring kept.
    deliver(9, {"1", "0"});
    EXPECT_EQ(ctrl->currentAction(), OAData::Measure);
    EXPECT_EQ(doorCoders(), only(ctrl->detectorCoder()));
    EXPECT_EQ(testsupport::errorMessage([&] { ctrl->stereoCalibCoder(); }), "_currentAction == OAData::StereoCalib");

    deliver(9, {"7", "4"});
    EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
    EXPECT_TRUE(doorCoders().empty());
    EXPECT_FALSE(ctrl->detectorCoder());

    deliver(12, {"1"});
    deliver(9, {"7", "0"});
    ASSERT_TRUE(ctrl->reflectorCoder());
    EXPECT_EQ(doorCoders(), only(ctrl->reflectorCoder()));
    deliver(9, {"7", "4"});
    EXPECT_TRUE(doorCoders().empty());
    EXPECT_FALSE(ctrl->reflectorCoder());

    deliver(12, {"7"});
    deliver(9, {"7", "0"});
    EXPECT_EQ(ctrl->currentAction(), OAData::Measure);
    EXPECT_TRUE(doorCoders().empty());
    EXPECT_EQ(testsupport::errorMessage([&] { ctrl->endAction(OAData::Measure); }), "_pCoderDoor.get() != NULL");
    EXPECT_EQ(ctrl->currentAction(), OAData::Measure);
    // Only a measuring service of another mode gets out of it.
    deliver(12, {"0"});
    deliver(9, {"7", "0"});
    EXPECT_EQ(doorCoders(), only(ctrl->detectorCoder()));
    deliver(11, {"0", "-1"});
    EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
    EXPECT_TRUE(doorCoders().empty());

    // Each exclusive action in turn; only rigid-body editing asks for its body.
    ctrl->setStiffsetToEdit("BODY");
    const std::vector<std::pair<int, std::function<boost::shared_ptr<oadi::Coder>()>>> rows = {
        {1, [&] { return boost::shared_ptr<oadi::Coder>(ctrl->stereoCalibCoder()); }},
        {2, [&] { return boost::shared_ptr<oadi::Coder>(ctrl->tipPosCalibCoder()); }},
        {3, [&] { return boost::shared_ptr<oadi::Coder>(ctrl->tipDirCalibCoder()); }},
        {4, [&] { return boost::shared_ptr<oadi::Coder>(ctrl->rfDetectorCoder()); }},
        {5, [&] { return boost::shared_ptr<oadi::Coder>(ctrl->rfExtendCoder()); }},
        {6, [&] { return boost::shared_ptr<oadi::Coder>(ctrl->rbEditCoder()); }},
        {9, [&] { return boost::shared_ptr<oadi::Coder>(ctrl->imagePreviewCoder()); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        deliver(9, {std::to_string(row.first), "0"});
        ASSERT_EQ(ctrl->currentAction(), row.first);
        const auto coder = row.second();
        ASSERT_TRUE(coder);
        EXPECT_EQ(doorCoders(), only(coder));
        EXPECT_EQ(ctrl->coderDoor(), coder);
        // The server reports the running action again: nothing changes.
        deliver(11, {std::to_string(row.first), "2"});
        EXPECT_EQ(ctrl->coderDoor(), coder);
        // The server reports no action: the service closes.
        deliver(11, {"0", "-1"});
        EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
        EXPECT_TRUE(doorCoders().empty());
    }
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return requests(130).size() >= 1; }));
    EXPECT_EQ(requests(130), (std::vector<PacketValue>{{130, {"BODY"}}}));

    // Open-action errors leave the state as it was.
    EXPECT_EQ(testsupport::errorMessage([&] { ctrl->endAction(OAData::StereoCalib); }), "_pCoderDoor.get() != NULL");
    EXPECT_EQ(testsupport::errorMessage([&] { ctrl->checkInterfaceEnd(0); }), "what != None");
    EXPECT_NO_THROW(ctrl->checkInterfaceEnd(1));
    // Events outside the tables open nothing.
    deliver(9, {"13", "0"});
    EXPECT_TRUE(doorCoders().empty());
}

}  // namespace
