#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>

#include "serial/OmbrelBaseCommander.h"

namespace osc {
class ProbeStoredData;
}

// The commander of one wireless probe of the first generation, reached
// through the master base unit: its addresses, radio frequencies and timing
// settings (cached, each with its validity bit), its reset, display, buttons,
// LEDs and stored data. Commands are built for the address the probe answers
// to now (_nCurAddress), which follows a new logical address only once the
// probe took it. The probe's events are relayed to the probe registry. Shared
// by the registry and the devices; one thread (the serializer's window
// thread), nothing is locked.
class OmbrelProbeBase : public OmbrelBaseCommander {
public:
    static const std::uint16_t _UnknownPhysicalAdress = 65535;

    explicit OmbrelProbeBase(unsigned char address);
    ~OmbrelProbeBase() override;

    // Changes the logical address only (no command), and marks the probe active.
    void setLogicalAddress(unsigned char address);
    bool isSearching() const { return _bSearching; }
    void stopSearching() { _bSearching = false; }
    bool isProbeKnown() const { return (_nValidFlags & 1u) != 0; }
    // Known, with a record that reports the probe connected.
    bool isConnected() const;
    bool isDefined() const { return static_cast<bool>(_pStoredData); }
    void setProbeStoredData(boost::shared_ptr<osc::ProbeStoredData> data);
    void setUserCB(boost::shared_ptr<OmbrelBaseCommanderCB> callbacks);
    boost::shared_ptr<OmbrelBaseCommanderCB> getUserCB() const { return _pUserCB; }
    // "Stored Data must be defined" without a record.
    const osc::ProbeStoredData& getStoredData() const;
    void getStoredData(osc::ProbeStoredData& out) const;

    // Cached values: "probe is unknown", "serial port not initialized", then
    // "... must be initialized" while the value was not received.
    unsigned char getLogicalAddress() const;
    unsigned short getProbePhysicalAddress() const;
    void getProbeFrequencies(unsigned char& first, unsigned char& second) const;
    unsigned short getTimeToAutonomy() const;
    unsigned short getLongPress() const;
    unsigned short getTimeOutA() const;
    unsigned short getTimeOutB() const;
    unsigned short getTimeOutC() const;

    // Commands. Those of a known probe are refused while it is unknown, except
    // inside a list definition.
    void getConnectedProbe();
    void searchProbePhysicalAddress();
    void requestProbePhysicalAddress();
    void requestProbeLogicalAddress();
    void requestProbeFrequencies();
    void requestTimeToAutonomy();
    void requestLongPress();
    void requestTimeOutA();
    void requestTimeOutB();
    void requestTimeOutC();
    void setProbeLogicalAddress(unsigned char newAddress);
    void setProbePhysicalAddress(unsigned short address);
    void setProbeFrequencies(unsigned char first, unsigned int second);
    void setTimeToAutonomy(unsigned short value);
    void setLongPress(unsigned short value);
    void setTimeOutA(unsigned short value);
    void setTimeOutB(unsigned short value);
    void setTimeOutC(unsigned short value);
    // The receiver frequencies of the base unit at `baseAddress`, the other one
    // as the unit has it now.
    void setReceiverFreqRx(unsigned char baseAddress, unsigned char rx);
    void setReceiverFreqTx(unsigned char baseAddress, unsigned char tx);
    void setReceiverFreq(unsigned char baseAddress, unsigned char rx, unsigned char tx);
    void resetProbe();
    // Display: lines 0 to 4, tabs (groups of three characters) 0 to 4; a
    // text needs a tab below 4.
    void clearScreen();
    void clearLineFrom(unsigned char line, unsigned char tab);
    void clearLineUpTo(unsigned char line, unsigned char tab);
    void displayString(unsigned char line, unsigned char tab, const std::string& text);
    void displayStringIdx(unsigned char line, unsigned char tab, int index);
    // Point position 0 to 12.
    void displayNumVal(unsigned char line, unsigned char tab, int value,
                       unsigned char pointPosition);
    void enableProbeButtons(bool on);
    void setProbeLED(bool green, bool on, unsigned int duration);
    // Bytes of the probe's data area (from board address 172).
    void readStoredData(unsigned int offset, unsigned int size);
    void readStoredData(int item);
    void writeStoredData(unsigned int offset, unsigned int size, unsigned char* data);
    void writeStoredData(int item, const osc::ProbeStoredData& data);

