/*
 * Assembles a command for a base unit as a queue of window messages, and names commands for the
 * logs. A step carries either a plain number or the address of a primitive; in the second case it
 * also holds a counted pointer, so the address stays valid as long as the step or a copy of it
 * lives. Steps are added at the back and taken from the front. The count of steps added does not
 * go down when one is popped, so a log line can show both the total and what is left.
 */
#include "serial/BaseCmd.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <utility>

namespace {

template <class P>
std::uintptr_t addressOf(const TCountedPtr<P>& p)
{
    return reinterpret_cast<std::uintptr_t>(p.getPointer());
}

}  // namespace

AtomicBaseCmd::AtomicBaseCmd(unsigned int msgId, unsigned int wParam, unsigned int lParam)
    : _nMsgId(msgId), _nWParam(wParam), _nLParam(lParam)
{
}

// Shared by the six constructors below, which pass the member that fits their primitive's type;
// the other counted pointers stay default-constructed. The address is taken in the initializer
// list, before the body moves the primitive away, because a moved-from pointer may no longer give
// it.
template <class P>
AtomicBaseCmd::AtomicBaseCmd(unsigned int msgId, unsigned int wParam,
                             TCountedPtr<P> AtomicBaseCmd::*holder, TCountedPtr<P> primitive)
    : _nMsgId(msgId), _nWParam(wParam), _nLParam(addressOf(primitive))
{
    this->*holder = std::move(primitive);
}

AtomicBaseCmd::AtomicBaseCmd(unsigned int msgId, unsigned int wParam,
                             TCountedPtr<PROGPrimitive> prog)
    : AtomicBaseCmd(msgId, wParam, &AtomicBaseCmd::_pProg, std::move(prog))
{
}

AtomicBaseCmd::AtomicBaseCmd(unsigned int msgId, unsigned int wParam,
                             TCountedPtr<INITFLASHPrimitive> initFlash)
    : AtomicBaseCmd(msgId, wParam, &AtomicBaseCmd::_pInitFlash, std::move(initFlash))
{
}

AtomicBaseCmd::AtomicBaseCmd(unsigned int msgId, unsigned int wParam,
                             TCountedPtr<FREQInit> freqInit)
    : AtomicBaseCmd(msgId, wParam, &AtomicBaseCmd::_pFreqInit, std::move(freqInit))
{
}

AtomicBaseCmd::AtomicBaseCmd(unsigned int msgId, unsigned int wParam,
                             TCountedPtr<BurstData> burstData)
    : AtomicBaseCmd(msgId, wParam, &AtomicBaseCmd::_pBurstData, std::move(burstData))
{
}

AtomicBaseCmd::AtomicBaseCmd(unsigned int msgId, unsigned int wParam,
                             TCountedPtr<LCDMsgInit> lcdMsgInit)
    : AtomicBaseCmd(msgId, wParam, &AtomicBaseCmd::_pLcdMsgInit, std::move(lcdMsgInit))
{
}

AtomicBaseCmd::AtomicBaseCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<LCDPrimitive> lcd)
    : AtomicBaseCmd(msgId, wParam, &AtomicBaseCmd::_pLcd, std::move(lcd))
{
}

AtomicBaseCmd::~AtomicBaseCmd() = default;  // members go in reverse order: _pLcd first

std::string AtomicBaseCmd::toString() const
{
    return " Msg " + std::to_string(_nMsgId);
}

// The sender gets its 0 from the header. clear() repeats all these values, so a change to a
// default belongs in both places.
BaseCmd::BaseCmd()
    : _nId(NoBaseCmd),
      _nLogicalAddress(255),
      _nNbCmds(0),
      _nValue(0),
      _nDataOffset(0),
      _nDataSize(0)
{
}

BaseCmd::BaseCmd(const BaseCmd& other) = default;

BaseCmd& BaseCmd::operator=(const BaseCmd& other) = default;

BaseCmd::~BaseCmd() = default;

void BaseCmd::clear()
{
    while (!_qAtomicCmds.empty()) _qAtomicCmds.pop_front();
    _nId = NoBaseCmd;
    _nLogicalAddress = 255;
    _nNbCmds = 0;
    _nValue = 0;
    // Drops this command's share of the buffer; the array is freed once no copy of the command or
    // other holder counts it any more.
    _pData = TCountedPtr<ArrayPtr>();
    _nDataOffset = 0;
    _nDataSize = 0;
    _nSender = 0;
}

void BaseCmd::addAtomicCmd(unsigned int msgId, unsigned int wParam, unsigned int lParam)
{
    // Counts steps added, not steps left: after three additions and one pop it is 3 while the
    // queue holds 2.
    ++_nNbCmds;
    _qAtomicCmds.emplace_back(msgId, wParam, lParam);
}

// Moves the primitive into a new step at the back. The type P selects the AtomicBaseCmd
// constructor, and with it the member that holds the primitive.
template <class P>
void BaseCmd::append(unsigned int msgId, unsigned int wParam, TCountedPtr<P> primitive)
{
    ++_nNbCmds;
    _qAtomicCmds.emplace_back(msgId, wParam, std::move(primitive));
}

