/*
 * Loads the system's HTML library, wraps the URL in a moniker and shows the page as a modal
 * dialog. Each exit frees what was acquired up to that point.
 */
#include "clients/scriptbridge/HtmlDialog.h"

#include <string>

#include "platform/com/UrlMon.h"
#include "platform/win/LastError.h"
#include "platform/win/Module.h"

namespace scriptbridge {

namespace {

HRESULT lastErrorResult()
{
    const auto error = static_cast<HRESULT>(win::GetLastError());
    // Error 2 becomes 0x80070002; a value that is already negative as an HRESULT passes unchanged.
    return error > 0 ? static_cast<HRESULT>(0x80070000u | (static_cast<unsigned>(error) & 0xFFFF)) : error;
}

}  // namespace

HRESULT ShowHTMLDialog(win::HWND parent, LPCOLESTR url, VARIANT* arguments, LPCOLESTR features, VARIANT* result)
{
    win::HMODULE library = win::LoadLibrary("MSHTML.DLL");
    auto show = library ? reinterpret_cast<SHOWHTMLDIALOGFN>(win::GetProcAddress(library, "ShowHTMLDialog")) : nullptr;
    if (!show) {
        // Read before FreeLibrary, which could overwrite the last error.
        const HRESULT hr = lastErrorResult();
        if (library) win::FreeLibrary(library);
        return hr;
    }
    IMoniker* moniker = nullptr;
    HRESULT hr = CreateURLMoniker(nullptr, url, &moniker);
    if (FAILED(hr)) {
        win::FreeLibrary(library);
        return hr;
    }
    std::u16string options = features ? std::u16string(features) : std::u16string();
    // The search is case-sensitive. Null features become "help:off;", while "help:on;" stays as
    // given.
    if (options.find(u"help:") == std::u16string::npos) options += u"help:off;";
    hr = show(parent, moniker, arguments, options.data(), result);
    win::FreeLibrary(library);
    moniker->Release();
    return hr;
}

}  // namespace scriptbridge
