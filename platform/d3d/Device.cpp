/*
 * Carries out Direct3D 9 device calls with fixed-function OpenGL on an offscreen framebuffer.
 * Setters check and store their values without touching OpenGL and clear a flag in _sent;
 * DrawPrimitive makes the context current with a Scope, and applyState sends the groups whose flag
 * is clear. A frame is held from the first Clear or BeginScene until Present stores it for the
 * window. Vertex buffers keep their bytes in memory and are copied to OpenGL at a draw.
 * setDeviceState can mark the registered devices lost, after which clearing, drawing and
 * presenting fail until Reset succeeds.
 */
#include "platform/d3d/Device.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/d3d/D3d9Log.h"
#include "platform/gl/WindowHost.h"
#include "platform/win/Window.h"

namespace d3d {

namespace {

// OpenGL promises at least eight light slots. LightEnable keeps to this limit, so applyLights
// never counts past the last one.
constexpr win::DWORD kMaxActiveLights = 8;

// The living devices, for setDeviceState. The set holds plain pointers without references, so a
// device must take itself out before it goes; m guards every access.
struct DeviceRegistry {
    std::mutex m;
    std::set<Device*> devices;
};

DeviceRegistry& deviceRegistry()
{
    // An ordinary static object would be destroyed at exit, and a device released after that would
    // lock a dead mutex.
    static DeviceRegistry* registry = new DeviceRegistry;  // used until exit
    return *registry;
}

// The render states the device knows, with the largest value each accepts
// (0: any value).
struct KnownState {
    D3DRENDERSTATETYPE state;
    // Looked at only if last is not 0. A row ending in 0, 0 therefore takes any value:
    // D3DRS_ZWRITEENABLE set to 5 is stored as 5 and counts as on.
    win::DWORD first;
    win::DWORD last;
};
// This table decides what both SetRenderState and GetRenderState accept. A new row also needs its
// default in resetState, unless that is 0, and a place in applyRenderStates to have an effect. Its
// state must be a valid index of _renderStates.
constexpr KnownState kKnownStates[] = {
    {D3DRS_ZENABLE, 0, 1},
    {D3DRS_FILLMODE, 1, 3},
    {D3DRS_SHADEMODE, 1, 2},
    {D3DRS_ZWRITEENABLE, 0, 0},
    {D3DRS_SRCBLEND, 1, 11},
    {D3DRS_DESTBLEND, 1, 11},
    {D3DRS_CULLMODE, 1, 3},
    {D3DRS_ZFUNC, 1, 8},
    {D3DRS_ALPHABLENDENABLE, 0, 0},
    {D3DRS_SPECULARENABLE, 0, 0},
    {D3DRS_LIGHTING, 0, 0},
    {D3DRS_AMBIENT, 0, 0},
    {D3DRS_COLORVERTEX, 0, 0},
    {D3DRS_LOCALVIEWER, 0, 0},
    {D3DRS_NORMALIZENORMALS, 0, 0},
    {D3DRS_DIFFUSEMATERIALSOURCE, 0, 2},
    {D3DRS_SPECULARMATERIALSOURCE, 0, 2},
    {D3DRS_AMBIENTMATERIALSOURCE, 0, 2},
    {D3DRS_EMISSIVEMATERIALSOURCE, 0, 2},
    {D3DRS_BLENDOP, 1, 5},
};

const KnownState* knownState(D3DRENDERSTATETYPE state)
{
    for (const KnownState& k : kKnownStates)
        if (k.state == state) return &k;
    return nullptr;
}

// SetRenderState lets through 1 to 11 only; the ten cases leave one value of that range, the
// saturated source alpha, to the default.
GLenum blendFactor(win::DWORD blend)
{
    switch (blend) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_ONE:
            return GL_ONE;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        default:
            return GL_SRC_ALPHA_SATURATE;
    }
}

GLenum blendEquation(win::DWORD op)
{
    switch (op) {
        case D3DBLENDOP_SUBTRACT:
            return GL_FUNC_SUBTRACT;
        case D3DBLENDOP_REVSUBTRACT:
            return GL_FUNC_REVERSE_SUBTRACT;
        case D3DBLENDOP_MIN:
            return GL_MIN;
        case D3DBLENDOP_MAX:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

GLenum compareFunction(win::DWORD cmp)
{
    // In the order of the D3DCMP values, which start at 1: D3DCMP_LESSEQUAL is 4 and picks entry
    // 3, GL_LEQUAL.
    static const GLenum functions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    // The clamp keeps the index inside the table for any input.
    return functions[std::clamp<win::DWORD>(cmp, 1, 8) - 1];
}

// A D3DCOLOR holds alpha in its top byte, then red, green and blue, while OpenGL wants red first
// and alpha last. 0x80FF0000 becomes 1, 0, 0 and 128 / 255, about 0.5.
void toFloats(D3DCOLOR c, GLfloat out[4])
{
    out[0] = float(c >> 16 & 0xFF) / 255.0f;
    out[1] = float(c >> 8 & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    out[3] = float(c >> 24 & 0xFF) / 255.0f;
}

// Relies on r, g, b and a lying one after another. The pointer leads into the argument, so it must
// not outlive it; the callers pass members of stored materials and lights.
const GLfloat* toFloats(const D3DCOLORVALUE& c)
{
    return &c.r;
}

// Vertices of `count` primitives; 0 for an unknown type.
win::UINT vertexCount(D3DPRIMITIVETYPE type, win::UINT count)
{
    switch (type) {
        case D3DPT_POINTLIST:
            return count;
        case D3DPT_LINELIST:
            return 2 * count;
        case D3DPT_LINESTRIP:
            return count + 1;
        case D3DPT_TRIANGLELIST:
            return 3 * count;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            // Each triangle after the first adds one vertex: 4 triangles take 6 vertices here and
            // 12 as a list. A count of 0 still gives 2, which is why DrawPrimitive tests the count
            // itself.
            return count + 2;
    }
    return 0;
}

GLenum primitiveMode(D3DPRIMITIVETYPE type)
{
    switch (type) {
        case D3DPT_POINTLIST:
            return GL_POINTS;
        case D3DPT_LINELIST:
            return GL_LINES;
        case D3DPT_LINESTRIP:
            return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST:
            return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN:
            return GL_TRIANGLE_FAN;
    }
    // DrawPrimitive does not get here, as vertexCount has already answered 0 for such a type.
    return GL_POINTS;
}

// The light that LightEnable gives to an index never set: white, directional, shining along +z.
D3DLIGHT9 defaultLight()
{
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 0};
    light.Direction = {0, 0, 1};
    return light;
}

// Of the depth formats that choosePresentation accepts, this one alone carries stencil bits.
bool hasStencil(D3DFORMAT format)
{
    return format == D3DFMT_D24S8;
}

}  // namespace

// Answers the bytes of one vertex, or 0 for a format the device cannot draw. The first test wants
// a plain x, y, z position and no other position type, the second refuses any bit beyond normal
// and diffuse colour. Position, normal and colour together give 12 + 12 + 4 = 28.
win::UINT vertexSize(win::DWORD fvf)
{
    if ((fvf & 0x00E) != D3DFVF_XYZ || (fvf & ~(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE)))
        return 0;
    return 12 + (fvf & D3DFVF_NORMAL ? 12 : 0) + (fvf & D3DFVF_DIFFUSE ? 4 : 0);
}

void registerDevice(Device* device)
{
    DeviceRegistry& r = deviceRegistry();
    std::lock_guard<std::mutex> lock(r.m);
    r.devices.insert(device);
}

void unregisterDevice(Device* device)
{
    DeviceRegistry& r = deviceRegistry();
    std::lock_guard<std::mutex> lock(r.m);
    r.devices.erase(device);
}

// The lock is held during the loop, so a device being destroyed on another thread waits in
// unregisterDevice until it has been served. setCooperativeState must not call back into the
// registry, because the mutex is not recursive.
void setDeviceState(win::HRESULT state)
{
    DeviceRegistry& r = deviceRegistry();
    std::lock_guard<std::mutex> lock(r.m);
    for (Device* d : r.devices) d->setCooperativeState(state);
}

// Checks the parameters and replaces zeros and unknowns in p by what the device will use. p can be
// partly filled in when the call fails, so a caller that must keep its own values passes a copy,
// as Reset does.
win::HRESULT choosePresentation(win::HWND window, D3DPRESENT_PARAMETERS& p)
{
    const bool colourOk = p.BackBufferFormat == D3DFMT_UNKNOWN ||
                          p.BackBufferFormat == D3DFMT_X8R8G8B8 ||
                          p.BackBufferFormat == D3DFMT_A8R8G8B8;
    const D3DFORMAT depth = p.AutoDepthStencilFormat;
    // The depth format counts only when a depth buffer is asked for.
    const bool depthOk = !p.EnableAutoDepthStencil || depth == D3DFMT_D16 ||
                         depth == D3DFMT_D24S8 || depth == D3DFMT_D24X8 || depth == D3DFMT_D32;
    if (!p.Windowed || !colourOk || !depthOk || p.MultiSampleType != D3DMULTISAMPLE_NONE ||
        p.BackBufferCount > 3 || p.SwapEffect < D3DSWAPEFFECT_DISCARD ||
        p.SwapEffect > D3DSWAPEFFECT_COPY) {
        LOG4CPLUS_WARN(g_d3d9Logger, "presentation parameters not supported");
        return D3DERR_INVALIDCALL;
    }
    // Each side is filled in on its own: a width of 0 and a height of 300 in a client area of 640
    // x 480 give 640 x 300.
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
        wingl::WindowHost* host = wingl::windowHost();
        int width = 0, height = 0;
        if (!host || !host->clientSize(window, width, height)) {
            LOG4CPLUS_WARN(g_d3d9Logger, "no client area for the back buffer");
            return D3DERR_INVALIDCALL;
        }
        // A window with an empty client area still gets a back buffer of at least 1 x 1.
        if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<win::UINT>(std::max(width, 1));
        if (p.BackBufferHeight == 0)
            p.BackBufferHeight = static_cast<win::UINT>(std::max(height, 1));
    }
    if (p.BackBufferWidth > 16384 || p.BackBufferHeight > 16384) return D3DERR_INVALIDCALL;
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    return D3D_OK;
}

// Vertex buffers.

VertexBuffer::VertexBuffer(win::UINT length, D3DPOOL pool,
                           std::shared_ptr<std::atomic<int>> defaultPool,
                           std::shared_ptr<UnusedBuffers> unused)
    : _bytes(length), _pool(pool), _defaultPool(std::move(defaultPool)), _unused(std::move(unused))
{
    // Counts the living D3DPOOL_DEFAULT buffers, which Reset looks at. The counter is shared, so
    // the destructor can still lower it when the device has gone first.
    if (_pool == D3DPOOL_DEFAULT) ++*_defaultPool;
}

// The last Release can come where the device's context is not current, so no OpenGL call is made
// here. The name goes into the shared list, and the next DrawPrimitive that reaches its context
// deletes it.
VertexBuffer::~VertexBuffer()
{
    if (_pool == D3DPOOL_DEFAULT) --*_defaultPool;
    if (_glName && _unused) {
        std::lock_guard<std::mutex> lock(_unused->m);
        _unused->names.push_back(_glName);
    }
}

// Needs the device's context to be current. Answers 0 if no name could be made, and DrawPrimitive
// then reads the vertices from memory.
unsigned int VertexBuffer::glBuffer()
{
    if (!_glName) glGenBuffers(1, &_glName);
    // Sends the whole buffer again after a Lock, even if only a part was locked; a buffer drawn
    // repeatedly without a Lock in between is sent once.
    if (_glStale && _glName) {
        glBindBuffer(GL_ARRAY_BUFFER, _glName);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_bytes.size()), _bytes.data(), GL_STATIC_DRAW);
        _glStale = false;
    }
    return _glName;
}

