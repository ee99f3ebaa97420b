/*
 * Drives the client core against a scripted peer and compares the packets it sends, by id and text
 * arguments, with the expected ones. Packets are read in the order they were sent, so a test takes
 * each expected packet before it looks for the next, and shows that nothing was sent by making one
 * known request and finding it first in line. The peer's tip lists, acknowledges and activation
 * reports feed the state under test: which tips are known, which stylus is required, which is
 * active and whether the two are acknowledged as one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "clients/measurelink/core/OAToMetroUCB.h"
#include "clients/measurelink/tests/MetroTestSupport.h"

using namespace metrotest;
using testsupport::PacketValue;

namespace {

struct Requests : ConnectedFixture {
    // Nothing was sent since the last packet read: the next one is the
    // tip-list request sent now.
    void expectNothingSent()
    {
        core->requestStylii();
        EXPECT_EQ((PacketValue{53, {}}), sent());
    }
    void sendTipList(std::initializer_list<std::string> names)
    {
        // The number of tips goes first, then four arguments for each. Except for the name they
        // are the same for every tip, so tests using this list depend on names alone.
        oadi::StPacket tips(58);
        tips.addArg(static_cast<int>(names.size()));
        for (const auto& n : names) {
            tips.addArg(n);
            tips.addArg(2.0, 5);
            tips.addArg(false);
            tips.addArg("true");
        }
        peer.send(tips);
    }
};

}  // namespace

TEST_F(Requests, PutTheirIdsAndArgumentsOnTheWire)
{
    connectIn(1);
    // Some arguments change on their way: setWCS sends its flag negated (static true goes out as
    // "false"), and detectObject puts the number of values before them, so three values give "3"
    // and three numbers, and an empty list just "0". Numbers have five decimals, but those of
    // requestStylusCalib use an exponent of three digits. The two calibrations share id 2 and
    // differ in the argument.
    const struct {
        const char* name;
        std::function<void(MetroOmbrelClient&)> request;
        PacketValue packet;
    } cases[] = {
        {"setFrameRate", [](MetroOmbrelClient& c) { c.setFrameRate(25.5); }, {4, {"25.50000"}}},
        {"setStandBy", [](MetroOmbrelClient& c) { c.setStandBy(true); }, {10, {"true"}}},
        {"openStylusDB", [](MetroOmbrelClient& c) { c.openStylusDB(); }, {18, {"openTipDB"}}},
        {"calibrateStylus", [](MetroOmbrelClient& c) { c.calibrateStylus(); }, {2, {"2"}}},
        {"calibrateOmbrelSystem", [](MetroOmbrelClient& c) { c.calibrateOmbrelSystem(); },
         {2, {"1"}}},
        {"requestStylii", [](MetroOmbrelClient& c) { c.requestStylii(); }, {53, {}}},
        {"setWCS static", [](MetroOmbrelClient& c) { c.setWCS("RF1", true); },
         {6, {"RF1", "false"}}},
        {"setWCS dynamic", [](MetroOmbrelClient& c) { c.setWCS("RF2", false); },
         {6, {"RF2", "true"}}},
        {"detectObject",
         [](MetroOmbrelClient& c) { c.detectObject("Obj", {1.5, -2, 3}, true, 7, false, true); },
         {20, {"Obj", "3", "1.50000", "-2.00000", "3.00000", "true", "7", "false", "true"}}},
        {"detectObject empty", [](MetroOmbrelClient& c) { c.detectObject("", {}, false, 0, true, false); },
         {20, {"", "0", "false", "0", "true", "false"}}},
        {"requestStylusCalib",
         [](MetroOmbrelClient& c) { c.requestStylusCalib("T1", true, 1.5, 0, -2); },
         {59, {"T1", "true", "1.500000e+000", "0.000000e+000", "-2.000000e+000"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.request(*core);
        EXPECT_EQ(c.packet, sent());
    }
}

TEST_F(Requests, CalibrationsWaitForTheirAction)
{
    connectIn(1);
    core->calibrateStylus();
    sent();
    EXPECT_EQ(2, core->getActionStatus());
    // The callback object is given no client and still reaches the core under test. The core waits
    // for the stylus calibration, so an answer about another action leaves the status at 2; the
    // matching one below moves it to 3.
    OAToMetroUCB().onActionAccept(OAData::StereoCalib, OAData::RefusedOngoing);
    EXPECT_EQ(2, core->getActionStatus());
    OAToMetroUCB().onActionAccept(OAData::TipPosCalib, OAData::Accepted);
    EXPECT_EQ(3, core->getActionStatus());

    core->calibrateOmbrelSystem();
    sent();
    // A refusal of the awaited action ends the wait too, with status 1 in place of 3.
    OAToMetroUCB().onActionAccept(OAData::StereoCalib, OAData::RefusedNotReady);
    EXPECT_EQ(1, core->getActionStatus());
}

TEST_F(Requests, BeforeTheFirstTipListOnlyTheTipListRequestAndTheRequiredStylusPass)
{
    // Connected step by step, to stop at status 1: the peer has identified itself but has sent no
    // tip list. The list at the end brings status 8.
    core = coreFor(peer.port());
    core->setInterfaceMode(1);
    core->setMetrologyId("Host");
    core->connect(true);
    peer.identify("Host");
    ASSERT_EQ(1, core->getConnectStatus());
    testsupport::LogCapture log("MeasureLink");
    core->setFrameRate(10);
    core->setStandBy(true);
    core->openStylusDB();
    core->calibrateStylus();
    core->calibrateOmbrelSystem();
    core->setWCS("RF", true);
    core->detectObject("Obj", {1}, true, 1, true, true);
    core->requestStylusCalib("T1", true, 0, 0, 0);
    core->setModeStandard(2);
    core->useStylus("");  // callers check: sent
    // This is the first packet read since the identification, so it also shows that the nine calls
    // before useStylus sent nothing.
    EXPECT_EQ((PacketValue{62, {""}}), sent());
    core->renameStylus("T1", "T5", false);
    core->deleteStylus("T1");
    // Nothing goes out yet, but the name is kept as the required stylus, in the caller's spelling,
    // until a list comes.
    core->requestUseStylus("t2", 4.0, true);
    EXPECT_EQ("t2", core->requiredStylus());
    // A calibration that was held back must not leave the core waiting for an answer: the status
    // is 0, not the 2 of a sent one.
    EXPECT_EQ(0, core->getActionStatus());
    // Requests that are held back still leave their line in the log, at level 10000 (DEBUG).
    for (const char* line : {"setFrameRate 10", "setStandBy 1", "openStylusDB", "calibrateStylus",
                             "setWCS RF 1", "deleteStylus T1", "requestUseStylus Out 0"})
        EXPECT_TRUE(log.has(10000, line)) << line;
    expectNothingSent();

    // The first list activates the stylus asked for meanwhile (any case).
    peer.sendTips();
    EXPECT_EQ((PacketValue{62, {"t2"}}), sent());
    EXPECT_EQ(8, core->getConnectStatus());
}

TEST_F(Requests, UseStylusActivatesAListedTipOrCreatesItFirst)
{
    connectIn(1);
    core->useStylus("t1");
    EXPECT_EQ((PacketValue{62, {"t1"}}), sent());
    core->useStylus("");
    EXPECT_EQ((PacketValue{62, {""}}), sent());

    // T3 is not in the list, so the request to add it (76) goes out with diameter and flag, in
    // place of the activation (62).
    core->requestUseStylus("T3", 4.5, true);
    EXPECT_EQ((PacketValue{76, {"T3", "4.50000", "true"}}), sent());
    // The acknowledge brings a new list, which activates the new tip.
    oadi::StPacket ack(55);
    // The first argument is the id of the request being acknowledged: 76 here, 50 (delete) and 51
    // (rename) in the loop below.
    ack.addArg(76);
    ack.addArg("T3");
    ack.addArg(true);
    peer.send(ack);
    EXPECT_EQ((PacketValue{53, {}}), sent());
    // The activation waits for a list that holds T3; the acknowledge alone only leads to the
    // request for that list.
    sendTipList({"T1", "T2", "T3"});
    EXPECT_EQ((PacketValue{62, {"T3"}}), sent());
    // Every change of the database asks for the list again.
    for (int request : {50, 51}) {
        oadi::StPacket changed(55);
        changed.addArg(request);
        changed.addArg("T3");
        changed.addArg(false);
        peer.send(changed);
        EXPECT_EQ((PacketValue{53, {}}), sent()) << request;
    }
}

TEST_F(Requests, RenameAndDeleteCheckTheList)
{
    connectIn(1);
    // sendTips gives T1 (3 mm, straight) and T2 (6 mm, bended).
    core->renameStylus("T1", "t2", false);  // the new name exists but for its case
    // With true as its last argument the call makes a copy under the new name, and that name must
    // be new as well; "t1" counts as taken by T1.
    core->renameStylus("T1", "t1", true);
    core->renameStylus("T7", "T9", false);  // no such tip
    core->deleteStylus("t1");               // exact names only
    core->deleteStylus("T9");
    expectNothingSent();

    // The old name is found whatever its case and goes out as the caller wrote it, while
    // deleteStylus above turned the same "t1" down.
    core->renameStylus("t1", "T9", false);
    EXPECT_EQ((PacketValue{51, {"t1", "T9"}}), sent());
    // A copy is sent as an added tip (76) that takes its diameter and flag from the listed T2: 6
    // mm, bended.
    core->renameStylus("T2", "T8", true);
    EXPECT_EQ((PacketValue{76, {"T8", "6.00000", "true"}}), sent());
    // T1 is still found after its rename was sent: the client's list changes with the next list
    // from the server, not with the request.
    core->deleteStylus("T1");
    EXPECT_EQ((PacketValue{50, {"T1"}}), sent());
}

TEST_F(Requests, TheActivationReportsAcknowledgeTheRequiredStylus)
{
    connectIn(1);
    auto activated = [&](const std::string& name) {
        oadi::StPacket packet(56);
        packet.addArg(name);
        packet.addArg(3.0, 5);
        packet.addArg(true);
        packet.addArg(true);
        peer.send(packet);
        // The report is handled apart from the test's thread, so the checks that follow each call
        // must wait until the core shows the new active stylus.
        ASSERT_TRUE(waitFor([&] { return core->activeStylus() == name; }));
    };
    EXPECT_TRUE(core->isCurrentStylusRequired());  // none required
    core->requestUseStylus("T1", 3.0, false);
    EXPECT_EQ(62, sent().id);
    EXPECT_FALSE(core->isStylusAcknowledged());
    EXPECT_FALSE(core->isCurrentStylusRequired());
    activated("T2");  // another tip: not acknowledged
    EXPECT_FALSE(core->isStylusAcknowledged());
    EXPECT_EQ("T1", core->requiredStylus());
    activated("T1");
    EXPECT_TRUE(core->isStylusAcknowledged());
    EXPECT_TRUE(core->isCurrentStylusRequired());
    // Acknowledged, the required stylus follows the active one.
    activated("T2");
    // Here T2 replaces T1 without any request, and the required stylus moves with it. While T1 was
    // still unacknowledged, the same report left the required stylus alone.
    EXPECT_EQ("T2", core->requiredStylus());
    EXPECT_TRUE(core->isStylusAcknowledged());

    // Asking for a calibration makes its tip the required one, so T2, active until now, no longer
    // counts as acknowledged until T1 is reported.
    core->requestStylusCalib("T1", true, 0, 0, 0);
    EXPECT_EQ(59, sent().id);
    EXPECT_FALSE(core->isStylusAcknowledged());
    activated("T1");
    EXPECT_TRUE(core->isStylusAcknowledged());
}

// useStylus finds a tip whatever the case of its letters; the activation
// report acknowledges it the same way, in the server's spelling.
TEST_F(Requests, AnActivationSpelledInAnotherCaseAcknowledges)
{
    connectIn(1);
    core->requestUseStylus("t1", 3.0, false);
    EXPECT_EQ((PacketValue{62, {"t1"}}), sent());  // T1 is listed: activated, not added
    oadi::StPacket packet(56);
    packet.addArg("T1");
    packet.addArg(3.0, 5);
    packet.addArg(true);
    packet.addArg(true);
    peer.send(packet);
    ASSERT_TRUE(waitFor([&] { return core->activeStylus() == "T1"; }));
    EXPECT_TRUE(core->isStylusAcknowledged());
    EXPECT_TRUE(core->isCurrentStylusRequired());
}
