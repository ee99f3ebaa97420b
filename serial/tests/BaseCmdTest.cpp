#include "serial/BaseCmd.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <cstring>
#include <string>

#include "testing/TestSupport.h"

namespace {

TEST(GetCmdNameTest, NamesAndDecimalTexts)
{
    const std::pair<int, const char*> cases[] = {
        {-100, "NoBaseCmd"},
        {-99, "RequestConnection"},
        {-88, "WriteStoredData"},
        {-86, "SetFlashPulseWidth"},
        {-73, "SetBaseMaster"},
        {-64, "SetDefaultBaseMaster"},
        {-62, "ReadCam0BurstTemperature"},
        {-59, "GetRadioFrequencies"},
        {-55, "GetStatusReg"},
        {-53, "GetFlashPulseWidth"},
        {-52, "GetFlashPeriod"},
        // No name: the decimal text.
        {-87, "-87"},
        {-63, "-63"},
        {-60, "-60"},
        {-54, "-54"},
        {-51, "-51"},
        {-11, "-11"},
        {0, "0"},
        {-101, "-101"},
        {7, "7"},
    };
    for (const auto& c : cases) {
        std::string name = "left over";
        getCmdName(c.first, name);
        EXPECT_EQ(c.second, name) << c.first;
    }
    int named = 0;
    for (int id = -120; id < 20; ++id) {
        std::string name;
        getCmdName(id, name);
        named += name != std::to_string(id);
    }
    EXPECT_EQ(45, named);
}

TEST(BaseCmdTest, EmptyCommand)
{
    BaseCmd cmd;
    EXPECT_EQ(-100, cmd.getId());
    EXPECT_EQ(255, cmd.getLogicalAddress());
    EXPECT_EQ(0, cmd.getNbCmds());
    EXPECT_EQ(0u, cmd.getValue());
    EXPECT_TRUE(cmd.isEmpty());
    EXPECT_EQ(" Name NoBaseCmd NbCmds 0 size 0 empty 1", cmd.toString());
    unsigned offset = 9, size = 9;
    EXPECT_EQ(nullptr, cmd.getData(offset, size));
    EXPECT_EQ(0u, offset);
    EXPECT_EQ(0u, size);
}

TEST(BaseCmdTest, PopKeepsTheCountAndLogsBeforeAndAfter)
{
    testsupport::LogCapture log("LineTalk.Queues");
    BaseCmd cmd;
    cmd.popFrontAtomicCmd();
    EXPECT_EQ(
        (std::vector<std::string>{"Pop BaseCmd  Name NoBaseCmd NbCmds 0 size 0 empty 1",
                                  "                 to  Name NoBaseCmd NbCmds 0 size 0 empty 1"}),
        log.messages(log4cplus::INFO_LOG_LEVEL));

    cmd.setId(-83);
    cmd.addAtomicCmd(0x8004, 1, 0);
    cmd.addAtomicCmd(0x8011, 2, 3);
    EXPECT_EQ(" Name CmdSoftwareTrigger NbCmds 2 size 2 empty 0 Front  Msg 32772", cmd.toString());
    cmd.popFrontAtomicCmd();
    EXPECT_EQ(2, cmd.getNbCmds());
    EXPECT_EQ(" Name CmdSoftwareTrigger NbCmds 2 size 1 empty 0 Front  Msg 32785", cmd.toString());
    const AtomicBaseCmd front = cmd.getFrontAtomicCmd();
    EXPECT_EQ(0x8011u, front.getMsgId());
    EXPECT_EQ(2u, front.getWParam());
    EXPECT_EQ(3u, front.getLParam());
    EXPECT_EQ(" Msg 32785", front.toString());
    const auto lines = log.messages(log4cplus::INFO_LOG_LEVEL);
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("Pop BaseCmd  Name CmdSoftwareTrigger NbCmds 2 size 2 empty 0 Front  Msg 32772",
              lines[2]);
    EXPECT_EQ(
        "                 to  Name CmdSoftwareTrigger NbCmds 2 size 1 empty 0 Front  Msg 32785",
        lines[3]);
}

TEST(BaseCmdTest, CopiesShareTheDataBuffer)
{
    BaseCmd cmd;
    cmd.setDataPtr(TCountedPtr<ArrayPtr>(new ArrayPtr(new unsigned char[4]())));
    cmd.setDataOffset(12);
    cmd.setDataSize(4);
    cmd.setValue(77);
    cmd.addAtomicCmd(0x8001, 0, 0);
    BaseCmd copy(cmd);
    BaseCmd assigned;
    assigned = cmd;
    unsigned offset = 0, size = 0;
    unsigned char* bytes = cmd.getData(offset, size);
    ASSERT_NE(nullptr, bytes);
    std::memcpy(bytes, "\x01\x02\x03\x04", 4);
    unsigned char* seen = copy.getData(offset, size);
    EXPECT_EQ(12u, offset);
    EXPECT_EQ(4u, size);
    EXPECT_EQ(bytes, seen);
    EXPECT_EQ(3, seen[2]);
    EXPECT_EQ(bytes, assigned.getData(offset, size));
    EXPECT_EQ(3, cmd.getDataPtr().getCount());
    EXPECT_EQ(77u, copy.getValue());
    EXPECT_EQ(1, copy.getNbCmds());
    // The copy has its own queue.
    copy.popFrontAtomicCmd();
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_FALSE(cmd.isEmpty());
}

TEST(BaseCmdTest, AtomicStepsHoldTheirPrimitive)
{
    BaseCmd cmd;
    TCountedPtr<PROGPrimitive> prog(new PROGPrimitive(2, 48, false, 40));
    TCountedPtr<LCDPrimitive> lcd(new LCDPrimitive(1, 0, 0, 5, 0));
    TCountedPtr<BurstData> burst(new BurstData);
    TCountedPtr<FREQInit> freq(new FREQInit);
    TCountedPtr<LCDMsgInit> text(new LCDMsgInit("hello"));
    const unsigned char bytes[] = {1, 2};
    TCountedPtr<INITFLASHPrimitive> flash(new INITFLASHPrimitive(0, 128, 2, bytes));
    cmd.addAtomicCmd(1, 0, prog);
    cmd.addAtomicCmd(2, 0, lcd);
    cmd.addAtomicCmd(3, 0, burst);
    cmd.addAtomicCmd(4, 0, freq);
    cmd.addAtomicCmd(5, 0, text);
    cmd.addAtomicCmd(6, 0, flash);
    EXPECT_EQ(6, cmd.getNbCmds());
    const std::uintptr_t expected[] = {
        reinterpret_cast<std::uintptr_t>(prog.getPointer()),
        reinterpret_cast<std::uintptr_t>(lcd.getPointer()),
        reinterpret_cast<std::uintptr_t>(burst.getPointer()),
        reinterpret_cast<std::uintptr_t>(freq.getPointer()),
        reinterpret_cast<std::uintptr_t>(text.getPointer()),
        reinterpret_cast<std::uintptr_t>(flash.getPointer()),
    };
    for (std::uintptr_t lParam : expected) {
        EXPECT_EQ(lParam, cmd.getFrontAtomicCmd().getLParam());
        cmd.popFrontAtomicCmd();
    }
    EXPECT_EQ(1, prog.getCount()) << "popping released the step's reference";
    EXPECT_EQ(1, flash.getCount());
}

TEST(BaseCmdTest, ClearLeavesPrimitivesOfOtherCopiesValid)
{
    BaseCmd cmd;
    cmd.setId(-86);
    cmd.setLogicalAddress(3);
    cmd.setValue(9);
    cmd.setDataPtr(TCountedPtr<ArrayPtr>(new ArrayPtr(new unsigned char[2]())));
    cmd.setDataSize(2);
    cmd.addAtomicCmd(0x8020, 3, TCountedPtr<PROGPrimitive>(new PROGPrimitive(3, 48, false, 36)));
    BaseCmd copy(cmd);
    cmd.clear();
    EXPECT_EQ(" Name NoBaseCmd NbCmds 0 size 0 empty 1", cmd.toString());
    EXPECT_EQ(255, cmd.getLogicalAddress());
    EXPECT_EQ(0u, cmd.getValue());
    EXPECT_TRUE(cmd.getDataPtr().isNull());
    // The copy's step still points at a live primitive.
    const auto* prog = reinterpret_cast<const PROGPrimitive*>(copy.getFrontAtomicCmd().getLParam());
    EXPECT_EQ(48, prog->_nMemAddress);
    EXPECT_EQ(36u, prog->_nValue);
    unsigned offset, size;
    EXPECT_NE(nullptr, copy.getData(offset, size));
    EXPECT_EQ(1, copy.getDataPtr().getCount());
    // A cleared command can be filled again.
    cmd.setId(-52);
    cmd.addAtomicCmd(1, 2, 3);
    EXPECT_EQ(" Name GetFlashPeriod NbCmds 1 size 1 empty 0 Front  Msg 1", cmd.toString());
}

}  // namespace
