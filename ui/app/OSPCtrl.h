#pragma once

#include <boost/shared_ptr.hpp>
#include <map>
#include <string>
#include <vector>

#include "comm/doortalk/OAData.h"
#include "comm/doortalk/StatusData.h"
#include "comm/doortalk/UforOADoorCoder.h"
#include "comm/doortalk/UforSettingsDoorCoder.h"
#include "platform/widgetry/GuiMsgQueue.h"
#include "platform/win/WinTypes.h"
#include "settings/OisSettings.h"
#include "settings/UserSettings.h"
#include "tools/prefpages/GuiOspPassword.h"

// The controller: the door of the application-control service, the queue of
// the program's message windows and the user access lock. Owned by the
// application object; reached through getInstance. Its behaviour on the
// services' events comes with their receivers.
namespace oadi {
class CommDoor;
}
namespace oisa {
class UforStereoCalibDoorCoder;
class UforTipPosCalibDoorCoder;
class UforTipDirCalibDoorCoder;
class UforRFDetectorDoorCoder;
class UforRFExtendDoorCoder;
class UforRBEditDoorCoder;
class UforDetectorDoorCoder;
class UforReflectorDoorCoder;
class UforImagePreviewDoorCoder;
class UforStiffsetDBDoorCoder;
class UforTipDBDoorCoder;
}  // namespace oisa
class DlgRBDBEdit;
class DlgTipDBEdit;
namespace afx {
class CWnd;
}
class CWndProbeDetection;
class CSettingsSheet;
class CDlgSelectRef;
class ServerLossListener;

class CMainWindow;

class OSPCtrl : public oisa::UforOADoorCoder, public GuiMsgQueue, public GuiOspPassword {
public:
    OSPCtrl();
    ~OSPCtrl() override;

    // A copy of the application object's reference (empty before the
    // start-up made the controller and after the program released it).
    static boost::shared_ptr<OSPCtrl> getInstance();
    // The application object's reference itself, for a caller that only
    // reads a flag.
    static const boost::shared_ptr<OSPCtrl>& getInstanceRef();

    void setMainWindow(const boost::shared_ptr<CMainWindow>& window) { _pMainWindow = window; }
    const boost::shared_ptr<CMainWindow>& mainWindow() const { return _pMainWindow; }

    OisSettings& oisSettings() { return _oisSettings; }
    UserSettings& userSettings() { return _userSettings; }

    void setAllowTipSelect(bool allow) { _bAllowTipSelect = allow; }
    bool allowTipSelect() const { return _bAllowTipSelect; }

    // The settings service's coder and the settings window, its receiver
    // (hidden); the start-up adds the coder to the door.
    void createSettingsWindow(win::HWND parent);
    const boost::shared_ptr<oisa::UforSettingsDoorCoder>& settingsCoder() const { return _pSettingsCoder; }
    boost::shared_ptr<CSettingsSheet> settingsWindow() const { return _pSettingsWnd; }
    // Gives the visible settings window the focus, else opens it.
    void showSettingsWindow();
    // Destroys the settings window (its service's callback removed first).
    void releaseSettingsWindow();

    // --- the server's settings kept for the program's windows -------------
    // Each parses its group's text (Error when the class refuses it, then
    // nothing changes) and keeps its fields.
    void applyCameraProcessingSettings(const std::string& text);
    void applyRFDetectorSettings(const std::string& text);
    void applyRBEditSettings(const std::string& text);
    void applyLogSettings(const std::string& text);
    void applySurveySettings(const std::string& text);
    void applyMonitorSettings(const std::string& text);
    void applyFonctionalitySettings(const std::string& text);
    bool revertCameraY() const { return _bRevertCameraY; }
    bool diagnosticMode() const { return _bDiagnosticMode; }
    bool targetsPositions() const { return _bTargetsPositions; }
    bool targetsTracking() const { return _bTargetsTracking; }
    bool partAlignement() const { return _bPartAlignement; }
    bool ombrelControl() const { return _bOmbrelControl; }
    bool liteOsp() const { return _bLiteOsp; }
    bool allowWarmingMeasure() const { return _bAllowWarmingMeasure; }

