/*
 * Declares the host-side commander of one camera base unit and the callback interface through
 * which its user hears the outcome. A request goes out as a queued command; the unit's answer
 * comes back through a handler, which fills the cache that the getters read. Some values share one
 * known-flag because they are learnt together, such as the two radio frequencies or the status
 * values. Periodic and burst temperature readings run on timers whose ids combine the unit's
 * logical address with the timer kind.
 */
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "serial/BaseStoredData.h"
#include "serial/BaseStoredDataOld.h"
#include "serial/OmbrelBaseCommander.h"

// What the user of a camera base unit hears: the command value comes as the
// stored-data type of the command (0 for other commands).
class OmbrelEyesBaseCB : public OmbrelBaseCommanderCB {
public:
    // The cast decides which overload runs: a BaseDataType argument reaches the typed version
    // below, while a plain int would select this same function again and never end. A user
    // therefore overrides the typed versions and leaves these two alone.
    void onCmdSuccessful(int id, int value) override
    {
        onCmdSuccessful(id, static_cast<osc::BaseDataType>(value));
    }
    void onConnectionError(int id, int value) override
    {
        onConnectionError(id, static_cast<osc::BaseDataType>(value));
    }
    // Empty defaults let a user override only the notification it wants. Overriding one overload
    // hides the other for calls by name in the derived class, but calls through the base class
    // still reach the int version and are forwarded.
    virtual void onCmdSuccessful(int, osc::BaseDataType) {}
    virtual void onConnectionError(int, osc::BaseDataType) {}
};

// The commander of one camera base unit: power, trigger, flash, modes, radio,
// the persistent defaults, the stored-data records and the camera
// temperatures. Every operation queues commands and returns; the handlers
// cache what the unit reported, each value with a flag saying it is known,
// and model the unit's resets. Created and destroyed by OEBaseServer only.
class OmbrelEyesBase : public OmbrelBaseCommander {
public:
    // There is no enumerator for 4, and 5 stands for an unknown country, so a number from the unit
    // has to be tested before it is cast to this type.
    enum CountryCode {
        Country0 = 0,
        Country1 = 1,
        Country2 = 2,
        Country3 = 3,
        UnknownCountry = 5,
    };
    // Kinds of the unit's timers.
    enum EnumTimer {
        Cam0TemperatureTimer = 1,
        Cam1TemperatureTimer = 2,
        Cam0BurstTimer = 3,
        Cam1BurstTimer = 4,
    };
    static const unsigned short _nbCam = 2;
    // The burst temperature recorded when the unit found no valid reading.
    static const double _fErrorTemperature;

    static void getAvailableCountryCodes(std::vector<unsigned int>& codes);
    // Appends the nine frequencies (MHz) of `code`; "invalid country code" from 4.
    static void getAvailableFrequencies(unsigned int code, std::vector<std::string>& frequencies);

    void beginListCmds(unsigned short id) override;

    // Commands.
    void requestConnection();
    void requestStatus();
    void softwareReset();
    void readStoredData(osc::BaseDataType type);
    void readStoredData(std::uint32_t offset, std::uint32_t size);
    void readStoredDataOld(osc::BaseDataTypeOld type);
    void writeStoredData(std::uint32_t offset, std::uint32_t size, const unsigned char* bytes);
    void writeStoredData(osc::BaseDataType type, const osc::BaseStoredData& data);
    void setCountryCode(std::uint32_t code);
    void setDefaultFlashPulseWidth(std::uint32_t width);
    void setDefaultFlashPeriod(std::uint32_t period);
    void setRxRadioFrequency(std::uint8_t index);
    void setTxRadioFrequency(std::uint8_t index);
    void softwareTrigger();
    void switchOffCameras();
    void switchOnCameras();
    void rebootCameras();
    void setShotMode(bool oneShot);
    void setMeasureModeActive(bool on);
    void setFlashPulseWidth(std::uint32_t width);
    void setBaseMaster();
    void setInterruptionModeActive(bool on);
    void setRadioActive(bool on);
    // A default and the mode in force are separate values: _bDefaultShotMode belongs to the
    // status, _bShotMode has a flag of its own, so knowing one says nothing about the other. The
    // same holds for the measure mode and the base master.
    void setDefaultShotMode(bool oneShot);
    void setDefaultMeasureMode(bool on);
    void setDefaultBaseMaster(bool master);
    void enableDTRLine(bool on);
    void enableRTSLine(bool on);
    void setPhysicalAddress(std::uint16_t address);
    void writeLogicalAddress(std::uint8_t address);

