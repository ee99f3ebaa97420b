// The command generators of the serializer: every serial command of the system
// is built here, step by step, as messages of the serial manager.
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "serial/CmdSerializer.h"
#include "serial/LineTalkError.h"

namespace {

// Serial manager messages (WM_APP + n).
enum : unsigned {
    // WM_APP is 0x8000, that is 32768, so the first message is WM_APP + 0 and
    // kLCDFixedPointPosition, 32769, is WM_APP + 1. The numbering has gaps, so a new message needs
    // an explicit value.
    kLCDClearScreen = 32768,
    kLCDFixedPointPosition = 32769,
    kLCDClearLineFrom = 32778,
    kLCDClearLineUpTo = 32779,
    kLCDStringDpy = 32780,
    kLCDStringIdxDpy = 32781,
    kLCDNumValDpy = 32782,
    kBatteryStatus = 32783,
    kButtonsOn = 32784,
    kButtonsOff = 32785,
    kSetLCDMsg = 32788,
    kRedLEDOn = 32789,
    kRedLEDOff = 32790,
    kGreenLEDOn = 32791,
    kGreenLEDOff = 32792,
    kProbeProg = 32818,
    kBaseProg = 32819,
    kBaseFreqInit = 32821,
    kResetProbe = 32822,
    kResetBase = 32823,
    kMeasurementState = 32868,
    kOneMultiShot = 32869,
    kSoftwareTrigger = 32870,
    kMasterBase = 32871,
    kReadTemperature = 32883,
    kCamsPowerOff = 32884,
    kCamsPowerOn = 32885,
    kVolatileLightingPulseWidth = 32886,
    kEnableRTSLine = 32887,
    kEnableDTRLine = 32888,
    kReadBurstTemperature = 32889,
};

// Valid logical addresses are 0 to 7, which also keeps the shift in mask() small. Callers check
// before start() runs, so a refused address leaves the caller's command untouched.
void checkAddress(unsigned char logicalAddress)
{
    if (logicalAddress > 7) LINETALK_THROW("invalid logical address");
}

// One bit per unit: address 0 gives 1, address 3 gives 8. Some messages take this mask and others
// the plain address, so the two must not be swapped.
unsigned mask(unsigned char logicalAddress)
{
    return 1u << logicalAddress;
}

// Empties the command and sets what every generator sets.
void start(BaseCmd& cmd, int id, unsigned char logicalAddress, std::uint32_t value = 0)
{
    // Clearing comes first because steps are appended afterwards; a reused command would otherwise
    // keep the steps of its previous use in front of the new ones.
    cmd.clear();
    cmd.setId(id);
    cmd.setLogicalAddress(logicalAddress);
    // The value is not sent by this call. It stays with the command so that the routing can report
    // what was set once the command succeeds, since a write brings no reply to read it from.
    cmd.setValue(value);
}

// The meaning of the value depends on the direction: for a write it is the data, for a read the
// number of two-byte words wanted. The single-value getters therefore pass 1 and expect a reply of
// two bytes.
TCountedPtr<PROGPrimitive> prog(unsigned char logicalAddress, unsigned short memAddress, bool read,
                                unsigned int value)
{
    return TCountedPtr<PROGPrimitive>(new PROGPrimitive(logicalAddress, memAddress, read, value));
}

// The value holds packed characters, a string index or a number, depending on the message it goes
// with. Commands that need just a position pass 0 for both value and index.
TCountedPtr<LCDPrimitive> lcd(unsigned char logicalAddress, unsigned char line, unsigned char tab,
                              unsigned int value, unsigned short index)
{
    return TCountedPtr<LCDPrimitive>(new LCDPrimitive(logicalAddress, line, tab, value, index));
}

// One-step commands with a number as second parameter.
void simple(BaseCmd& cmd, int id, unsigned char logicalAddress, unsigned msg, unsigned wParam,
            unsigned lParam, std::uint32_t value = 0)
{
    checkAddress(logicalAddress);
    start(cmd, id, logicalAddress, value);
    cmd.addAtomicCmd(msg, wParam, lParam);
}

// A memory access of a base unit, with an optional reset step after it.
void baseProg(BaseCmd& cmd, int id, unsigned char logicalAddress, unsigned short memAddress,
              bool read, unsigned int data, std::uint32_t value = 0, bool thenReset = false)
{
    // The data goes to the unit's memory while the value is what gets reported on success. They
    // differ where the memory uses another unit: a default pulse width of 100 has data 400 and
    // value 100.
    checkAddress(logicalAddress);
    start(cmd, id, logicalAddress, value);
    cmd.addAtomicCmd(kBaseProg, 0, prog(logicalAddress, memAddress, read, data));
    // The reset must be the last step, after the write it follows. Commands built with it get
    // their success callback from CmdRouting::onSoftReset, not from onFinalSuccess. The reset
    // message takes the mask, not the address.
    if (thenReset) cmd.addAtomicCmd(kResetBase, mask(logicalAddress), 0);
}

void probeProg(BaseCmd& cmd, int id, unsigned char logicalAddress, unsigned short memAddress,
               bool read, unsigned int data, std::uint32_t value = 0)
{
    checkAddress(logicalAddress);
    start(cmd, id, logicalAddress, value);
    // Here the address is passed both as first parameter and inside the primitive, while baseProg
    // passes 0 as first parameter. No reset is added; a caller that needs one appends it.
    cmd.addAtomicCmd(kProbeProg, logicalAddress, prog(logicalAddress, memAddress, read, data));
}

// A group of up to three characters, 7 bits each, the first lowest.
unsigned packCharacters(const std::string& group)
{
    unsigned value = 0;
    // The loop runs from the last character to the first, so the first ends up in the lowest 7
    // bits: "ABC" gives 65 + 66 * 128 + 67 * 16384 = 1106241. Testing before the decrement lets
    // the unsigned index stop at 0, and an empty group gives 0.
    for (std::size_t i = group.size(); i-- > 0;)
        value = value * 128 + (static_cast<unsigned char>(group[i]) & 0x7Fu);
    return value;
}

}  // namespace

