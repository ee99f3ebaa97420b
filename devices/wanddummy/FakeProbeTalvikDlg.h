#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devices/dudovoz/DudovozTypes.h"
#include "platform/mfc/Afx.h"

class TreButtons;

// "Dongles & Probes": the operator plays the radio dongle and one wireless
// probe. The members of the dongle API's names answer from the controls (the
// twin forwards to them); the buttons fire the stored callbacks. Modeless;
// template 8001.
class CFakeProbeTalvikDlg : public CDialog {
public:
    enum { IDD = 8001 };

    explicit CFakeProbeTalvikDlg(CWnd* parent = nullptr);
    ~CFakeProbeTalvikDlg() override;

    // The dongle API, answered from the controls.
    unsigned int getLibVersion() { return 0; }
    ErrorCode scanPorts();
    ErrorCode usePort(const unsigned char* name);
    ErrorCode closePort();
    ErrorCode isPortUsed(bool* used);
    ErrorCode getUsedPort(unsigned char* name);
    ErrorCode isDonglePlugged(bool* plugged);
    ErrorCode getDongleId(uint32_t* id);
    ErrorCode resetDongle();
    ErrorCode startRequestProbeConnection(void* user);
    ErrorCode isRequestingProbeConnection(bool* running);
    ErrorCode isConnectionWireless(bool* wireless);
    ErrorCode getNodeType(uint32_t id, NodeType* type);
    ErrorCode getDongleHdwVer(uint32_t* version);
    ErrorCode setProbeConnectionRequestTimeout(uint32_t seconds);
    ErrorCode getProbeConnectionRequestTimeout(uint32_t* seconds);
    ErrorCode isNodeAvailable(uint32_t id, bool* available);
    ErrorCode getAvailableNodesColl(uint32_t* ids, unsigned int capacity, uint32_t* count);
    ErrorCode listenOnly(uint32_t id);
    ErrorCode listenAll();
    ErrorCode isListeningAll(bool* all, uint32_t* id);
    ErrorCode getBatteryStatus(uint32_t id, unsigned short* status);
    ErrorCode getButtonStatus(uint32_t id, ButtonId button, ButtonStatus* status);
    ErrorCode getButtonsStatus(uint32_t id, ButtonsStatus* status);
    ErrorCode shutDown(uint32_t id);
    ErrorCode buzz(uint32_t id, BuzzPrms buzz);
    ErrorCode buzz_(uint32_t id, BuzzSequence* sequence);
    ErrorCode stopBuzz(uint32_t id);
    ErrorCode isBuzzFrequencyValid(uint32_t id, float value, bool* valid);
    ErrorCode isBuzzIntensityValid(uint32_t id, float value, bool* valid);
    ErrorCode isBuzzDurationValid(uint32_t id, float value, bool* valid);
    ErrorCode getBuzzFrequencyRange(uint32_t id, float* min, float* max, float* step);
    ErrorCode getBuzzIntensityRange(uint32_t id, float* min, float* max, float* step);
    ErrorCode getBuzzDurationRange(uint32_t id, float* min, float* max, float* step);
    ErrorCode isBuzzerEnabled(uint32_t id, bool* enabled);
    ErrorCode enableBuzzer(uint32_t id, bool enabled);
    ErrorCode setLowBatteryBuzzPrms(uint32_t id, unsigned char threshold, BuzzPrms* buzz, float period);
    ErrorCode getLowBatteryBuzzPrms(uint32_t id, unsigned char* threshold, BuzzPrms* buzz, float* period);
    ErrorCode setTimeToShutDown(uint32_t id, uint32_t value);
    ErrorCode getTimeToShutDown(uint32_t id, uint32_t* value);
    ErrorCode setTimeFromNotificationToShutDown(uint32_t id, uint32_t value);
    ErrorCode getTimeFromNotificationToShutDown(uint32_t id, uint32_t* value);
    ErrorCode setClickDelay(uint32_t id, uint32_t value);
    ErrorCode getClickDelay(uint32_t id, uint32_t* value);
    ErrorCode getProbeFmwVer(uint32_t id, uint32_t* version);
    ErrorCode getProbeHdwVer(uint32_t id, uint32_t* version);
    ErrorCode updateProbeFirmware(uint32_t id, const char* fileName);
    ErrorCode readMemory(uint32_t id, uint32_t address, uint32_t size, char* buffer);
    ErrorCode writeMemory(uint32_t id, uint32_t address, uint32_t size, const char* data);

