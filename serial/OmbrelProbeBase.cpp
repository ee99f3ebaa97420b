/*
 * Carries the commands for one probe, keeps the values it reports and passes its button and power
 * events to the probe server. A command method checks its preconditions, has the shared serializer
 * build a command and queues it; a reported value enters the cache only when the matching answer
 * handler runs. That handler also raises a validity bit, without which the frequency and timing
 * getters throw. Most commands go to `_nCurAddress`, which can differ from `_nLogicalAddress`
 * until an answer, a reset or a wake-up brings the two together.
 */
#include "serial/OmbrelProbeBase.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <vector>

#include "serial/CmdSerializer.h"
#include "serial/LineTalkError.h"
#include "serial/OEBaseServer.h"
#include "serial/OProbeServer.h"
#include "serial/OmbrelEyesBase.h"
#include "serial/ProbeStoredData.h"

namespace {

// Validity bits of the cached values.
constexpr unsigned kPhysicalBit = 0, kFrequenciesBit = 1, kAutonomyBit = 3, kLongPressBit = 4,
                   kTimeOutABit = 5, kTimeOutBBit = 6, kTimeOutCBit = 7;
// The probe's data area on the board.
constexpr unsigned kProbeDataStart = 172;
// Stored-data transfers use ids of their own instead of the command's id. Raw ranges and single
// items share them, and the value queued with the command tells them apart: 0 for a raw range,
// otherwise the item.
constexpr int kReadStoredDataSeq = -89, kWriteStoredDataSeq = -88;

// Callers pass __LINE__ themselves, or every error would report this place. Since it does not
// return, code after a failed check, such as the dereference in getStoredData(), is not reached.
[[noreturn]] void probeFail(int line, const char* message)
{
    throw LineTalkError(line, "OmbrelProbeBase", message, &g_lineTalkLogger, 40000);
}

CmdSerializer& probeSerializer()
{
    return CmdSerializer::getInstance();
}

}  // namespace

OmbrelProbeBase::OmbrelProbeBase(unsigned char address)
    : _nCurAddress(address), _nLogicalAddress(address)
{
}

OmbrelProbeBase::~OmbrelProbeBase() = default;

// Changes only this object; nothing is sent to the probe. _nCurAddress stays as it is, so commands
// keep going to the old address until, for example, a search answer, a reset or a wake-up adopts
// the new one.
void OmbrelProbeBase::setLogicalAddress(unsigned char address)
{
    _nLogicalAddress = address;
    setConnected(true);
}

// The order matters: the record is tested for null before it is asked. Without a record the probe
// counts as not connected, even if it has been answering.
bool OmbrelProbeBase::isConnected() const
{
    return isProbeKnown() && _pStoredData && _pStoredData->isConnected();
}

// The record stays shared with the caller: the answer handlers write items into this same object.
// A null pointer detaches it; then getStoredData() throws and the handlers skip the record.
void OmbrelProbeBase::setProbeStoredData(boost::shared_ptr<osc::ProbeStoredData> data)
{
    _pStoredData = data;
}

void OmbrelProbeBase::setUserCB(boost::shared_ptr<OmbrelBaseCommanderCB> callbacks)
{
    _pUserCB = callbacks;
}

const osc::ProbeStoredData& OmbrelProbeBase::getStoredData() const
{
    if (!_pStoredData) probeFail(__LINE__, "Stored Data must be defined");
    return *_pStoredData;
}

void OmbrelProbeBase::getStoredData(osc::ProbeStoredData& out) const
{
    out = getStoredData();
}

// Checks.

void OmbrelProbeBase::checkKnown() const
{
    // While a command list is being defined, an unknown probe is accepted, so a list can be
    // prepared before the probe has been found.
    if (!isProbeKnown() && !isListCmdsDefining()) probeFail(__LINE__, "probe is unknown");
}

void OmbrelProbeBase::checkPort() const
{
    if (!oeBaseServer().isSerialPortInitialized())
        probeFail(__LINE__, "serial port not initialized");
}

void OmbrelProbeBase::checkValue(unsigned bit, const char* message) const
{
    checkKnownAndPort();
    if ((_nValidFlags & (1u << bit)) == 0) probeFail(__LINE__, message);
}