    // The tip database window and its service's coder (set at start-up).
    void setTipDBWindow(const boost::shared_ptr<DlgTipDBEdit>& window) { _pTipDBWnd = window; }
    boost::shared_ptr<DlgTipDBEdit> tipDBWindow() const { return _pTipDBWnd; }
    void setTipDBCoder(const boost::shared_ptr<oisa::UforTipDBDoorCoder>& coder) { _pTipDBCoder = coder; }
    boost::shared_ptr<oisa::UforTipDBDoorCoder> tipDBCoder() const { return _pTipDBCoder; }
    // Brings the tip database window to the front, shown in its normal
    // state (the relayed "openTipDB").
    void bringTipDBToFront();

    // The last sensor status the status service reported.
    StatusData::SensorStatus sensorStatus() const { return static_cast<StatusData::SensorStatus>(_sensorStatus); }
    void setSensorStatus(StatusData::SensorStatus status) { setSensorStatusValue(status); }

    // Marks the controller as shutting down and asks the server to shut down
    // (application-control message 1).
    void shutdownServer();
    bool isShuttingDown() const { return _bShuttingDown; }

    // --- the connection ------------------------------------------------------
    // Whether a connection to the server is open now (the connection
    // callback sets it). Its loss tells the open workflow's window, which
    // then offers only its way out; the probe detection window cannot
    // measure until the server's status comes again.
    void setServerConnected(bool connected);
    bool serverConnected() const { return _bServerConnected; }
    // The way out of a workflow window while the server is lost: the
    // action's service is closed here, once the handler that asked returned
    // (the window goes with it). Nothing while connected or for measuring.
    void leaveActionWithoutServer();
    bool leavePending() const { return _leaveTimer != 0; }
    // For a workflow without a window of its own for it: a message that the
    // server is lost, whose OK leaves the workflow.
    void showServerLostMessage();
    MsgWnd* serverLostMessage() const { return _pLostWnd; }

    // An information message: the text, 0 and 200, style 0, no title, no
    // owner. The text is shown as it is (never used as a format).
    void showMessage(const std::string& text);

    // --- actions: the service of the action the server runs ---------------
    // Opens the service of an action accepted by the server. Actions 1 to 6
    // and 9 need no other action open (KorvoError otherwise); measuring
    // closes a service left open by another action first.
    void startAction(OAData::Actions action, int step);
    // Takes the open service off the door (KorvoError when none is open);
    // its coder and receiver are released once no service event is being
    // handled.
    void endAction(OAData::Actions action);
    void switchAction(OAData::Actions action, int step);
    OAData::Actions currentAction() const { return _currentAction; }
    int mode() const { return _mode; }
    void setMode(int mode) { _mode = mode; }
    // The coder registered on the door for the current action (or none).
    const boost::shared_ptr<oadi::Coder>& coderDoor() const { return _pCoderDoor; }
    // The door the services open on: the one set, else the client's.
    void setDoor(const boost::shared_ptr<oadi::CommDoor>& door) { _pDoor = door; }
    boost::shared_ptr<oadi::CommDoor> door() const;

    boost::shared_ptr<oisa::UforStereoCalibDoorCoder> stereoCalibCoder() const;
    boost::shared_ptr<oisa::UforTipPosCalibDoorCoder> tipPosCalibCoder() const;
    boost::shared_ptr<oisa::UforTipDirCalibDoorCoder> tipDirCalibCoder() const;
    boost::shared_ptr<oisa::UforRFDetectorDoorCoder> rfDetectorCoder() const { return _pRFDetectorCoder; }
    boost::shared_ptr<oisa::UforRFExtendDoorCoder> rfExtendCoder() const { return _pRFExtendCoder; }
    boost::shared_ptr<oisa::UforRBEditDoorCoder> rbEditCoder() const { return _pRBEditCoder; }
    boost::shared_ptr<oisa::UforDetectorDoorCoder> detectorCoder() const { return _pDetectorCoder; }
    boost::shared_ptr<oisa::UforReflectorDoorCoder> reflectorCoder() const { return _pReflectorCoder; }
    boost::shared_ptr<oisa::UforImagePreviewDoorCoder> imagePreviewCoder() const { return _pImagePreviewCoder; }

    void setStiffsetToEdit(const std::string& name) { _sStiffsetToEdit = name; }
    const std::string& stiffsetToEdit() const { return _sStiffsetToEdit; }
    void setEditExisting(bool existing) { _bEditExisting = existing; }
    bool editExisting() const { return _bEditExisting; }
    void setStereoCalibMode(int mode) { _stereoCalibMode = mode; }
    // A sensor calibration was saved: the advice goes, the windows follow.
    void onStereoCalibSaved();
    int stereoCalibMode() const { return _stereoCalibMode; }
    // KorvoError "what != None" for 0.
    void checkInterfaceEnd(int what);
    void toggleConsole();
    void toggleImageLogging();

