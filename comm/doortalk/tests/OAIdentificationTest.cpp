/*
 * Runs the identification handshake over real local connections between one server end and two
 * client ends. A client's onIdentify reaches the controller, which compares the version and
 * answers through the server's coder, and the answer lands in the client's event log. Delivery is
 * asynchronous, so the tests pump messages until a log holds the expected number of calls and then
 * compare the whole log. The coder's reserved destination is the state both tests follow: it
 * decides whether a reply goes to one connection or is broadcast.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <string>
#include <vector>

#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/doortalk/UforOADoorCoder.h"
#include "comm/doortalk/tests/OARecorders.h"
#include "comm/netlink/OwadClient.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/TestSupport.h"

namespace {

const char* const kServerVersion = "1.1.1112";

// The controller's answer to an identification: accepted for the server's
// own version, incompatible otherwise.
struct IdentifyingController : OARequestLog {
    void onIdentify(const std::string& name, std::string version) override
    {
        // Logged before answering, so the identification stands ahead of later requests in the
        // list the test compares.
        OARequestLog::onIdentify(name, version);
        if (version == kServerVersion)
            coder->onIdentify(true, IdentificationOk);
        else
            coder->onIdentify(false, IncompatibleVersion);
    }
    // Not owned. OAServerEnd sets it before installing the controller as callback, because
    // onIdentify uses it without a null check.
    oisa::OAForUDoorCoder* coder = nullptr;
};

struct OAServerEnd {
    OAServerEnd()
    {
        controller->coder = coder.get();
        coder->setCallback(controller);
        server->setListenAddress("127.0.0.1");
        server->addCoder(coder, server, -1);
        // Port 0 lets the system pick a free port; clients ask getLocalPort for the real one.
        server->start(0);
    }
    // Takes down in the reverse order of the constructor: connections first, then the coder's
    // registration, then the callback.
    ~OAServerEnd()
    {
        server->stop();
        server->removeAllCoders();
        coder->removeCB();
    }
    boost::shared_ptr<testsupport::WatchedServer> server =
        boost::make_shared<testsupport::WatchedServer>();
    boost::shared_ptr<oisa::OAForUDoorCoder> coder = boost::make_shared<oisa::OAForUDoorCoder>();
    boost::shared_ptr<IdentifyingController> controller =
        boost::make_shared<IdentifyingController>();
};

struct OAClientEnd {
    OAClientEnd()
    {
        coder->setCallback(events);
        client->setCallback(receiver);
        client->addCoder(coder, client, -1);
    }
    ~OAClientEnd()
    {
        client->removeAllCoders();
        client->clearCB();
    }
    // Connects and answers the server's id of this connection.
    unsigned int connect(OAServerEnd& end)
    {
        // Taken before start, so the wait below looks for one connection more than there were:
        // with one client present it needs two entries.
        const std::size_t before = end.server->connected().size();
        client->start("127.0.0.1", end.server->getLocalPort());
        EXPECT_TRUE(win::pumpMessagesUntil([&] {
            return receiver->count() >= 1 && end.server->connected().size() > before;
        }));
        // A failed EXPECT does not leave the function, so the list can still be empty here and
        // back() would then be undefined. The last entry is the new connection as long as clients
        // connect one after the other.
        return end.server->connected().empty() ? 0 : end.server->connected().back();
    }
    // Counts from the start of the log, not from the last wait: after one answer, the next event
    // is awaited with 2.
    bool awaitEvents(std::size_t n)
    {
        return win::pumpMessagesUntil([&] { return events->calls.size() >= n; });
    }
    boost::shared_ptr<ows::OwadClient> client = boost::make_shared<ows::OwadClient>();
    boost::shared_ptr<oisa::UforOADoorCoder> coder = boost::make_shared<oisa::UforOADoorCoder>();
    boost::shared_ptr<OAEventLog> events = boost::make_shared<OAEventLog>();
    boost::shared_ptr<testsupport::RecordingReceiver> receiver =
        boost::make_shared<testsupport::RecordingReceiver>();
};

}  // namespace

// Of two clients, the one that identifies itself alone hears the answer and
// is marked; the other's requests stay behind the gate.
TEST(OAIdentification, AnswerGoesToTheRequesterAlone)
{
    testsupport::LogCapture netLog("NetLink");
    OAServerEnd server;
    OAClientEnd a, b;
    const unsigned int idA = a.connect(server);
    const unsigned int idB = b.connect(server);
    ASSERT_NE(idA, idB);

    a.coder->onIdentify("Korvo", kServerVersion);
    ASSERT_TRUE(a.awaitEvents(1));
    EXPECT_EQ(a.events->calls, std::vector<std::string>{"onIdentify true 0"});
    EXPECT_TRUE(server.server->isIdentified(idA));
    std::string name, version;
    ASSERT_TRUE(server.server->identification(idA, name, version));
    EXPECT_EQ(name + " " + version, std::string("Korvo ") + kServerVersion);
    EXPECT_FALSE(server.server->isIdentified(idB));
    EXPECT_EQ(server.coder->reservedSockId(), oadi::Coder::kNoDestination);

    // B's request is dropped; an identified request passes.
    b.coder->onAction(OAData::Measure);
    // A dropped request calls nothing, so the log line is the sign that it was handled. Waiting
    // for it first means the exact list below would show the request had it passed.
    ASSERT_TRUE(win::pumpMessagesUntil(
        [&] { return netLog.contains("request before identification dropped"); }));
    a.coder->onAction(OAData::StereoCalib);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return server.controller->calls.size() >= 2; }));
    EXPECT_EQ(server.controller->calls,
              (std::vector<std::string>{"onIdentify [Korvo] [1.1.1112]", "onAction 1"}));

    // A client of another version is told so, alone, and stays outside.
    b.coder->onIdentify("Old", "1.0.900");
    ASSERT_TRUE(b.awaitEvents(1));
    EXPECT_EQ(b.events->calls, std::vector<std::string>{"onIdentify false 2"});
    EXPECT_FALSE(server.server->isIdentified(idB));

    // A broadcast reaches the identified client alone; a reply for B
    // reaches B (and comes after the broadcast was sent).
    server.coder->onUserLevel(3);
    // Applies to the reply below, which would otherwise be a broadcast and reach A as well.
    server.coder->reserveDestSockId(idB);
    server.coder->onActionAccept(OAData::Measure, OAData::RefusedOngoing);
    ASSERT_TRUE(a.awaitEvents(2));
    ASSERT_TRUE(b.awaitEvents(2));
    EXPECT_EQ(a.events->calls, (std::vector<std::string>{"onIdentify true 0", "onUserLevel 3"}));
    EXPECT_EQ(b.events->calls,
              (std::vector<std::string>{"onIdentify false 2", "onActionAccept 7 1"}));
}

// A refusal to a reserved connection releases it: the next acceptance goes
// to every connection. An identification restores the reservation it found.
TEST(OAIdentification, RefusalReleasesTheReservation)
{
    OAServerEnd server;
    OAClientEnd a, b;
    const unsigned int idA = a.connect(server);
    b.connect(server);
    a.coder->onIdentify("A", kServerVersion);
    b.coder->onIdentify("B", kServerVersion);
    ASSERT_TRUE(a.awaitEvents(1));
    ASSERT_TRUE(b.awaitEvents(1));

    server.coder->reserveDestSockId(idA);
    // B's answer must not go to A, which is reserved at this moment; afterwards the reservation is
    // A's again.
    b.coder->onIdentify("B", kServerVersion);
    ASSERT_TRUE(b.awaitEvents(2));
    EXPECT_EQ(server.coder->reservedSockId(), idA);

    server.coder->onActionAccept(OAData::Measure, OAData::RefusedOngoing);
    EXPECT_EQ(server.coder->reservedSockId(), oadi::Coder::kNoDestination);
    server.coder->onActionAccept(OAData::Measure, OAData::Accepted);
    // A has its identification, the refusal and the acceptance; B has two identifications and the
    // acceptance. Both make three.
    ASSERT_TRUE(a.awaitEvents(3));
    ASSERT_TRUE(b.awaitEvents(3));
    EXPECT_EQ(a.events->calls, (std::vector<std::string>{"onIdentify true 0", "onActionAccept 7 1",
                                                         "onActionAccept 7 0"}));
    EXPECT_EQ(b.events->calls, (std::vector<std::string>{"onIdentify true 0", "onIdentify true 0",
                                                         "onActionAccept 7 0"}));
}
