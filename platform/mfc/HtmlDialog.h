#pragma once

#include <functional>
#include <string>

#include "platform/com/UrlMon.h"
#include "platform/mfc/WinUser.h"

// The system's HTML dialog, our form: the page of a file URL shown in a
// modal view of the HTML subset that Qt renders (no script runs in the
// page). It is registered as export "ShowHTMLDialog" of the system library
// "MSHTML" in the module table (win::LoadLibrary).
namespace mfc {

// Shows the page `moniker` names as a modal dialog of `owner`, sized by
// "dialogWidth:" and "dialogHeight:" (pixels) of `features` (400 x 300
// otherwise), captioned with the page's title; closed by its system menu or
// Escape. The result VARIANT is left empty. 0x80070002 for a page that does
// not read, INET_E_UNKNOWN_PROTOCOL (0x800C000D) for a URL other than a file.
HRESULT ShowHTMLDialog(win::HWND owner, IMoniker* moniker, VARIANT* arguments, LPOLESTR features, VARIANT* result);

// What a shown HTML dialog was given, for tests; `view` is the dialog.
struct HtmlDialogRequest {
    win::HWND owner = nullptr;
    std::string url;
    VARIANT* arguments = nullptr;
    std::string features;
    std::string title;
    win::HWND view = nullptr;
};
// Called once each view is up, inside its modal loop (it may end the view
// with win::EndDialog(view, 0)); empty: none.
void setHtmlDialogHook(std::function<void(const HtmlDialogRequest&)> hook);

}  // namespace mfc