    // Answer handlers, called by the routing of the serializer's outcomes.
    void onGetPhysicalAddressSuccess(unsigned short address, bool search);
    void onSetPhysicalAddressSuccess(unsigned short address);
    void onGetPhysicalAddressFail(bool search);
    void onGetLogicalAddressSuccess(unsigned char address);
    void onGetLogicalAddressFail();
    void onSetLogicalAddressSuccess(unsigned char address);
    void onResetSuccess();
    void onGetFrequenciesSuccess(unsigned char first, unsigned char second);
    void onSetFrequenciesSuccess(unsigned char first, unsigned char second);
    void onGetTimeToAutonomySuccess(unsigned short value);
    void onSetTimeToAutonomySuccess(unsigned short value);
    void onGetLongPressSuccess(unsigned short value);
    void onSetLongPressSuccess(unsigned short value);
    void onGetTimeOutASuccess(unsigned short value);
    void onGetTimeOutBSuccess(unsigned short value);
    void onGetTimeOutCSuccess(unsigned short value);
    void onSetTimeOutASuccess(unsigned short value);
    void onSetTimeOutBSuccess(unsigned short value);
    void onSetTimeOutCSuccess(unsigned short value);
    void onGetFrequenciesFail();
    void onGetTimeToAutonomyFail();
    void onGetLongPressFail();
    void onGetTimeOutAFail();
    void onGetTimeOutBFail();
    void onGetTimeOutCFail();
    void onReadProbeDataSuccess(unsigned char* data, unsigned int size);
    void onWriteProbeDataSuccess(unsigned char* data);
    void defaultSuccess() { checkCurCmdSequenceCompleted(); }
    void onProgSuccess() { checkCurCmdSequenceCompleted(); }
    void onBatteryStatusSuccess() { checkCurCmdSequenceCompleted(); }
    void onLcdMessageStringSuccess() { checkCurCmdSequenceCompleted(); }
    void onSetReceiverFrequenciesSuccess() { checkCurCmdSequenceCompleted(); }
    // The base unit restarts with its old frequencies: the sequence goes on.
    void onSetReceiverFrequenciesFail() { checkCurCmdSequenceCompleted(); }
    void defaultFail() { abortCurCmdSequence(); }
    void onProgFail() { abortCurCmdSequence(); }
    void onBatteryStatusFail() { abortCurCmdSequence(); }
    void onLcdMessageStringFail() { abortCurCmdSequence(); }
    void onResetFail() { abortCurCmdSequence(); }
    void onReadProbeDataFail() { abortCurCmdSequence(); }
    void onWriteProbeDataFail() { abortCurCmdSequence(); }
    void onSetLogicalAddressFail() { abortCurCmdSequence(); }
    void onSetPhysicalAddressFail() { abortCurCmdSequence(); }
    void onSetFrequenciesFail() { abortCurCmdSequence(); }
    void onSetTimeToAutonomyFail() { abortCurCmdSequence(); }
    void onSetLongPressFail() { abortCurCmdSequence(); }
    void onSetTimeOutAFail() { abortCurCmdSequence(); }
    void onSetTimeOutBFail() { abortCurCmdSequence(); }
    void onSetTimeOutCFail() { abortCurCmdSequence(); }

    // The probe's own events, relayed to the registry with _nCurAddress.
    void onReleaseButton();
    void onPrevButton();
    void onNextButton();
    void onUnknownButton();
    void onButtonEventClick(unsigned short button);
    void onButtonEventLongPress(unsigned short button);
    void onButtonEventReleasePress(unsigned short button);
    void onShutdown();
    void onWakeUp();

protected:
    bool isActive() const { return isBaseConnected(); }

private:
    // "probe is unknown" unless known or inside a list definition.
    void checkKnown() const;
    void checkPort() const;
    void checkKnownAndPort() const { checkKnown(), checkPort(); }
    void checkValue(unsigned bit, const char* message) const;
    void checkLineAndTab(unsigned char line, unsigned char tab) const;
    void add(const BaseCmd& cmd, int seqId, int value = 0) { onAddCmd(cmd, seqId, value); }
    void store(unsigned short& field, unsigned short value, unsigned bit);

    std::uint8_t _nCurAddress;
    std::uint8_t _nLogicalAddress;
    std::uint16_t _nPhysicalAddress = _UnknownPhysicalAdress;
    std::uint8_t _nFreq1 = 0, _nFreq2 = 0;
    std::uint16_t _nTimeToAutonomy = 0;
    std::uint16_t _nLongPress = 0;
    std::uint16_t _nTimeOutA = 0, _nTimeOutB = 0, _nTimeOutC = 0;
    boost::shared_ptr<osc::ProbeStoredData> _pStoredData;
    boost::shared_ptr<OmbrelBaseCommanderCB> _pUserCB;
    std::uint8_t _nLastPointPosition = 255;
    std::uint32_t _nValidFlags = 0;
    bool _bSearching = false;
};
