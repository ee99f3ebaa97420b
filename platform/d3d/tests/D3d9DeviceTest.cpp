/*
 * Exercises the Direct3D object and its device through the public interfaces: creation and its
 * refusals, loss and reset, buffer and draw ranges, and the limits on states. The tests lean on
 * the fixture's d3d, device, window and pp, and on a host that counts the frames stored for a
 * window. Several use process-wide switches that force failures, so the order of steps inside a
 * test matters.
 */
#include "platform/d3d/tests/D3dFixture.h"

using namespace d3dtest;

namespace {

using DeviceTest = D3dTest;

TEST_F(DeviceTest, DeviceOnTheClientAreaWithHardwareTransformAndLighting)
{
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(pp.BackBufferWidth, 96u);
    EXPECT_EQ(pp.BackBufferHeight, 64u);
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(pp.BackBufferCount, 1u);

    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    EXPECT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);

    // The device holds its Direct3D object.
    IDirect3D9* parent = nullptr;
    ASSERT_EQ(device->GetDirect3D(&parent), D3D_OK);
    EXPECT_EQ(parent, d3d);
    // GetDirect3D added a reference for the caller. Once it is dropped, two remain: the fixture's
    // and the one the device holds.
    EXPECT_EQ(parent->Release(), 2u);
    EXPECT_EQ(device->AddRef(), 2u);
    EXPECT_EQ(device->Release(), 1u);

    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    d3d::failDirect3DCreate(true);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    // The flag is shared by the whole process, so it is cleared before the next creation, which
    // must succeed again.
    d3d::failDirect3DCreate(false);
    IDirect3D9* again = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Release(), 0u);
}

