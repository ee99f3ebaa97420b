#pragma once

#include "platform/mfc/AfxExt.h"

// The library's extension module: the template of the dialog and the
// pictures of its button, registered while the library is loaded.
namespace wanddialog {

AFX_EXTENSION_MODULE& extensionModule();
// The dialog's template (302).
afx::DialogTemplate wandDialogTemplate();

}  // namespace wanddialog

// Makes a CDynLinkLibrary of the library, so that the dialog's template
// joins the resource chain of the calling program; once, before a dialog
// is made.
extern "C" __attribute__((visibility("default"))) void InitWandDialogDLL();
