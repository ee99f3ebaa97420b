#pragma once

#include <cmath>
#include <cstring>

#include "platform/d3d/D3dx9.h"
#include "platform/d3d/Faults.h"
#include "platform/gl/Faults.h"
#include "testing/GlTestSupport.h"

namespace d3dtest {

// A vertex of format 0x42: position, then diffuse colour.
struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
};
constexpr win::DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// The parameters a viewer window asks for: the client size, any format, a
// 16-bit depth buffer, immediate presentation.
inline D3DPRESENT_PARAMETERS viewerParameters(win::HWND window)
{
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 0;
    pp.BackBufferHeight = 0;
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

// A device on a window of width x height; every fault switch off at the end.
class D3dTest : public ::testing::Test {
protected:
    explicit D3dTest(int width = 96, int height = 64) : width(width), height(height)
    {
        window = host.addWindow(width, height);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        EXPECT_NE(d3d, nullptr);
        pp = viewerParameters(window);
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &pp, &device),
                  D3D_OK);
    }
    ~D3dTest() override
    {
        if (device) device->Release();
        if (d3d) d3d->Release();
        d3d::setDeviceState(D3D_OK);
        d3d::failDirect3DCreate(false);
        wingl::simulateMissingDisplay(false);
    }

    // Draws the vertices from a new managed buffer (released again; the
    // stream keeps it while set).
    win::HRESULT draw(D3DPRIMITIVETYPE type, const std::vector<Vertex>& vertices,
                      win::UINT primitives)
    {
        IDirect3DVertexBuffer9* vb = nullptr;
        const auto bytes = static_cast<win::UINT>(vertices.size() * sizeof(Vertex));
        EXPECT_EQ(device->CreateVertexBuffer(bytes, 0, kFvf, D3DPOOL_MANAGED, &vb, nullptr),
                  D3D_OK);
        void* data = nullptr;
        EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, vertices.data(), bytes);
        vb->Unlock();
        device->SetFVF(kFvf);
        device->SetStreamSource(0, vb, 0, sizeof(Vertex));
        vb->Release();
        return device->DrawPrimitive(type, 0, primitives);
    }
    // Clears to the colour and begins a scene.
    void begin(D3DCOLOR background)
    {
        ASSERT_EQ(
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0),
            D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
    // Ends the scene, presents, and answers the window's frame.
    std::shared_ptr<const wingl::Frame> present(const char* screenshot = nullptr)
    {
        EXPECT_EQ(device->EndScene(), D3D_OK);
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        auto frame = wingl::windowFrame(window);
        if (frame && screenshot) testsupport::saveScreenshot(*frame, screenshot);
        return frame;
    }
    void setTransforms(const D3DXMATRIX& world, const D3DXMATRIX& view,
                       const D3DXMATRIX& projection)
    {
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
    }

    const int width, height;
    testsupport::GlWindowHost host;
    win::HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS pp{};
};

// A frame pixel (0xAABBGGRR) for a D3DCOLOR, opaque.
constexpr std::uint32_t framePixel(D3DCOLOR c)
{
    return testsupport::rgba(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF);
}

}  // namespace d3dtest