// Camera base unit commands.

void CmdSerializer::genCmdSwitchOffCameras(unsigned char a, BaseCmd& cmd)
{
    // The mask is computed before simple() can check the address, so a & 7 keeps the shift defined
    // for any byte. An address above 7 is still refused inside simple().
    simple(cmd, -82, a, kCamsPowerOff, mask(a & 7), 0);
}

void CmdSerializer::genCmdSwitchOnCameras(unsigned char a, BaseCmd& cmd)
{
    simple(cmd, -81, a, kCamsPowerOn, mask(a & 7), 0);
}

void CmdSerializer::genCmdRebootCameras(unsigned char a, BaseCmd& cmd)
{
    // Off comes first and on second, both as steps of one command, so the caller gets a single
    // outcome under id -80.
    simple(cmd, -80, a, kCamsPowerOff, mask(a & 7), 0);
    // No & 7 is needed here: simple() has already thrown for an address above 7.
    cmd.addAtomicCmd(kCamsPowerOn, mask(a), 0);
}

void CmdSerializer::genCmdSoftwareTrigger(unsigned char a, BaseCmd& cmd)
{
    simple(cmd, -83, a, kSoftwareTrigger, mask(a & 7), 0);
}

void CmdSerializer::genCmdSetMeasureMode(unsigned char a, bool on, BaseCmd& cmd)
{
    // The flag is passed twice, once as the message parameter and once as the stored value, from
    // which onFinalSuccess tells the commander which mode was set.
    simple(cmd, -77, a, kMeasurementState, mask(a & 7), on, on);
}

void CmdSerializer::genCmdSetShotMode(unsigned char a, bool oneShot, BaseCmd& cmd)
{
    // The message parameter is the inverse of the flag: one shot sends 0, multi shot sends 1. The
    // stored value keeps the flag as given, so the success callback receives oneShot and not the
    // inverted form.
    simple(cmd, -78, a, kOneMultiShot, mask(a & 7), !oneShot, oneShot);
}

void CmdSerializer::genCmdSetFlashPulseWidth(unsigned char a, unsigned int width, BaseCmd& cmd)
{
    // Zero is the one width refused. The width goes out unscaled, unlike the default width, which
    // is multiplied by 4 before it is stored in memory.
    if (width == 0) LINETALK_THROW("invalid pulse width value");
    simple(cmd, -76, a, kVolatileLightingPulseWidth, mask(a & 7), width, width);
}

