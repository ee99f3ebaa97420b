#pragma once

// Inside the Direct3D-like stand-in only.

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/d3d/D3dx9.h"
#include "platform/gl/OffscreenGl.h"

namespace d3d {

// The bytes of a vertex of the format; 0 for a format the device cannot draw
// (a position of three floats is required; a normal and a diffuse colour may
// follow).
win::UINT vertexSize(win::DWORD fvf);

// OpenGL buffer names of a device's vertex buffers let go of, deleted by the
// device in its context at its next draw (with the context when it has gone).
struct UnusedBuffers {
    std::mutex m;
    std::vector<unsigned int> names;
};

class VertexBuffer : public IDirect3DVertexBuffer9 {
public:
    // `defaultPool` counts the live D3DPOOL_DEFAULT buffers of the device.
    VertexBuffer(win::UINT length, D3DPOOL pool, std::shared_ptr<std::atomic<int>> defaultPool,
                 std::shared_ptr<UnusedBuffers> unused);

    win::ULONG AddRef() override;
    win::ULONG Release() override;
    win::HRESULT Lock(win::UINT offset, win::UINT size, void** data, win::DWORD flags) override;
    win::HRESULT Unlock() override;

    const std::vector<std::uint8_t>& bytes() const { return _bytes; }
    bool locked() const { return _locked; }
    // In its device's context: the OpenGL buffer holding the bytes, made at
    // the first draw and filled again after a Lock.
    unsigned int glBuffer();
    // Whether the buffer was made by the device these names belong to.
    bool madeWith(const UnusedBuffers* unused) const { return _unused.get() == unused; }

private:
    ~VertexBuffer() override;

    std::atomic<win::ULONG> _refs{1};
    std::vector<std::uint8_t> _bytes;
    D3DPOOL _pool;
    std::shared_ptr<std::atomic<int>> _defaultPool;
    std::shared_ptr<UnusedBuffers> _unused;
    unsigned int _glName = 0;
    bool _glStale = true;  // the bytes may differ from the OpenGL buffer's
    bool _locked = false;
};

class Device : public IDirect3DDevice9 {
public:
    Device(IDirect3D9* direct3D, win::HWND window, const D3DPRESENT_PARAMETERS& parameters,
           std::unique_ptr<wingl::OffscreenGl> gl);

    win::ULONG AddRef() override;
    win::ULONG Release() override;
    win::HRESULT GetDirect3D(IDirect3D9** direct3D) override;
    win::HRESULT TestCooperativeLevel() override;
    win::HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    win::HRESULT Present(const win::RECT* source, const win::RECT* dest, win::HWND destWindow,
                         const win::RGNDATA* dirty) override;
    win::HRESULT Clear(win::DWORD count, const D3DRECT* rects, win::DWORD flags, D3DCOLOR color,
                       float z, win::DWORD stencil) override;
    win::HRESULT BeginScene() override;
    win::HRESULT EndScene() override;
    win::HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    win::HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    win::HRESULT SetRenderState(D3DRENDERSTATETYPE state, win::DWORD value) override;
    win::HRESULT GetRenderState(D3DRENDERSTATETYPE state, win::DWORD* value) override;
    win::HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    win::HRESULT SetLight(win::DWORD index, const D3DLIGHT9* light) override;
    win::HRESULT LightEnable(win::DWORD index, win::BOOL enable) override;
    win::HRESULT SetFVF(win::DWORD fvf) override;
    win::HRESULT CreateVertexBuffer(win::UINT length, win::DWORD usage, win::DWORD fvf,
                                    D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                    win::HANDLE* sharedHandle) override;
    win::HRESULT SetStreamSource(win::UINT stream, IDirect3DVertexBuffer9* buffer, win::UINT offset,
                                 win::UINT stride) override;
    win::HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, win::UINT startVertex,
                               win::UINT primitiveCount) override;
    win::HRESULT SetTexture(win::DWORD stage, IDirect3DBaseTexture9* texture) override;

    // The fault switch.
    void setCooperativeState(win::HRESULT state) { _state = state; }

private:
    ~Device() override;

    struct Light {
        D3DLIGHT9 light;
        bool enabled = false;
    };
    struct Stream {
        VertexBuffer* buffer = nullptr;  // referenced
        win::UINT offset = 0;
        win::UINT stride = 0;
    };

    // D3D_OK, or what a drawing call answers on a lost device.
    win::HRESULT lostAnswer() const;
    void resetState();
    // The device's state into OpenGL, before a draw (inside a Scope): only
    // the parts changed since the last draw.
    void applyState();
    void applyLights();
    void applyRenderStates();
    void applyMaterial();

    std::atomic<win::ULONG> _refs{1};
    std::atomic<win::HRESULT> _state{D3D_OK};
    IDirect3D9* _direct3D;  // referenced
    win::HWND _window;
    D3DPRESENT_PARAMETERS _parameters;
    std::unique_ptr<wingl::OffscreenGl> _gl;
    // From a frame's first Clear or BeginScene to its Present, the context
    // stays current (when no other is): the frame reaches OpenGL as one batch
    // instead of a flush after every call.
    std::optional<wingl::OffscreenGl::Hold> _frameHold;
    std::shared_ptr<std::atomic<int>> _defaultPool = std::make_shared<std::atomic<int>>(0);

    std::array<win::DWORD, 172> _renderStates{};
    D3DXMATRIX _world, _view, _projection;
    D3DMATERIAL9 _material{};
    std::map<win::DWORD, Light> _lights;
    win::DWORD _fvf = 0;
    Stream _stream;
    bool _inScene = false;
    std::shared_ptr<UnusedBuffers> _unusedBuffers = std::make_shared<UnusedBuffers>();

    // What OpenGL holds already: the parts of the state changed since the
    // last draw are sent again (all of it after a reset).
    struct Sent {
        bool projection = false;  // projection and viewport
        bool view = false;        // the view matrix (and the lights placed by it)
        bool world = false;
        bool lights = false;
        bool renderStates = false;
        bool material = false;
        bool fixed = false;  // the states the device never changes
    } _sent;
};

// Answers D3D_OK with the back buffer's size and formats written into the
// parameters (sizes 0 taken from the window's client area), or
// D3DERR_INVALIDCALL for parameters the device does not support.
win::HRESULT choosePresentation(win::HWND window, D3DPRESENT_PARAMETERS& parameters);

// Devices alive, for the fault switch.
void registerDevice(Device* device);
void unregisterDevice(Device* device);

}  // namespace d3d
