#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/timekeep/Clock.h"
#include "serial/BaseCmd.h"
#include "serial/CmdSerializer.h"
#include "serial/LineTalkError.h"
#include "serial/Primitives.h"
#include "testing/TestSupport.h"

namespace {

using Gen = std::function<void(CmdSerializer&, BaseCmd&)>;

// The steps of a command in a form written by hand: "message wParam" and the
// second parameter as a number or as the record it points to, read by the
// record type of the message.
std::vector<std::string> stepsOf(const BaseCmd& cmd)
{
    BaseCmd copy = cmd;
    std::vector<std::string> steps;
    while (!copy.isEmpty()) {
        const AtomicBaseCmd s = copy.getFrontAtomicCmd();
        std::ostringstream o;
        o << s.getMsgId() << " " << s.getWParam() << " ";
        const auto l = s.getLParam();
        switch (s.getMsgId()) {
            case 32818:
            case 32819: {
                const auto& p = *reinterpret_cast<const PROGPrimitive*>(l);
                o << "PROG(" << unsigned(p._nLogicalAddress) << "," << p._nMemAddress << ","
                  << (p._bRead ? "R" : "W") << "," << p._nValue << ")";
                break;
            }
            case 32778:
            case 32779:
            case 32780:
            case 32781:
            case 32782: {
                const auto& p = *reinterpret_cast<const LCDPrimitive*>(l);
                o << "LCD(" << unsigned(p._nLogicalAddress) << "," << unsigned(p._nLine) << ","
                  << unsigned(p._nTab) << "," << p._nValue << "," << p._nIndex << ")";
                break;
            }
            case 32821: {
                const auto& p = *reinterpret_cast<const FREQInit*>(l);
                o << "FREQ(" << unsigned(p._nLogicalAddress) << "," << p._nPhysicalAddress << ","
                  << unsigned(p._nFreq1) << "," << unsigned(p._nFreq2) << ")";
                break;
            }
            case 32889: {
                const auto& p = *reinterpret_cast<const BurstData*>(l);
                o << "BURST(" << unsigned(p._nCam) << "," << p._nReadings << "," << p._nParam2
                  << ")";
                break;
            }
            case 32788:
                o << "MSG(" << reinterpret_cast<const LCDMsgInit*>(l)->_sText << ")";
                break;
            case 32824:
            case 32825: {
                const auto& p = *reinterpret_cast<const INITFLASHPrimitive*>(l);
                o << "FLASH(" << unsigned(p._nLogicalAddress) << "," << p._nStartAddress << ","
                  << p._nByteCount << ")";
                break;
            }
            default:
                o << l;
        }
        steps.push_back(o.str());
        copy.popFrontAtomicCmd();
    }
    return steps;
}

struct Case {
    const char* name;
    Gen gen;
    int id;
    unsigned address;
    std::uint32_t value;
    std::vector<std::string> steps;
};

class CmdGeneratorsTest : public ::testing::Test {
protected:
    void check(const Case& c)
    {
        SCOPED_TRACE(c.name);
        BaseCmd cmd;
        c.gen(serializer, cmd);
        EXPECT_EQ(cmd.getId(), c.id);
        EXPECT_EQ(cmd.getLogicalAddress(), c.address);
        EXPECT_EQ(cmd.getValue(), c.value);
        EXPECT_EQ(cmd.getNbCmds(), static_cast<int>(c.steps.size()));
        EXPECT_EQ(stepsOf(cmd), c.steps);
    }