void BaseCmd::addAtomicCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<PROGPrimitive> p)
{
    append(msgId, wParam, std::move(p));
}

void BaseCmd::addAtomicCmd(unsigned int msgId, unsigned int wParam,
                           TCountedPtr<INITFLASHPrimitive> p)
{
    append(msgId, wParam, std::move(p));
}

void BaseCmd::addAtomicCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<FREQInit> p)
{
    append(msgId, wParam, std::move(p));
}

void BaseCmd::addAtomicCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<BurstData> p)
{
    append(msgId, wParam, std::move(p));
}

void BaseCmd::addAtomicCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<LCDPrimitive> p)
{
    append(msgId, wParam, std::move(p));
}

void BaseCmd::addAtomicCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<LCDMsgInit> p)
{
    append(msgId, wParam, std::move(p));
}

void BaseCmd::popFrontAtomicCmd()
{
    log4cplus::Logger queues = log4cplus::Logger::getInstance("LineTalk.Queues");
    LOG4CPLUS_INFO(queues, "Pop BaseCmd " << toString());
    // pop_front on an empty deque is undefined, so an empty command is left as it is; both log
    // lines are still written.
    if (!_qAtomicCmds.empty()) _qAtomicCmds.pop_front();
    LOG4CPLUS_INFO(queues, "                 to " << toString());
}

// Offset and size are filled in even without a buffer. The pointer is to the start of the array,
// so the caller adds the offset itself, and the size is the stored figure, not one measured from
// the array.
unsigned char* BaseCmd::getData(unsigned int& offset, unsigned int& size)
{
    offset = _nDataOffset;
    size = _nDataSize;
    return _pData.getPointer() ? _pData->getArray() : nullptr;
}

std::string BaseCmd::toString() const
{
    std::string name;
    getCmdName(_nId, name);
    std::string text = " Name " + name + " NbCmds " + std::to_string(_nNbCmds) + " size " +
                       std::to_string(_qAtomicCmds.size()) + " empty " +
                       (_qAtomicCmds.empty() ? "1" : "0");
    if (!_qAtomicCmds.empty()) text += " Front " + _qAtomicCmds.front().toString();
    return text;
}

// Looks the name up by position, id + 100: -97 gives entry 3, ReadCam0Params. Identifiers outside
// -100 to -52, and those with a null entry such as -87, come out as their decimal text.
void getCmdName(int id, std::string& name)
{
    static const char* const names[] = {
        "NoBaseCmd",                  // -100
        "RequestConnection",          // -99
        "RequestStatus",              // -98
        "ReadCam0Params",             // -97
        "WriteCam0Params",            // -96
        "ReadCam1Params",             // -95
        "WriteCam1Params",            // -94
        "ReadRigidTransfoParams",     // -93
        "WriteRigidTransfoParams",    // -92
        "ReadCam0Temperature",        // -91
        "ReadCam1Temperature",        // -90
        "ReadStoredData",             // -89
        "WriteStoredData",            // -88
        nullptr,                      // -87
        "SetFlashPulseWidth",         // -86
        "SetFlashPeriod",             // -85
        "SetRadioFrequencies",        // -84
        "CmdSoftwareTrigger",         // -83
        "CmdSwitchOffCameras",        // -82
        "CmdSwitchOnCameras",         // -81
        "CmdRebootCameras",           // -80
        "CmdSoftwareReset",           // -79
        "CmdSetShotMode",             // -78
        "CmdSetMeasureMode",          // -77
        "CmdSetFlashPulseWidth",      // -76
        "SetTxRadioFrequency",        // -75
        "SetRxRadioFrequency",        // -74
        "SetBaseMaster",              // -73
        "SetInterruptionModeActive",  // -72
        "SetRadioActive",             // -71
        "SetDefaultShotMode",         // -70
        "SetDefaultMeasureMode",      // -69
        "ReadBaseData",               // -68
        "WriteBaseData",              // -67
        "EnableDTRLine",              // -66
        "EnableRTSLine",              // -65
        "SetDefaultBaseMaster",       // -64
        nullptr,                      // -63
        "ReadCam0BurstTemperature",   // -62
        "ReadCam1BurstTemperature",   // -61
        nullptr,                      // -60
        "GetRadioFrequencies",        // -59
        "SetPhysicalAddress",         // -58
        "GetPhysicalAddress",         // -57
        "SetStatusReg",               // -56
        "GetStatusReg",               // -55
        nullptr,                      // -54
        "GetFlashPulseWidth",         // -53
        "GetFlashPeriod",             // -52
    };
    constexpr int first = -100;
    constexpr int count = static_cast<int>(sizeof(names) / sizeof(names[0]));
    // Stops the build when a name is added or dropped, which would shift the later names to the
    // wrong identifiers.
    static_assert(count == 49, "identifiers -100 to -52");
    if (id >= first && id < first + count && names[id - first]) {
        name = names[id - first];
        return;
    }
    name = std::to_string(id);
}
