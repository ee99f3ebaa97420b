/*
 * Starts the program: reads its own file version, opens the settings for that version, adds a log
 * file, sets the language of the texts and runs the one dialog modally. The order matters, since
 * the settings need the version, while the log path, the text root and the language come from the
 * settings. InitInstance() returns FALSE on both of its paths, so the work is over when it returns
 * and no message loop of the application follows.
 */
#include "tools/stylusprefs/WandGen2UserConfigApp.h"

#include <exception>

#include <log4cplus/fileappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "frame/GetFileVersionInfo.h"
#include "platform/mfc/CommCtrl.h"
#include "platform/mishap/Error.h"
#include "platform/mishap/Utf8Text.h"
#include "platform/win/Module.h"
#include "settings/DirectorySettings.h"
#include "settings/OisSettings.h"
#include "support/admin/WendrixProductReg.h"
#include "support/lang/TxtData.h"
#include "tools/stylusprefs/BuzzSequence.h"
#include "tools/stylusprefs/WandGen2UserConfigDlg.h"
#include "tools/wanddialog/WandDialogLibrary.h"

CWandGen2UserConfigApp::CWandGen2UserConfigApp() = default;
CWandGen2UserConfigApp::~CWandGen2UserConfigApp() = default;

void CWandGen2UserConfigApp::readOwnVersion(HINSTANCE instance, std::string& version, std::string& build)
{
    version.clear();
    build.clear();
    char path[512];
    // GetModuleFileName() returns the buffer size when it had to cut the path, so a result of 512
    // or more means the name did not fit.
    if (::win::GetModuleFileName(instance, path, sizeof path) >= sizeof path) {
        AfxMessageBox("WandGen2UserConfig instance file name too long !\n Cannot retreive version.");
        return;
    }
    try {
        const FileVersionInfo info = readFileVersionInfo(path);
        version = stylusprefs::shortProductVersion(info.productVersionText);
        build = info.specialBuild;
    } catch (const std::exception& e) {
        AfxMessageBox((std::string("WandGen2UserConfig cannot read its version: ") + e.what()).c_str());
    }
}

BOOL CWandGen2UserConfigApp::InitInstance()
{
    INITCOMMONCONTROLSEX init;
    init.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&init);
    CWinApp::InitInstance();
    // The literal is split after the last \xE9 because a hex escape takes every hex digit that
    // follows, and the "e" of "es" is one.
    SetRegistryKey("Applications locales g\xE9n\xE9r\xE9""es par AppWizard");
    InitWandDialogDLL();

    std::string version, build;
    readOwnVersion(AfxGetInstanceHandle(), version, build);
    try {
        _settings = std::make_unique<DirectorySettings>("Korvo", version, build);
    } catch (const std::exception& e) {
        // Without its key the program has no data tree: the operator is told
        // which key, and the program ends.
        unsigned major = 0, minor = 0, update = 0;
        // With major 2 and minor 1 the key named to the operator ends in "Korvo\2.1\CONFIG".
        admin::decodeVersion(version, major, minor, update);
        const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvane 3D\\Korvo\\" + std::to_string(major) + "." +
                                std::to_string(minor) + "\\CONFIG";
        AfxMessageBox(("WandGen2UserConfig cannot read its settings: " + errorMessage(e) + "\nThe registry key " +
                       key + " must name the \"Data path\".")
                          .c_str(),
                      MB_OK | MB_ICONERROR);
        return FALSE;
    }
    OisSettings ois;
    _settings->loadOSPSettings(ois);  // the defaults stay when the file cannot be read

    using namespace log4cplus;
    // The log grows to 10485760 bytes (10 MiB), then rolls over to a single backup; the last
    // argument flushes after each entry.
    SharedAppenderPtr file(
        new RollingFileAppender(_settings->getSurveyPath() + "/WandGen2UserConfig.log", 10485760, 1, true));
    file->setLayout(std::make_unique<mishap::Utf8Layout>(std::make_unique<TTCCLayout>(false)));
    Logger::getRoot().addAppender(file);
    Logger::getRoot().setLogLevel(DEBUG_LOG_LEVEL);
    Logger::getInstance("WandDialog").setLogLevel(DEBUG_LOG_LEVEL);
    LOG4CPLUS_INFO(Logger::getInstance("StylusPrefs"),
                   "WandGen2UserConfig " << version << (build.empty() ? "" : " " + build)
                                         << ", data in " << _settings->getRootPath()
                                         << ", language " << ois._sLanguage);

    // OnInitDialog() looks up its captions here, so root, language and domain are set before the
    // dialog runs.
    TxtData& texts = TxtData::getInstance();
    texts.setRoot(_settings->getRootPath());
    texts.setLanguage(ois._sLanguage);
    texts.setDomain("WandGen2");

    CWandGen2UserConfigDlg dlg(_settings.get(), ois._sLanguage);
    // The dialog lives in this stack frame, so the pointer is cleared before the function returns.
    // The dialog also borrows the settings, which the application object owns and which outlive
    // it.
    m_pMainWnd = &dlg;
    if (dlg.DoModal() == -1) {
        // A quit request (SIGTERM, the session's end) also ends the dialog's
        // loop with -1: its quit message is then waiting again.
        win::MSG quit;
        if (win::PeekMessage(&quit, nullptr, win::WM_QUIT, win::WM_QUIT, win::PM_NOREMOVE))
            LOG4CPLUS_INFO(Logger::getInstance("StylusPrefs"), "asked to quit");
        else
            LOG4CPLUS_ERROR(Logger::getInstance("StylusPrefs"), "the dialog cannot be shown");
    }
    m_pMainWnd = nullptr;
    return FALSE;
}