    // The rigid-body database dialog and its service's coder (set at start-up).
    void setStiffsetDBWindow(const boost::shared_ptr<DlgRBDBEdit>& window) { _pStiffsetDBWnd = window; }
    boost::shared_ptr<DlgRBDBEdit> stiffsetDBWindow() const { return _pStiffsetDBWnd; }
    void setStiffsetDBCoder(const boost::shared_ptr<oisa::UforStiffsetDBDoorCoder>& coder) { _pStiffsetDBCoder = coder; }
    boost::shared_ptr<oisa::UforStiffsetDBDoorCoder> stiffsetDBCoder() const { return _pStiffsetDBCoder; }

    // Service events being handled now (every coder's dispatch counts).
    static int dispatchDepth();
    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

    // --- probe detection window ----------------------------------------------
    // The first call creates the window with `parent` (the tray window),
    // places it top-most at the top-right corner of the screen, hidden;
    // then shows or hides it.
    void showDetectionWindow(bool show, afx::CWnd* parent = nullptr);
    // Shows or hides the main window when it exists.
    void showMainWindow(bool show);
    // The main window's handle and its tray notification window's, or null.
    win::HWND mainWindowHandle() const;
    win::HWND trayWindowHandle() const;
    // Places a window of the program that has no place of its own: in the
    // middle of the work area, moved left of the status window (or, too wide
    // for that, above it) when that one is shown where the window would
    // come (it stays on top and would cover the window's lower right part).
    void placeInFreeWorkArea(win::HWND hwnd) const;
    bool isDetectionWindowVisible() const;
    const boost::shared_ptr<CWndProbeDetection>& detectionWindow() const { return _pDetectionWnd; }

    // --- reference selection ----------------------------------------------
    // A new reference selection dialog (modeless, top-most, shown), filled
    // with the rigid bodies known, replacing the previous one; then asks the
    // rigid-body database service for its list.
    void openReferenceSelection(afx::CWnd* parent = nullptr);
    const boost::shared_ptr<CDlgSelectRef>& selectRefDialog() const { return _pSelectRefDlg; }
    void releaseReferenceSelection() { _pSelectRefDlg.reset(); }

    // --- status model ------------------------------------------------------
    int sensorStatusValue() const { return _sensorStatus; }
    void setSensorStatusValue(int status);
    int probeStatus() const { return _probeStatus; }
    void setProbeStatus(int status);
    int tipStatus() const { return _tipStatus; }
    void setTipStatus(int status) { _tipStatus = status; }
    void setProbeDetectStatus(int status) { _probeDetectStatus = status; }
    void setActiveTip(const std::string& name);
    const std::string& activeTip() const { return _sActiveTip; }
    void setActiveTipValue(double diameter) { _dActiveTipValue = diameter; }
    double activeTipValue() const { return _dActiveTipValue; }
    void setActiveTipFlag(bool bent) { _bActiveTipFlag = bent; }
    bool activeTipFlag() const { return _bActiveTipFlag; }
    void setCSStatus(int status) { _csStatus = status; }
    void setCSCount(int count) { _csCount = count; }
    int csCount() const { return _csCount; }
    void setScaleBarsAvailable(bool available) { _bScaleBarsAvailable = available; }
    void setAllowWarmingMeasure(bool allow) { _bAllowWarmingMeasure = allow; }
    void setReferenceFrame(const std::string& name, bool flag);
    const std::string& referenceFrame() const { return _sReferenceFrame; }
    bool referenceFrameFlag() const { return _bReferenceFrameFlag; }
    void setReferenceFrameExtended(bool extended) { _bReferenceFrameExtended = extended; }
    bool referenceFrameExtended() const { return _bReferenceFrameExtended; }
    void setSuperUserInfo(bool console, bool images);
    void setImagesLogged(bool logged) { _bImagesLogged = logged; }
    bool consoleShown() const { return _bConsoleShown; }
    bool imagesShown() const { return _bImagesShown; }
    bool imagesLogged() const { return _bImagesLogged; }
    void addStiffset(const std::string& name, unsigned count);
    void removeStiffset(const std::string& name);
    void setStiffsetTargetCount(const std::string& name, unsigned count);
    void setStiffsetList(const std::vector<std::string>& names, const std::vector<unsigned>& counts);
    const std::map<std::string, unsigned>& stiffsets() const { return _stiffsetTargets; }
    unsigned referenceTargetCount() const;
    double confusedTargetsThreshold() const { return _dConfusedTargetsThreshold; }

