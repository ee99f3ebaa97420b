#pragma once

#include "platform/win/WinTypes.h"

// A Direct3D 9-like device drawn with OpenGL fixed function (platform/gl):
// the subset the 3D viewer uses. Matrices are row-vector ones (a point is
// transformed as v * World * View * Projection) and the view space is
// left-handed, z into the screen; projections map z to [0, 1]. Pixel centres
// are at integer screen coordinates, as Direct3D 9 rasterises.
//
// A device draws into a back buffer of its own (a framebuffer object); Present
// copies it into the device window's frame (platform/gl/WindowFrame.h), at the
// back buffer's size. Fault switches: platform/d3d/Faults.h.

namespace win {
struct RGNDATA;
}

using D3DCOLOR = win::DWORD;  // 0xAARRGGBB

constexpr D3DCOLOR D3DCOLOR_ARGB(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}
constexpr D3DCOLOR D3DCOLOR_XRGB(unsigned r, unsigned g, unsigned b)
{
    return D3DCOLOR_ARGB(0xFF, r, g, b);
}

struct D3DCOLORVALUE {
    float r, g, b, a;
};

struct D3DVECTOR {
    float x, y, z;
};

// Row r, column c is _rc (m[r - 1][c - 1]); the translation is in row 4.
struct D3DMATRIX {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

struct D3DRECT {
    win::LONG x1, y1, x2, y2;
};

struct D3DMATERIAL9 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power;
};

enum D3DLIGHTTYPE { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

struct D3DLIGHT9 {
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;   // world space
    D3DVECTOR Direction;  // world space, the way the light travels
    float Range;
    float Falloff;
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    float Theta;
    float Phi;
};

enum D3DDEVTYPE { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };

enum D3DFORMAT {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_D32 = 71,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D16 = 80,
};

enum D3DMULTISAMPLE_TYPE { D3DMULTISAMPLE_NONE = 0 };

enum D3DSWAPEFFECT { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };

enum D3DPOOL { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };

enum D3DPRIMITIVETYPE {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

enum D3DTRANSFORMSTATETYPE {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_WORLD = 256,
};

// The render states the device knows; SetRenderState refuses others.
enum D3DRENDERSTATETYPE {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_BLENDOP = 171,
};

enum D3DZBUFFERTYPE { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };
enum D3DFILLMODE { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum D3DCULL { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DCMPFUNC {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};
enum D3DBLEND {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
};
enum D3DBLENDOP {
    D3DBLENDOP_ADD = 1,
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};
enum D3DMATERIALCOLORSOURCE { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };

// Flexible vertex formats: a position of three floats, then optionally a
// normal of three floats, then optionally a diffuse D3DCOLOR, in this order.
constexpr win::DWORD D3DFVF_XYZ = 0x002;
constexpr win::DWORD D3DFVF_NORMAL = 0x010;
constexpr win::DWORD D3DFVF_DIFFUSE = 0x040;

// Clear flags.
constexpr win::DWORD D3DCLEAR_TARGET = 0x1;
constexpr win::DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr win::DWORD D3DCLEAR_STENCIL = 0x4;

// Behaviour flags of CreateDevice.
constexpr win::DWORD D3DCREATE_PUREDEVICE = 0x10;
constexpr win::DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr win::DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr win::DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

// Device capabilities.
constexpr win::DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
constexpr win::DWORD D3DDEVCAPS_PUREDEVICE = 0x100000;

constexpr win::UINT D3DPRESENT_INTERVAL_DEFAULT = 0x00000000;
constexpr win::UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000;

constexpr win::UINT D3D_SDK_VERSION = 32;
constexpr win::UINT D3DADAPTER_DEFAULT = 0;

// Result codes.
constexpr win::HRESULT D3D_OK = 0;
constexpr win::HRESULT D3DERR_DRIVERINTERNALERROR = static_cast<win::HRESULT>(0x88760827);
constexpr win::HRESULT D3DERR_DEVICELOST = static_cast<win::HRESULT>(0x88760868);
constexpr win::HRESULT D3DERR_DEVICENOTRESET = static_cast<win::HRESULT>(0x88760869);
constexpr win::HRESULT D3DERR_NOTAVAILABLE = static_cast<win::HRESULT>(0x8876086A);
constexpr win::HRESULT D3DERR_INVALIDCALL = static_cast<win::HRESULT>(0x8876086C);
constexpr win::HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<win::HRESULT>(0x8876017C);

struct D3DPRESENT_PARAMETERS {
    win::UINT BackBufferWidth;  // 0: the device window's client width (written back)
    win::UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;  // D3DFMT_UNKNOWN: X8R8G8B8 (written back)
    win::UINT BackBufferCount;   // 0: 1 (written back)
    D3DMULTISAMPLE_TYPE MultiSampleType;
    win::DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    win::HWND hDeviceWindow;  // null: the focus window
    win::BOOL Windowed;
    win::BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    win::DWORD Flags;
    win::UINT FullScreen_RefreshRateInHz;
    win::UINT PresentationInterval;
};

// The capabilities the device reports (a subset of the system's).
struct D3DCAPS9 {
    D3DDEVTYPE DeviceType;
    win::UINT AdapterOrdinal;
    win::DWORD DevCaps;
    win::DWORD MaxActiveLights;
    win::DWORD MaxStreams;
};

// No texture can be made here; the types exist for code that holds null ones.
class IDirect3DBaseTexture9 {
public:
    virtual win::ULONG AddRef() = 0;
    virtual win::ULONG Release() = 0;

protected:
    virtual ~IDirect3DBaseTexture9() = default;
};
class IDirect3DTexture9 : public IDirect3DBaseTexture9 {};

// Vertices in memory of the device; the pool only decides whether a Reset
// may keep the buffer (D3DPOOL_DEFAULT buffers must be released before).
class IDirect3DVertexBuffer9 {
public:
    virtual win::ULONG AddRef() = 0;
    virtual win::ULONG Release() = 0;
    // A pointer to `size` bytes from `offset` (size 0 with offset 0: the whole
    // buffer); D3DERR_INVALIDCALL past the end, for a null answer pointer, or
    // while locked.
    virtual win::HRESULT Lock(win::UINT offset, win::UINT size, void** data, win::DWORD flags) = 0;
    // D3DERR_INVALIDCALL when not locked.
    virtual win::HRESULT Unlock() = 0;

protected:
    virtual ~IDirect3DVertexBuffer9() = default;
};

// Every drawing call answers D3DERR_DEVICELOST (D3DERR_DRIVERINTERNALERROR
// after a driver error) and draws nothing while the device is lost.
class IDirect3D9;
class IDirect3DDevice9 {
public:
    virtual win::ULONG AddRef() = 0;
    virtual win::ULONG Release() = 0;
    virtual win::HRESULT GetDirect3D(IDirect3D9** direct3D) = 0;