win::ULONG VertexBuffer::AddRef()
{
    return ++_refs;
}

win::ULONG VertexBuffer::Release()
{
    const win::ULONG left = --_refs;
    if (left == 0) delete this;
    return left;
}

// Hands out a pointer straight into the buffer's bytes, one lock at a time. Offset 0 with size 0
// means the whole buffer, and a refused range leaves *data null. The flags are ignored.
win::HRESULT VertexBuffer::Lock(win::UINT offset, win::UINT size, void** data, win::DWORD)
{
    if (!data || _locked) return D3DERR_INVALIDCALL;
    *data = nullptr;
    if (offset == 0 && size == 0) size = static_cast<win::UINT>(_bytes.size());
    // Added in 64 bits: an offset of 0xFFFFFFF0 plus a size of 0x20 would wrap round to 0x10 in 32
    // and pass.
    if (std::uint64_t(offset) + size > _bytes.size()) return D3DERR_INVALIDCALL;
    _locked = true;
    // Can be set before the caller has written anything, because DrawPrimitive refuses a locked
    // buffer and so sends nothing until Unlock.
    _glStale = true;
    *data = _bytes.data() + offset;
    return D3D_OK;
}

win::HRESULT VertexBuffer::Unlock()
{
    if (!_locked) return D3DERR_INVALIDCALL;
    _locked = false;
    return D3D_OK;
}

