// The controller's user side: the access lock, the calibration advice and
// its question, the send-file question, and the answers of the windows.
#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <log4cplus/loggingmacros.h>

#include "support/lang/TxtData.h"
#include "ui/app/DlgRBDBEdit.h"
#include "ui/app/DlgTipDBEdit.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/SettingsSheet.h"
#include "ui/app/TextFormat.h"

namespace {
std::string text(unsigned id) { return TxtData::getInstance().gettext(id); }
}  // namespace

std::string OSPCtrl::getUserLevel(int level) const
{
    if (level < 0 || level > 4) return std::string();
    return _userSettings.getUserLevel(level);
}

void OSPCtrl::setUserPasswd(const std::string& coded)
{
    if (coded != _sUserPasswd && _pSettingsWnd) {
        // The settings window drops its pages' edits and shows the new
        // level's tabs.
        _pSettingsWnd->cancelModifications();
        _sUserPasswd = coded;
        GuiOspPassword::setUserPasswd(coded);
        const bool visible = _pSettingsWnd->IsWindowVisible() != FALSE;
        _pSettingsWnd->setUserLevel(getPasswdUserLevel());
        if (visible) {
            _pSettingsWnd->UpdateData(TRUE);
            _pSettingsWnd->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        }
        return;
    }
    _sUserPasswd = coded;
    GuiOspPassword::setUserPasswd(coded);
}

std::string OSPCtrl::codeString(const std::string& typed) const { return GuiOspPassword::codeString(typed); }

void OSPCtrl::forceUserLevel(int level)
{
    if (level < 0 || level > 4) {
        LOG4CPLUS_WARN(g_logger, "user level " << level << " out of range ignored");
        return;
    }
    setUserPasswd(getUserLevel(level));
}

OmbrelUserLevel OSPCtrl::getPasswdUserLevel()
{
    if (_sUserPasswd.size() < 6) return static_cast<OmbrelUserLevel>(0);
    for (int i = 0; i <= 4; ++i)
        if (getUserLevel(i) == _sUserPasswd) return static_cast<OmbrelUserLevel>(i);
    return static_cast<OmbrelUserLevel>(0);
}

void OSPCtrl::endMsgLess(int answer, MsgWnd* window)
{
    if (window && window == _pAdviceWnd) {
        if (answer == 1) {
            _stereoCalibMode = 1;
            onAction(OAData::StereoCalib);
        }
        _pAdviceWnd = nullptr;
        delete window;
        return;
    }
    if (window && window == _pSendFileWnd) {
        if (answer == 1) sendFile();
        _pSendFileWnd = nullptr;
        delete window;
        return;
    }
    GuiMsgQueue::endMsgLess(answer, window);
}

void OSPCtrl::sendFile()
{
    const std::string path = _sFileToSend;
    boost::system::error_code ec;
    const boost::uintmax_t size = boost::filesystem::file_size(path, ec);
    std::string failure;
    std::string content;
    if (ec) {
        failure = ec.message();
    } else if (size > static_cast<boost::uintmax_t>(std::numeric_limits<int>::max())) {
        failure = std::strerror(EFBIG);
    } else {
        std::ifstream is(path, std::ios::binary);
        if (!is) {
            failure = std::strerror(errno);
        } else {
            content.resize(static_cast<std::size_t>(size));
            is.read(&content[0], static_cast<std::streamsize>(size));
            const bool whole = is.gcount() == static_cast<std::streamsize>(size);
            const bool more = is.peek() != std::char_traits<char>::eof();
            if (!whole || more) failure = "the file changed while it was read";
        }
    }
    if (!failure.empty()) {
        LOG4CPLUS_ERROR(g_logger, "cannot send the file " << path << " : " << failure);
        showMessage(path + "\n" + failure);
        return;
    }
    onFile(path, static_cast<int>(size), content);
}

void OSPCtrl::closeSendFileWnd()
{
    if (_pSendFileWnd) endMsgLess(0, _pSendFileWnd);
}

void OSPCtrl::closeAdviceWnd()
{
    if (_pAdviceWnd) endMsgLess(0, _pAdviceWnd);
}

void OSPCtrl::askSendFile(const std::string& path)
{
    _sFileToSend = path;
    closeSendFileWnd();
    if (path.empty()) return;
    const std::string message = korvo::formatText(text(312), path);
    _pSendFileWnd = new MsgWnd(message, 0, 200, MsgWnd::MSG_QUESTION, text(161), text(59), text(60),
                               &OSPCtrl::onMsgAnswer, nullptr);
}

void OSPCtrl::setAdvice(const std::string& adviceText, bool mandatory)
{
    _bAdviceShown = false;
    _adviceState = mandatory ? 3 : 2;
    std::string message = text(mandatory ? 138 : 139);
    tellDetectionWindowCanMeasure();
    message += " \n";
    if (mandatory) {
        message += text(206);
    } else if (adviceText == "A") {
        message += text(307);
        _adviceState = 1;
    } else if (_sensorStatus == 13) {
        message += korvo::formatText(text(203), adviceText);
    } else if (_sensorStatus == 14) {
        message += korvo::formatText(text(204), adviceText);
    } else {
        message += text(205) + adviceText;
    }
    message += " \n";
    message += text(210);
    _sAdviceText = message;
    updateAdvice();
}

void OSPCtrl::clearAdvice()
{
    _adviceState = 0;
    _sAdviceText.clear();
    closeAdviceWnd();
    if (_pTipDBWnd && _pTipDBWnd->IsWindow()) _pTipDBWnd->refreshState();
    refreshStiffsetDBWindow();
    const int s = _sensorStatus;
    if (_pMainWindow && (s == 10 || s == 12 || s == 19 || s == 20)) _pMainWindow->showSensorStatus(s);
    tellDetectionWindowCanMeasure();
}

void OSPCtrl::updateAdvice()
{
    const int s = _sensorStatus;
    const bool shows = s == 20 || s == 19 || s == 13 || s == 14 || ((s == 10 || s == 12) && _bAllowWarmingMeasure);
    if (!shows) {
        closeAdviceWnd();
        return;
    }
    if (_pMainWindow) {
        if (_adviceState == 1)
            _pMainWindow->showAdviceLine(1);
        else if (_adviceState == 2 && s == 13)
            _pMainWindow->showSensorLine(97);
        else if (_adviceState == 2 && s == 14)
            _pMainWindow->showSensorLine(98);
        else if (_adviceState == 2)
            _pMainWindow->showAdviceLine(0);
        else if (_adviceState == 3)
            _pMainWindow->showSensorLine(211);
    }
    if (_adviceState != 0 && !_bAdviceShown && _currentAction == OAData::Measure) {
        _bAdviceShown = true;
        closeAdviceWnd();
        _pAdviceWnd = new MsgWnd(_sAdviceText, 0, 200, MsgWnd::MSG_QUESTION, text(161), text(207), text(208),
                                 &OSPCtrl::onMsgAnswer, nullptr);
    }
}
