/*
 * Exercises the registry of base units, the CmdRouting callbacks and the writer of .bcfg files.
 * Some tests send real commands to the simulated unit and wait with settled(); others place reply
 * bytes in the serial manager and call a routing handler directly, as if a command had just
 * finished. The serial manager and the registry are reached through global accessors, so bytes
 * left by one step are visible to the next; reply() therefore clears before it fills, and tests
 * end a series of replies with an empty one.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "platform/portlib/Rs232.h"
#include "serial/BaseCmd.h"
#include "serial/CmdRouting.h"
#include "serial/LineTalkError.h"
#include "serial/tests/EyesOnSim.h"
#include "testing/TestSupport.h"

namespace {

using eyestest::Report;
using eyestest::serializer;
using testsupport::raises;

class BaseRegistryTest : public eyestest::EyesOnSimTest {
protected:
    // The reply bytes the serial manager holds for the step just settled.
    static void reply(const std::vector<unsigned char>& bytes)
    {
        CSerialComManager& manager = CSerialComManager::getInstance();
        // Without the clear, the new bytes would follow those of the previous step, and the reply
        // length that the handlers check would be wrong.
        manager.ClearReceivedData();
        for (unsigned char b : bytes) manager.AddReceivedData(b);
    }
    // Splits at '\n' without keeping it. A final newline adds no empty element: "a\nb\n" and
    // "a\nb" both give {"a", "b"}, and an empty text gives an empty vector.
    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> out;
        std::string::size_type at = 0;
        for (std::string::size_type end; (end = text.find('\n', at)) != std::string::npos;
             at = end + 1)
            out.push_back(text.substr(at, end - at));
        // Only text after the last newline is left here, so a last line without an ending is still
        // returned.
        if (at < text.size()) out.push_back(text.substr(at));
        return out;
    }
};

std::list<unsigned char> registryList(bool connected)
{
    // The list starts with a 9 that no expected result contains, so a call that appended to the
    // list instead of replacing its content would fail the comparisons.
    std::list<unsigned char> addresses{9};
    if (connected)
        oeBaseServer().getListConnectedBases(addresses);
    else
        oeBaseServer().getListBases(addresses);
    return addresses;
}

TEST_F(BaseRegistryTest, BasesAreHeldByLogicalAddress)
{
    OEBaseServer& registry = oeBaseServer();
    // This call is not expected to raise, so the fixture has already created a base at address 0.
    // The repeated call then finds none.
    registry.destroyBase(0);
    EXPECT_TRUE(raises<LineTalkError>([&] { registry.destroyBase(0); }, "base not created"));
    EXPECT_TRUE(raises<LineTalkError>([&] { registry.getBase(0); }, "base not created"));
    // Created in the order 5, 1, 3, so that the expected list {1, 3, 5} shows sorting by address
    // and not by creation.
    registry.createBase(5);
    registry.createBase(1);
    OmbrelEyesBase& three = registry.createBase(3);
    // A second creation at an occupied address raises and leaves the first object in place; the
    // next line compares addresses to prove it.
    EXPECT_TRUE(raises<LineTalkError>([&] { registry.createBase(3); }, "base already created"));
    EXPECT_EQ(&registry.getBase(3), &three);
    EXPECT_EQ(three.getLogicalAddress(), 3);
    EXPECT_EQ(registryList(false), (std::list<unsigned char>{1, 3, 5}));
    // Address 8 is refused as out of range, which is a different error from "base not created".
    // Even baseExists() raises here instead of answering false.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { registry.baseExists(8); }, [&] { registry.getBase(8); },
             [&] { registry.createBase(8); }, [&] { registry.destroyBase(255); }})
        EXPECT_TRUE(raises<LineTalkError>(call, "invalid logical address"));

    // Connected: a command of the base succeeded last.
    EXPECT_TRUE(registryList(true).empty());
    // Bases 1 and 3 exist but have had no successful command, so only 5 appears in the connected
    // list once the command has settled.
    registry.getBase(5).switchOnCameras();
    ASSERT_TRUE(settled());
    EXPECT_EQ(registryList(true), (std::list<unsigned char>{5}));
    registry.destroyBase(3);
    EXPECT_FALSE(registry.baseExists(3));
    EXPECT_EQ(registryList(false), (std::list<unsigned char>{1, 5}));
}

TEST_F(BaseRegistryTest, ResetOnAPortThatCannotBeOpened)
{
    OEBaseServer& registry = oeBaseServer();
    std::string port;
    registry.getSerialComPort(port);
    EXPECT_EQ(port, "COM1");
    EXPECT_NE(registry.getSerialPortHandle(), nullptr);
    portlib::setPortPath("COM8", "/nonexistent/tty-for-test");
    EXPECT_TRUE(raises<LineTalkError>([&] { registry.reset("COM8"); }, "invalid serial port"));
    portlib::setPortPath("COM8", "");
    // A failed reset does not fall back to the port that was open before: COM1 is gone too, and
    // the port name and the base's commands raise until a later reset succeeds.
    EXPECT_FALSE(registry.isSerialPortInitialized());
    EXPECT_TRUE(raises<LineTalkError>([&] { registry.getSerialComPort(port); },
                                      "serial port not initialized"));
    EXPECT_TRUE(raises<LineTalkError>([&] { base->softwareTrigger(); },
                                      "serial port not initialized"));
    EXPECT_TRUE(raises<LineTalkError>([&] { base->readCam0Temperature(500); },
                                      "serial port not initialized"));
    registry.reset("COM1");
    EXPECT_TRUE(registry.isSerialPortInitialized());
}

TEST_F(BaseRegistryTest, TwoByteRepliesOfAnotherLengthReachTheFailures)
{
    // A reset seen, so that the default flash values come into force as read.
    CmdRouting::onHardReset(0, 22, 0);
    // One query: the generator of its command, the correct two-byte reply, a getter for the
    // decoded value, and the value that getter must give.
    struct Query {
        void (CmdSerializer::*gen)(unsigned char, BaseCmd&);
        std::vector<unsigned char> bytes;
        std::function<unsigned()> read;
        unsigned expected;
    };
    // Replies are low byte first: {0x34, 0x12} is 0x1234. The frequency byte 0x52 holds receive
    // channel 5 in its high half and transmit channel 2 in its low half. A default width of 80
    // reads as 20 (divided by 4), and a default period of 25 as 100 (times 4).
    const std::vector<Query> queries = {
        {&CmdSerializer::genCmdGetPhysicalAddress, {0x34, 0x12},
         [&] { return base->getPhysicalAddress(); }, 0x1234},
        {&CmdSerializer::genCmdGetRadioFrequencies, {0x52, 0},
         [&] { return base->getRxRadioFrequency() * 16u + base->getTxRadioFrequency(); }, 0x52},
        {&CmdSerializer::genCmdGetStatusRegContent, {0x00, 0x84},
         [&] { return unsigned(base->isRadioActive()); }, 1},
        {&CmdSerializer::genCmdGetCountryCode, {7, 0},
         [&] { return unsigned(base->getCountryCode()); }, 5},
        {&CmdSerializer::genCmdGetDefaultFlashPulseWidth, {80, 0},
         [&] { return base->getDefaultFlashPulseWidth(); }, 20},
        {&CmdSerializer::genCmdGetDefaultFlashPeriod, {25, 0},
         [&] { return base->getDefaultFlashPeriod(); }, 100},
    };
    for (const Query& q : queries) {
        BaseCmd cmd;
        (serializer().*q.gen)(0, cmd);
        SCOPED_TRACE(cmd.getId());
        // Lengths 1 and 3 lie on either side of the accepted 2. They run before the correct reply,
        // so this loop has not yet supplied a good value when read() must throw.
        for (std::size_t length : {1u, 3u}) {
            std::vector<unsigned char> bytes = q.bytes;
            // Cuts the reply to its first byte or pads it with one 0x11; for the address query
            // that gives {0x34} and {0x34, 0x12, 0x11}.
            bytes.resize(length, 0x11);
            reply(bytes);
            // Cleared for each length, because the comparison below expects exactly one report.
            reports.clear();
            CmdRouting::onFinalSuccess(serializer(), cmd, 0, 0);
            // The failure aborts the commander's (here empty) sequence.
            EXPECT_EQ(reports, (std::vector<Report>{{"error", BaseCmd::NoBaseCmd, 0}}));
            EXPECT_FALSE(base->isBaseConnected());
            EXPECT_THROW(q.read(), LineTalkError);
        }
        // The same command with the right length makes the base connected again, so a malformed
        // reply does not block later ones.
        reply(q.bytes);
        CmdRouting::onFinalSuccess(serializer(), cmd, 0, 0);
        EXPECT_EQ(q.read(), q.expected);
        EXPECT_TRUE(base->isBaseConnected());
    }
    reply({});
}

TEST_F(BaseRegistryTest, DefaultsComeIntoForceOnlyWithAReset)
{
    BaseCmd cmd;
    serializer().genCmdGetDefaultFlashPulseWidth(0, cmd);
    reply({80, 0});
    CmdRouting::onFinalSuccess(serializer(), cmd, 0, 0);
    reply({});
    // The reply has already been accepted, yet the default stays unreadable until a reset has been
    // seen.
    EXPECT_TRUE(raises<LineTalkError>([&] { base->getDefaultFlashPulseWidth(); },
                                      "you have to call requestConnection method before"));
    // The reset brings the stored 80 into force as 20, both as the default width and as the
    // current one.
    CmdRouting::onHardReset(0, 26, 0);
    EXPECT_EQ(base->getDefaultFlashPulseWidth(), 20u);
    EXPECT_EQ(base->getFlashPulseWidth(), 20u);
    // Version 26 counts as unsupported and 25 as supported, and each reset replaces the version
    // judged.
    EXPECT_FALSE(base->isFirmwareVersionSupported());
    CmdRouting::onHardReset(0, 25, 0);
    EXPECT_TRUE(base->isFirmwareVersionSupported());
}

TEST_F(BaseRegistryTest, RoutingReachesTheCommanderOfTheAddress)
{
    OmbrelEyesBase& six = oeBaseServer().createBase(6);
    // A soft reset of the receiver frequencies changes the base's own.
    BaseCmd cmd;
    serializer().genCmdSetProbeReceiverFrequencies(6, 99, 3, 5, cmd);
    CmdRouting::onSoftReset(serializer(), cmd, 6, 0);
    EXPECT_EQ(six.getRxRadioFrequency(), 3);
    EXPECT_EQ(six.getTxRadioFrequency(), 5);
    // The version and CRC of a software reset come with the message.
    serializer().genCmdSoftwareResetBase(6, cmd);
    // The low part of the message value, 0x0019, is the firmware version 25; the 0x00AA above it
    // does not disturb the result.
    CmdRouting::onSoftReset(serializer(), cmd, 6, 0x00AA0019);
    EXPECT_EQ(six.getFirmwareVersion(), 25);
    // A unit of no commander: the serializer's handler catches the error.
    serializer().genCmdSwitchOnCameras(4, cmd);
    EXPECT_TRUE(raises<LineTalkError>([&] { CmdRouting::onFinalSuccess(serializer(), cmd, 0, 0); },
                                      "base not created"));
    // Timer number 12 gives "base not created" and not "invalid logical address", so it is mapped
    // to a base address before the lookup.
    EXPECT_TRUE(raises<LineTalkError>([&] { CmdRouting::onTimer(4 + 8); }, "base not created"));

    // The firmware changed under a width to one without a unit: kept, warned.
    testsupport::LogCapture log("LineTalk");
    // Under firmware 22 a width of 50 becomes 1000, that is 20 per step. Under 23 the width of 10
    // cannot be converted, so 1000 stays and one warning is logged, while the command still counts
    // as a success.
    CmdRouting::onHardReset(6, 22, 0);
    serializer().genCmdSetFlashPulseWidth(6, 50, cmd);
    CmdRouting::onFinalSuccess(serializer(), cmd, 0, 0);
    EXPECT_EQ(six.getFlashPulseWidth(), 1000u);
    CmdRouting::onHardReset(6, 23, 0);
    serializer().genCmdSetFlashPulseWidth(6, 10, cmd);
    CmdRouting::onFinalSuccess(serializer(), cmd, 0, 0);
    EXPECT_EQ(six.getFlashPulseWidth(), 1000u);
    EXPECT_EQ(log.messages(30000).size(), 1u);
    EXPECT_TRUE(six.isBaseConnected());
}

TEST_F(BaseRegistryTest, ConfigurationFileOfTheExampleIsLineExact)
{
    using namespace eyestest;
    OmbrelEyesBase& one = oeBaseServer().createBase(1);
    // The unit stores the width as 80 and the period as 25, and the file must show them converted
    // back to 20 and 100.
    configure(1, 4660, 1, 0, kAlways | kMaster | kRadio | kMeasure | kNotOneShot, 0, 20 * 4,
              100 / 4);
    // The version byte 0x12 is written as 1.2: high half, point, low half.
    sim.setResetAnswer(1, 0x12, 0);
    start(one);
    testsupport::TempDir dir;
    const std::string path = dir / "base.bcfg";
    // The file exists beforehand, so the exact comparison also proves that saving replaces old
    // content.
    testsupport::writeFile(path, "old content that is longer than nothing\n");
    saveAsBcfg(path.c_str(), one);
    EXPECT_EQ(lines(testsupport::readFile(path)),
              (std::vector<std::string>{
                  "[BASE CFG]", "VERSION FIRMWARE=1.2", "ADRESSE LOGIQUE=1",
                  "ADRESSE PHYSIQUE=4660", "CODE PAYS=0", "FREQ RADIO RX=869.72",
                  "FREQ RADIO TX=868.8", "MAITRE=OUI", "MODE INTERRUPTION ACTIF=NON",
                  "MODE RADIO ACTIF=OUI", "MODE MESURE ACTIF=OUI", "MODE ONE-SHOT=NON",
                  "PERIODE FLASHS=100", "LARGEUR PULSE FLASHS=20"}));

    // A channel beyond the country's list gives an empty value.
    sim.setMemoryWord(1, 1, 2, 0xC0);
    one.requestStatus();
    ASSERT_TRUE(settled());
    saveAsBcfg(path.c_str(), one);
    EXPECT_EQ(lines(testsupport::readFile(path))[5], "FREQ RADIO RX=");
}

TEST_F(BaseRegistryTest, ConfigurationFileFailuresAreLoggedNotRaised)
{
    using namespace eyestest;
    // Known: firmware, address; not the country code.
    sim.setResetAnswer(0, 0x19, 0);
    configure(0, 77, 0, 0, kAlways, 0, 0, 0);
    base->requestConnection();
    base->softwareReset();
    ASSERT_TRUE(settled());
    testsupport::TempDir dir;
    const std::string path = dir / "partial.bcfg";
    testsupport::LogCapture log("LineTalk");
    // Values are written in file order until one is unknown. Here that is the country code, so the
    // four lines before it remain in the file and the failure is only logged.
    saveAsBcfg(path.c_str(), *base);
    EXPECT_EQ(lines(testsupport::readFile(path)),
              (std::vector<std::string>{"[BASE CFG]", "VERSION FIRMWARE=1.9", "ADRESSE LOGIQUE=0",
                                        "ADRESSE PHYSIQUE=77"}));
    EXPECT_EQ(log.count("Could not save bcfg file : " + path), 1);

    const std::string unopenable = dir / "no-such-folder/base.bcfg";
    saveAsBcfg(unopenable.c_str(), *base);
    EXPECT_EQ(log.count("Could not save bcfg file : " + unopenable), 1);
    // A null path is logged as an empty one. The count of 1 also shows that whole messages are
    // compared, since both earlier messages begin with the same text.
    saveAsBcfg(nullptr, *base);
    EXPECT_EQ(log.count("Could not save bcfg file : "), 1);
}

}  // namespace