    bool scaleBarsAvailable() const { return _bScaleBarsAvailable; }
    bool sensorAvailable() const;
    bool canStereoCalibrate() const;
    bool canMeasure() const;
    bool measureAllowed() const;
    bool measureAllowedOrMandatory() const;
    bool measureAllowedWithTip() const;
    bool measureAllowedWithReference() const;
    bool measureAllowedWithFreeReference() const;
    bool probeAndTipReady() const;
    bool sensorStatusFrom10() const;
    bool noExclusiveAction() const;
    bool warmingWithoutAdvice() const;
    bool keepStatusVisible() const;
    // Whether the conditions to raise the tip database window hold (the
    // window comes with its issue).
    bool tipDBNeeded() const;
    // Whether the state lets the operator start the active tip's position
    // calibration (the tip database window's Calibration button).
    bool tipCalibrationAllowed() const;
    void showTipDBIfNeeded();

    // --- user access and advice ---------------------------------------------
    std::string getUserLevel(int level) const override;
    void setUserPasswd(const std::string& coded) override;
    std::string codeString(const std::string& text) const override;
    void forceUserLevel(int level) override;
    OmbrelUserLevel getPasswdUserLevel() override;

    void endMsgLess(int answer, MsgWnd* window) override;
    void askSendFile(const std::string& path);
    void setAdvice(const std::string& text, bool mandatory);
    void clearAdvice();
    void updateAdvice();
    int adviceState() const { return _adviceState; }
    const std::string& adviceText() const { return _sAdviceText; }
    MsgWnd* adviceWnd() const { return _pAdviceWnd; }
    MsgWnd* sendFileWnd() const { return _pSendFileWnd; }

private:
    static void onMsgAnswer(int answer, MsgWnd* window);
    static void onLeaveTimer(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD);
    // The open workflow's receiver, when its window shows the loss itself.
    ServerLossListener* lossListener() const;
    bool workflowOpen() const;
    // Opens a coder on the door as the current action's.
    void openOnDoor(const boost::shared_ptr<oadi::Coder>& coder);
    // Makes the service of an action whose receiver has a window and opens
    // it; false (logged, nothing open) when the window cannot be created.
    template <class CoderT, class ReceiverT, class MemberT>
    bool openWithWindow(MemberT& member, OAData::Actions action);
    // Keeps an object of a closed service until no event is being handled.
    void releaseLater(boost::shared_ptr<void> object);
    void dropReleased();
    // Keeps the service of an ended action while its window still holds a
    // result on screen; true when kept. The window goes once the result has
    // been shown its time, or when the operator acts on it.
    bool keepWhileResultShown(OAData::Actions action, const boost::shared_ptr<void>& service);
    // Lets the kept services of `action` (every action for NoAction) go.
    void releaseKept(OAData::Actions action);
    static void onKeptTimer(win::HWND, win::UINT, win::UINT_PTR, win::DWORD);
    // The service of an action, while it is the current one's.
    boost::shared_ptr<void> serviceOf(OAData::Actions action) const;
    // The waiting window back in its place.
    void releaseWaiting();
    // The kept windows above the others (a timer's procedure).
    static void raiseKept(win::HWND, win::UINT, win::UINT_PTR, win::DWORD);
    static constexpr win::UINT kRaiseMs = 200;
    void closeAdviceWnd();
    void closeSendFileWnd();
    void sendFile();
    bool sensorReady() const;
    // The probe detection window told whether measuring is possible.
    void tellDetectionWindowCanMeasure();
    bool calibOrEditOpen() const;
    // Refreshes the rigid-body database dialog and enables it for no action,
    // measuring and image preview only.
    void refreshStiffsetDBWindow();
    // The database windows follow the action that starts or ends.
    void refreshWindows(OAData::Actions action);

    friend class DispatchCount;
    static int s_nDispatchDepth;