void OmbrelProbeBase::checkLineAndTab(unsigned char line, unsigned char tab) const
{
    checkKnownAndPort();
    if (line > 4) probeFail(__LINE__, "invalid line");
    if (tab > 4) probeFail(__LINE__, "invalid tab");
}

// Cached values.

unsigned char OmbrelProbeBase::getLogicalAddress() const
{
    checkKnownAndPort();
    return _nLogicalAddress;
}

unsigned short OmbrelProbeBase::getProbePhysicalAddress() const
{
    checkKnownAndPort();
    return _nPhysicalAddress;
}

void OmbrelProbeBase::getProbeFrequencies(unsigned char& first, unsigned char& second) const
{
    checkValue(kFrequenciesBit, "Frequencies must be initialized");
    first = _nFreq1;
    second = _nFreq2;
}

unsigned short OmbrelProbeBase::getTimeToAutonomy() const
{
    checkValue(kAutonomyBit, "Time before Autonomy must be initialized");
    return _nTimeToAutonomy;
}

unsigned short OmbrelProbeBase::getLongPress() const
{
    checkValue(kLongPressBit, "Long Press must be initialized");
    return _nLongPress;
}

unsigned short OmbrelProbeBase::getTimeOutA() const
{
    checkValue(kTimeOutABit, "Time Out A must be initialized");
    return _nTimeOutA;
}

unsigned short OmbrelProbeBase::getTimeOutB() const
{
    checkValue(kTimeOutBBit, "Time Out B must be initialized");
    return _nTimeOutB;
}

unsigned short OmbrelProbeBase::getTimeOutC() const
{
    checkValue(kTimeOutCBit, "Time Out C must be initialized");
    return _nTimeOutC;
}

// Commands.

void OmbrelProbeBase::getConnectedProbe()
{
    checkPort();
    if (isProbeKnown()) return;
    _bSearching = true;
    oprobeServer().checkProbe(_nLogicalAddress);
}

// Asks at the logical address and marks the command as a search, which makes
// onGetPhysicalAddressSuccess() adopt that address as the current one. Only the port is checked,
// because the probe may still be unknown.
void OmbrelProbeBase::searchProbePhysicalAddress()
{
    checkPort();
    BaseCmd cmd;
    probeSerializer().genCmdProbeGetPhysicalAddress(_nLogicalAddress, true, cmd);
    add(cmd, cmd.getId());
}

void OmbrelProbeBase::requestProbePhysicalAddress()
{
    checkPort();
    LOG4CPLUS_TRACE(g_lineTalkLogger,
                    "OmbrelProbeBase::requestProbePhysicalAddress " << unsigned(_nCurAddress));
    BaseCmd cmd;
    probeSerializer().genCmdProbeGetPhysicalAddress(_nCurAddress, false, cmd);
    add(cmd, cmd.getId());
}

void OmbrelProbeBase::requestProbeLogicalAddress()
{
    checkPort();
    BaseCmd cmd;
    probeSerializer().genCmdProbeGetLogicalAddress(_nCurAddress, cmd);
    add(cmd, cmd.getId());
}

// Each use defines a method that queues one command without arguments. The checks throw before
// anything is built, so a refused call queues nothing.
#define PROBE_SIMPLE_REQUEST(name, generator)            \
    void OmbrelProbeBase::name()                         \
    {                                                    \
        checkKnownAndPort();                             \
        BaseCmd cmd;                                     \
        probeSerializer().generator(_nCurAddress, cmd);  \
        add(cmd, cmd.getId());                           \
    }

// The same pattern with a 16-bit value. The cache is not touched here: after setLongPress(500) the
// getter still gives the old delay until onSetLongPressSuccess() has run.
#define PROBE_VALUE_SETTER(name, generator)                     \
    void OmbrelProbeBase::name(unsigned short value)            \
    {                                                           \
        checkKnownAndPort();                                    \
        BaseCmd cmd;                                            \
        probeSerializer().generator(_nCurAddress, value, cmd);  \
        add(cmd, cmd.getId());                                  \
    }

