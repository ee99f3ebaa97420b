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
}  // namespace oisa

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

    // The settings service's coder (with the events interface's default
    // receiver until the settings window exists).
    void createSettingsWindow(win::HWND parent);
    const boost::shared_ptr<oisa::UforSettingsDoorCoder>& settingsCoder() const { return _pSettingsCoder; }

    // The last sensor status the status service reported.
    StatusData::SensorStatus sensorStatus() const { return static_cast<StatusData::SensorStatus>(_sensorStatus); }
    void setSensorStatus(StatusData::SensorStatus status) { setSensorStatusValue(status); }

    // Marks the controller as shutting down and asks the server to shut down
    // (application-control message 1).
    void shutdownServer();
    bool isShuttingDown() const { return _bShuttingDown; }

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
    void setStereoCalibMode(int mode) { _stereoCalibMode = mode; }
    int stereoCalibMode() const { return _stereoCalibMode; }
    // KorvoError "what != None" for 0.
    void checkInterfaceEnd(int what);
    void toggleConsole();
    void toggleImageLogging();

    // Service events being handled now (every coder's dispatch counts).
    static int dispatchDepth();
    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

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
    void setCSStatus(int status) { _csStatus = status; }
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
    // Opens a coder on the door as the current action's.
    void openOnDoor(const boost::shared_ptr<oadi::Coder>& coder);
    // Keeps an object of a closed service until no event is being handled.
    void releaseLater(boost::shared_ptr<void> object);
    void dropReleased();
    void closeAdviceWnd();
    void closeSendFileWnd();
    void sendFile();
    bool sensorReady() const;
    bool calibOrEditOpen() const;

    friend class DispatchCount;
    static int s_nDispatchDepth;

    OisSettings _oisSettings;
    UserSettings _userSettings;
    boost::shared_ptr<oisa::UforSettingsDoorCoder> _pSettingsCoder;
    bool _bAllowTipSelect = false;
    bool _bShuttingDown = false;
    boost::shared_ptr<CMainWindow> _pMainWindow;

    std::string _sUserPasswd;
    std::string _sFileToSend;
    bool _bScaleBarsAvailable = false;
    int _sensorStatus = 1;
    int _probeStatus = 2;
    int _probeDetectStatus = 0;
    int _tipStatus = 0;
    int _csStatus = 0;
    bool _bAllowWarmingMeasure = false;
    int _adviceState = 0;
    std::string _sAdviceText;
    bool _bAdviceShown = false;
    std::string _sActiveTip;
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
    double _dConfusedTargetsThreshold;
    MsgWnd* _pAdviceWnd = nullptr;
    MsgWnd* _pSendFileWnd = nullptr;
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
    int _stereoCalibMode = 3;
    std::vector<boost::shared_ptr<void>> _vReleased;
};