    timekeep::ManualClock clock;
    CmdSerializer serializer;
};

TEST_F(CmdGeneratorsTest, BaseUnitCommands)
{
    using S = CmdSerializer;
    using B = BaseCmd;
    const Case cases[] = {
        {"switch off",
         [](S& s, B& c) { s.genCmdSwitchOffCameras(2, c); },
         -82,
         2,
         0,
         {"32884 4 0"}},
        {"switch on", [](S& s, B& c) { s.genCmdSwitchOnCameras(3, c); }, -81, 3, 0, {"32885 8 0"}},
        {"reboot",
         [](S& s, B& c) { s.genCmdRebootCameras(0, c); },
         -80,
         0,
         0,
         {"32884 1 0", "32885 1 0"}},
        {"trigger", [](S& s, B& c) { s.genCmdSoftwareTrigger(7, c); }, -83, 7, 0, {"32870 128 0"}},
        {"measure on",
         [](S& s, B& c) { s.genCmdSetMeasureMode(1, true, c); },
         -77,
         1,
         1,
         {"32868 2 1"}},
        {"one shot", [](S& s, B& c) { s.genCmdSetShotMode(1, true, c); }, -78, 1, 1, {"32869 2 0"}},
        {"multi shot",
         [](S& s, B& c) { s.genCmdSetShotMode(1, false, c); },
         -78,
         1,
         0,
         {"32869 2 1"}},
        {"pulse width",
         [](S& s, B& c) { s.genCmdSetFlashPulseWidth(0, 40, c); },
         -76,
         0,
         40,
         {"32886 1 40"}},
        {"master", [](S& s, B& c) { s.genCmdSetBaseMaster(5, c); }, -73, 5, 0, {"32871 5 0"}},
        {"soft reset",
         [](S& s, B& c) { s.genCmdSoftwareResetBase(4, c); },
         -79,
         4,
         0,
         {"32823 16 0"}},
        {"cam 0 temperature",
         [](S& s, B& c) { s.genCmdReadCam0Temperature(6, c); },
         -91,
         6,
         0,
         {"32883 6 0"}},
        {"cam 1 temperature",
         [](S& s, B& c) { s.genCmdReadCam1Temperature(6, c); },
         -90,
         6,
         0,
         {"32883 6 1"}},
        {"DTR", [](S& s, B& c) { s.genCmdEnableDTRLine(0, true, c); }, -66, 0, 1, {"32888 1 0"}},
        {"RTS", [](S& s, B& c) { s.genCmdEnableRTSLine(0, false, c); }, -65, 0, 0, {"32887 0 0"}},
        {"get physical",
         [](S& s, B& c) { s.genCmdGetPhysicalAddress(3, c); },
         -57,
         3,
         0,
         {"32819 0 PROG(3,0,R,1)"}},
        {"get radio",
         [](S& s, B& c) { s.genCmdGetRadioFrequencies(3, c); },
         -59,
         3,
         0,
         {"32819 0 PROG(3,2,R,1)"}},
        {"set radio",
         [](S& s, B& c) { s.genCmdSetRadioFrequencies(3, 0x1234, 5, 9, c); },
         -84,
         3,
         9 * 16 + 5,
         {"32821 0 FREQ(3,4660,5,9)"}},
        {"get status",
         [](S& s, B& c) { s.genCmdGetStatusRegContent(1, c); },
         -55,
         1,
         0,
         {"32819 0 PROG(1,6,R,1)"}},
        {"set status",
         [](S& s, B& c) { s.genCmdSetStatusRegContent(1, 0xAB, c); },
         -56,
         1,
         0xAB,
         {"32819 0 PROG(1,6,W,171)", "32823 2 0"}},
        {"get country",
         [](S& s, B& c) { s.genCmdGetCountryCode(1, c); },
         -54,
         1,
         0,
         {"32819 0 PROG(1,16,R,1)"}},
        {"set country",
         [](S& s, B& c) { s.genCmdSetCountryCode(2, 3, c); },
         -87,
         2,
         3,
         {"32819 0 PROG(2,16,W,3)", "32823 4 0"}},
        {"get default width",
         [](S& s, B& c) { s.genCmdGetDefaultFlashPulseWidth(0, c); },
         -53,
         0,
         0,
         {"32819 0 PROG(0,48,R,1)"}},
        {"set default width",
         [](S& s, B& c) { s.genCmdSetDefaultFlashPulseWidth(0, 5, c); },
         -86,
         0,
         5,
         {"32819 0 PROG(0,48,W,20)", "32823 1 0"}},
        {"get default period",
         [](S& s, B& c) { s.genCmdGetDefaultFlashPeriod(0, c); },
         -52,
         0,
         0,
         {"32819 0 PROG(0,50,R,1)"}},
        {"set default period",
         [](S& s, B& c) { s.genCmdSetDefaultFlashPeriod(0, 1000, c); },
         -85,
         0,
         1000,
         {"32819 0 PROG(0,50,W,250)", "32823 1 0"}},
        {"set logical",
         [](S& s, B& c) { s.genCmdSetLogicalAddress(1, 5, c); },
         -51,
         1,
         5,
         {"32819 0 PROG(1,4,W,32)", "32823 2 0"}},
        {"set physical",
         [](S& s, B& c) { s.genCmdSetPhysicalAddress(1, 777, c); },
         -58,
         1,
         777,
         {"32819 0 PROG(1,0,W,777)"}},
        {"burst 0",
         [](S& s, B& c) { s.genCmdReadCam0BurstTemperature(2, 10, 500, c); },
         -62,
         2,
         0,
         {"32889 2 BURST(0,10,500)"}},
        {"burst 1",
         [](S& s, B& c) { s.genCmdReadCam1BurstTemperature(2, 3, 7, c); },
         -61,
         2,
         0,
         {"32889 2 BURST(1,3,7)"}},
    };
    for (const Case& c : cases) check(c);
}

TEST_F(CmdGeneratorsTest, ProbeCommands)
{
    using S = CmdSerializer;
    using B = BaseCmd;
    const Case cases[] = {
        {"clear screen",
         [](S& s, B& c) { s.genCmdProbeClearScreen(2, c); },
         -50,
         2,
         0,
         {"32768 0 2"}},
        {"clear from",
         [](S& s, B& c) { s.genCmdProbeClearLineFrom(2, 1, 3, c); },
         -49,
         2,
         0,
         {"32778 0 LCD(2,1,3,0,0)"}},
        {"clear up to",
         [](S& s, B& c) { s.genCmdProbeClearLineUpTo(2, 1, 3, c); },
         -48,
         2,
         0,
         {"32779 0 LCD(2,1,3,0,0)"}},
        {"string index",
         [](S& s, B& c) { s.genCmdProbeDisplayStringIdx(1, 2, 1, 9, 33, c); },
         -46,
         1,
         0,
         {"32781 0 LCD(1,2,1,9,33)"}},
        {"number",
         [](S& s, B& c) { s.genCmdProbeDisplayNumVal(1, 2, 0, 1234, false, 2, c); },
         -45,
         1,
         0,
         {"32782 0 LCD(1,2,0,1234,0)"}},
        {"fixed-point number",
         [](S& s, B& c) { s.genCmdProbeDisplayNumVal(1, 2, 0, 1234, true, 2, c); },
         -45,
         1,
         0,
         {"32769 1 2", "32782 0 LCD(1,2,0,1234,0)"}},
        {"point",
         [](S& s, B& c) { s.genCmdProbeFixedPointPos(3, 1, c); },
         -44,
         3,
         0,
         {"32769 3 1"}},
        {"battery", [](S& s, B& c) { s.genCmdProbeBatteryStatus(3, c); }, -43, 3, 0, {"32783 3 0"}},
        {"buttons on", [](S& s, B& c) { s.genCmdProbeButtonsOn(3, c); }, -42, 3, 0, {"32784 3 0"}},
        {"buttons off",
         [](S& s, B& c) { s.genCmdProbeButtonsOff(3, c); },
         -41,
         3,
         0,
         {"32785 3 0"}},
        {"red on",
         [](S& s, B& c) { s.genCmdProbeRedLEDOn(3, 500, c); },
         -40,
         3,
         0,
         {"32789 3 500"}},
        {"red off", [](S& s, B& c) { s.genCmdProbeRedLEDOff(3, c); }, -39, 3, 0, {"32790 3 0"}},
        {"green on",
         [](S& s, B& c) { s.genCmdProbeGreenLEDOn(3, 50, c); },
         -38,
         3,
         0,
         {"32791 3 50"}},
        {"green off", [](S& s, B& c) { s.genCmdProbeGreenLEDOff(3, c); }, -37, 3, 0, {"32792 3 0"}},
        {"messages",
         [](S& s, B& c) { s.genCmdProbeLCDMsgStoring(3, "msgs.txt", c); },
         -34,
         3,
         0,
         {"32788 3 MSG(msgs.txt)"}},
        {"physical search",
         [](S& s, B& c) { s.genCmdProbeGetPhysicalAddress(4, true, c); },
         -33,
         4,
         0,
         {"32818 4 PROG(4,0,R,1)"}},
        {"physical",
         [](S& s, B& c) { s.genCmdProbeGetPhysicalAddress(4, false, c); },
         -32,
         4,
         0,
         {"32818 4 PROG(4,0,R,1)"}},
        {"logical",
         [](S& s, B& c) { s.genCmdProbeGetLogicalAddress(4, c); },
         -31,
         4,
         0,
         {"32818 4 PROG(4,4,R,1)"}},
        {"autonomy",
         [](S& s, B& c) { s.genCmdProbeGetTimeToAutonomy(4, c); },
         -30,
         4,
         0,
         {"32818 4 PROG(4,18,R,1)"}},
        {"long press",
         [](S& s, B& c) { s.genCmdProbeGetLongPress(4, c); },
         -29,
         4,
         0,
         {"32818 4 PROG(4,20,R,1)"}},
        {"time-out A",
         [](S& s, B& c) { s.genCmdProbeGetTimeOutA(4, c); },
         -28,
         4,
         0,
         {"32818 4 PROG(4,64,R,1)"}},
        {"time-out B",
         [](S& s, B& c) { s.genCmdProbeGetTimeOutB(4, c); },
         -27,
         4,
         0,
         {"32818 4 PROG(4,66,R,1)"}},
        {"time-out C",
         [](S& s, B& c) { s.genCmdProbeGetTimeOutC(4, c); },
         -26,
         4,
         0,
         {"32818 4 PROG(4,68,R,1)"}},
        {"frequencies",
         [](S& s, B& c) { s.genCmdProbeGetFrequencies(4, c); },
         -25,
         4,
         0,
         {"32818 4 PROG(4,2,R,1)"}},
        {"set physical",
         [](S& s, B& c) { s.genCmdProbeSetPhysicalAddress(4, 900, c); },
         -24,
         4,
         900,
         {"32818 4 PROG(4,0,W,900)"}},
        {"set logical",
         [](S& s, B& c) { s.genCmdProbeSetLogicalAddress(4, 6, c); },
         -23,
         4,
         6,
         {"32818 4 PROG(4,4,W,6)", "32822 4 0"}},
        {"set frequencies",
         [](S& s, B& c) { s.genCmdProbeSetFrequencies(4, 3, 0x1A, c); },
         -22,
         4,
         3 * 16 + 0xA,
         {"32818 4 PROG(4,2,W,58)"}},
        {"set autonomy",
         [](S& s, B& c) { s.genCmdProbeSetTimeToAutonomy(4, 60, c); },
         -21,
         4,
         60,
         {"32818 4 PROG(4,18,W,60)"}},
        {"set long press",
         [](S& s, B& c) { s.genCmdProbeSetLongPress(4, 5, c); },
         -20,
         4,
         5,
         {"32818 4 PROG(4,20,W,5)"}},
        {"set A",
         [](S& s, B& c) { s.genCmdProbeSetTimeOutA(4, 1, c); },
         -19,
         4,
         1,
         {"32818 4 PROG(4,64,W,1)"}},
        {"set B",
         [](S& s, B& c) { s.genCmdProbeSetTimeOutB(4, 2, c); },
         -18,
         4,
         2,
         {"32818 4 PROG(4,66,W,2)"}},
        {"set C",
         [](S& s, B& c) { s.genCmdProbeSetTimeOutC(4, 3, c); },
         -17,
         4,
         3,
         {"32818 4 PROG(4,68,W,3)"}},
        {"prog",
         [](S& s, B& c) { s.genCmdProbeProg(4, 300, true, 6, c); },
         -14,
         4,
         0,
         {"32818 4 PROG(4,300,R,6)"}},
        {"reset", [](S& s, B& c) { s.genCmdProbeReset(4, c); }, -13, 4, 0, {"32822 4 0"}},
        {"receiver frequencies",
         [](S& s, B& c) { s.genCmdSetProbeReceiverFrequencies(0, 77, 2, 3, c); },
         -11,
         0,
         50,
         {"32821 0 FREQ(0,77,2,3)"}},
    };
    for (const Case& c : cases) check(c);
}

TEST_F(CmdGeneratorsTest, TextsGoInGroupsOfThreeCharactersToTheLineEnd)
{
    using S = CmdSerializer;
    using B = BaseCmd;
    // 'A' 65, 'B' 66, 'C' 67: C * 16384 + B * 128 + A.
    const unsigned abc = 67 * 16384 + 66 * 128 + 65;
    const unsigned def = 'F' * 16384 + 'E' * 128 + 'D';
    const unsigned ghi = 'I' * 16384 + 'H' * 128 + 'G';
    const unsigned jkl = 'L' * 16384 + 'K' * 128 + 'J';
    const auto lcd = [](unsigned tab, unsigned value) {
        return "32780 0 LCD(1,2," + std::to_string(tab) + "," + std::to_string(value) + ",0)";
    };
    const Case cases[] = {
        {"tab 2, eight characters: six kept",
         [](S& s, B& c) { s.genCmdProbeDisplayString(1, 2, 2, "ABCDEFGH", c); },
         -47,
         1,
         0,
         {lcd(2, abc), lcd(3, def)}},
        {"tab 0, thirteen characters: twelve kept",
         [](S& s, B& c) { s.genCmdProbeDisplayString(1, 2, 0, "ABCDEFGHIJKLM", c); },
         -47,
         1,
         0,
         {lcd(0, abc), lcd(1, def), lcd(2, ghi), lcd(3, jkl)}},
        {"one left",
         [](S& s, B& c) { s.genCmdProbeDisplayString(1, 2, 0, "ABCD", c); },
         -47,
         1,
         0,
         {lcd(0, abc), lcd(1, 'D')}},
        {"two left",
         [](S& s, B& c) {
             s.genCmdProbeDisplayString(1, 2, 3,
                                        "\xC1"
                                        "B",
                                        c);
         },
         -47,
         1,
         0,
         {lcd(3, 'B' * 128 + 0x41)}},
    };
    for (const Case& c : cases) check(c);
}

TEST_F(CmdGeneratorsTest, DataReadsSplitIntoStepsOf255Words)
{
    using S = CmdSerializer;
    using B = BaseCmd;
    const Case cases[] = {
        {"510 bytes",
         [](S& s, B& c) { s.genCmdReadBoardData(ComProtocol::BaseSystem, 1, 128, 510, c); },
         -68,
         1,
         0,
         {"32819 0 PROG(1,128,R,255)"}},
        {"512 bytes",
         [](S& s, B& c) { s.genCmdReadBoardData(ComProtocol::BaseSystem, 1, 128, 512, c); },
         -68,
         1,
         0,
         {"32819 0 PROG(1,128,R,255)", "32819 0 PROG(1,638,R,1)"}},
        {"1100 bytes of a probe",
         [](S& s, B& c) { s.genCmdReadBoardData(ComProtocol::ProbeSystem, 2, 172, 1100, c); },
         -16,
         2,
         0,
         {"32818 0 PROG(2,172,R,255)", "32818 0 PROG(2,682,R,255)", "32818 0 PROG(2,1192,R,40)"}},
        {"write",
         [](S& s, B& c) {
             const unsigned char bytes[] = {1, 2, 3, 4};
             s.genCmdWriteBoardData(ComProtocol::BaseSystem, 3, 200, 4, bytes, c);
         },
         -67,
         3,
         0,
         {"32824 3 FLASH(3,200,4)"}},
        {"probe write",
         [](S& s, B& c) {
             const unsigned char bytes[] = {1, 2};
             s.genCmdWriteBoardData(ComProtocol::ProbeSystem, 3, 180, 2, bytes, c);
         },
         -15,
         3,
         0,
         {"32825 3 FLASH(3,180,2)"}},
    };
    for (const Case& c : cases) check(c);

    BaseCmd read;
    serializer.genCmdReadBoardData(ComProtocol::ProbeSystem, 2, 180, 6, read);
    unsigned int offset = 0, size = 0;
    ASSERT_NE(read.getData(offset, size), nullptr);
    EXPECT_EQ(offset, 8u);
    EXPECT_EQ(size, 6u);
    const unsigned char bytes[] = {9, 8, 7, 6};
    BaseCmd write;
    serializer.genCmdWriteBoardData(ComProtocol::BaseSystem, 0, 130, 4, bytes, write);
    const unsigned char* data = write.getData(offset, size);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data, bytes);
    EXPECT_EQ(std::vector<unsigned char>(data, data + 4),
              std::vector<unsigned char>(bytes, bytes + 4));
    EXPECT_EQ(offset, 2u);
    const auto& flash =
        *reinterpret_cast<const INITFLASHPrimitive*>(write.getFrontAtomicCmd().getLParam());
    EXPECT_EQ(std::vector<unsigned char>(flash._pData, flash._pData + 4),
              std::vector<unsigned char>(bytes, bytes + 4));
}