PROBE_SIMPLE_REQUEST(requestProbeFrequencies, genCmdProbeGetFrequencies)
PROBE_SIMPLE_REQUEST(requestTimeToAutonomy, genCmdProbeGetTimeToAutonomy)
PROBE_SIMPLE_REQUEST(requestLongPress, genCmdProbeGetLongPress)
PROBE_SIMPLE_REQUEST(requestTimeOutA, genCmdProbeGetTimeOutA)
PROBE_SIMPLE_REQUEST(requestTimeOutB, genCmdProbeGetTimeOutB)
PROBE_SIMPLE_REQUEST(requestTimeOutC, genCmdProbeGetTimeOutC)
PROBE_SIMPLE_REQUEST(resetProbe, genCmdProbeReset)
PROBE_SIMPLE_REQUEST(clearScreen, genCmdProbeClearScreen)
PROBE_VALUE_SETTER(setProbePhysicalAddress, genCmdProbeSetPhysicalAddress)
PROBE_VALUE_SETTER(setTimeToAutonomy, genCmdProbeSetTimeToAutonomy)
PROBE_VALUE_SETTER(setLongPress, genCmdProbeSetLongPress)
PROBE_VALUE_SETTER(setTimeOutA, genCmdProbeSetTimeOutA)
PROBE_VALUE_SETTER(setTimeOutB, genCmdProbeSetTimeOutB)
PROBE_VALUE_SETTER(setTimeOutC, genCmdProbeSetTimeOutC)

#undef PROBE_SIMPLE_REQUEST
#undef PROBE_VALUE_SETTER

void OmbrelProbeBase::setProbeLogicalAddress(unsigned char newAddress)
{
    checkKnownAndPort();
    BaseCmd cmd;
    // The new address is only payload; the command itself goes to the current one. Both address
    // fields change in onSetLogicalAddressSuccess(), so a command built before that answer still
    // targets the old address.
    probeSerializer().genCmdProbeSetLogicalAddress(_nCurAddress, newAddress, cmd);
    add(cmd, cmd.getId());
}

void OmbrelProbeBase::setProbeFrequencies(unsigned char first, unsigned int second)
{
    checkKnownAndPort();
    BaseCmd cmd;
    // Only the low byte of `second` is sent: 261 becomes 5.
    probeSerializer().genCmdProbeSetFrequencies(_nCurAddress, first,
                                                static_cast<unsigned char>(second & 0xFF), cmd);
    add(cmd, cmd.getId());
}

void OmbrelProbeBase::setReceiverFreq(unsigned char baseAddress, unsigned char rx,
                                      unsigned char tx)
{
    checkKnownAndPort();
    // The command carries the addresses of a base, not those of this probe. The base must already
    // have reported its physical address, since its getter throws otherwise.
    const OmbrelEyesBase& base = oeBaseServer().getBase(baseAddress);
    BaseCmd cmd;
    probeSerializer().genCmdSetProbeReceiverFrequencies(baseAddress, base.getPhysicalAddress(), rx,
                                                        tx, cmd);
    add(cmd, cmd.getId());
}

void OmbrelProbeBase::setReceiverFreqRx(unsigned char baseAddress, unsigned char rx)
{
    checkKnownAndPort();
    // The command sets both frequencies, so the one to keep is taken from the base's cache: with 2
    // and 5 cached for receive and transmit, passing 7 sends 7 and 5. The cached one must be
    // known, or its getter throws.
    setReceiverFreq(baseAddress, rx, oeBaseServer().getBase(baseAddress).getTxRadioFrequency());
}

void OmbrelProbeBase::setReceiverFreqTx(unsigned char baseAddress, unsigned char tx)
{
    checkKnownAndPort();
    setReceiverFreq(baseAddress, oeBaseServer().getBase(baseAddress).getRxRadioFrequency(), tx);
}

void OmbrelProbeBase::clearLineFrom(unsigned char line, unsigned char tab)
{
    checkLineAndTab(line, tab);
    BaseCmd cmd;
    probeSerializer().genCmdProbeClearLineFrom(_nCurAddress, line, tab, cmd);
    add(cmd, cmd.getId());
}

void OmbrelProbeBase::clearLineUpTo(unsigned char line, unsigned char tab)
{
    checkLineAndTab(line, tab);
    BaseCmd cmd;
    probeSerializer().genCmdProbeClearLineUpTo(_nCurAddress, line, tab, cmd);
    add(cmd, cmd.getId());
}

void OmbrelProbeBase::displayString(unsigned char line, unsigned char tab, const std::string& text)
{
    checkLineAndTab(line, tab);
    // Nothing fits from the last tab on: a command without a step is never queued.
    if (tab >= 4) probeFail(__LINE__, "invalid tab");
    if (text.empty()) probeFail(__LINE__, "empty string");
    BaseCmd cmd;
    probeSerializer().genCmdProbeDisplayString(_nCurAddress, line, tab, text, cmd);
    add(cmd, cmd.getId());
}