void CmdSerializer::genCmdSetBaseMaster(unsigned char a, BaseCmd& cmd)
{
    // This message takes the plain address instead of the mask used by the neighbouring base
    // commands.
    simple(cmd, -73, a, kMasterBase, a, 0, 0);
}

void CmdSerializer::genCmdSoftwareResetBase(unsigned char a, BaseCmd& cmd)
{
    simple(cmd, -79, a, kResetBase, mask(a & 7), 0);
}

void CmdSerializer::genCmdReadCam0Temperature(unsigned char a, BaseCmd& cmd)
{
    // The last parameter selects the camera, 0 here and 1 in the next method. The separate ids let
    // the routing pick the callback, as the reply itself is handled the same way for both.
    simple(cmd, -91, a, kReadTemperature, a, 0);
}

void CmdSerializer::genCmdReadCam1Temperature(unsigned char a, BaseCmd& cmd)
{
    simple(cmd, -90, a, kReadTemperature, a, 1);
}

void CmdSerializer::genCmdEnableDTRLine(unsigned char a, bool on, BaseCmd& cmd)
{
    // The line state takes the place of the address in the message; the address is kept in the
    // command alone, for routing the outcome.
    simple(cmd, -66, a, kEnableDTRLine, on, 0, on);
}

void CmdSerializer::genCmdEnableRTSLine(unsigned char a, bool on, BaseCmd& cmd)
{
    simple(cmd, -65, a, kEnableRTSLine, on, 0, on);
}

void CmdSerializer::genCmdGetPhysicalAddress(unsigned char a, BaseCmd& cmd)
{
    LOG4CPLUS_TRACE(g_lineTalkLogger, "genCmdGetPhysicalAddress(nLogAd=" << unsigned(a) << ")");
    // Reads one word at memory address 0, the same place genCmdSetPhysicalAddress writes.
    baseProg(cmd, -57, a, 0, true, 1);
}

void CmdSerializer::genCmdGetRadioFrequencies(unsigned char a, BaseCmd& cmd)
{
    LOG4CPLUS_TRACE(g_lineTalkLogger, "genCmdGetRadioFrequencies(nLogAd=" << unsigned(a) << ")");
    // Both frequencies come back in one word, which the routing splits into two 4-bit halves.
    baseProg(cmd, -59, a, 2, true, 1);
}

void CmdSerializer::genCmdSetRadioFrequencies(unsigned char a, unsigned short physicalAddress,
                                              unsigned char f1, unsigned char f2, BaseCmd& cmd)
{
    checkAddress(a);
    // f1 goes into the low four bits and f2 above them: f1 = 3 and f2 = 5 give 83, which
    // onSoftReset takes apart as 83 & 15 = 3 and 83 >> 4 = 5. The round trip holds for values from
    // 0 to 15.
    start(cmd, -84, a, f2 * 16u + f1);
    cmd.addAtomicCmd(kBaseFreqInit, 0,
                     TCountedPtr<FREQInit>(new FREQInit(a, physicalAddress, f1, f2)));
}

void CmdSerializer::genCmdGetStatusRegContent(unsigned char a, BaseCmd& cmd)
{
    baseProg(cmd, -55, a, 6, true, 1);
}

void CmdSerializer::genCmdSetStatusRegContent(unsigned char a, std::uint32_t content, BaseCmd& cmd)
{
    // The content is both the data written and the value reported. The write is followed by a
    // reset, and success is reported when that reset arrives.
    baseProg(cmd, -56, a, 6, false, content, content, true);
}

void CmdSerializer::genCmdGetCountryCode(unsigned char a, BaseCmd& cmd)
{
    baseProg(cmd, -54, a, 16, true, 1);
}

void CmdSerializer::genCmdSetCountryCode(unsigned char a, unsigned int code, BaseCmd& cmd)
{
    // Codes 0 to 3 are accepted. The check comes before baseProg, so a refused code leaves the
    // command as it was.
    if (code >= 4) LINETALK_THROW("invalid country code");
    baseProg(cmd, -87, a, 16, false, code, code, true);
}

void CmdSerializer::genCmdGetDefaultFlashPulseWidth(unsigned char a, BaseCmd& cmd)
{
    baseProg(cmd, -53, a, 48, true, 1);
}

