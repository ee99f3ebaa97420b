/*
 * Makes monikers that carry only a URL text. CreateURLMoniker checks the text, turns an absolute
 * path into a file URL and wraps the result in a UrlMoniker, whose GetDisplayName later gives the
 * same text back as a fresh copy for each caller.
 */
#include "platform/com/UrlMon.h"

#include <algorithm>
#include <string>

#include "platform/com/OcIdl.h"
#include "platform/com/SimpleObject.h"

namespace {

class UrlMoniker final : public com::SimpleObject<IMoniker> {
public:
    explicit UrlMoniker(std::u16string url) : SimpleObject(IID_IMoniker), _url(std::move(url)) {}

    HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override
    {
        if (!name) return E_POINTER;
        // One more OLECHAR than the text holds, for the terminating zero written below.
        auto* out = static_cast<OLECHAR*>(CoTaskMemAlloc((_url.size() + 1) * sizeof(OLECHAR)));
        if (!out) return E_OUTOFMEMORY;
        std::copy(_url.begin(), _url.end(), out);
        out[_url.size()] = 0;
        *name = out;
        return S_OK;
    }

private:
    std::u16string _url;
};

// "scheme:" at the start: letters, then letters, digits, "+", "-", ".".
bool hasScheme(const std::u16string& url)
{
    const auto colon = url.find(u':');
    if (colon == std::u16string::npos || colon < 2) return false;  // "C:" is a drive
    auto alpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (!alpha(url[0])) return false;
    for (std::size_t k = 1; k < colon; ++k) {
        const char16_t c = url[k];
        if (!alpha(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.') return false;
    }
    return true;
}

}  // namespace

HRESULT CreateURLMoniker(IMoniker*, LPCOLESTR szURL, IMoniker** ppmk)
{
    // The out pointer is cleared before the text is checked, so each later failure leaves the
    // caller with null.
    if (!ppmk) return E_POINTER;
    *ppmk = nullptr;
    if (!szURL || !*szURL) return E_INVALIDARG;
    std::u16string url(szURL);
    if (std::any_of(url.begin(), url.end(), [](char16_t c) { return c < 0x20; })) return MK_E_SYNTAX;
    if (!hasScheme(url)) {
        if (url[0] != u'/') return MK_E_SYNTAX;
        url = u"file://" + url;
    }
    auto* moniker = new UrlMoniker(std::move(url));
    moniker->AddRef();
    *ppmk = moniker;
    return S_OK;
}
