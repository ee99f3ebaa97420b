/*
 * Turns a script's debug text into debugger output and answers the COM identity calls for the
 * object behind it. Print passes its BSTR through ansiText, which joins surrogate pairs before the
 * code page conversion; reference counting goes to the module's lock count.
 */
#include "clients/scriptbridge/Debug.h"

#include <string>

#include "clients/scriptbridge/ScriptBridgeApp.h"
#include "clients/scriptbridge/ScriptBridgeModule.h"
#include "platform/win/CodePage.h"
#include "platform/win/DebugOutput.h"

namespace scriptbridge {

HRESULT Debug::QueryInterface(REFIID iid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDebugStreamPwi && iid != IID_IDispatch) return E_NOINTERFACE;
    *ppv = static_cast<IDebugStreamPwi*>(this);
    AddRef();
    return S_OK;
}

ULONG Debug::AddRef() { return static_cast<ULONG>(module().lockCount().lock()); }

ULONG Debug::Release() { return static_cast<ULONG>(module().lockCount().unlock()); }

std::string ansiText(const OLECHAR* text)
{
    // UTF-16 to one wide character per code point, then the ANSI code page.
    std::wstring wide;
    for (const OLECHAR* p = text; p && *p; ++p) {
        char32_t c = *p;
        // At the end of the text p[1] is the terminating zero, which fails the range test, so a
        // lone high surrogate is kept as it stands. The pair D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        wide.push_back(static_cast<wchar_t>(c));
    }
    return win::wideToCodePage(wide, win::CodePage::Western1252);
}

HRESULT Debug::Print(BSTR bsMsg)
{
    ManageModuleState state;
    const std::string text = ansiText(bsMsg) + "\n";
    win::OutputDebugStringA(text.c_str());
    return S_OK;
}

HRESULT Debug::Clear()
{
    ManageModuleState state;
    return S_OK;
}

}  // namespace scriptbridge