// The device.

Device::Device(IDirect3D9* direct3D, win::HWND window, const D3DPRESENT_PARAMETERS& parameters,
               std::unique_ptr<wingl::OffscreenGl> gl)
    : _direct3D(direct3D), _window(window), _parameters(parameters), _gl(std::move(gl))
{
    _direct3D->AddRef();
    resetState();
    // Registered last, so that setDeviceState on another thread does not meet a device whose state
    // is not yet filled in.
    registerDevice(this);
}

Device::~Device()
{
    // Leaving the registry comes first, so that setDeviceState cannot reach a device half taken
    // down. The frame hold was made from _gl and must end before it.
    unregisterDevice(this);
    if (_stream.buffer) _stream.buffer->Release();
    _frameHold.reset();
    _gl.reset();
    _direct3D->Release();
}

win::ULONG Device::AddRef()
{
    return ++_refs;
}

win::ULONG Device::Release()
{
    const win::ULONG left = --_refs;
    if (left == 0) delete this;
    return left;
}

// Adds a reference for the caller, who has to release it.
win::HRESULT Device::GetDirect3D(IDirect3D9** direct3D)
{
    if (!direct3D) return D3DERR_INVALIDCALL;
    _direct3D->AddRef();
    *direct3D = _direct3D;
    return D3D_OK;
}

// What the frame calls answer while the device is not usable. A driver error is passed on; any
// other state but D3D_OK, also one that only waits for Reset, reads as D3DERR_DEVICELOST. _state
// is taken once, so a change from elsewhere cannot fall between the tests.
win::HRESULT Device::lostAnswer() const
{
    const win::HRESULT state = _state;
    if (state == D3D_OK) return D3D_OK;
    return state == D3DERR_DRIVERINTERNALERROR ? state : D3DERR_DEVICELOST;
}