    // Temperatures.
    void readCam0Temperature(int period);
    void readCam1Temperature(int period);
    void stopReadingCam0Temperature();
    void stopReadingCam1Temperature();
    int getTemperatureCam0() const;
    int getTemperatureCam1() const;
    void readCamTemperatureBurst(std::uint8_t camera, std::uint32_t period,
                                 std::uint32_t readings, std::uint32_t maxDuration);
    void stopReadingCamBurstTemperature(std::uint8_t camera);
    double getBurstTemperature(std::uint8_t camera) const;

    // The cache; the getters throw while a value is not known.
    std::uint8_t getLogicalAddress() const { return _nLogAd; }
    // Covers the radio, interruption and default values of the status at once; test it before
    // calling their getters.
    bool isStatusInitialized() const { return _bStatusInit; }
    std::uint16_t getPhysicalAddress() const;
    std::uint8_t getRxRadioFrequency() const;
    std::uint8_t getTxRadioFrequency() const;
    CountryCode getCountryCode() const;
    std::uint32_t getDefaultFlashPulseWidth() const;
    std::uint32_t getDefaultFlashPeriod() const;
    bool isBaseMaster() const;
    bool isRadioActive() const;
    bool isInterruptionModeActive() const;
    bool getDefaultMeasureMode() const;
    bool getDefaultShotMode() const;
    bool getDefaultMasterBase() const;
    std::uint8_t getFirmwareVersion() const;
    // The version starts at 0 and has no known-flag, so this also answers true before the unit has
    // reported a version; 25 passes and 26 does not.
    bool isFirmwareVersionSupported() const { return _nFirmwareVersion <= 25; }
    bool getShotMode() const;
    bool isMeasureModeActive() const;
    std::uint32_t getFlashPulseWidth() const;
    bool isFlashPulseWidthKnown() const { return _bFlashPulseWidthInit; }
    void getStoredData(osc::BaseStoredData& data) const;
    void setStoredData(const osc::BaseStoredData& data);

protected:
    // The constructor and destructor are protected, so outside code can neither create nor delete
    // a unit. The standard default deleter is no friend either: a std::unique_ptr<OmbrelEyesBase>
    // needs a deleter of its own. CmdRouting needs the friendship to reach the handlers.
    friend class OEBaseServer;
    friend struct CmdRouting;

    OmbrelEyesBase();
    ~OmbrelEyesBase() override;

    // The address enters every id that convertToTimerId() computes, so ids worked out before and
    // after a change differ: Cam0TemperatureTimer is 9 at address 1 and 10 at address 2.
    void setLogicalAddress(std::uint8_t address) { _nLogAd = address; }
    void onBaseReset();

    // Handlers, called by the routing of the serializer's outcomes.
    void onGetPhysicalAddressSuccess(unsigned int address);
    void onGetRadioFrequenciesSuccess(unsigned int receive, unsigned int transmit);
    void onGetStatusRegSuccess(unsigned int reg);
    void onGetCountryCodeSuccess(unsigned int code);
    void onGetDefaultFlashPulseWidthSuccess(unsigned int width);
    void onGetDefaultFlashPeriodSuccess(unsigned int period);
    void onSetPhysicalAddressSuccess(std::uint16_t address);
    void onSetRadioFrequenciesSuccess(unsigned int receive, unsigned int transmit);
    void onSetRadioFrequenciesHandleSuccess(unsigned int receive, unsigned int transmit);
    void onSetStatusRegSuccess(unsigned int reg);
    void onSetCountryCodeSuccess(unsigned int code);
    void onSetDefaultFlashPulseWidthSuccess(unsigned int width);
    void onSetDefaultFlashPeriodSuccess(unsigned int period);
    void onSetLogicalAddressSuccess(std::uint8_t address);
    void onReadBaseDataSuccess(unsigned char* bytes, unsigned int size);
    void onWriteBaseDataSuccess(unsigned char* bytes);
    void onCmdSoftwareResetSuccess(std::uint8_t version, std::uint8_t crc);
    void onHardwareReset(std::uint8_t version, std::uint8_t crc);
    void onCmdSoftwareTriggerSuccess() { checkCurCmdSequenceCompleted(); }
    void onCmdSwitchOffCamerasSuccess() { checkCurCmdSequenceCompleted(); }
    void onCmdSwitchOnCamerasSuccess() { checkCurCmdSequenceCompleted(); }
    void onCmdRebootCamerasSuccess() { checkCurCmdSequenceCompleted(); }
    void onEnableDTRLineSuccess() { checkCurCmdSequenceCompleted(); }
    void onEnableRTSLineSuccess() { checkCurCmdSequenceCompleted(); }
    void onCmdSetShotModeSuccess(bool oneShot);
    void onCmdSetMeasureModeSuccess(bool on);
    void onCmdSetFlashPulseWidthSuccess(unsigned int count);
    void onCmdSetBaseMasterSuccess();