    OisSettings _oisSettings;
    UserSettings _userSettings;
    boost::shared_ptr<oisa::UforSettingsDoorCoder> _pSettingsCoder;
    bool _bAllowTipSelect = false;
    bool _bShuttingDown = false;
    bool _bServerConnected = false;
    win::UINT_PTR _leaveTimer = 0;
    MsgWnd* _pLostWnd = nullptr;  // the queue's
    boost::shared_ptr<CMainWindow> _pMainWindow;

    std::string _sUserPasswd;
    std::string _sFileToSend;
    bool _bScaleBarsAvailable = false;
    int _sensorStatus = 1;
    int _probeStatus = 2;
    int _probeDetectStatus = 0;
    int _tipStatus = 0;
    int _csStatus = 0;
    bool _bRevertCameraY = false;
    bool _bDiagnosticMode = false;
    bool _bTargetsPositions = false;
    bool _bTargetsTracking = false;
    bool _bPartAlignement = false;
    bool _bOmbrelControl = false;
    bool _bLiteOsp = false;
    bool _bAllowWarmingMeasure = false;
    int _adviceState = 0;
    std::string _sAdviceText;
    bool _bAdviceShown = false;
    std::string _sActiveTip;
    double _dActiveTipValue = 0.0;
    bool _bActiveTipFlag = false;
    std::string _sReferenceFrame;
    bool _bReferenceFrameFlag = false;
    int _csCount = 0;
    bool _bReferenceFrameExtended = false;
    bool _bConsoleShown = false;
    bool _bImagesShown = false;
    bool _bImagesLogged = false;
    OAData::Actions _currentAction = OAData::NoAction;
    int _mode = 0;
    std::map<std::string, unsigned> _stiffsetTargets;
    std::string _sStiffsetToEdit;
    bool _bEditExisting = false;
    double _dConfusedTargetsThreshold;
    MsgWnd* _pAdviceWnd = nullptr;
    MsgWnd* _pSendFileWnd = nullptr;
    boost::shared_ptr<CWndProbeDetection> _pDetectionWnd;
    boost::shared_ptr<DlgTipDBEdit> _pTipDBWnd;
    boost::shared_ptr<oisa::UforTipDBDoorCoder> _pTipDBCoder;
    boost::shared_ptr<CSettingsSheet> _pSettingsWnd;
    boost::shared_ptr<CDlgSelectRef> _pSelectRefDlg;
    boost::shared_ptr<oadi::CommDoor> _pDoor;
    boost::shared_ptr<oadi::Coder> _pCoderDoor;
    boost::shared_ptr<oisa::UforStereoCalibDoorCoder> _pStereoCalibCoder;
    boost::shared_ptr<oisa::UforTipPosCalibDoorCoder> _pTipPosCalibCoder;
    boost::shared_ptr<oisa::UforTipDirCalibDoorCoder> _pTipDirCalibCoder;
    boost::shared_ptr<oisa::UforRFDetectorDoorCoder> _pRFDetectorCoder;
    boost::shared_ptr<oisa::UforRBEditDoorCoder> _pRBEditCoder;
    boost::shared_ptr<oisa::UforRFExtendDoorCoder> _pRFExtendCoder;
    boost::shared_ptr<oisa::UforDetectorDoorCoder> _pDetectorCoder;
    boost::shared_ptr<oisa::UforImagePreviewDoorCoder> _pImagePreviewCoder;
    boost::shared_ptr<oisa::UforReflectorDoorCoder> _pReflectorCoder;
    boost::shared_ptr<DlgRBDBEdit> _pStiffsetDBWnd;
    boost::shared_ptr<oisa::UforStiffsetDBDoorCoder> _pStiffsetDBCoder;
    int _stereoCalibMode = 3;
    std::vector<boost::shared_ptr<void>> _vReleased;
    // Services of ended actions whose windows still hold a result.
    std::vector<std::pair<OAData::Actions, boost::shared_ptr<void>>> _vKept;
    // Those whose hold ended, let go by a timer (a pacer's call is inside
    // the window it would destroy).
    std::vector<boost::shared_ptr<void>> _vKeptEnded;
    win::UINT_PTR _keptTimer = 0;
    // The window of the action that followed, below the kept ones until
    // they go (top-most again then when it was).
    boost::shared_ptr<void> _pWaitingService;
    OAData::Actions _waitingAction = OAData::NoAction;
    bool _bWaitingTopMost = false;
    win::UINT_PTR _raiseTimer = 0;
};
