// A device on a real window of the GUI layer: Present shows the back buffer
// in the widget, GDI drawn after it lands on top, and a Reset after a resize
// presents frames of the new client size.

#include "platform/d3d/D3d9.h"
#include "platform/d3d/D3dx9.h"
#include "platform/gl/WindowFrame.h"
#include "platform/mfc/Windows.h"
#include "testing/GuiTestSupport.h"

namespace {

// Three floats and a 32-bit colour, 16 bytes in the order that D3DFVF_XYZ | D3DFVF_DIFFUSE
// describes. The vertices are copied in raw and sizeof serves as the stride, so a field added or
// moved here needs a matching format.
struct GuiVertex {
    float x, y, z;
    D3DCOLOR colour;
};

// Clears to blue and draws a red triangle (apex up) with identity
// transforms, then presents.
void presentTriangle(IDirect3DDevice9* device)
{
    // All state is set again on each call, because a Reset puts the device back to its default
    // transforms and render states.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const GuiVertex vertices[] = {{-0.8f, -0.8f, 0.5f, 0xFFFF0000},
                                  {0.0f, 0.8f, 0.5f, 0xFFFF0000},
                                  {0.8f, -0.8f, 0.5f, 0xFFFF0000}};
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof vertices, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE,
                                         D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices, sizeof vertices);
    vb->Unlock();
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0),
              D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetStreamSource(0, vb, 0, sizeof(GuiVertex));
    // The stream set above holds its own reference, so the buffer outlives this release and is
    // still there for the draw.
    vb->Release();
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST(D3d9GuiWindowTest, PresentShowsInTheWidgetWithGdiOnTopAndFollowsAReset)
{
    testsupport::HandlerWindow window(160, 120);
    testsupport::settleGui();
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window.hwnd();
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.hwnd(),
                                D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
              D3D_OK);
    presentTriangle(device);

    const win::COLORREF red = win::RGB(255, 0, 0), blue = win::RGB(0, 0, 255);
    QImage shot = testsupport::grabWindow(window.hwnd());
    testsupport::saveScreenshot(shot, "triangle");
    // On 160 x 120 pixels the apex falls at (80, 12) and the base on row 108 from column 16 to
    // 144. The samples sit just below the apex, near the left corner and two rows under the base,
    // so a flipped or shifted image fails.
    EXPECT_EQ(testsupport::pixelAt(shot, 80, 60), red);
    EXPECT_EQ(testsupport::pixelAt(shot, 80, 20), red);
    EXPECT_EQ(testsupport::pixelAt(shot, 30, 100), red);
    EXPECT_EQ(testsupport::pixelAt(shot, 80, 110), blue);
    EXPECT_EQ(testsupport::pixelAt(shot, 2, 2), blue);

    HDC gdi = win::GetDC(window.hwnd());
    RECT box{10, 10, 30, 20};
    HBRUSH white = static_cast<HBRUSH>(win::GetStockObject(win::WHITE_BRUSH));
    win::FillRect(gdi, &box, white);
    win::ReleaseDC(window.hwnd(), gdi);
    shot = testsupport::grabWindow(window.hwnd());
    testsupport::saveScreenshot(shot, "gdi-on-top");
    // FillRect leaves out the right and bottom edges: the box covers columns 10 to 29 and rows 10
    // to 19, and (30, 20) keeps the frame's blue.
    EXPECT_EQ(testsupport::pixelAt(shot, 10, 10), win::RGB(255, 255, 255));
    EXPECT_EQ(testsupport::pixelAt(shot, 29, 19), win::RGB(255, 255, 255));
    EXPECT_EQ(testsupport::pixelAt(shot, 30, 20), blue);

    // A viewer resets its device on WM_SIZE; the back buffer takes the new
    // client size (width and height 0).
    window.setHandler([&](win::HWND, win::UINT message, win::WPARAM, win::LPARAM) {
        if (message != win::WM_SIZE && message != win::WM_PAINT) return false;
        if (message == win::WM_SIZE) {
            // Direct3D writes the size it chose back into the parameters, so the zeros must be
            // restored before each Reset for the new client size to be taken.
            pp.BackBufferWidth = 0;
            pp.BackBufferHeight = 0;
            EXPECT_EQ(device->Reset(&pp), D3D_OK);
        } else {
            // BeginPaint validates the update region; without it the window would go on receiving
            // WM_PAINT.
            win::PAINTSTRUCT ps;
            win::BeginPaint(window.hwnd(), &ps);
            win::EndPaint(window.hwnd(), &ps);
        }
        presentTriangle(device);
        return true;
    });
    win::MoveWindow(window.hwnd(), 0, 0, 200, 90, 0);
    shot = testsupport::grabWindow(window.hwnd());
    testsupport::saveScreenshot(shot, "resized");
    auto frame = wingl::windowFrame(window.hwnd());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 200);
    EXPECT_EQ(frame->height, 90);
    ASSERT_EQ(shot.size(), QSize(200, 90));
    // At 200 x 90 the base ends at column 180 on row 81, so (195, 85) lies outside the triangle
    // but beyond the old 160-pixel width.
    EXPECT_EQ(testsupport::pixelAt(shot, 100, 45), red);
    EXPECT_EQ(testsupport::pixelAt(shot, 195, 85), blue);
    // The handler refers to the device and to locals of this test, so it is removed before the
    // device is released.
    window.setHandler({});
    device->Release();
    d3d->Release();
}

}  // namespace