    // Every failure only aborts the sequence.
    void onGetPhysicalAddressFail() { abortCurCmdSequence(); }
    // No flag is cleared in this group, so a value learnt earlier stays readable after a later
    // request for it fails.
    void onGetRadioFrequenciesFail() { abortCurCmdSequence(); }
    void onGetStatusRegFail() { abortCurCmdSequence(); }
    void onGetCountryCodeFail() { abortCurCmdSequence(); }
    void onGetDefaultFlashPulseWidthFail() { abortCurCmdSequence(); }
    void onGetDefaultFlashPeriodFail() { abortCurCmdSequence(); }
    void onSetPhysicalAddressFail() { abortCurCmdSequence(); }
    void onSetRadioFrequenciesFail() { abortCurCmdSequence(); }
    void onSetStatusRegFail() { abortCurCmdSequence(); }
    void onSetCountryCodeFail() { abortCurCmdSequence(); }
    void onSetDefaultFlashPulseWidthFail() { abortCurCmdSequence(); }
    void onSetDefaultFlashPeriodFail() { abortCurCmdSequence(); }
    void onSetLogicalAddressFail() { abortCurCmdSequence(); }
    void onReadBaseDataFail() { abortCurCmdSequence(); }
    void onWriteBaseDataFail() { abortCurCmdSequence(); }
    void onCmdSoftwareResetFail() { abortCurCmdSequence(); }
    void onCmdSoftwareTriggerFail() { abortCurCmdSequence(); }
    void onCmdSwitchOnCamerasFail() { abortCurCmdSequence(); }
    void onCmdSwitchOffCamerasFail() { abortCurCmdSequence(); }
    void onCmdRebootCamerasFail() { abortCurCmdSequence(); }
    void onCmdSetShotModeFail() { abortCurCmdSequence(); }
    void onCmdSetMeasureModeFail() { abortCurCmdSequence(); }
    void onCmdSetFlashPulseWidthFail() { abortCurCmdSequence(); }
    void onCmdSetBaseMasterFail() { abortCurCmdSequence(); }
    void onEnableDTRLineFail() { abortCurCmdSequence(); }
    void onEnableRTSLineFail() { abortCurCmdSequence(); }

