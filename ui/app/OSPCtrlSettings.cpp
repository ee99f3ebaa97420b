// The controller's side of the settings: the settings window and the few
// server settings that change how the program's own windows behave.
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/UforSettingsDoorCoder.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/FonctionalitySettings.h"
#include "settings/LogSettings.h"
#include "settings/OmbrelMonitorSettings.h"
#include "settings/RBEditSettings.h"
#include "settings/RFDetectorSettings.h"
#include "settings/SurveySettings.h"
#include "ui/app/DlgTipDBEdit.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/SettingsSheet.h"
#include "ui/components/bodyforge/BodyForgeByVisionWnd.h"

namespace {

constexpr std::uint32_t kLogPositions = 12;
constexpr std::uint32_t kScaleBarPosition = 7;

// The logging library's level of a log settings level.
log4cplus::LogLevel loggerLevel(std::uint32_t level)
{
    switch (level) {
    case 1: return log4cplus::FATAL_LOG_LEVEL;
    case 2: return log4cplus::ERROR_LOG_LEVEL;
    case 3: return log4cplus::WARN_LOG_LEVEL;
    case 4: return log4cplus::INFO_LOG_LEVEL;
    case 5: return log4cplus::DEBUG_LOG_LEVEL;
    case 6: return log4cplus::TRACE_LOG_LEVEL;
    default: return log4cplus::OFF_LOG_LEVEL;
    }
}

}  // namespace

void OSPCtrl::createSettingsWindow(win::HWND parent)
{
    _pSettingsCoder.reset(new oisa::UforSettingsDoorCoder());
    const boost::shared_ptr<OspSettingsToUCB> window(new OspSettingsToUCB(parent));
    _pSettingsCoder->setCallback(window);
    _pSettingsWnd = window;
    if (window->GetSafeHwnd()) placeInFreeWorkArea(window->GetSafeHwnd());
}

void OSPCtrl::showSettingsWindow()
{
    if (!_pSettingsWnd) return;
    if (_pSettingsWnd->IsWindowVisible())
        _pSettingsWnd->SetFocus();
    else
        _pSettingsWnd->show();
}

void OSPCtrl::releaseSettingsWindow()
{
    if (_pSettingsCoder) _pSettingsCoder->removeCB();
    _pSettingsWnd.reset();
}

void OSPCtrl::applyCameraProcessingSettings(const std::string& text)
{
    CameraProcessingSettings s;
    s.fromString(text);
    _bRevertCameraY = s._bRevertCameraY;
}

void OSPCtrl::applyRFDetectorSettings(const std::string& text)
{
    RFDetectorSettings s;
    s.fromString(text);
    BodyForgeByVisionWnd::setNbSamples(static_cast<unsigned short>(s._acqCount));
}

void OSPCtrl::applyRBEditSettings(const std::string& text)
{
    RBEditSettings s;
    s.fromString(text);
    BodyForgeByVisionWnd::setProbeDistance(static_cast<double>(s._probeDetectRadius));
    _dConfusedTargetsThreshold = s._dConfusedTargetsThreshold;
}

void OSPCtrl::applyLogSettings(const std::string& text)
{
    LogSettings s;
    s.fromString(text);
    const std::uint32_t count = std::min(kLogPositions, s.moduleCount());
    for (std::uint32_t i = 0; i < count; ++i) {
        const log4cplus::LogLevel level = loggerLevel(s.level(static_cast<OAData::LogModules>(i)));
        log4cplus::Logger logger =
            i == 0 ? log4cplus::Logger::getRoot() : log4cplus::Logger::getInstance(s.moduleName(i));
        logger.setLogLevel(level);
        if (i == kScaleBarPosition) log4cplus::Logger::getInstance("SpaceView").setLogLevel(level);
    }
}

void OSPCtrl::applySurveySettings(const std::string& text)
{
    SurveySettings s;
    s.fromString(text);
    _bDiagnosticMode = s._bDiagnosticMode;
}

void OSPCtrl::applyMonitorSettings(const std::string& text)
{
    OmbrelMonitorSettings s;
    s.fromString(text);
    _bAllowWarmingMeasure = s._bAllowWarmingMeasure;
    if (_pTipDBWnd && _pTipDBWnd->IsWindow()) _pTipDBWnd->refreshState();
    refreshStiffsetDBWindow();
    const bool warming = _sensorStatus == 10 || _sensorStatus == 11 || _sensorStatus == 12;
    if (_pMainWindow && warming && !_bAllowWarmingMeasure) _pMainWindow->showSensorStatus(_sensorStatus);
    if (warming) {
        if (_pMainWindow) _pMainWindow->refreshWarmingColour();
        tellDetectionWindowCanMeasure();
    }
    updateAdvice();
}

void OSPCtrl::applyFonctionalitySettings(const std::string& text)
{
    FonctionalitySettings s;
    s.fromString(text);
    _bTargetsPositions = s._bTargetsPositions;
    _bTargetsTracking = s._bTargetsTracking;
    _bPartAlignement = s._bPartAlignement;
    _bOmbrelControl = s._bOmbrelControl;
    _bLiteOsp = s._bLiteOsp;
}