// Puts back the defaults, for a new device and after Reset. It reads _parameters, which must be
// stored beforehand. Render states not named here start at 0.
void Device::resetState()
{
    _renderStates.fill(0);
    // Depth testing starts switched on only if the device has a depth buffer.
    _renderStates[D3DRS_ZENABLE] = _parameters.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    _renderStates[D3DRS_FILLMODE] = D3DFILL_SOLID;
    _renderStates[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    _renderStates[D3DRS_ZWRITEENABLE] = 1;
    _renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    _renderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    _renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    _renderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    _renderStates[D3DRS_LIGHTING] = 1;
    _renderStates[D3DRS_COLORVERTEX] = 1;
    _renderStates[D3DRS_LOCALVIEWER] = 1;
    _renderStates[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    _renderStates[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    _renderStates[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    _renderStates[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    _renderStates[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    D3DXMatrixIdentity(&_world);
    D3DXMatrixIdentity(&_view);
    D3DXMatrixIdentity(&_projection);
    _material = D3DMATERIAL9{};
    _lights.clear();
    _fvf = 0;
    // The stream's reference is given back before the record is overwritten, or the buffer would
    // never be freed.
    if (_stream.buffer) _stream.buffer->Release();
    _stream = Stream{};
    _inScene = false;
    _frameHold.reset();
    // Forgets what OpenGL has been sent, so the next draw sends it again, including the viewport
    // for a new size.
    _sent = Sent{};
}

win::HRESULT Device::TestCooperativeLevel()
{
    // Gives the state as it is, unlike lostAnswer, so the application can tell when Reset is worth
    // trying.
    return _state;
}

// Tries everything that can fail before it changes the device's own fields, so a refused call
// keeps the old parameters and state. While the device is still lost it answers that state; any
// other state lets it go on.
win::HRESULT Device::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    const win::HRESULT state = _state;
    if (state == D3DERR_DEVICELOST || state == D3DERR_DRIVERINTERNALERROR) return state;
    if (!parameters) return D3DERR_INVALIDCALL;
    // A default-pool buffer that is still the stream source counts as well, through the device's
    // own reference. The application must clear the stream and release such buffers first.
    if (*_defaultPool > 0) {
        LOG4CPLUS_WARN(g_d3d9Logger, "Reset refused: D3DPOOL_DEFAULT buffers still exist");
        return D3DERR_INVALIDCALL;
    }
    // Worked on as a copy; the caller sees the chosen values only when the resize has succeeded.
    D3DPRESENT_PARAMETERS chosen = *parameters;
    const win::HWND window = chosen.hDeviceWindow ? chosen.hDeviceWindow : _window;
    if (!win::IsWindow(window)) return D3DERR_INVALIDCALL;
    if (const win::HRESULT hr = choosePresentation(window, chosen); hr != D3D_OK) return hr;
    {
        wingl::OffscreenGl::Scope scope(*_gl);
        if (!scope) return D3DERR_INVALIDCALL;
        if (!_gl->resize(int(chosen.BackBufferWidth), int(chosen.BackBufferHeight)))
            return D3DERR_OUTOFVIDEOMEMORY;
    }
    *parameters = chosen;
    // Stored before resetState, which takes the default of D3DRS_ZENABLE from it.
    _parameters = chosen;
    _window = window;
    resetState();
    _state = D3D_OK;
    return D3D_OK;
}

win::HRESULT Device::Present(const win::RECT* source, const win::RECT* dest, win::HWND destWindow,
                             const win::RGNDATA* dirty)
{
    // D3D_OK is 0, so the condition holds only for a failure; Clear, BeginScene and DrawPrimitive
    // start the same way.
    if (const win::HRESULT lost = lostAnswer()) return lost;
    // Only whole frames are presented: a part, a target rectangle or a dirty region is refused.
    if (source || dest || dirty) return D3DERR_INVALIDCALL;
    const win::HWND target = destWindow ? destWindow : _window;
    if (!win::IsWindow(target)) return D3DERR_INVALIDCALL;
    {
        wingl::OffscreenGl::Scope scope(*_gl);
        if (!scope) return D3DERR_INVALIDCALL;
        _gl->storeFrame(target);
    }
    // Ends the hold of this frame, once the scope above is closed; the next Clear or BeginScene
    // takes a new one.
    _frameHold.reset();
    return D3D_OK;
}

// Works inside and outside a scene. With count 0 it clears the whole target, otherwise just the
// listed rectangles, and it refuses a depth or stencil clear when the device has no such buffer.
win::HRESULT Device::Clear(win::DWORD count, const D3DRECT* rects, win::DWORD flags, D3DCOLOR color,
                           float z, win::DWORD stencil)
{
    if (const win::HRESULT lost = lostAnswer()) return lost;
    if ((count && !rects) || flags == 0 ||
        (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_ZBUFFER) && !_parameters.EnableAutoDepthStencil)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) &&
        !(_parameters.EnableAutoDepthStencil && hasStencil(_parameters.AutoDepthStencilFormat)))
        return D3DERR_INVALIDCALL;
    // A frame may begin with Clear or with BeginScene; whichever comes first takes the hold.
    if (!_frameHold) _frameHold.emplace(*_gl);
    wingl::OffscreenGl::Scope scope(*_gl);
    if (!scope) return D3DERR_INVALIDCALL;
    // The clear's write masks replace the render states' until the next draw.
    _sent.renderStates = false;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        GLfloat c[4];
        toFloats(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        // Needed because glClear obeys the write masks, and a draw may have left them closed. The
        // depth and stencil masks below are opened for the same reason.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, _gl->hasAlpha() ? GL_TRUE : GL_FALSE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        // Clear depth lies between 0 and 1; values outside are pulled to the nearer end.
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil(GLint(stencil & 0xFF));
        glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    const int width = _gl->width(), height = _gl->height();
    if (count == 0) {
        // A scissor rectangle limits glClear too, so the test must be off to reach the whole
        // target.
        glDisable(GL_SCISSOR_TEST);
        glClear(mask);
        return D3D_OK;
    }
    // Rectangles run top-down, as the framebuffer's rows do.
    glEnable(GL_SCISSOR_TEST);
    for (win::DWORD i = 0; i < count; ++i) {
        // Cuts the rectangle to the target: on a width of 640, -10 to 50 becomes 0 to 50.
        const int x1 = std::clamp<int>(rects[i].x1, 0, width);
        const int x2 = std::clamp<int>(rects[i].x2, 0, width);
        const int y1 = std::clamp<int>(rects[i].y1, 0, height);
        const int y2 = std::clamp<int>(rects[i].y2, 0, height);
        // A turned-over rectangle would give glScissor a negative size, which it rejects while
        // keeping the old rectangle, and glClear would then clear that one again.
        if (x2 <= x1 || y2 <= y1) continue;
        glScissor(x1, y1, x2 - x1, y2 - y1);
        glClear(mask);
    }
    // applyState switches the scissor test off only with its fixed settings, not at each draw, so
    // it must be off again here.
    glDisable(GL_SCISSOR_TEST);
    return D3D_OK;
}

win::HRESULT Device::BeginScene()
{
    if (const win::HRESULT lost = lostAnswer()) return lost;
    if (_inScene) return D3DERR_INVALIDCALL;
    _inScene = true;
    if (!_frameHold) _frameHold.emplace(*_gl);
    return D3D_OK;
}

win::HRESULT Device::EndScene()
{
    // Without an open scene a lost device answers its loss rather than a wrong call.
    if (!_inScene) return lostAnswer() ? lostAnswer() : D3DERR_INVALIDCALL;
    // The scene is closed even if the device was lost meanwhile, so the flag does not block a
    // later BeginScene.
    _inScene = false;
    return lostAnswer();
}

win::HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (!matrix) return D3DERR_INVALIDCALL;
    // Stores the matrix and clears the flag of that one matrix. Equal bytes change nothing, which
    // spares a resend when an application sets the same matrix for each object. The comparison is
    // bitwise: 0 against -0 counts as a change and costs just a resend.
    const auto store = [matrix](D3DXMATRIX& to, bool& sent) {
        if (std::memcmp(&to, matrix, sizeof(D3DMATRIX)) == 0) return D3D_OK;
        static_cast<D3DMATRIX&>(to) = *matrix;
        sent = false;
        return D3D_OK;
    };
    switch (state) {
        case D3DTS_WORLD:
            return store(_world, _sent.world);
        case D3DTS_VIEW:
            return store(_view, _sent.view);
        case D3DTS_PROJECTION:
            return store(_projection, _sent.projection);
    }
    return D3DERR_INVALIDCALL;
}

win::HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (!matrix) return D3DERR_INVALIDCALL;
    switch (state) {
        case D3DTS_WORLD:
            *matrix = _world;
            return D3D_OK;
        case D3DTS_VIEW:
            *matrix = _view;
            return D3D_OK;
        case D3DTS_PROJECTION:
            *matrix = _projection;
            return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

win::HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, win::DWORD value)
{
    const KnownState* known = knownState(state);
    if (!known) {
        LOG4CPLUS_WARN(g_d3d9Logger, "render state " << int(state) << " not supported");
        return D3DERR_INVALIDCALL;
    }
    // Refused values leave the old one in place: D3DRS_CULLMODE takes 1 to 3, so 0 and 4 fail.
    if (known->last != 0 && (value < known->first || value > known->last))
        return D3DERR_INVALIDCALL;
    // Without this return, setting a state to the value it has would make the next draw send the
    // whole group again.
    if (_renderStates[state] == value) return D3D_OK;
    _renderStates[state] = value;
    _sent.renderStates = false;
    // The specular colour is the material's only with specular lighting on.
    if (state == D3DRS_SPECULARENABLE) _sent.material = false;
    return D3D_OK;
}

win::HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, win::DWORD* value)
{
    if (!value || !knownState(state)) return D3DERR_INVALIDCALL;
    *value = _renderStates[state];
    return D3D_OK;
}

win::HRESULT Device::SetMaterial(const D3DMATERIAL9* material)
{
    if (!material) return D3DERR_INVALIDCALL;
    if (std::memcmp(&_material, material, sizeof _material) == 0) return D3D_OK;
    _material = *material;
    _sent.material = false;
    return D3D_OK;
}

win::HRESULT Device::SetLight(win::DWORD index, const D3DLIGHT9* light)
{
    if (!light) return D3DERR_INVALIDCALL;
    if (light->Type != D3DLIGHT_POINT && light->Type != D3DLIGHT_DIRECTIONAL) {
        LOG4CPLUS_WARN(g_d3d9Logger, "light type " << int(light->Type) << " not supported");
        return D3DERR_INVALIDCALL;
    }
    const D3DVECTOR& d = light->Direction;
    // A directional light needs a direction, since applyLights hands OpenGL nothing but its
    // reverse.
    if (light->Type == D3DLIGHT_DIRECTIONAL && d.x == 0 && d.y == 0 && d.z == 0)
        return D3DERR_INVALIDCALL;
    // Replaces the values alone, so a light that is switched on stays on when it is changed.
    _lights[index].light = *light;
    _sent.lights = false;
    return D3D_OK;
}

// Switches a light on or off. An index that was never set gets the default light first, and this
// entry stays even if the limit then refuses to enable it.
win::HRESULT Device::LightEnable(win::DWORD index, win::BOOL enable)
{
    auto it = _lights.find(index);
    if (it == _lights.end()) it = _lights.emplace(index, Light{defaultLight(), false}).first;
    // Counts only when the light goes from off to on, so enabling an active light again succeeds
    // with eight active, while a ninth is refused.
    if (enable && !it->second.enabled) {
        const auto active = std::count_if(_lights.begin(), _lights.end(),
                                          [](const auto& l) { return l.second.enabled; });
        if (win::DWORD(active) >= kMaxActiveLights) return D3DERR_INVALIDCALL;
    }
    it->second.enabled = enable != 0;
    _sent.lights = false;
    return D3D_OK;
}

win::HRESULT Device::SetFVF(win::DWORD fvf)
{
    // 0 is accepted and leaves the device without a format; DrawPrimitive then fails, because its
    // vertex size is 0.
    if (fvf != 0 && vertexSize(fvf) == 0) {
        LOG4CPLUS_WARN(g_d3d9Logger, "vertex format 0x" << std::hex << fvf << " not supported");
        return D3DERR_INVALIDCALL;
    }
    _fvf = fvf;
    return D3D_OK;
}

win::HRESULT Device::CreateVertexBuffer(win::UINT length, win::DWORD, win::DWORD fvf, D3DPOOL pool,
                                        IDirect3DVertexBuffer9** buffer, win::HANDLE* sharedHandle)
{
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // A buffer that names a vertex format must hold at least one vertex of it; with format 0 any
    // length above 0 will do.
    if (sharedHandle || length == 0 || (fvf != 0 && length < vertexSize(fvf)) ||
        (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM))
        return D3DERR_INVALIDCALL;
    // Turns a failed allocation into an error code, so no exception leaves through the interface.
    try {
        *buffer = new VertexBuffer(length, pool, _defaultPool, _unusedBuffers);
    } catch (const std::bad_alloc&) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return D3D_OK;
}

win::HRESULT Device::SetStreamSource(win::UINT stream, IDirect3DVertexBuffer9* buffer,
                                     win::UINT offset, win::UINT stride)
{
    if (stream != 0) return D3DERR_INVALIDCALL;
    // Finds out whether the buffer is of this implementation, as drawing needs its bytes and
    // OpenGL name. A null buffer passes and clears the stream.
    auto* ours = dynamic_cast<VertexBuffer*>(buffer);
    if (buffer && !ours) return D3DERR_INVALIDCALL;
    // The new reference comes before the old one is given up. If the same buffer is set again and
    // the device holds its last reference, the other order would delete it.
    if (ours) ours->AddRef();
    if (_stream.buffer) _stream.buffer->Release();
    _stream = Stream{ours, offset, stride};
    return D3D_OK;
}

// Textures are not drawn: clearing one of the stages 0 to 7 succeeds, setting a texture fails.
win::HRESULT Device::SetTexture(win::DWORD stage, IDirect3DBaseTexture9* texture)
{
    if (stage >= 8 || texture) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Checks the call against the stored state, brings OpenGL up to date and draws from the stream.
// The checks come before the context is made current, so a refused call changes nothing in OpenGL.
win::HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, win::UINT startVertex,
                                   win::UINT primitiveCount)
{
    if (const win::HRESULT lost = lostAnswer()) return lost;
    const win::UINT size = vertexSize(_fvf);
    const win::UINT vertices = vertexCount(type, primitiveCount);
    if (!_inScene || !_stream.buffer || size == 0 || _stream.stride < size ||
        (primitiveCount && vertices == 0) || _stream.buffer->locked())
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return D3D_OK;
    // In 64 bits, so that large offsets cannot wrap. The last vertex needs its own size, not a
    // full stride: two listed triangles from vertex 3 with stride 32 and size 24 run from byte 96
    // to 96 + 5 * 32 + 24 = 280.
    const std::uint64_t first =
        std::uint64_t(_stream.offset) + std::uint64_t(startVertex) * _stream.stride;
    const std::uint64_t end = first + std::uint64_t(vertices - 1) * _stream.stride + size;
    if (end > _stream.buffer->bytes().size()) return D3DERR_INVALIDCALL;

    // One vertex colour can stand for the material colours that take it.
    const bool colourVertices = (_fvf & D3DFVF_DIFFUSE) && _renderStates[D3DRS_LIGHTING] &&
                                _renderStates[D3DRS_COLORVERTEX];
    // True if a material colour is to come from the vertices. D3DMCS_COLOR2 counts as the
    // material's colour, since accepted formats have no second colour.
    auto fromVertex = [&](D3DRENDERSTATETYPE source) {
        return colourVertices && _renderStates[source] == D3DMCS_COLOR1;
    };
    const bool diffuse = fromVertex(D3DRS_DIFFUSEMATERIALSOURCE);
    const bool ambient = fromVertex(D3DRS_AMBIENTMATERIALSOURCE);
    const bool specular =
        fromVertex(D3DRS_SPECULARMATERIALSOURCE) && _renderStates[D3DRS_SPECULARENABLE];
    const bool emissive = fromVertex(D3DRS_EMISSIVEMATERIALSOURCE);
    const int tracked = diffuse + ambient + specular + emissive;
    // glColorMaterial can follow one material colour, or ambient and diffuse together. Other
    // pairs, three or four cannot be expressed and are refused.
    if (tracked > 2 || (tracked == 2 && !(diffuse && ambient))) {
        LOG4CPLUS_WARN(g_d3d9Logger,
                       "material colours from the vertex colour: combination not "
                       "supported");
        return D3DERR_INVALIDCALL;
    }

    wingl::OffscreenGl::Scope scope(*_gl);
    if (!scope) return D3DERR_INVALIDCALL;
    {
        // Deleted here because the context is now current. The lock is needed as a buffer's
        // destructor may add a name from another thread.
        std::lock_guard<std::mutex> lock(_unusedBuffers->m);
        if (!_unusedBuffers->names.empty()) {
            glDeleteBuffers(GLsizei(_unusedBuffers->names.size()), _unusedBuffers->names.data());
            _unusedBuffers->names.clear();
        }
    }
    // Comes before colour tracking is enabled, because OpenGL ignores glMaterialfv for a tracked
    // colour.
    applyState();
    if (tracked) {
        const GLenum mode = tracked == 2 ? GL_AMBIENT_AND_DIFFUSE
                            : diffuse    ? GL_DIFFUSE
                            : ambient    ? GL_AMBIENT
                            : specular   ? GL_SPECULAR
                                         : GL_EMISSION;
        // The mode is chosen before enabling; the other way round, the current colour would be
        // copied into whatever the previous mode named.
        glColorMaterial(GL_FRONT_AND_BACK, mode);
        glEnable(GL_COLOR_MATERIAL);
    }

    // The bytes from the buffer's OpenGL buffer, sent once after each Lock;
    // another device's buffer from memory.
    const GLuint name =
        _stream.buffer->madeWith(_unusedBuffers.get()) ? _stream.buffer->glBuffer() : 0;
    // With a buffer bound, OpenGL reads the pointer as a byte offset into it; with name 0 bound,
    // it is a real address.
    const std::uint8_t* base = name ? reinterpret_cast<const std::uint8_t*>(std::uintptr_t(first))
                                    : _stream.buffer->bytes().data() + first;
    const GLsizei stride = GLsizei(_stream.stride);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, base);
    // Runs along the vertex: the normal is at byte 12, the colour at 24, or at 12 if there is no
    // normal.
    std::size_t at = 12;
    if (_fvf & D3DFVF_NORMAL) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, base + at);
        at += 12;
    } else {
        // Sets a known value, since a draw with a normal array leaves the current normal
        // undefined. The zero normal gives no diffuse light.
        glNormal3f(0, 0, 0);
    }
    if (_fvf & D3DFVF_DIFFUSE) {
        // D3DCOLOR in memory: blue, green, red, alpha.
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + at);
    } else {
        // Vertices without a colour are white when lighting is off, whatever an earlier draw has
        // left.
        glColor4f(1, 1, 1, 1);
    }
    glDrawArrays(primitiveMode(type), 0, GLsizei(vertices));
    // Switched off for the next draw, whose format may lack a field and would otherwise still read
    // the old array.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    if (tracked) {
        // The tracked material colours now hold the last vertex's colour.
        glDisable(GL_COLOR_MATERIAL);
        _sent.material = false;
    }
    return D3D_OK;
}

