#pragma once

#include "platform/mfc/AfxExt.h"

// The library's extension module: its dialog templates, which each page's
// source adds at load (addDialogTemplate) and which join the program's
// resources when InitPrefPagesDLL runs.
namespace prefpages {

AFX_EXTENSION_MODULE& extensionModule();
// Returns true, for use in a static initialiser.
bool addDialogTemplate(win::UINT id, const afx::DialogTemplate& dialogTemplate);

}  // namespace prefpages

// Makes a CDynLinkLibrary of the library, so that its dialog templates
// join the resource chain of the calling program.
extern "C" __attribute__((visibility("default"))) void InitPrefPagesDLL();
