#include "tools/wanddialog/WandDialogLibrary.h"

#include <memory>
#include <string>
#include <vector>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "platform/win/Module.h"
#include "tools/wanddialog/WandDialogDlg.h"
#include "tools/wanddialog/WandPictures.h"

namespace wanddialog {

AFX_EXTENSION_MODULE& extensionModule()
{
    static AFX_EXTENSION_MODULE module;
    return module;
}

afx::DialogTemplate wandDialogTemplate()
{
    auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    afx::DialogTemplate t;
    t.caption = "Prove V2 Configuration";
    t.rect = at(0, 0, 320, 170);
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items = {
        {"BUTTON", IDOK, at(65, 147, 50, 16), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "OK"},
        {"BUTTON", IDCANCEL, at(162, 147, 50, 16), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, "Annuler"},
        {"BUTTON", CWandDialogDlg::IDC_MYIMAGE1, at(97, 23, 115, 47), WS_CHILD | WS_TABSTOP | BS_OWNERDRAW, "MYIMAGE1"},
        {"BUTTON", CWandDialogDlg::IDC_MYIMAGE2, at(97, 23, 115, 47), WS_CHILD | WS_TABSTOP | BS_OWNERDRAW, "MYIMAGE2"},
    };
    return t;
}

namespace {

// The four pictures of each button under "MYIMAGE1U" to "MYIMAGE2X".
class Pictures {
public:
    explicit Pictures(HINSTANCE module)
    {
        for (const auto& [prefix, link] : {std::pair<const char*, PictureLink>{"MYIMAGE1", PictureLink::Radio},
                                           std::pair<const char*, PictureLink>{"MYIMAGE2", PictureLink::Cable}})
            for (const char state : {'U', 'D', 'F', 'X'}) {
                const std::vector<std::uint32_t> pixels = wandPicture(link, state, kPictureWidth, kPictureHeight);
                const std::vector<DWORD> bits(pixels.begin(), pixels.end());
                const std::string name = std::string(prefix) + state;
                _registrations.emplace_back(new ::win::BitmapResourceRegistration(
                    module, name.c_str(), kPictureWidth, kPictureHeight, bits.data()));
            }
    }

private:
    std::vector<std::unique_ptr<::win::BitmapResourceRegistration>> _registrations;
};

// Stands in for the library's entry point: the module is initialised when
// the library is loaded and terminated when it is unloaded.
struct LibraryEntry {
    LibraryEntry() : pictures(win::GetModuleHandle("WandDialog.dll"))
    {
        extensionModule().dialogTemplates[CWandDialogDlg::IDD] = wandDialogTemplate();
        if (!AfxInitExtensionModule(extensionModule(), win::GetModuleHandle("WandDialog.dll")))
            LOG4CPLUS_ERROR(log4cplus::Logger::getInstance("WandDialog"),
                            "the extension module cannot be initialised: the dialog has no template");
    }
    ~LibraryEntry() { AfxTermExtensionModule(extensionModule()); }
    LibraryEntry(const LibraryEntry&) = delete;
    LibraryEntry& operator=(const LibraryEntry&) = delete;
    Pictures pictures;
};

const LibraryEntry g_libraryEntry;

}  // namespace

}  // namespace wanddialog

void InitWandDialogDLL()
{
    AFX_EXTENSION_MODULE& module = wanddialog::extensionModule();
    if (!module.bInitialized) {
        LOG4CPLUS_ERROR(log4cplus::Logger::getInstance("WandDialog"),
                        "InitWandDialogDLL: the extension module was not initialised");
        return;
    }
    new CDynLinkLibrary(module);  // deleted by AfxTermExtensionModule at unload
}
