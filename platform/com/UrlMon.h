#pragma once

#include "platform/com/OleAuto.h"
#include "platform/win/WinTypes.h"

// URL monikers, our minimal form: a moniker names a URL and gives it back as
// its display name.
struct IBindCtx;

struct IMoniker : IUnknown {
    // The URL, in memory of CoTaskMemAlloc that the caller frees.
    virtual HRESULT GetDisplayName(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR* ppszDisplayName) = 0;

protected:
    ~IMoniker() = default;
};
inline constexpr IID IID_IMoniker{0x0000000F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

constexpr HRESULT MK_E_SYNTAX = static_cast<HRESULT>(0x800401E4);

// A moniker of `szURL`: a URL with its scheme ("file:", "http://", ...) as
// it is, an absolute path as its "file://" URL. E_INVALIDARG for null or
// empty, MK_E_SYNTAX for a relative path or a text with control characters.
// `pmkContext` is not used.
HRESULT CreateURLMoniker(IMoniker* pmkContext, LPCOLESTR szURL, IMoniker** ppmk);

// The type of the HTML dialog function of the system's HTML library
// ("MSHTML", export "ShowHTMLDialog").
using SHOWHTMLDIALOGFN = HRESULT (*)(win::HWND hwndParent, IMoniker* pmk, VARIANT* pvarArgIn, LPOLESTR pchOptions,
                                     VARIANT* pvarArgOut);
