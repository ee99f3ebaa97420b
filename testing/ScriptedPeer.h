#pragma once

// A scripted server of the service protocol on a loopback socket, for tests
// of clients: the test reads the client's packets and writes the answers.
// Every wait has a real-time limit. Tests that include this link NetLink and
// Oadi.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "comm/netlink/StreamConverter.h"
#include "comm/oadi/StPacket.h"
#include "testing/NetLinkTestSupport.h"

namespace testsupport {

// A scripted server on a raw socket: the test reads the client's packets
// and writes the answers itself.
struct ScriptedPeer {
    testsupport::RawSocket listener = testsupport::RawSocket::listenOn();
    testsupport::RawSocket conn;
    std::string bytes;

    unsigned short port() const { return listener.port(); }
    bool accept()
    {
        conn = listener.accept();
        return conn.valid();
    }
    // The next packet, or id -1 when none came within the limit.
    testsupport::PacketValue next()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            oadi::StPacket packet;
            std::string residue;
            if (ows::streamToPacket(bytes, packet, residue) == ows::PacketRead) {
                bytes = residue;
                return testsupport::valueOf(packet);
            }
            if (std::chrono::steady_clock::now() >= deadline) return {-1, {}};
            const std::string more = conn.receive(1, std::chrono::milliseconds(100));
            if (more.empty() && !conn.valid()) return {-1, {}};
            bytes += more;
        }
    }
    std::vector<int> nextIds(std::size_t n)
    {
        std::vector<int> ids;
        while (ids.size() < n) ids.push_back(next().id);
        return ids;
    }
    void send(const oadi::StPacket& packet) { EXPECT_TRUE(conn.sendAll(testsupport::wireOf(packet))); }
    void answerIdentify(bool ok, int code)
    {
        oadi::StPacket answer(17);
        answer.addArg(ok);
        answer.addArg(code);
        send(answer);
    }
    void sendTips()
    {
        oadi::StPacket tips(58);
        tips.addArg(2);
        tips.addArg("T1");
        tips.addArg(3.0, 5);
        tips.addArg(false);
        tips.addArg(true);
        tips.addArg("T2");
        tips.addArg(6.0, 5);
        tips.addArg(true);
        tips.addArg("?");
        send(tips);
    }
    // Accepts, reads the identification and answers it as told, then
    // reads the requests that follow (22, and 53 when accepted).
    void identify(const std::string& name, bool ok = true, int code = 0)
    {
        ASSERT_TRUE(accept());
        EXPECT_EQ((testsupport::PacketValue{8, {name, "1.1.0"}}), next());
        answerIdentify(ok, code);
        EXPECT_EQ((ok ? std::vector<int>{22, 53} : std::vector<int>{22}), nextIds(ok ? 2 : 1));
    }
};

}  // namespace testsupport
