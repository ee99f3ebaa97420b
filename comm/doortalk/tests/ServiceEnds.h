/*
 * Runs a server and its clients in one process over the loopback address, so everything that waits
 * for traffic must pump window messages. A test builds the server end, adds its own coders to both
 * ends, then calls join for each client. The join waits for the connection, sends the
 * identification and waits until the reply shows up in the client's log.
 */
#pragma once

// A real server and real clients for the services' end-to-end tests: the
// application-control coders on both ends identify every client, and each
// test adds the coders of its own service.

#include <boost/make_shared.hpp>
#include <string>

#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/doortalk/UforOADoorCoder.h"
#include "comm/doortalk/tests/OARecorders.h"
#include "comm/netlink/OwadClient.h"
#include "platform/win/Window.h"
#include "testing/NetLinkTestSupport.h"

// Accepts every identification.
struct AcceptingController : oisa::UtoOACB {
    void onIdentify(const std::string&, std::string) override
    {
        coder->onIdentify(true, IdentificationOk);
    }
    // Not owned. ServiceServerEnd sets it before the server starts and holds both objects,
    // destroying the controller before the coder.
    oisa::OAForUDoorCoder* coder = nullptr;
};

struct ServiceServerEnd {
    ServiceServerEnd()
    {
        controller->coder = oaCoder.get();
        oaCoder->setCallback(controller);
        server->setListenAddress("127.0.0.1");
        server->addCoder(oaCoder, server, -1);
        // Port 0 asks for a free port, so clients read the real one from getLocalPort.
        server->start(0);
    }
    ~ServiceServerEnd()
    {
        server->stop();
        server->removeAllCoders();
        oaCoder->removeCB();
    }
    void add(boost::shared_ptr<oadi::Coder> coder) { server->addCoder(coder, server, -1); }

    boost::shared_ptr<testsupport::WatchedServer> server =
        boost::make_shared<testsupport::WatchedServer>();
    boost::shared_ptr<oisa::OAForUDoorCoder> oaCoder = boost::make_shared<oisa::OAForUDoorCoder>();
    boost::shared_ptr<AcceptingController> controller = boost::make_shared<AcceptingController>();
};

struct ServiceClientEnd {
    ServiceClientEnd()
    {
        oaCoder->setCallback(oaEvents);
        client->setCallback(receiver);
        client->addCoder(oaCoder, client, -1);
    }
    ~ServiceClientEnd()
    {
        client->removeAllCoders();
        client->clearCB();
    }
    void add(boost::shared_ptr<oadi::Coder> coder) { client->addCoder(coder, client, -1); }

    // Connects, identifies and answers the server's id of this connection.
    unsigned int join(ServiceServerEnd& end)
    {
        // The new connection is recognised by the list growing past this count, so clients must
        // join one at a time.
        const std::size_t before = end.server->connected().size();
        client->start("127.0.0.1", end.server->getLocalPort());
        EXPECT_TRUE(win::pumpMessagesUntil([&] {
            return receiver->count() >= 1 && end.server->connected().size() > before;
        }));
        // Still reached after a failed wait, because EXPECT does not stop the test; the guard
        // avoids calling back() on an empty list.
        const unsigned int id =
            end.server->connected().empty() ? 0 : end.server->connected().back();
        oaCoder->onIdentify("Client", "1.1.1112");
        EXPECT_TRUE(win::pumpMessagesUntil([&] { return !oaEvents->calls.empty(); }));
        return id;
    }

    boost::shared_ptr<ows::OwadClient> client = boost::make_shared<ows::OwadClient>();
    boost::shared_ptr<oisa::UforOADoorCoder> oaCoder = boost::make_shared<oisa::UforOADoorCoder>();
    boost::shared_ptr<OAEventLog> oaEvents = boost::make_shared<OAEventLog>();
    boost::shared_ptr<testsupport::RecordingReceiver> receiver =
        boost::make_shared<testsupport::RecordingReceiver>();
};