void CmdSerializer::genCmdSetDefaultFlashPulseWidth(unsigned char a, unsigned int width,
                                                    BaseCmd& cmd)
{
    if (width < 5) LINETALK_THROW("invalid pulse width value");
    // A width above 500 is logged but still sent; the lower limit of 5 is the one that refuses.
    if (width > 500)
        LOG4CPLUS_WARN(g_lineTalkLogger,
                       "Beware : pulse width value > 500, you shoud be using an Quillet system");
    // Memory holds four times the width: 100 is written as 400, while the value stays 100 for the
    // callback. The routing divides by 4 when it reads this address back, so both factors must
    // change together.
    baseProg(cmd, -86, a, 48, false, width * 4, width, true);
}

void CmdSerializer::genCmdGetDefaultFlashPeriod(unsigned char a, BaseCmd& cmd)
{
    baseProg(cmd, -52, a, 50, true, 1);
}

void CmdSerializer::genCmdSetDefaultFlashPeriod(unsigned char a, unsigned int period, BaseCmd& cmd)
{
    // The period is stored divided by 4, so anything else would lose its remainder: 1000 is
    // written as 250 and read back as 250 * 4 = 1000. Zero passes this check.
    if (period % 4 != 0) LINETALK_THROW("must be a multiple of 4");
    baseProg(cmd, -85, a, 50, false, period / 4, period, true);
}

void CmdSerializer::genCmdSetLogicalAddress(unsigned char a, unsigned char newAddress, BaseCmd& cmd)
{
    // A base unit keeps its logical address as a one-bit mask: new address 3 is written as 8. The
    // & 31 keeps the shift defined for any byte. The value carries the plain new address.
    baseProg(cmd, -51, a, 4, false, 1u << (newAddress & 31), newAddress, true);
}

void CmdSerializer::genCmdSetPhysicalAddress(unsigned char a, unsigned short address, BaseCmd& cmd)
{
    // Unlike the other memory setters of the base unit, this one adds no reset, so onFinalSuccess
    // reports it.
    baseProg(cmd, -58, a, 0, false, address, address);
}

void CmdSerializer::genCmdReadCam0BurstTemperature(unsigned char a, unsigned short readings,
                                                   unsigned short param2, BaseCmd& cmd)
{
    checkAddress(a);
    start(cmd, -62, a);
    // The leading 0 is the camera number; the method for camera 1 differs in that and in its id.
    // The two other numbers are passed on as given.
    cmd.addAtomicCmd(kReadBurstTemperature, a,
                     TCountedPtr<BurstData>(new BurstData(0, readings, param2)));
}

void CmdSerializer::genCmdReadCam1BurstTemperature(unsigned char a, unsigned short readings,
                                                   unsigned short param2, BaseCmd& cmd)
{
    checkAddress(a);
    start(cmd, -61, a);
    cmd.addAtomicCmd(kReadBurstTemperature, a,
                     TCountedPtr<BurstData>(new BurstData(1, readings, param2)));
}

void CmdSerializer::genCmdReadBoardData(ComProtocol::System system, unsigned char a,
                                        unsigned short address, unsigned int byteCount,
                                        BaseCmd& cmd)
{
    checkAddress(a);
    if (byteCount % 2 != 0) LINETALK_THROW("number of bytes must be even");
    // The message is chosen by system and direction, true meaning read. This and the size checks
    // come before start(), so an odd or zero byte count leaves the command unchanged.
    const unsigned msg = systemMessId(system, true);
    if (byteCount == 0) LINETALK_THROW("no atomic command");
    const bool base = system == ComProtocol::BaseSystem;
    start(cmd, base ? -68 : -16, a);
    // The buffer starts zeroed and belongs to the command through the counted holder. The routing
    // has the serializer copy the received bytes into the command before it hands this data to the
    // commander.
    cmd.setDataPtr(TCountedPtr<ArrayPtr>(new ArrayPtr(new unsigned char[byteCount]())));
    // The offset is relative to 128 for a base unit and to 172 otherwise: address 200 on a base
    // unit gives 72.
    cmd.setDataOffset(static_cast<std::uint32_t>(address - (base ? 128 : 172)));
    cmd.setDataSize(byteCount);
    // Memory is read in words of two bytes, at most 255 per step. 1200 bytes are 600 words: two
    // steps of 255 and one of 90. 1020 bytes are exactly two full steps, and the remainder step is
    // left out.
    const unsigned words = byteCount / 2;
    const unsigned chunks = words / 255;
    const unsigned rest = words % 255;
    for (unsigned i = 0; i < chunks; ++i)
        cmd.addAtomicCmd(msg, 0,
                         prog(a, static_cast<unsigned short>(address + i * kReadChunk), true, 255));
    if (rest > 0)
        cmd.addAtomicCmd(
            msg, 0,
            prog(a, static_cast<unsigned short>(address + chunks * kReadChunk), true, rest));
}