    // D3D_OK, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET (Reset now succeeds)
    // or D3DERR_DRIVERINTERNALERROR.
    virtual win::HRESULT TestCooperativeLevel() = 0;
    // New back buffer (sizes 0: the client area, written back) and every
    // state back to its default. Fails while the device is lost and not
    // ready to be reset, and while D3DPOOL_DEFAULT buffers exist.
    virtual win::HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
    // The back buffer into the frame of the device window (or of
    // `destWindow`). Rectangles and regions are not supported (null only).
    virtual win::HRESULT Present(const win::RECT* source, const win::RECT* dest,
                                 win::HWND destWindow, const win::RGNDATA* dirty) = 0;

    // Clears the back buffer (or the rectangles given) to the colour, the
    // depth buffer to z (0 to 1) and the stencil buffer.
    virtual win::HRESULT Clear(win::DWORD count, const D3DRECT* rects, win::DWORD flags,
                               D3DCOLOR color, float z, win::DWORD stencil) = 0;
    virtual win::HRESULT BeginScene() = 0;
    virtual win::HRESULT EndScene() = 0;

    virtual win::HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual win::HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual win::HRESULT SetRenderState(D3DRENDERSTATETYPE state, win::DWORD value) = 0;
    virtual win::HRESULT GetRenderState(D3DRENDERSTATETYPE state, win::DWORD* value) = 0;
    virtual win::HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
    // Point and directional lights (a point light's range is not applied);
    // spot lights are not supported.
    virtual win::HRESULT SetLight(win::DWORD index, const D3DLIGHT9* light) = 0;
    // At most MaxActiveLights enabled at once. Enabling a light never set
    // sets the default one: white, directional along +z.
    virtual win::HRESULT LightEnable(win::DWORD index, win::BOOL enable) = 0;

    virtual win::HRESULT SetFVF(win::DWORD fvf) = 0;
    virtual win::HRESULT CreateVertexBuffer(win::UINT length, win::DWORD usage, win::DWORD fvf,
                                            D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                            win::HANDLE* sharedHandle) = 0;
    // Stream 0 only; the device holds a reference to the buffer while it is
    // set.
    virtual win::HRESULT SetStreamSource(win::UINT stream, IDirect3DVertexBuffer9* buffer,
                                         win::UINT offset, win::UINT stride) = 0;
    // Between BeginScene and EndScene, from the vertices of stream 0 in the
    // vertex format set; D3DERR_INVALIDCALL for vertices past the buffer's
    // end, a stride shorter than the format, a buffer still locked.
    virtual win::HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, win::UINT startVertex,
                                       win::UINT primitiveCount) = 0;
    // Only null (no texture) is accepted.
    virtual win::HRESULT SetTexture(win::DWORD stage, IDirect3DBaseTexture9* texture) = 0;

protected:
    virtual ~IDirect3DDevice9() = default;
};

class IDirect3D9 {
public:
    virtual win::ULONG AddRef() = 0;
    virtual win::ULONG Release() = 0;
    // Adapter 0, HAL: hardware transform and lighting, no pure device.
    virtual win::HRESULT GetDeviceCaps(win::UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
    // A windowed device on adapter 0 (HAL) drawing for the device window,
    // with software, hardware or mixed vertex processing (not pure);
    // D3DERR_NOTAVAILABLE without an OpenGL display, D3DERR_INVALIDCALL for
    // other requests. The parameters get the sizes and formats chosen.
    virtual win::HRESULT CreateDevice(win::UINT adapter, D3DDEVTYPE type, win::HWND focusWindow,
                                      win::DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                                      IDirect3DDevice9** device) = 0;

protected:
    virtual ~IDirect3D9() = default;
};

// Null for another SDK version, or while the fault switch says so.
IDirect3D9* Direct3DCreate9(win::UINT sdkVersion);