TEST_F(CmdGeneratorsTest, RefusalsComeInOrderAndLeaveTheCommandAsItWas)
{
    using S = CmdSerializer;
    using B = BaseCmd;
    struct Refusal {
        const char* name;
        Gen gen;
        const char* message;
    };
    const Refusal refusals[] = {
        {"address", [](S& s, B& c) { s.genCmdSoftwareTrigger(8, c); }, "invalid logical address"},
        {"probe address", [](S& s, B& c) { s.genCmdProbeReset(255, c); },
         "invalid logical address"},
        {"zero width", [](S& s, B& c) { s.genCmdSetFlashPulseWidth(9, 0, c); },
         "invalid pulse width value"},
        {"default width below 5", [](S& s, B& c) { s.genCmdSetDefaultFlashPulseWidth(9, 4, c); },
         "invalid pulse width value"},
        {"country code 4 with a bad address", [](S& s, B& c) { s.genCmdSetCountryCode(9, 4, c); },
         "invalid country code"},
        {"period", [](S& s, B& c) { s.genCmdSetDefaultFlashPeriod(9, 1001, c); },
         "must be a multiple of 4"},
        {"odd read after the address",
         [](S& s, B& c) { s.genCmdReadBoardData(ComProtocol::BaseSystem, 8, 128, 3, c); },
         "invalid logical address"},
        {"odd read",
         [](S& s, B& c) { s.genCmdReadBoardData(ComProtocol::BaseSystem, 1, 128, 3, c); },
         "number of bytes must be even"},
        {"odd write",
         [](S& s, B& c) {
             s.genCmdWriteBoardData(ComProtocol::ProbeSystem, 1, 200, 1, nullptr, c);
         },
         "number of bytes must be even"},
        {"system",
         [](S& s, B& c) {
             s.genCmdReadBoardData(static_cast<ComProtocol::System>(2), 1, 128, 2, c);
         },
         "invalid system"},
        {"empty read",
         [](S& s, B& c) { s.genCmdReadBoardData(ComProtocol::BaseSystem, 1, 128, 0, c); },
         "no atomic command"},
        {"empty text", [](S& s, B& c) { s.genCmdProbeDisplayString(1, 0, 0, "", c); },
         "no atomic command"},
        {"tab 4", [](S& s, B& c) { s.genCmdProbeDisplayString(1, 0, 4, "ABC", c); },
         "no atomic command"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        BaseCmd cmd;
        serializer.genCmdSwitchOnCameras(3, cmd);
        EXPECT_TRUE(testsupport::raises<LineTalkError>([&] { r.gen(serializer, cmd); }, r.message));
        EXPECT_EQ(cmd.getId(), -81);
        EXPECT_EQ(stepsOf(cmd), std::vector<std::string>{"32885 8 0"});
    }
    testsupport::LogCapture log("LineTalk");
    BaseCmd cmd;
    serializer.genCmdSetDefaultFlashPulseWidth(0, 501, cmd);
    EXPECT_EQ(log.messages(30000),
              std::vector<std::string>{
                  "Beware : pulse width value > 500, you shoud be using an Quillet system"});
    EXPECT_TRUE(testsupport::raises<LineTalkError>([&] { serializer.addCmd(BaseCmd()); },
                                                   "no atomic command"));
    EXPECT_EQ(serializer.queueSize(), 0u);
    EXPECT_TRUE(CmdSerializer::isOmbrelEyesMessage(-51));
    EXPECT_FALSE(CmdSerializer::isOmbrelEyesMessage(-50));
    unsigned char version = 0, crc = 0;
    CmdSerializer::decodeVersionAndCRC(0x00AB1235, version, crc);
    EXPECT_EQ(version, 0x35);
    EXPECT_EQ(crc, 0xAB);
}

}  // namespace