// Sends what has changed since the last draw, with the context current. Each flag is set once its
// group has been sent, so an unchanged group costs no OpenGL calls.
void Device::applyState()
{
    if (!_sent.fixed) {
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_COLOR_MATERIAL);
        // Flat shading takes the colour of a triangle's first vertex in Direct3D, while OpenGL
        // uses the last by default.
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        _sent.fixed = true;
    }
    if (!_sent.projection) {
        // The viewport goes with the projection, as both depend on the target size. That size
        // changes in Reset, which also renews _sent.
        const int width = _gl->width(), height = _gl->height();
        glViewport(0, 0, width, height);
        // OpenGL's row 0 is the top row of the frame: y turned over. Clip z
        // from [0, w] instead of [-w, w], and pixel centres at integer screen
        // coordinates: x' = x + w / W, y' = -y + w / H, z' = 2 z - w. OpenGL's
        // fill rule, bottom-left in its own rows, is then Direct3D's top-left.
        const D3DXMATRIX toGl(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 2, 0, 1.0f / float(width),
                              1.0f / float(height), -1, 1);
        // The projection applies first, then the correction. At a width of 640, w / 640 is half a
        // pixel, because clip x covers 2 w over 640 pixels.
        const D3DXMATRIX projection = _projection * toGl;
        // A row-vector matrix read column by column is its column-vector form.
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        // The matrix calls below, and those of later draws, expect the model-view stack to be
        // selected.
        glMatrixMode(GL_MODELVIEW);
        _sent.projection = true;
    }
    // Lights are placed by the view matrix alone; the world follows.
    const bool lightsDue = !_sent.lights || !_sent.view;
    if (lightsDue || !_sent.world) {
        // Starts from the view each time, so the last draw's world matrix does not pile up.
        // glMultMatrixf then makes the world matrix act on a vertex before the view does.
        glLoadMatrixf(_view);
        if (lightsDue) applyLights();
        glMultMatrixf(_world);
        _sent.view = _sent.lights = _sent.world = true;
    }
    if (!_sent.renderStates) {
        applyRenderStates();
        _sent.renderStates = true;
    }
    if (!_sent.material) {
        applyMaterial();
        _sent.material = true;
    }
}