void OmbrelProbeBase::displayStringIdx(unsigned char line, unsigned char tab, int index)
{
    checkLineAndTab(line, tab);
    // The message address comes from the record.
    const unsigned short address = getStoredData().getMessageAddress(index);
    BaseCmd cmd;
    probeSerializer().genCmdProbeDisplayStringIdx(_nCurAddress, line, tab, index, address, cmd);
    add(cmd, cmd.getId());
}

void OmbrelProbeBase::displayNumVal(unsigned char line, unsigned char tab, int value,
                                    unsigned char pointPosition)
{
    checkLineAndTab(line, tab);
    if (pointPosition > 12) probeFail(__LINE__, "Incorrect Point Position");
    // The serializer is told whether the point position differs from the last one: with 2
    // remembered, another call with 2 passes false and one with 3 passes true.
    const bool changed = pointPosition != _nLastPointPosition;
    BaseCmd cmd;
    probeSerializer().genCmdProbeDisplayNumVal(_nCurAddress, line, tab, value, changed,
                                               pointPosition, cmd);
    add(cmd, cmd.getId());
    // Remembered once the command is queued, without waiting for the answer; if add() throws, the
    // old position stays.
    _nLastPointPosition = pointPosition;
}

void OmbrelProbeBase::enableProbeButtons(bool on)
{
    checkKnownAndPort();
    BaseCmd cmd;
    if (on)
        probeSerializer().genCmdProbeButtonsOn(_nCurAddress, cmd);
    else
        probeSerializer().genCmdProbeButtonsOff(_nCurAddress, cmd);
    add(cmd, cmd.getId());
}

void OmbrelProbeBase::setProbeLED(bool green, bool on, unsigned int duration)
{
    checkKnownAndPort();
    BaseCmd cmd;
    CmdSerializer& s = probeSerializer();
    if (green && on)
        s.genCmdProbeGreenLEDOn(_nCurAddress, duration, cmd);
    else if (green)
        s.genCmdProbeGreenLEDOff(_nCurAddress, cmd);
    else if (on)
        s.genCmdProbeRedLEDOn(_nCurAddress, duration, cmd);
    else
        s.genCmdProbeRedLEDOff(_nCurAddress, cmd);
    add(cmd, cmd.getId());
}

void OmbrelProbeBase::readStoredData(unsigned int offset, unsigned int size)
{
    checkPort();
    BaseCmd cmd;
    // Offsets count from the start of the probe's data area, so offset 10 becomes board address
    // 182. The sum must fit 16 bits, which limits offsets to 65363.
    probeSerializer().genCmdReadBoardData(ComProtocol::ProbeSystem, _nCurAddress,
                                          static_cast<unsigned short>(offset + kProbeDataStart),
                                          size, cmd);
    add(cmd, kReadStoredDataSeq, 0);
}

// The record supplies place and length, so one must be attached. The item is queued as the
// command's value, by which onReadProbeDataSuccess() knows where the bytes belong; item 0 would be
// read but not stored.
void OmbrelProbeBase::readStoredData(int item)
{
    checkPort();
    const osc::ProbeStoredData& record = getStoredData();
    BaseCmd cmd;
    probeSerializer().genCmdReadBoardData(
        ComProtocol::ProbeSystem, _nCurAddress,
        static_cast<unsigned short>(record.getOffset(item) + kProbeDataStart),
        record.getPacketSize(item), cmd);
    add(cmd, kReadStoredDataSeq, item);
}

void OmbrelProbeBase::writeStoredData(unsigned int offset, unsigned int size, unsigned char* data)
{
    checkPort();
    BaseCmd cmd;
    probeSerializer().genCmdWriteBoardData(ComProtocol::ProbeSystem, _nCurAddress,
                                           static_cast<unsigned short>(offset + kProbeDataStart),
                                           size, data, cmd);
    add(cmd, kWriteStoredDataSeq, 0);
}

