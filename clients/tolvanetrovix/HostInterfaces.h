#pragma once

#include "platform/com/ObjBase.h"
#include "platform/com/OleAuto.h"

// The host inspection package's interfaces that the plug-in calls, with their
// ids. Slots are counted from 0, IUnknown's three first; a slot the plug-in
// does not call is a placeholder that answers E_NOTIMPL.

// The host's settings store: typed values by section and key.
struct HostSettingsStore : IUnknown {
    virtual HRESULT GetDouble(BSTR section, BSTR key, double* value) = 0;  // 3
    virtual HRESULT SetDouble(BSTR section, BSTR key, double value) = 0;   // 4
    virtual HRESULT GetInt(BSTR section, BSTR key, LONG* value) = 0;       // 5
    virtual HRESULT SetInt(BSTR section, BSTR key, LONG value) = 0;        // 6
    virtual HRESULT Slot7() { return E_NOTIMPL; }
    virtual HRESULT Slot8() { return E_NOTIMPL; }
    // Called after every write with the section written.
    virtual HRESULT SectionWritten(BSTR section) = 0;  // 9

protected:
    ~HostSettingsStore() = default;
};
constexpr IID IID_HostSettingsStore{0x2FBDDDD2, 0x7511, 0x4CAB,
                                    {0xA7, 0x8F, 0x06, 0xB7, 0x4E, 0xF5, 0xBE, 0xED}};

namespace tvp {

// An interface fetched from the global interface table by cookie for the
// life of this object (null when the cookie is 0 or the fetch fails).
template <class I>
class GlobalRef {
public:
    GlobalRef(DWORD cookie, REFIID iid)
    {
        if (cookie == 0) return;
        IGlobalInterfaceTable* table = nullptr;
        if (FAILED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table))))
            return;
        void* p = nullptr;
        if (SUCCEEDED(table->GetInterfaceFromGlobal(cookie, iid, &p))) _p = static_cast<I*>(p);
        table->Release();
    }
    ~GlobalRef()
    {
        if (_p) _p->Release();
    }
    GlobalRef(const GlobalRef&) = delete;
    GlobalRef& operator=(const GlobalRef&) = delete;

    explicit operator bool() const { return _p != nullptr; }
    I* operator->() const { return _p; }

private:
    I* _p = nullptr;
};

}  // namespace tvp