void CmdSerializer::genCmdWriteBoardData(ComProtocol::System system, unsigned char a,
                                         unsigned short address, unsigned int byteCount,
                                         const unsigned char* bytes, BaseCmd& cmd)
{
    checkAddress(a);
    if (byteCount % 2 != 0) LINETALK_THROW("number of bytes must be even");
    const unsigned msg = systemMessId(system, false);
    const bool base = system == ComProtocol::BaseSystem;
    // At least one byte is allocated, so a write of zero bytes still has a valid buffer. It starts
    // zeroed and stays so if the caller passes null.
    auto* copy = new unsigned char[byteCount > 0 ? byteCount : 1]();
    if (bytes && byteCount > 0) std::memcpy(copy, bytes, byteCount);
    TCountedPtr<ArrayPtr> data(new ArrayPtr(copy));
    start(cmd, base ? -67 : -15, a);
    cmd.setDataPtr(data);
    cmd.setDataOffset(static_cast<std::uint32_t>(address - (base ? 128 : 172)));
    cmd.setDataSize(byteCount);
    // The step gets the bare pointer to the same buffer the command holds counted, so one copy
    // serves both the sending and the success callback, whatever the caller does with its own
    // bytes. The whole block is a single step, not cut up as a read is.
    cmd.addAtomicCmd(msg, a,
                     TCountedPtr<INITFLASHPrimitive>(
                         new INITFLASHPrimitive(a, address, static_cast<int>(byteCount), copy)));
}

// Probe commands.

void CmdSerializer::genCmdProbeClearScreen(unsigned char a, BaseCmd& cmd)
{
    // The address travels as second parameter here, with 0 as the first.
    simple(cmd, -50, a, kLCDClearScreen, 0, a);
}

void CmdSerializer::genCmdProbeClearLineFrom(unsigned char a, unsigned char line, unsigned char tab,
                                             BaseCmd& cmd)
{
    checkAddress(a);
    start(cmd, -49, a);
    cmd.addAtomicCmd(kLCDClearLineFrom, 0, lcd(a, line, tab, 0, 0));
}

void CmdSerializer::genCmdProbeClearLineUpTo(unsigned char a, unsigned char line, unsigned char tab,
                                             BaseCmd& cmd)
{
    checkAddress(a);
    start(cmd, -48, a);
    cmd.addAtomicCmd(kLCDClearLineUpTo, 0, lcd(a, line, tab, 0, 0));
}

void CmdSerializer::genCmdProbeDisplayString(unsigned char a, unsigned char line, unsigned char tab,
                                             const std::string& text, BaseCmd& cmd)
{
    checkAddress(a);
    // A line holds four groups of three characters.
    const std::size_t keep = tab < 4 ? static_cast<std::size_t>(4 - tab) * 3 : 0;
    // The text is cut to what fits from the tab on: at tab 2 two groups remain, so "ABCDEFGH"
    // becomes "ABCDEF".
    const std::string kept = text.substr(0, std::min(keep, text.size()));
    // Reached for an empty text and for a tab of 4 or more, where nothing fits. Throwing here
    // avoids a command without steps.
    if (kept.empty()) LINETALK_THROW("no atomic command");
    start(cmd, -47, a);
    unsigned char at = tab;
    // Each group of three becomes a step of its own at the next tab: "ABCDE" at tab 1 sends "ABC"
    // at tab 1 and "DE" at tab 2. The cut above keeps the tab at 3 or less.
    for (std::size_t i = 0; i < kept.size(); i += 3, ++at)
        cmd.addAtomicCmd(kLCDStringDpy, 0, lcd(a, line, at, packCharacters(kept.substr(i, 3)), 0));
}

