// The start-up against the scripted server: the connection to the
// configured address and port, and what resynchronize asks.
#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>
#include <fstream>

#include "comm/doortalk/UforStatusDoorCoder.h"
#include "comm/doortalk/UforStiffsetDBDoorCoder.h"
#include "comm/doortalk/UforTipDBDoorCoder.h"
#include "settings/OisSettings.h"
#include "settings/Settings.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "ui/app/DlgTipDBEdit.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/tests/KorvoHarness.h"

namespace {

using korvotest::KorvoHarness;
using testsupport::PacketValue;

class KorvoScripted : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server's side of the identification: it takes requests after it.
        server.coder->setHandler([this](const oadi::StPacket& p, unsigned int sockId) {
            const PacketValue v = testsupport::valueOf(p);
            if (v.id == 8 && v.args.size() >= 2) server.server->markIdentified(sockId, v.args[0], v.args[1]);
        });
        OisSettings chosen;
        chosen._sLanguage = "FR";
        chosen._sServerAddress = "127.0.0.1";
        chosen._nCommPort = server.port;
        std::ofstream os(h.configFile(), std::ios::binary);
        save(os, BINARY_ARCHIVE, &chosen);
    }
    // Starts the program and waits until the scripted server accepted it.
    void startConnected()
    {
        ASSERT_TRUE(h.start());
        const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
        ASSERT_TRUE(callback);
        ASSERT_TRUE(win::pumpMessagesUntil(
            [&] { return server.server->connected().size() == 1 && callback->isConnected(); }));
    }
    // The requests recorded, the identification left out.
    std::vector<PacketValue> awaitRequests(std::size_t n)
    {
        std::vector<PacketValue> out;
        const auto requests = [&] {
            out.clear();
            for (const PacketValue& p : server.coder->packets())
                if (p.id != 8) out.push_back(p);
            return out.size() >= n;
        };
        EXPECT_TRUE(win::pumpMessagesUntil(requests)) << out.size();
        return out;
    }

    KorvoHarness h;
    testsupport::LoopbackServer server{{2, 5, 8, 22, 53, 100, 152}};
};

TEST_F(KorvoScripted, TheStartUpConnectsToTheConfiguredPort)
{
    startConnected();
    EXPECT_EQ(theApp.serverPort(), server.port);
    EXPECT_EQ(theApp.controller()->oisSettings()._sLanguage, "FR");
    // The connection callback identifies first, as the system's own interface
    // ("OSP") at the program's short version.
    ASSERT_TRUE(server.awaitPackets(1));
    EXPECT_EQ(server.coder->packets().front(), (PacketValue{8, {"OSP", "1.1"}}));
}

TEST_F(KorvoScripted, ResynchronizeAsksInItsOrder)
{
    // The connection callback resynchronises once connected and identified.
    startConnected();
    const std::vector<PacketValue> expected = {
        {22, {}}, {5, {}}, {53, {}}, {100, {}}, {152, {"false"}}, {2, {"7"}}};
    EXPECT_EQ(awaitRequests(6), expected);
    theApp.resynchronize();
    const std::vector<PacketValue> with = awaitRequests(12);
    ASSERT_EQ(with.size(), 12u);
    EXPECT_EQ(std::vector<PacketValue>(with.begin() + 6, with.end()), expected);

    // Without a status coder the status request goes.
    const auto status = theApp.statusCoder();
    theApp.setStatusCoder({});
    theApp.resynchronize();
    const std::vector<PacketValue> without = awaitRequests(17);
    theApp.setStatusCoder(status);
    ASSERT_EQ(without.size(), 17u);
    EXPECT_EQ(std::vector<PacketValue>(without.begin() + 12, without.end()),
              std::vector<PacketValue>(expected.begin() + 1, expected.end()));
}

TEST_F(KorvoScripted, ExitTakesTheCodersAndTheCallbackOffTheClient)
{
    startConnected();
    ASSERT_TRUE(theApp.clientCallback());
    ASSERT_EQ(theApp.ExitInstance(), 0);
    // Only the application object holds each coder and the callback now;
    // no receiver is left on a door.
    EXPECT_EQ(theApp.statusCoder().use_count(), 1);
    // The tip coder is also the controller's and the tip list's (the
    // tip database window's, which lives until the controller goes).
    EXPECT_EQ(theApp.tipDBCoder().use_count(), 3);
    EXPECT_EQ(theApp.controller()->tipDBCoder(), theApp.tipDBCoder());
    // The controller and the rigid-body database dialog's list keep their
    // reference to the rigid-body database coder until the program lets go.
    EXPECT_EQ(theApp.stiffsetDBCoder().use_count(), 3);
    EXPECT_EQ(theApp.controller()->stiffsetDBCoder(), theApp.stiffsetDBCoder());
    EXPECT_EQ(theApp.controller()->settingsCoder().use_count(), 1);
    EXPECT_EQ(theApp.controller().use_count(), 1);
    EXPECT_EQ(theApp.clientCallback().use_count(), 1);
    EXPECT_FALSE(theApp.statusCoder()->getCB());
    EXPECT_FALSE(theApp.tipDBCoder()->getCB());
    EXPECT_FALSE(theApp.stiffsetDBCoder()->getCB());
    EXPECT_FALSE(theApp.controller()->settingsCoder()->getCB());
    EXPECT_FALSE(theApp.controller()->getCB());
    // Once the application lets go, nothing keeps the coder or the window.
    const boost::weak_ptr<oisa::UforTipDBDoorCoder> coder = theApp.tipDBCoder();
    const boost::weak_ptr<DlgTipDBEdit> window = theApp.controller()->tipDBWindow();
    EXPECT_FALSE(window.expired());
    theApp.release();
    EXPECT_TRUE(coder.expired());
    EXPECT_TRUE(window.expired());
}

}  // namespace
