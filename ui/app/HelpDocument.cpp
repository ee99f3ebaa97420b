/*
 * Reads the language from the settings, has the caller build the path from it, and hands the
 * document to the shell once it is known to exist. Each step that fails returns false before the
 * shell is involved.
 */
#include "ui/app/HelpDocument.h"

#include <boost/filesystem.hpp>
#include <log4cplus/loggingmacros.h>

#include "platform/mfc/WinUser.h"
#include "platform/win/ShellExecute.h"
#include "settings/OisSettings.h"
#include "support/admin/FileTools.h"
#include "support/lang/TxtData.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPSettings.h"
#include "ui/app/TextFormat.h"
#include "ui/app/TrovixApp.h"

namespace korvo {

bool openLanguageDocument(win::HWND owner, const std::string& what,
                          const std::function<std::string(const std::string& root, const std::string& language)>& pathOf)
{
    OisSettings settings;
    const boost::shared_ptr<OSPSettings>& store = theApp.settingsStore();
    if (!store) return false;
    try {
        store->readSettingsFile(settings, true);
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_logger, what << ": " << e.what());
        return false;
    }
    // The check has to come before pathOf: a value with separators, such as "..\x", could lead the
    // path out of the data folder.
    if (!admin::checkNamePart(settings._sLanguage)) {
        LOG4CPLUS_ERROR(g_logger, what << ": the language \"" << settings._sLanguage
                                       << "\" is not a folder name; nothing opened");
        return false;
    }
    const std::string path = pathOf(store->dataPath(), settings._sLanguage);
    boost::system::error_code error;
    // The error_code form does not throw; a path that cannot be examined counts as not found.
    if (!boost::filesystem::is_regular_file(path, error)) {
        LOG4CPLUS_WARN(g_logger, what << ": " << path << " not found");
        // Of the failures here, only a missing document is also shown to the operator; the others
        // return without a message.
        if (const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef())
            ctrl->showMessage(formatText(TxtData::getInstance().gettext(332), path));
        return false;
    }
    LOG4CPLUS_INFO(g_logger, what << ": " << path);
    win::ShellExecute(owner, "open", path.c_str(), nullptr, nullptr, win::SW_SHOWNORMAL);
    return true;
}

}  // namespace korvo