void CmdSerializer::genCmdProbeDisplayStringIdx(unsigned char a, unsigned char line,
                                                unsigned char tab, int index,
                                                unsigned short companion, BaseCmd& cmd)
{
    checkAddress(a);
    start(cmd, -46, a);
    cmd.addAtomicCmd(kLCDStringIdxDpy, 0,
                     lcd(a, line, tab, static_cast<unsigned int>(index), companion));
}

void CmdSerializer::genCmdProbeDisplayNumVal(unsigned char a, unsigned char line, unsigned char tab,
                                             int number, bool fixedPoint,
                                             unsigned char pointPosition, BaseCmd& cmd)
{
    checkAddress(a);
    start(cmd, -45, a);
    // The point position is a step of its own and goes before the number it applies to. Without
    // fixedPoint no position is sent at all.
    if (fixedPoint) cmd.addAtomicCmd(kLCDFixedPointPosition, a, pointPosition);
    // A negative number travels as its unsigned bit pattern, so -1 is passed as 4294967295.
    cmd.addAtomicCmd(kLCDNumValDpy, 0, lcd(a, line, tab, static_cast<unsigned int>(number), 0));
}

void CmdSerializer::genCmdProbeFixedPointPos(unsigned char a, unsigned char pointPosition,
                                             BaseCmd& cmd)
{
    simple(cmd, -44, a, kLCDFixedPointPosition, a, pointPosition);
}

void CmdSerializer::genCmdProbeBatteryStatus(unsigned char a, BaseCmd& cmd)
{
    simple(cmd, -43, a, kBatteryStatus, a, 0);
}

void CmdSerializer::genCmdProbeButtonsOn(unsigned char a, BaseCmd& cmd)
{
    simple(cmd, -42, a, kButtonsOn, a, 0);
}

void CmdSerializer::genCmdProbeButtonsOff(unsigned char a, BaseCmd& cmd)
{
    simple(cmd, -41, a, kButtonsOff, a, 0);
}

void CmdSerializer::genCmdProbeRedLEDOn(unsigned char a, unsigned int duration, BaseCmd& cmd)
{
    simple(cmd, -40, a, kRedLEDOn, a, duration);
}

void CmdSerializer::genCmdProbeRedLEDOff(unsigned char a, BaseCmd& cmd)
{
    simple(cmd, -39, a, kRedLEDOff, a, 0);
}

void CmdSerializer::genCmdProbeGreenLEDOn(unsigned char a, unsigned int duration, BaseCmd& cmd)
{
    simple(cmd, -38, a, kGreenLEDOn, a, duration);
}

void CmdSerializer::genCmdProbeGreenLEDOff(unsigned char a, BaseCmd& cmd)
{
    simple(cmd, -37, a, kGreenLEDOff, a, 0);
}

void CmdSerializer::genCmdProbeLCDMsgStoring(unsigned char a, const std::string& fileName,
                                             BaseCmd& cmd)
{
    checkAddress(a);
    start(cmd, -34, a);
    cmd.addAtomicCmd(kSetLCDMsg, a, TCountedPtr<LCDMsgInit>(new LCDMsgInit(fileName)));
}

void CmdSerializer::genCmdProbeGetPhysicalAddress(unsigned char a, bool search, BaseCmd& cmd)
{
    // The read is the same in both cases; the id alone records whether it belongs to a search, and
    // the routing turns it back into a flag for the commander.
    probeProg(cmd, search ? -33 : -32, a, 0, true, 1);
}

void CmdSerializer::genCmdProbeGetLogicalAddress(unsigned char a, BaseCmd& cmd)
{
    probeProg(cmd, -31, a, 4, true, 1);
}

void CmdSerializer::genCmdProbeGetTimeToAutonomy(unsigned char a, BaseCmd& cmd)
{
    // Like the other single-word probe getters, this relies on the routing to check the reply:
    // anything but two bytes is reported as a failure, even if the command itself succeeded.
    probeProg(cmd, -30, a, 18, true, 1);
}

void CmdSerializer::genCmdProbeGetLongPress(unsigned char a, BaseCmd& cmd)
{
    probeProg(cmd, -29, a, 20, true, 1);
}