    void setCB_onDongleConnected(OnDongleConnected cb) { m_onDongleConnected = cb; }
    void setCB_onDongleDisconnected(OnDongleDisconnected cb) { m_onDongleDisconnected = cb; }
    void setCB_onProbeConnected(OnProbeConnected cb) { m_onProbeConnected = cb; }
    void setCB_onProbeConnectionTimeOut(OnProbeConnectionTimeOut cb) { m_onProbeConnectionTimeOut = cb; }
    void setCB_onButton(OnButton cb) { m_onButton = cb; }
    void setCB_onLowBattery(OnLowBattery cb) { m_onLowBattery = cb; }
    void setCB_onProbeNotificationToShutDown(OnProbeNotificationToShutDown cb) { m_onProbeNotificationToShutDown = cb; }
    void setCB_onProbeShutDown(OnProbeShutDown cb) { m_onProbeShutDown = cb; }
    void setCB_onProbeWakeUp(OnProbeWakeUp cb) { m_onProbeWakeUp = cb; }

    // The probe's buttons from the strip (index 0 to 2).
    void OnRangeClickButton(UINT index);
    void OnRangePushButton(UINT index);
    void OnRangeUnpushButton(UINT index);

    TreButtons* strip() const { return m_strip.get(); }
    const std::string& memoryImagePath() const { return m_memoryImagePath; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;
    void OnOK() override;
    void OnCancel() override;

private:
    enum Guard : unsigned { busy = 1, port = 2, listAny = 4, listOne = 8, node = 16 };
    ErrorCode guard(unsigned guards, uint32_t id = 0);
    ErrorCode buzzRange(const BuzzPrms& b) const;
    // An id equal to the dongle's names the dongle, whatever the probe's id.
    bool isDongle(uint32_t id) const { return id == m_dongleId; }
    bool isProbe(uint32_t id) const { return id == m_probeId && id != m_dongleId; }
    void onConnect();
    void onDisconnect();
    void onProbeButton(UINT index, int kind);
    void playBuzzes();
    void onDropFiles(HDROP drop);

    std::string m_memoryImagePath;
    OnDongleConnected m_onDongleConnected = nullptr;
    OnDongleDisconnected m_onDongleDisconnected = nullptr;
    OnProbeConnected m_onProbeConnected = nullptr;
    OnProbeConnectionTimeOut m_onProbeConnectionTimeOut = nullptr;
    OnButton m_onButton = nullptr;
    OnLowBattery m_onLowBattery = nullptr;
    OnProbeNotificationToShutDown m_onProbeNotificationToShutDown = nullptr;
    OnProbeShutDown m_onProbeShutDown = nullptr;
    OnProbeWakeUp m_onProbeWakeUp = nullptr;
    UINT m_dongleId = 0;
    UINT m_probeId = 0;
    int m_awake = 0;
    int m_inUse = 0;
    UINT m_batteryLevel = 0;
    CComboBox m_dongleList;
    UINT m_listenedProbeId = 0;
    int m_listeningAll = 1;
    int m_wired = 0;
    int m_requesting = 0;
    int m_buzzerEnabled = 1;
    CString m_portName;
    std::unique_ptr<TreButtons> m_strip;
    void* m_connectionUser = nullptr;
    std::vector<BuzzPrms> m_buzzes;
    BuzzPrms m_lowBatteryBuzz{750, 10, 10};
    float m_lowBatteryPeriod = 5.0f;
    unsigned char m_lowBatteryThreshold = 33;
    uint32_t m_timeToShutDown = 15;
    uint32_t m_timeFromNotificationToShutDown = 2;
    uint32_t m_clickDelay = 100;
    uint32_t m_probeConnectionRequestTimeout = 60;
};
