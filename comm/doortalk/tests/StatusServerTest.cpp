/*
 * Exercises the status and probe-button coders over real loopback connections, with one server and
 * two clients in the same process. A test makes calls on the server's coders, and the clients'
 * callbacks turn what arrives into lines of text that are compared as whole lists. Delivery is
 * asynchronous, so a check of a list follows a wait that pumps messages until enough entries have
 * come in. Clients must connect one after the other, because a connection's id is read from the
 * end of the server's list.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <string>
#include <vector>

#include "comm/doortalk/ProbeForUDoorCoder.h"
#include "comm/doortalk/StatusForUDoorCoder.h"
#include "comm/doortalk/UforProbeDoorCoder.h"
#include "comm/doortalk/UforStatusDoorCoder.h"
#include "comm/doortalk/tests/MeasureRecorders.h"
#include "comm/netlink/OwadClient.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/TestSupport.h"

namespace {

// A real server door with the status and probe-button server coders.
struct StatusServerEnd {
    // The callback and both coders are in place before start, so the first client to connect
    // already finds them. Port 0 lets the system pick a free port, which clients then read through
    // getLocalPort.
    StatusServerEnd()
    {
        status->setCallback(requests);
        server->setListenAddress("127.0.0.1");
        server->addCoder(status, server, -1);
        server->addCoder(probe, server, -1);
        server->start(0);
    }
    ~StatusServerEnd()
    {
        server->stop();
        server->removeAllCoders();
    }
    bool awaitRequests(std::size_t n)
    {
        return win::pumpMessagesUntil([&] { return requests->calls.size() >= n; });
    }
    boost::shared_ptr<testsupport::WatchedServer> server =
        boost::make_shared<testsupport::WatchedServer>();
    boost::shared_ptr<oisa::StatusForUDoorCoder> status =
        boost::make_shared<oisa::StatusForUDoorCoder>();
    boost::shared_ptr<oisa::ProbeForUDoorCoder> probe =
        boost::make_shared<oisa::ProbeForUDoorCoder>();
    boost::shared_ptr<StatusRequestLog> requests = boost::make_shared<StatusRequestLog>();
};

// A client with the status and probe-button user coders, both logging to
// one record.
struct StatusClientEnd {
    struct Events : StatusEventLog {};
    struct Buttons : ProbeEventLog {
        explicit Buttons(testsupport::CallLog& into) : _into(into) {}
        void onProbeOk() override { _into.add("onProbeOk"); }
        void onProbeCancel() override { _into.add("onProbeCancel"); }
        void onProbeOkLong() override { _into.add("onProbeOkLong"); }
        void onProbeCancelLong() override { _into.add("onProbeCancelLong"); }
        testsupport::CallLog& _into;
    };
    StatusClientEnd()
    {
        status->setCallback(events);
        probe->setCallback(buttons);
        client->setCallback(receiver);
        client->addCoder(status, client, -1);
        client->addCoder(probe, client, -1);
    }
    ~StatusClientEnd()
    {
        client->removeAllCoders();
        client->clearCB();
    }
    // Connects; the server marks the connection identified.
    unsigned int connect(StatusServerEnd& end, const std::string& name)
    {
        // Taken before start, so the wait below can only be met by a connection made after this
        // point, even when another client is already on the list.
        const std::size_t before = end.server->connected().size();
        client->start("127.0.0.1", end.server->getLocalPort());
        EXPECT_TRUE(win::pumpMessagesUntil([&] {
            return receiver->count() >= 1 && end.server->connected().size() > before;
        }));
        // The wait above is a non-fatal check, so the code goes on after a timeout; an empty list
        // then gives 0 instead of a call to back() on an empty vector.
        const unsigned int id = end.server->connected().empty() ? 0 : end.server->connected().back();
        end.server->markIdentified(id, name, "1.1.1112");
        return id;
    }
    // n is the total since this client was made, not the number of new events. A true result only
    // says that at least n have come, so an exact check needs the full list as well.
    bool awaitEvents(std::size_t n)
    {
        return win::pumpMessagesUntil([&] { return events->calls.size() >= n; });
    }
    boost::shared_ptr<ows::OwadClient> client = boost::make_shared<ows::OwadClient>();
    boost::shared_ptr<oisa::UforStatusDoorCoder> status =
        boost::make_shared<oisa::UforStatusDoorCoder>();
    boost::shared_ptr<oisa::UforProbeDoorCoder> probe =
        boost::make_shared<oisa::UforProbeDoorCoder>();
    boost::shared_ptr<Events> events = boost::make_shared<Events>();
    // Built from *events, so events must stay declared above it: members are initialised in
    // declaration order.
    boost::shared_ptr<Buttons> buttons = boost::make_shared<Buttons>(*events);
    boost::shared_ptr<testsupport::RecordingReceiver> receiver =
        boost::make_shared<testsupport::RecordingReceiver>();
};

}  // namespace

// Without a request every status reaches both clients; after B's request
// the four statuses go to B alone, once each, a repeat to both; after the
// fourth everything reaches both again.
TEST(StatusServer, RequestIsAnsweredToTheRequesterAlone)
{
    StatusServerEnd server;
    StatusClientEnd a, b;
    a.connect(server, "A");
    b.connect(server, "B");

    server.status->onProbeStatus(StatusData::ProbeStatusInitial);
    ASSERT_TRUE(a.awaitEvents(1));
    ASSERT_TRUE(b.awaitEvents(1));

    b.status->onGetStatus();
    ASSERT_TRUE(server.awaitRequests(1));
    // Four kinds are answered once per request: sensor, probe, probe detect and CS. SensorFound
    // uses up the sensor answer, so SensorReadyFirst is broadcast although the cycle is still
    // open; onCSStatus is the fourth and closes it.
    server.status->onSensorStatus(StatusData::SensorFound);
    server.status->onSensorStatus(StatusData::SensorReadyFirst);  // repeat: both
    server.status->onProbeStatus(StatusData::ProbeReadyForTipCalib);
    server.status->onTipStatus(StatusData::NoTip);  // never reserved: both
    server.status->onProbeDetectStatus(StatusData::ProbeDetectNone);
    server.status->onCSStatus(StatusData::NoCS, 3);
    server.status->onWarming(11);
    server.status->onSensorStatus(static_cast<StatusData::SensorStatus>(14));
    // B gets the first broadcast and all eight calls after its request, 1 + 8 = 9. A misses the
    // four reserved ones, 9 - 4 = 5.
    ASSERT_TRUE(b.awaitEvents(9));
    ASSERT_TRUE(a.awaitEvents(5));
    EXPECT_EQ(a.events->calls,
              (std::vector<std::string>{"onProbeStatus 1", "onSensorStatus 13", "onTipStatus 0",
                                        "onWarming 11", "onSensorStatus 14"}));
    EXPECT_EQ(b.events->calls,
              (std::vector<std::string>{"onProbeStatus 1", "onSensorStatus 3",
                                        "onSensorStatus 13", "onProbeStatus 13", "onTipStatus 0",
                                        "onProbeDetectStatus 0", "onCSStatus 0 3", "onWarming 11",
                                        "onSensorStatus 14"}));
}

// A requester that leaves mid-cycle: the next status reaches the client
// that stayed, and the cycle is over.
TEST(StatusServer, CycleOfALeftRequesterEnds)
{
    StatusServerEnd server;
    StatusClientEnd a, b;
    a.connect(server, "A");
    const unsigned int idB = b.connect(server, "B");
    b.status->onGetStatus();
    ASSERT_TRUE(server.awaitRequests(1));
    server.status->onSensorStatus(StatusData::SensorFound);
    server.status->onProbeStatus(StatusData::ProbeStatusInitial);
    ASSERT_TRUE(b.awaitEvents(2));
    b.client->stop();
    // Until the server has seen the connection go, B could still count as the requester, so the
    // next status waits for this.
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !server.server->disconnected().empty(); }));
    EXPECT_EQ(server.server->disconnected(), std::vector<unsigned int>{idB});

    server.status->onSensorStatus(StatusData::SensorReadyFirst);
    ASSERT_TRUE(a.awaitEvents(1));
    EXPECT_EQ(a.events->calls, std::vector<std::string>{"onSensorStatus 13"});
    EXPECT_EQ(server.status->reservedSockId(), oadi::Coder::kNoDestination);
    // B's cycle had not yet answered this kind, so an open cycle would reserve it for B. Its
    // arrival at A shows that it is broadcast again.
    server.status->onCSStatus(StatusData::NoCS, 0);
    ASSERT_TRUE(a.awaitEvents(2));
}

// The probe's buttons reach both clients, once each, in order.
TEST(StatusServer, ProbeButtonsReachEveryClient)
{
    StatusServerEnd server;
    StatusClientEnd a, b;
    a.connect(server, "A");
    b.connect(server, "B");
    server.probe->onProbeOk();
    server.probe->onProbeCancel();
    server.probe->onProbeOkLong();
    server.probe->onProbeCancelLong();
    // Waiting for this fifth entry also catches duplicates: a button delivered twice would push
    // the marker to sixth place, and the list would differ from the expected one.
    server.status->onWarming(1);  // a marker after the buttons
    ASSERT_TRUE(a.awaitEvents(5));
    ASSERT_TRUE(b.awaitEvents(5));
    const std::vector<std::string> expected = {"onProbeOk", "onProbeCancel", "onProbeOkLong",
                                               "onProbeCancelLong", "onWarming 1"};
    EXPECT_EQ(a.events->calls, expected);
    EXPECT_EQ(b.events->calls, expected);
}