void CmdSerializer::genCmdProbeGetTimeOutA(unsigned char a, BaseCmd& cmd)
{
    probeProg(cmd, -28, a, 64, true, 1);
}

void CmdSerializer::genCmdProbeGetTimeOutB(unsigned char a, BaseCmd& cmd)
{
    probeProg(cmd, -27, a, 66, true, 1);
}

void CmdSerializer::genCmdProbeGetTimeOutC(unsigned char a, BaseCmd& cmd)
{
    probeProg(cmd, -26, a, 68, true, 1);
}

void CmdSerializer::genCmdProbeGetFrequencies(unsigned char a, BaseCmd& cmd)
{
    probeProg(cmd, -25, a, 2, true, 1);
}

void CmdSerializer::genCmdProbeSetPhysicalAddress(unsigned char a, unsigned short address,
                                                  BaseCmd& cmd)
{
    probeProg(cmd, -24, a, 0, false, address, address);
}

void CmdSerializer::genCmdProbeSetLogicalAddress(unsigned char a, unsigned char newAddress,
                                                 BaseCmd& cmd)
{
    // A probe stores the plain number, not the one-bit mask a base unit uses: new address 3 is
    // written as 3.
    probeProg(cmd, -23, a, 4, false, newAddress, newAddress);
    // The reset follows the write and is addressed to the old address, like the rest of the
    // command.
    cmd.addAtomicCmd(kResetProbe, a, 0);
}

void CmdSerializer::genCmdProbeSetFrequencies(unsigned char a, unsigned char f1, unsigned char f2,
                                              BaseCmd& cmd)
{
    // Here f1 takes the high half and f2 the low one: 3 and 5 give 53. That is the reverse of the
    // value kept by genCmdSetRadioFrequencies, so the two must not share decoding.
    const unsigned value = f1 * 16u + (f2 & 0x0Fu);
    probeProg(cmd, -22, a, 2, false, value, value);
}

void CmdSerializer::genCmdProbeSetTimeToAutonomy(unsigned char a, unsigned short v, BaseCmd& cmd)
{
    // The written number is also kept as the command's value, because the success callback reports
    // it without reading the probe again. The setters below work the same way.
    probeProg(cmd, -21, a, 18, false, v, v);
}

void CmdSerializer::genCmdProbeSetLongPress(unsigned char a, unsigned short v, BaseCmd& cmd)
{
    probeProg(cmd, -20, a, 20, false, v, v);
}

void CmdSerializer::genCmdProbeSetTimeOutA(unsigned char a, unsigned short v, BaseCmd& cmd)
{
    probeProg(cmd, -19, a, 64, false, v, v);
}

void CmdSerializer::genCmdProbeSetTimeOutB(unsigned char a, unsigned short v, BaseCmd& cmd)
{
    probeProg(cmd, -18, a, 66, false, v, v);
}

void CmdSerializer::genCmdProbeSetTimeOutC(unsigned char a, unsigned short v, BaseCmd& cmd)
{
    probeProg(cmd, -17, a, 68, false, v, v);
}

void CmdSerializer::genCmdProbeProg(unsigned char a, unsigned short address, bool read,
                                    std::uint32_t value, BaseCmd& cmd)
{
    // The number is not kept as the command's value, which stays 0; the success callback of this
    // command takes no argument.
    probeProg(cmd, -14, a, address, read, value);
}

void CmdSerializer::genCmdProbeReset(unsigned char a, BaseCmd& cmd)
{
    simple(cmd, -13, a, kResetProbe, a, 0);
}

void CmdSerializer::genCmdSetProbeReceiverFrequencies(unsigned char a,
                                                      unsigned short physicalAddress,
                                                      unsigned char f1, unsigned char f2,
                                                      BaseCmd& cmd)
{
    checkAddress(a);
    start(cmd, -11, a, f2 * 16u + f1);
    // The step is the same as in genCmdSetRadioFrequencies, a message to the base unit, although
    // the id belongs to the probe commands. Failure therefore goes to the probe commander, while
    // success is reported from the base unit's reset.
    cmd.addAtomicCmd(kBaseFreqInit, 0,
                     TCountedPtr<FREQInit>(new FREQInit(a, physicalAddress, f1, f2)));
}
