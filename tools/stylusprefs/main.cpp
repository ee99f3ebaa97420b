// StylusPrefs: configures the wireless probe through the radio dongle. No
// options of its own.
#include <log4cplus/initializer.h>

#include <string>
#include <vector>

#include "platform/mfc/AfxWinMain.h"
#include "platform/win/Version.h"
#include "tools/stylusprefs/WandGen2UserConfigApp.h"
#include "tools/stylusprefs/WandGen2UserConfigDlg.h"

namespace {

win::VersionResource versionBlock()
{
    // Both version arrays get the same four numbers; the two version strings below repeat them and
    // have to be changed along with them.
    win::VersionResource r;
    const win::WORD version[4] = {3, 1, 0, 0};
    for (int i = 0; i < 4; ++i) r.fileVersion[i] = r.productVersion[i] = version[i];
    // The table's key is this pair in hexadecimal: 0x040C, then 1200 = 0x04B0, gives "040c04b0".
    r.translations.push_back({0x040C, 1200});
    r.stringTables["040c04b0"] = {
        {"FileDescription", "WandGen2UserConfig"}, {"FileVersion", "3, 1, 0, 0"},
        {"InternalName", "StylusPrefs"},           {"OriginalFilename", "StylusPrefs.exe"},
        {"ProductName", "Korvo"},                  {"ProductVersion", "3.1.0.0"},
    };
    return r;
}

const win::VersionResourceRegistration g_versionBlock("StylusPrefs", versionBlock());
// The dialog's resource.
const bool g_dialogTemplate =
    (afx::registerDialogTemplate(CWandGen2UserConfigDlg::IDD, wandGen2UserConfigTemplate()), true);

// Namespace-scope objects are built in the order they stand here, so the block and the template
// are registered before the application object exists, and all of it before main runs.
CWandGen2UserConfigApp theApp;

}  // namespace

int main(int argc, char** argv)
{
    // Lives until main returns, so logging is available for the whole run.
    log4cplus::Initializer initializer;
    return afx::AfxWinMain(std::vector<std::string>(argv + 1, argv + argc));
}
