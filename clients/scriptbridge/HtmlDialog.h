#pragma once

#include "platform/com/OleAuto.h"
#include "platform/win/WinTypes.h"

namespace scriptbridge {

// Shows the HTML page `url` as a modal dialog of `parent` through the
// system's HTML library ("MSHTML.DLL", export "ShowHTMLDialog"), loaded and
// freed on every call. `features` (may be null) gets "help:off;" appended
// unless it holds "help:" already. The answer of ShowHTMLDialog; without
// the library or its export, the last error as an HRESULT (0x80070000 with
// its low 16 bits when positive); a URL that is no moniker, its code.
HRESULT ShowHTMLDialog(win::HWND parent, LPCOLESTR url, VARIANT* arguments, LPCOLESTR features, VARIANT* result);

}  // namespace scriptbridge