void OmbrelProbeBase::writeStoredData(int item, const osc::ProbeStoredData& data)
{
    checkPort();
    const unsigned int size = data.getPacketSize(item);
    // At least one byte, because data() of an empty vector may be null.
    std::vector<unsigned char> bytes(size > 0 ? size : 1);
    data.get(item, bytes.data());
    BaseCmd cmd;
    probeSerializer().genCmdWriteBoardData(
        ComProtocol::ProbeSystem, _nCurAddress,
        static_cast<unsigned short>(data.getOffset(item) + kProbeDataStart), size, bytes.data(),
        cmd);
    add(cmd, kWriteStoredDataSeq, item);
}

// Answer handlers.

void OmbrelProbeBase::store(unsigned short& field, unsigned short value, unsigned bit)
{
    // The value and its bit are in place before the sequence is checked, so anything that runs on
    // completion can already read them. Bit 3 sets 0x08 and leaves the other bits alone.
    field = value;
    _nValidFlags |= 1u << bit;
    checkCurCmdSequenceCompleted();
}

void OmbrelProbeBase::onGetPhysicalAddressSuccess(unsigned short address, bool search)
{
    // A search asks at the logical address: the probe answers there.
    if (search) _nCurAddress = _nLogicalAddress;
    _nPhysicalAddress = address;
    _nValidFlags |= 1u << kPhysicalBit;
    if (_pStoredData) _pStoredData->handlePhysicalAddress(address);
    checkCurCmdSequenceCompleted();
}

void OmbrelProbeBase::onSetPhysicalAddressSuccess(unsigned short address)
{
    store(_nPhysicalAddress, address, kPhysicalBit);
}

void OmbrelProbeBase::onGetPhysicalAddressFail(bool)
{
    // A probe that does not give its address voids all cached values at once, whether it was a
    // search or not; the getters that test a bit throw until their value is learnt anew.
    _nValidFlags = 0;
    abortCurCmdSequence();
}

void OmbrelProbeBase::onGetLogicalAddressSuccess(unsigned char address)
{
    _nLogicalAddress = address;
    checkCurCmdSequenceCompleted();
}

void OmbrelProbeBase::onGetLogicalAddressFail()
{
    LOG4CPLUS_ERROR(g_lineTalkLogger, "Could not retrieve Probe Logical Address");
    // The current address is kept, so the probe can still be asked there. The unknown id and the
    // cleared bits are set before the abort, so whatever the abort triggers already sees them.
    _nLogicalAddress = OProbeServer::unknownLogicalId();
    _nValidFlags = 0;
    abortCurCmdSequence();
}

void OmbrelProbeBase::onSetLogicalAddressSuccess(unsigned char address)
{
    // From this answer on the probe is addressed at the new address, so both fields move together.
    // The validity bits stay, as it is still the same probe.
    _nLogicalAddress = _nCurAddress = address;
    checkCurCmdSequenceCompleted();
}

void OmbrelProbeBase::onResetSuccess()
{
    // After a reset the probe is addressed at its logical address again; the cached values remain
    // marked as valid.
    _nCurAddress = _nLogicalAddress;
    checkCurCmdSequenceCompleted();
}

void OmbrelProbeBase::onGetFrequenciesSuccess(unsigned char first, unsigned char second)
{
    _nFreq1 = first;
    _nFreq2 = second;
    _nValidFlags |= 1u << kFrequenciesBit;
    checkCurCmdSequenceCompleted();
}

void OmbrelProbeBase::onSetFrequenciesSuccess(unsigned char first, unsigned char second)
{
    onGetFrequenciesSuccess(first, second);
}

void OmbrelProbeBase::onGetTimeToAutonomySuccess(unsigned short value)
{
    store(_nTimeToAutonomy, value, kAutonomyBit);
}

void OmbrelProbeBase::onSetTimeToAutonomySuccess(unsigned short value)
{
    store(_nTimeToAutonomy, value, kAutonomyBit);
}

void OmbrelProbeBase::onGetLongPressSuccess(unsigned short value)
{
    store(_nLongPress, value, kLongPressBit);
    probeSerializer().setLongPressDelay(_nLogicalAddress, value);
}

void OmbrelProbeBase::onSetLongPressSuccess(unsigned short value)
{
    // Goes through the read handler so that the serializer learns the new delay too; a bare
    // store() would update only this object.
    onGetLongPressSuccess(value);
}

void OmbrelProbeBase::onGetTimeOutASuccess(unsigned short value)
{
    store(_nTimeOutA, value, kTimeOutABit);
}

