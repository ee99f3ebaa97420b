#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "devices/dudovoz/BuzzPrms.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/AfxCmn.h"
#include "platform/mfc/AfxExt.h"

class DirectorySettings;

// The main dialog of the stylus program: the buzz-sequence page (A), the
// probe page (B) and the test page (C).
class CWandGen2UserConfigDlg : public CDialog {
public:
    enum { IDD = 102 };
    enum {
        IDC_RADIO_PROBE = 1020, IDC_RADIO_OSP = 1027, IDC_RADIO_TEST = 1028,
        IDC_BUTTON_CONNECT = 1004, IDC_PROBESTAT = 1021, IDC_ASSOCIATE = 1003, IDC_HELP_BUTTON = 1017,
        IDC_ERROR = 1044, IDC_BUZZ = 1011,
        IDC_LABEL_FREQUENCY = 1029, IDC_LABEL_INTENSITY = 1030, IDC_LABEL_DURATION = 1031,
        IDC_SLIDER_FREQUENCY = 1005, IDC_SLIDER_INTENSITY = 1007, IDC_SLIDER_DURATION = 1008,
        IDC_FREQUENCY = 1006, IDC_INTENSITY = 1009, IDC_DURATION = 1010,
        IDC_SUCCESS = 1019, IDC_FAILED = 1024, IDC_APPEAR = 1025, IDC_DISAPPEAR = 1026,
        IDC_LABEL_POSITION = 1043, IDC_POSITION = 1040, IDC_SPIN = 1039,
        IDC_CLEAR = 1036, IDC_ADD = 1037, IDC_DEL = 1038, IDC_TEST_SEQUENCE = 1041, IDC_SET_OSP_BUZZ = 1022,
        IDC_RATE = 1045,
        IDC_LABEL_THRESHOLD = 1032, IDC_LABEL_PERIOD = 1033, IDC_SLIDER_THRESHOLD = 1012,
        IDC_SLIDER_PERIOD = 1014, IDC_THRESHOLD = 1013, IDC_PERIOD = 1015, IDC_SET_LOW_BATTERY = 1016,
        IDC_SET_DEFAULT = 1042,
        IDC_LABEL_BUTTON = 1034, IDC_LABEL_BATTERY = 1035, IDC_BUTTON_EVENT = 1018, IDC_BATTERY = 1023,
    };

    // Reads the four sequences from the settings' registry store.
    CWandGen2UserConfigDlg(DirectorySettings* settings, const std::string& language, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnOK() override;
    // Null callbacks and no callback window before the window goes.
    void OnDestroy() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // No probe node.
    static constexpr std::uint32_t kNoProbe = 0xFFFF;

    const std::vector<BuzzPrms>& sequence(int kind) const { return _sequences[static_cast<std::size_t>(kind)]; }
    const std::string& helpFilePath() const { return _helpFile; }
    UINT position() const { return _position; }
    std::uint32_t probeNode() const { return _probeNode; }
    // Dongle messages handled so far (WM_APP+10 to WM_APP+18).
    unsigned messagesHandled() const { return _messagesHandled; }

private:
    void checkOneOf(std::initializer_list<int> group, int id);
    int currentKind() const;
    std::vector<BuzzPrms>& current() { return _sequences[static_cast<std::size_t>(currentKind())]; }
    void showPage(int radio);
    void showSequence();
    void showElement(std::size_t index);
    void afterEdit(bool emptied);
    void showRate();
    void setSpin(std::size_t length);
    void onAdd();
    void onDel();
    void onSetOspBuzz();
    void onHelp();
    void onConnect();
    void onStatus();
    void onAssociate();
    void onBuzz();
    void playSequence();
    void onSetLowBattery();
    void onSetDefault();
    // Handles the dongle's message; false for other messages.
    bool onDongleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void probeSeen(std::uint32_t node);
    // The probe's buzz ranges, low-battery warning and battery level; false
    // (with the error text) when a call fails.
    bool readProbe(std::uint32_t node);
    // A configuration dialog of the wireless probe on the open port: writes
    // `configFile` (none when empty) and dumps into `output`.
    void runWandDialog(const std::string& configFile, const std::string& output);
    void setStatus(bool enabled, bool pressed);
    void connectPictures(const char* connected);
    void enableProbeButtons(bool enabled);
    void enableBuzzSliders();
    void showError(bool failed);
    void readSliders();
    // The buzz of the three fields (as last read), each at most 0xFFFF.
    BuzzPrms fieldsBuzz() const;
    CSliderCtrl& sliderOf(int field);

    DirectorySettings* _settings;
    std::array<std::vector<BuzzPrms>, 4> _sequences;
    std::string _helpFile;
    BuzzPrms _lowBattery{0, 0, 0};
    UINT _position = 0;
    UINT _frequency = 0, _intensity = 0, _duration = 0, _threshold = 0, _period = 0;
    UINT _battery = 0;
    std::uint32_t _probeNode = kNoProbe;
    unsigned _messagesHandled = 0;
    CBitmapButton _connect, _status;
    HICON _icon = nullptr;
    CSliderCtrl _sliderFrequency, _sliderIntensity, _sliderDuration, _sliderThreshold, _sliderPeriod;
    CSpinButtonCtrl _spin;
};

// The dialog's template.
afx::DialogTemplate wandGen2UserConfigTemplate();
