/*
 * Registers the program's version block, strings, accelerators, menu and about box during static
 * initialisation, so no function here has to be called. The server later finds them by the ids
 * from the header, which both sides must share.
 */
#include "server/brevd/BrevdResources.h"

#include "platform/mfc/Afx.h"
#include "platform/win/Resources.h"
#include "platform/win/Version.h"

namespace brevd {

const char* const kAboutText = "Brevon Version 1.0";
// 0xC0 is a capital A with grave accent in Windows-1252.
const char* const kAboutCaption = "\xC0 propos de";

namespace {

win::VersionResource versionBlock()
{
    win::VersionResource r;
    const win::WORD version[4] = {1, 1, 0, 0};
    // File and product version share the same four numbers.
    for (int i = 0; i < 4; ++i) r.fileVersion[i] = r.productVersion[i] = version[i];
    // Language 0x040C is French and code page 1200 is 0x04B0; together in hexadecimal they form
    // the string table's key, "040c04b0".
    r.translations.push_back({0x040C, 1200});
    // Texts in Windows-1252, as the system's narrow version functions give them.
    r.stringTables["040c04b0"] = {
        {"Comments", "Contr\xF4leur Brevon"},
        {"FileDescription", "Gestionnaire du p\xE9riph\xE9rique Brevon"},
        {"FileVersion", "1, 1, 0, 0"},
        {"InternalName", "Brevd.exe"},
        {"OriginalFilename", "Brevd.exe"},
        {"ProductName", "Korvo"},
        {"ProductVersion", "1.1"},
        {"SpecialBuild", "1112 2010-02-08"},
    };
    return r;
}

const win::VersionResourceRegistration g_versionBlock("Brevd", versionBlock());
const win::StringTableRegistration g_stringTable({{kTitleId, "Brevon"}, {kClassNameId, "BREVON"}});
// Alt+"?" and Alt+"/" open the about box.
const win::AcceleratorTableRegistration g_acceleratorTable(
    kAcceleratorsId, {{win::FALT, '?', static_cast<win::WORD>(kAboutCommand)},
                      {win::FALT, '/', static_cast<win::WORD>(kAboutCommand)}});

// Menu 109: "&Fichier" with "&Quitter", "&Aide" with the about box.
const bool g_menu = (win::registerMenuResource(kMenuId, {{"&Fichier", 0, {{"&Quitter", kQuitCommand, {}}}},
                                                         {"&Aide", 0, {{"\xC0 &propos de ...", kAboutCommand, {}}}}}),
                     true);

// Dialog 103, the about box: icon 107, the version text, OK; system font 8.
afx::DialogTemplate aboutBox()
{
    afx::DialogTemplate t;
    t.caption = kAboutCaption;
    // A RECT holds edges, not sizes, so width and height are added to the origin: the box reaches
    // from 22 to 252 across.
    t.rect = win::RECT{22, 17, 22 + 230, 17 + 55};
    t.style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU;
    t.exStyle = win::WS_EX_DLGMODALFRAME;
    t.fontFace = "System";
    t.pointSize = 8;
    // The icon is named by its number as text. The button's IDOK is the command on which
    // AboutDlgProc closes the dialog.
    t.items = {{"STATIC", -1, win::RECT{14, 9, 14 + 20, 9 + 20}, win::WS_CHILD | win::WS_VISIBLE | win::SS_ICON, "#107"},
               {"STATIC", -1, win::RECT{49, 10, 49 + 119, 10 + 8},
                win::WS_CHILD | win::WS_VISIBLE | win::SS_LEFT | win::SS_NOPREFIX, kAboutText},
               {"BUTTON", win::IDOK, win::RECT{173, 7, 173 + 50, 7 + 14},
                win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | win::BS_DEFPUSHBUTTON, "OK"}};
    return t;
}
// The comma expression runs the registration and yields true, which gives the static
// initialisation something to store.
const bool g_aboutBox = (afx::registerDialogTemplate(kAboutBoxId, aboutBox()), true);

}  // namespace

}  // namespace brevd