// Sends all render states as one group, also those without effect at the moment, such as blend
// factors while blending is off. Switching blending on later thus finds them in place.
void Device::applyRenderStates()
{
    if (_renderStates[D3DRS_ZENABLE])
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthFunc(compareFunction(_renderStates[D3DRS_ZFUNC]));
    glDepthMask(_renderStates[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    // A back buffer without alpha keeps its channel at 1 (OffscreenGl).
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, _gl->hasAlpha() ? GL_TRUE : GL_FALSE);

    // SetRenderState allows 1 to 3, so what is neither point nor wireframe is solid.
    const win::DWORD fill = _renderStates[D3DRS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT       ? GL_POINT
                                     : fill == D3DFILL_WIREFRAME ? GL_LINE
                                                                 : GL_FILL);
    glShadeModel(_renderStates[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);

    // Culling by the winding on the screen; turned over, a clockwise
    // triangle on the screen is counter-clockwise in OpenGL's rows.
    switch (_renderStates[D3DRS_CULLMODE]) {
        case D3DCULL_NONE:
            glDisable(GL_CULL_FACE);
            break;
        case D3DCULL_CW:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
            glCullFace(GL_BACK);
            break;
        // D3DCULL_CCW, the default: the side that is clockwise on the screen is the front, and the
        // other is dropped.
        default:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
            glCullFace(GL_BACK);
            break;
    }

    if (_renderStates[D3DRS_ALPHABLENDENABLE])
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glBlendFunc(blendFactor(_renderStates[D3DRS_SRCBLEND]),
                blendFactor(_renderStates[D3DRS_DESTBLEND]));
    glBlendEquation(blendEquation(_renderStates[D3DRS_BLENDOP]));

    if (_renderStates[D3DRS_LIGHTING])
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    // The scene's ambient light, stored as a packed colour and unpacked for OpenGL.
    GLfloat ambient[4];
    toFloats(_renderStates[D3DRS_AMBIENT], ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, _renderStates[D3DRS_LOCALVIEWER] ? 1 : 0);
    // Back faces are lit with the normals as given, not with reversed ones.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    // A world matrix that scales also changes the length of the normals, and with it the
    // brightness, unless they are normalized again.
    if (_renderStates[D3DRS_NORMALIZENORMALS])
        glEnable(GL_NORMALIZE);
    else
        glDisable(GL_NORMALIZE);
}

void Device::applyMaterial()
{
    const GLfloat none[4] = {0, 0, 0, 0};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, toFloats(_material.Diffuse));
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, toFloats(_material.Ambient));
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, toFloats(_material.Emissive));
    // Black while specular lighting is off, which removes highlights without a switch of their
    // own. SetRenderState therefore clears the material flag when that state changes.
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR,
                 _renderStates[D3DRS_SPECULARENABLE] ? toFloats(_material.Specular) : none);
    // OpenGL takes 0 to 128 and rejects anything else, keeping the old value; a power of 200 is
    // sent as 128.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(_material.Power, 0.0f, 128.0f));
}

