#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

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

    OisSettings& oisSettings() { return _oisSettings; }
    UserSettings& userSettings() { return _userSettings; }

    void setAllowTipSelect(bool allow) { _bAllowTipSelect = allow; }
    bool allowTipSelect() const { return _bAllowTipSelect; }

    // The settings service's coder (with the events interface's default
    // receiver until the settings window exists).
    void createSettingsWindow(win::HWND parent);
    const boost::shared_ptr<oisa::UforSettingsDoorCoder>& settingsCoder() const { return _pSettingsCoder; }

    // The last sensor status the status service reported.
    StatusData::SensorStatus sensorStatus() const { return _eSensorStatus; }
    void setSensorStatus(StatusData::SensorStatus status) { _eSensorStatus = status; }

    // Marks the controller as shutting down and asks the server to shut down
    // (application-control message 1).
    void shutdownServer();
    bool isShuttingDown() const { return _bShuttingDown; }

    // An information message: the text, 0 and 200, style 0, no title, no
    // owner. The text is shown as it is (never used as a format).
    void showMessage(const std::string& text);

private:
    static void onMsgAnswer(int answer, MsgWnd* window);

    OisSettings _oisSettings;
    UserSettings _userSettings;
    boost::shared_ptr<oisa::UforSettingsDoorCoder> _pSettingsCoder;
    StatusData::SensorStatus _eSensorStatus = StatusData::SensorStatusInitial;
    bool _bAllowTipSelect = false;
    bool _bShuttingDown = false;
};