void OmbrelProbeBase::onGetTimeOutBSuccess(unsigned short value)
{
    store(_nTimeOutB, value, kTimeOutBBit);
}

void OmbrelProbeBase::onGetTimeOutCSuccess(unsigned short value)
{
    store(_nTimeOutC, value, kTimeOutCBit);
}

void OmbrelProbeBase::onSetTimeOutASuccess(unsigned short value)
{
    store(_nTimeOutA, value, kTimeOutABit);
}

void OmbrelProbeBase::onSetTimeOutBSuccess(unsigned short value)
{
    store(_nTimeOutB, value, kTimeOutBBit);
}

void OmbrelProbeBase::onSetTimeOutCSuccess(unsigned short value)
{
    store(_nTimeOutC, value, kTimeOutCBit);
}

// A failed read voids just that value: with bits 5, 6 and 7 set (0xE0), a failure for bit 5 leaves
// 0xC0. A failed address request, by contrast, clears them all.
#define PROBE_VALUE_FAIL(name, bit)         \
    void OmbrelProbeBase::name()            \
    {                                       \
        _nValidFlags &= ~(1u << (bit));     \
        abortCurCmdSequence();              \
    }

PROBE_VALUE_FAIL(onGetFrequenciesFail, kFrequenciesBit)
PROBE_VALUE_FAIL(onGetTimeToAutonomyFail, kAutonomyBit)
PROBE_VALUE_FAIL(onGetLongPressFail, kLongPressBit)
PROBE_VALUE_FAIL(onGetTimeOutAFail, kTimeOutABit)
PROBE_VALUE_FAIL(onGetTimeOutBFail, kTimeOutBBit)
PROBE_VALUE_FAIL(onGetTimeOutCFail, kTimeOutCBit)

#undef PROBE_VALUE_FAIL

void OmbrelProbeBase::onReadProbeDataSuccess(unsigned char* data, unsigned int)
{
    // Fetched before the sequence is checked, since that may end the command it belongs to. Item 0
    // means a raw read, which stays out of the record.
    const int item = getCurCmdValue();
    if (item != 0 && _pStoredData && data) _pStoredData->set(item, data);
    checkCurCmdSequenceCompleted();
}

void OmbrelProbeBase::onWriteProbeDataSuccess(unsigned char* data)
{
    // The record takes over the written item only here, after the probe has confirmed it, so until
    // then it keeps the old contents.
    const int item = getCurCmdValue();
    if (item != 0 && _pStoredData && data) _pStoredData->set(item, data);
    checkCurCmdSequenceCompleted();
}

// Events.

void OmbrelProbeBase::onReleaseButton()
{
    // An event proves that the probe is there, so it is marked connected before the server hears
    // of it; the other button events do the same.
    setConnected(true);
    oprobeServer().onReleaseButton(_nCurAddress);
}

void OmbrelProbeBase::onPrevButton()
{
    setConnected(true);
    oprobeServer().onPrevButton(_nCurAddress);
}

void OmbrelProbeBase::onNextButton()
{
    setConnected(true);
    oprobeServer().onNextButton(_nCurAddress);
}

void OmbrelProbeBase::onUnknownButton()
{
    setConnected(true);
    oprobeServer().onUnknownButton(_nCurAddress);
}

void OmbrelProbeBase::onButtonEventClick(unsigned short button)
{
    setConnected(true);
    oprobeServer().onButtonEventClick(_nCurAddress, button);
}

void OmbrelProbeBase::onButtonEventLongPress(unsigned short button)
{
    setConnected(true);
    oprobeServer().onButtonEventLongPress(_nCurAddress, button);
}

void OmbrelProbeBase::onButtonEventReleasePress(unsigned short button)
{
    setConnected(true);
    oprobeServer().onButtonEventReleasePress(_nCurAddress, button);
}

void OmbrelProbeBase::onShutdown()
{
    setConnected(false);
    oprobeServer().onShutdown(_nCurAddress);
}

void OmbrelProbeBase::onWakeUp()
{
    setConnected(true);
    // As after a reset, the probe is addressed at its logical address, and this has to happen
    // before the server is given the address.
    _nCurAddress = _nLogicalAddress;
    // Without a stored-data record isConnected() is false, so such a probe wakes without any
    // notice to the server.
    if (isConnected()) oprobeServer().onWakeUp(_nCurAddress);
}