void Device::applyLights()
{
    // Called with the view matrix alone on the model-view stack: positions
    // and directions are in world space.
    GLenum slot = GL_LIGHT0;
    // Enabled lights fill the slots without gaps, whatever their index: with lights 2 and 7 on,
    // they use GL_LIGHT0 and GL_LIGHT1.
    for (const auto& [index, l] : _lights) {
        if (!l.enabled) continue;
        const D3DLIGHT9& d = l.light;
        glEnable(slot);
        glLightfv(slot, GL_AMBIENT, toFloats(d.Ambient));
        glLightfv(slot, GL_DIFFUSE, toFloats(d.Diffuse));
        glLightfv(slot, GL_SPECULAR, toFloats(d.Specular));
        // 180 degrees means no cone: the light shines in all directions.
        glLightf(slot, GL_SPOT_CUTOFF, 180.0f);
        if (d.Type == D3DLIGHT_DIRECTIONAL) {
            // A fourth value of 0 makes this a direction towards the light, the reverse of
            // Direct3D's: light travelling along (0, 0, 1) is sent as (0, 0, -1, 0).
            const GLfloat towards[4] = {-d.Direction.x, -d.Direction.y, -d.Direction.z, 0};
            glLightfv(slot, GL_POSITION, towards);
            glLightf(slot, GL_CONSTANT_ATTENUATION, 1);
            glLightf(slot, GL_LINEAR_ATTENUATION, 0);
            glLightf(slot, GL_QUADRATIC_ATTENUATION, 0);
        } else {
            // A fourth value of 1 makes it a place, so the view matrix moves it and the
            // attenuation factors apply.
            const GLfloat at[4] = {d.Position.x, d.Position.y, d.Position.z, 1};
            glLightfv(slot, GL_POSITION, at);
            glLightf(slot, GL_CONSTANT_ATTENUATION, d.Attenuation0);
            glLightf(slot, GL_LINEAR_ATTENUATION, d.Attenuation1);
            glLightf(slot, GL_QUADRATIC_ATTENUATION, d.Attenuation2);
        }
        ++slot;
    }
    // Turns off the slots that are left over, which may still shine from an earlier draw with more
    // lights.
    for (; slot < GL_LIGHT0 + kMaxActiveLights; ++slot) glDisable(slot);
}

}  // namespace d3d