// Each row differs in one respect from a plain HAL request on adapter 0 with hardware processing,
// so the expected code belongs to that one difference.
TEST_F(DeviceTest, RequestsTheDeviceCannotServeAreRefused)
{
    struct Case {
        const char* what;
        win::UINT adapter;
        D3DDEVTYPE type;
        win::DWORD behaviour;
        // Left empty where the parameters stay as viewerParameters made them.
        std::function<void(D3DPRESENT_PARAMETERS&)> change;
        win::HRESULT expected;
    };
    const auto hw = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    const Case cases[] = {
        {"second adapter", 1, D3DDEVTYPE_HAL, hw, {}, D3DERR_INVALIDCALL},
        {"reference device", 0, D3DDEVTYPE_REF, hw, {}, D3DERR_NOTAVAILABLE},
        {"pure device", 0, D3DDEVTYPE_HAL, hw | D3DCREATE_PUREDEVICE, {}, D3DERR_INVALIDCALL},
        {"two kinds of processing",
         0,
         D3DDEVTYPE_HAL,
         hw | D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         {},
         D3DERR_INVALIDCALL},
        {"no processing", 0, D3DDEVTYPE_HAL, 0, {}, D3DERR_INVALIDCALL},
        {"full screen", 0, D3DDEVTYPE_HAL, hw, [](auto& p) { p.Windowed = 0; }, D3DERR_INVALIDCALL},
        {"no window", 0, D3DDEVTYPE_HAL, hw,
         [](auto& p) { p.hDeviceWindow = reinterpret_cast<win::HWND>(0x4444); },
         D3DERR_INVALIDCALL},
        {"depth format", 0, D3DDEVTYPE_HAL, hw,
         [](auto& p) { p.AutoDepthStencilFormat = D3DFMT_X8R8G8B8; }, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        // Fresh parameters for each case, so that one row's change cannot leak into the next. In
        // the row with the bad window handle the focus window is still good: hDeviceWindow takes
        // precedence when it is set.
        D3DPRESENT_PARAMETERS p = viewerParameters(window);
        if (c.change) c.change(p);
        // A non-null start value, never dereferenced, shows that CreateDevice itself clears the
        // result even when it refuses.
        IDirect3DDevice9* other = reinterpret_cast<IDirect3DDevice9*>(0x1);
        EXPECT_EQ(d3d->CreateDevice(c.adapter, c.type, window, c.behaviour, &p, &other), c.expected)
            << c.what;
        EXPECT_EQ(other, nullptr) << c.what;
    }

    // Without a display there is no device.
    wingl::simulateMissingDisplay(true);
    D3DPRESENT_PARAMETERS p = viewerParameters(window);
    IDirect3DDevice9* other = nullptr;
    // Software processing alone passes the check for a single processing flag, so the flags are
    // not what is refused here.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                &other),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(other, nullptr);
}

TEST_F(DeviceTest, LostDeviceDrawsNothingUntilReset)
{
    begin(D3DCOLOR_XRGB(10, 20, 30));
    ASSERT_NE(present(), nullptr);
    ASSERT_EQ(host.framesStored(window), 1);
    // Lighting and the world matrix are moved off their defaults so that the check after Reset can
    // tell whether they were restored.
    device->SetRenderState(D3DRS_LIGHTING, 0);
    D3DXMATRIX moved;
    device->SetTransform(D3DTS_WORLD, D3DXMatrixTranslation(&moved, 1, 2, 3));

    d3d::setDeviceState(D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    const std::vector<Vertex> triangle = {{0, 0, 0.5f, 0}, {1, 0, 0.5f, 0}, {0, -1, 0.5f, 0}};
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3DERR_DEVICELOST);
    EXPECT_EQ(device->BeginScene(), D3DERR_DEVICELOST);
    EXPECT_EQ(draw(D3DPT_TRIANGLELIST, triangle, 1), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // Reset cannot bring the device back while it is still lost; the state must first become
    // D3DERR_DEVICENOTRESET.
    EXPECT_EQ(device->Reset(&pp), D3DERR_DEVICELOST);
    // The count still stands at the one frame from before the loss, so the refused Present stored
    // nothing.
    EXPECT_EQ(host.framesStored(window), 1);

    d3d::setDeviceState(D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Present keeps answering D3DERR_DEVICELOST here, although TestCooperativeLevel already tells
    // the two states apart.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    // Every state is back to its default.
    win::DWORD lighting = 0;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, 1u);
    D3DMATRIX world;
    device->GetTransform(D3DTS_WORLD, &world);
    D3DXMATRIX identity;
    EXPECT_EQ(std::memcmp(&world, D3DXMatrixIdentity(&identity), sizeof world), 0);
    // A second frame with a new colour shows that the device really draws again, beyond reporting
    // D3D_OK.
    begin(D3DCOLOR_XRGB(40, 50, 60));
    auto frame = present();
    EXPECT_EQ(host.framesStored(window), 2);
    EXPECT_EQ(frame->pixel(5, 5), framePixel(D3DCOLOR_XRGB(40, 50, 60)));

    // Unlike a lost device, one with a driver error is not recovered by Reset.
    d3d::setDeviceState(D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(device->Reset(&pp), D3DERR_DRIVERINTERNALERROR);
}

TEST_F(DeviceTest, ResetFollowsTheClientAreaAndKeepsNoDefaultPoolBuffer)
{
    host.resize(window, 50, 40);
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, kFvf, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    // Zero sizes ask for the client area, so the successful Reset below writes 50 and 40 back into
    // pp.
    pp.BackBufferWidth = pp.BackBufferHeight = 0;
    // The live default-pool buffer blocks the reset. Its Release returns zero, and the same call
    // then succeeds.
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Release(), 0u);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(pp.BackBufferWidth, 50u);
    EXPECT_EQ(pp.BackBufferHeight, 40u);
    begin(D3DCOLOR_XRGB(1, 2, 3));
    auto frame = present();
    EXPECT_EQ(frame->width, 50);
    EXPECT_EQ(frame->height, 40);

    // A managed buffer survives a reset.
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, kFvf, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    vb->Release();
}

TEST_F(DeviceTest, VertexBuffersAndDrawsCheckTheirRanges)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(
        device->CreateVertexBuffer(3 * sizeof(Vertex), 0, kFvf, D3DPOOL_MANAGED, &vb, nullptr),
        D3D_OK);
    void* data = nullptr;
    // This range and the next both end at byte 49 and are refused; the one accepted below ends at
    // 16 + 32 = 48, the last that fits.
    EXPECT_EQ(vb->Lock(40, 9, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(0, 49, &data, 0), D3DERR_INVALIDCALL);
    // The refused locks must not count as locks, so there is nothing to unlock.
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    ASSERT_EQ(vb->Lock(16, 32, &data, 0), D3D_OK);
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);  // already locked

    ASSERT_EQ(device->SetFVF(kFvf), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, vb, 0, sizeof(Vertex)), D3D_OK);
    EXPECT_EQ(vb->Release(), 1u);  // the stream holds it
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // no scene
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // locked
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    // The buffer holds vertices 0 to 2. A triangle from vertex 1 would need vertex 3, two separate
    // lines need four vertices, and so does a strip of two triangles, while a strip of one needs
    // three.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_LINELIST, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 1), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetStreamSource(0, vb, 0, 12), D3D_OK);  // shorter than a vertex
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    // The stride is right again, but the offset of 4 pushes the end of the third vertex 4 bytes
    // past the buffer.
    ASSERT_EQ(device->SetStreamSource(0, vb, 4, sizeof(Vertex)), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    // Unbinding drops the last reference, so vb must not be used after this.
    EXPECT_EQ(device->SetStreamSource(0, nullptr, 0, 0), D3D_OK);

    IDirect3DVertexBuffer9* none = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &none, nullptr),
              D3DERR_INVALIDCALL);
    // Eight bytes cannot hold even one vertex of this format.
    EXPECT_EQ(device->CreateVertexBuffer(8, 0, kFvf, D3DPOOL_MANAGED, &none, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DeviceTest, StatesOutsideTheSubsetAreRefused)
{
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATETYPE(200), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderState(D3DRS_CULLMODE, 4), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    // Reading the value back shows that the accepted setting took effect after the refused one.
    win::DWORD cull = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, win::DWORD(D3DCULL_NONE));
    EXPECT_EQ(device->SetFVF(D3DFVF_XYZ | 0x100), D3DERR_INVALIDCALL);  // a texture coordinate
    EXPECT_EQ(device->SetTransform(D3DTRANSFORMSTATETYPE(16), nullptr), D3DERR_INVALIDCALL);

    // Lives on the stack, so its reference counting is constant and never deletes it.
    class Texture : public IDirect3DTexture9 {
    public:
        win::ULONG AddRef() override { return 1; }
        win::ULONG Release() override { return 1; }
    } texture;
    EXPECT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    EXPECT_EQ(device->SetTexture(0, &texture), D3DERR_INVALIDCALL);

    D3DLIGHT9 spot{};
    // The spot light gets a valid direction, so its type is the only reason left to refuse it.
    spot.Type = D3DLIGHT_SPOT;
    spot.Direction = {0, 0, 1};
    EXPECT_EQ(device->SetLight(0, &spot), D3DERR_INVALIDCALL);
    D3DLIGHT9 dark{};
    dark.Type = D3DLIGHT_DIRECTIONAL;
    EXPECT_EQ(device->SetLight(0, &dark), D3DERR_INVALIDCALL);  // no direction
    // Indices 0, 10 and so on up to 70 show that the limit is on how many lights are on, not on
    // their index. A ninth is refused, while enabling one of the eight again takes no further
    // place.
    for (win::DWORD i = 0; i < 8; ++i) EXPECT_EQ(device->LightEnable(i * 10, 1), D3D_OK);
    EXPECT_EQ(device->LightEnable(99, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->LightEnable(0, 1), D3D_OK);  // already on
}

}  // namespace