    // Temperatures.
    void onTimer(int kind);
    void timerStartBurstTemperature(std::uint8_t camera);
    // Address plus eight times the kind: address 3 with Cam1BurstTimer gives 3 + 32 = 35, which
    // splits back into 35 % 8 and 35 / 8. Ids are distinct between units for addresses 0 to 7;
    // address 8 with kind 1 would give 16, the same as address 0 with kind 2.
    unsigned int convertToTimerId(EnumTimer kind) const { return _nLogAd + 8u * kind; }
    void onReadCam0TemperatureSuccess(int temperature);
    void onReadCam1TemperatureSuccess(int temperature);
    void onReadCam0TemperatureFail();
    void onReadCam1TemperatureFail();
    void onReadCam0BurstTemperatureSuccess(int value);
    void onReadCam1BurstTemperatureSuccess(int value);
    void onReadCam0BurstTemperatureFail();
    void onReadCam1BurstTemperatureFail();

private:
    void checkPort() const;
    void add(const BaseCmd& cmd, int seqId, int value = 0);
    // A status register from the five values, one of them replaced.
    std::uint32_t statusRegister(int bit, bool value) const;
    void setStatusBit(int seqId, int bit, bool value);
    void setFrequencies(bool receive, std::uint8_t index);
    void decodeStatus(unsigned int reg);
    // Starting takes a kind but stopping takes a complete id. An EnumTimer converts silently to
    // unsigned, so stopTimer(Cam0BurstTimer) would compile and mean id 3 instead of 24 plus the
    // logical address.
    void startTimer(EnumTimer kind, int period);
    void stopTimer(unsigned int id);
    void onBurstSuccess(unsigned camera, int value);
    void onBurstFail(unsigned camera);
    // Stops the camera's burst timer and restores its burst settings.
    void clearBurst(unsigned camera);

    // Bursts.
    std::uint32_t _nBurstNbValues[_nbCam] = {1, 1};
    std::uint32_t _nBurstMaxDuration[_nbCam] = {0, 0};
    // Holds sixteen bits although the burst arrays have _nbCam entries: camera number 5 would be a
    // legal position here and past the end there, so a number has to be checked against _nbCam.
    std::bitset<16> _burstOn;
    double _fBurstTemperature[_nbCam] = {0.0, 0.0};
    // 0 cannot be mistaken for a real id: the smallest one convertToTimerId() yields is 8, at
    // address 0 with kind 1.
    std::uint32_t _nBurstTimerId[_nbCam] = {0, 0};

    std::uint8_t _nLogAd = 255;
    std::uint16_t _nPhysicalAddress = 0;
    std::uint8_t _nRxFrequency = 0, _nTxFrequency = 0;
    // The contents of the status register. They have no flags of their own; _bStatusInit speaks
    // for all five.
    bool _bRadioActive = false, _bInterruptionModeActive = false, _bDefaultMasterBase = false,
         _bDefaultMeasureMode = false, _bDefaultShotMode = false;
    bool _bListRadioActive = false, _bListInterruptionModeActive = false,
         _bListDefaultMasterBase = false, _bListDefaultMeasureMode = false,
         _bListDefaultShotMode = false;
    std::uint8_t _nListRxFrequency = 0, _nListTxFrequency = 0;
    std::uint16_t _nDefaultFlashPulseWidth = 0;
    std::uint16_t _nDefaultFlashPeriod = 0;
    std::unique_ptr<osc::BaseStoredData> _pStoredData;

    // Single temperatures.
    std::int32_t _nTemperatureCam0 = 0, _nTemperatureCam1 = 0;

    bool _bShotMode = false;
    bool _bMeasureModeActive = false;
    // Country0 is a real code, so 0 could not mark a missing one; the initial value matches no
    // enumerator. _bCountryCodeInit tells whether the code is known.
    std::uint32_t _nCountryCode = 0xFFFFFFFFu;
    std::uint32_t _nFlashPulseWidth = 0;
    // The receive and transmit frequencies are always learnt together.
    bool _bPhysicalAddressInit = false, _bFrequenciesInit = false, _bStatusInit = false,
         _bCountryCodeInit = false, _bDefaultFlashPulseWidthInit = false,
         _bDefaultFlashPeriodInit = false;
    // A temperature of 0 is a possible reading and also the initial value, so only the flag tells
    // the two apart.
    bool _bTemperatureCam0Read = false, _bTemperatureCam1Read = false;
    bool _bShotModeInit = false, _bMeasureModeInit = false, _bBaseMasterInit = false,
         _bFlashPulseWidthInit = false, _bFlashPeriodInit = false;
    bool _bBaseResetDone = false;
    bool _bBaseMaster = false;
    bool _bBurstTemperatureRead[_nbCam] = {false, false};
    std::uint8_t _nFirmwareVersion = 0;
};

// Writes what `base` knows of its unit as a base configuration text file; a
// failure is logged ("Could not save bcfg file : " and the path), never raised.
void saveAsBcfg(const char* path, OmbrelEyesBase& base);
