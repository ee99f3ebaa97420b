// Error objects and the thread's error information.

#include <string>

#include "platform/com/OleAuto.h"
#include "platform/com/SimpleObject.h"

namespace {

class ErrorObject final : public com::SimpleObject<IErrorInfo>, public ICreateErrorInfo {
public:
    ErrorObject() : SimpleObject(IID_IErrorInfo) {}

    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (ppv && iid == IID_ICreateErrorInfo) {
            *ppv = static_cast<ICreateErrorInfo*>(this);
            AddRef();
            return S_OK;
        }
        return SimpleObject::QueryInterface(iid, ppv);
    }
    ULONG AddRef() override { return SimpleObject::AddRef(); }
    ULONG Release() override { return SimpleObject::Release(); }

    HRESULT GetGUID(GUID* pGUID) override
    {
        if (!pGUID) return E_INVALIDARG;
        *pGUID = _guid;
        return S_OK;
    }
    HRESULT GetSource(BSTR* p) override { return give(_source, p); }
    HRESULT GetDescription(BSTR* p) override { return give(_description, p); }
    HRESULT GetHelpFile(BSTR* p) override { return give(_helpFile, p); }
    HRESULT GetHelpContext(DWORD* p) override
    {
        if (!p) return E_INVALIDARG;
        *p = _helpContext;
        return S_OK;
    }

    HRESULT SetGUID(REFGUID rguid) override
    {
        _guid = rguid;
        return S_OK;
    }
    HRESULT SetSource(LPCOLESTR s) override { return take(s, _source); }
    HRESULT SetDescription(LPCOLESTR s) override { return take(s, _description); }
    HRESULT SetHelpFile(LPCOLESTR s) override { return take(s, _helpFile); }
    HRESULT SetHelpContext(DWORD c) override
    {
        _helpContext = c;
        return S_OK;
    }

private:
    static HRESULT give(const std::u16string& text, BSTR* out)
    {
        if (!out) return E_INVALIDARG;
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *out || text.empty() ? S_OK : E_OUTOFMEMORY;
    }
    static HRESULT take(LPCOLESTR in, std::u16string& text)
    {
        text = in ? std::u16string(in) : std::u16string();
        return S_OK;
    }

    GUID _guid{};
    std::u16string _source, _description, _helpFile;
    DWORD _helpContext = 0;
};

// The thread's error information; released with the thread.
struct ThreadError {
    IErrorInfo* info = nullptr;
    ~ThreadError()
    {
        if (info) info->Release();
    }
};
thread_local ThreadError t_error;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo)
{
    if (!pperrinfo) return E_INVALIDARG;
    auto* e = new ErrorObject;
    *pperrinfo = static_cast<ICreateErrorInfo*>(e);
    e->AddRef();
    return S_OK;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* perrinfo)
{
    if (perrinfo) perrinfo->AddRef();
    IErrorInfo* old = t_error.info;
    t_error.info = perrinfo;
    if (old) old->Release();
    return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** pperrinfo)
{
    if (!pperrinfo) return E_INVALIDARG;
    *pperrinfo = t_error.info;
    t_error.info = nullptr;
    return *pperrinfo ? S_OK : S_FALSE;
}
