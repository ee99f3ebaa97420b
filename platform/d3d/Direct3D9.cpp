/*
 * Implements the entry point of a Direct3D 9 interface whose devices draw through an offscreen
 * OpenGL context. Direct3DCreate9 hands out a reference-counted object that accepts the default
 * adapter and the HAL device type. Its CreateDevice checks the request, lets choosePresentation
 * settle the parameters, and makes the GL context before it builds the Device. A process-wide flag
 * can make the entry point answer null.
 */
#include <log4cplus/loggingmacros.h>

#include <atomic>

#include "platform/d3d/D3d9Log.h"
#include "platform/d3d/Device.h"
#include "platform/d3d/Faults.h"
#include "platform/win/Window.h"

namespace d3d {

namespace {

std::atomic<bool> g_createFails{false};

class Direct3D : public IDirect3D9 {
public:
    win::ULONG AddRef() override { return ++_refs; }
    // The count starts at one for the creator. The result comes from the local copy because the
    // member is gone once the object has deleted itself.
    win::ULONG Release() override
    {
        const win::ULONG left = --_refs;
        if (left == 0) delete this;
        return left;
    }

    win::HRESULT GetDeviceCaps(win::UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        if (!caps || adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        *caps = D3DCAPS9{};
        caps->DeviceType = D3DDEVTYPE_HAL;
        caps->AdapterOrdinal = adapter;
        caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        caps->MaxActiveLights = 8;
        caps->MaxStreams = 1;
        return D3D_OK;
    }

    win::HRESULT CreateDevice(win::UINT adapter, D3DDEVTYPE type, win::HWND focusWindow,
                              win::DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                              IDirect3DDevice9** device) override
    {
        if (!device) return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (!parameters || adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        const win::DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                                       D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                                       D3DCREATE_MIXED_VERTEXPROCESSING);
        // Exactly one processing bit may be set: clearing the lowest set bit must leave zero. Bits
        // 010 leave 000 and pass, while 110 leaves 100 and is refused.
        const bool one = processing != 0 && (processing & (processing - 1)) == 0;
        if (!one || (behaviorFlags & D3DCREATE_PUREDEVICE)) {
            LOG4CPLUS_WARN(g_d3d9Logger,
                           "behaviour flags 0x" << std::hex << behaviorFlags << " not supported");
            return D3DERR_INVALIDCALL;
        }
        const win::HWND window =
            parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
        if (!win::IsWindow(window)) return D3DERR_INVALIDCALL;
        // Work goes on in a copy, so a failure in the next two steps leaves the caller's
        // parameters as they were and *device null.
        D3DPRESENT_PARAMETERS chosen = *parameters;
        if (const win::HRESULT hr = choosePresentation(window, chosen); hr != D3D_OK) return hr;
        auto gl =
            wingl::OffscreenGl::create(int(chosen.BackBufferWidth), int(chosen.BackBufferHeight),
                                       chosen.BackBufferFormat == D3DFMT_A8R8G8B8);
        if (!gl) {
            LOG4CPLUS_WARN(g_d3d9Logger, "no OpenGL context for the device");
            return D3DERR_NOTAVAILABLE;
        }
        *parameters = chosen;
        *device = new Device(this, window, chosen, std::move(gl));
        return D3D_OK;
    }

private:
    ~Direct3D() override = default;
    std::atomic<win::ULONG> _refs{1};
};

}  // namespace

void failDirect3DCreate(bool fail)
{
    g_createFails = fail;
}

}  // namespace d3d

IDirect3D9* Direct3DCreate9(win::UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION || d3d::g_createFails) return nullptr;
    return new d3d::Direct3D;
}
