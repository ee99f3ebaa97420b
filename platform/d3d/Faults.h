#pragma once

#include "platform/win/WinTypes.h"

// Test hooks of the Direct3D-like device.
namespace d3d {

// While set, Direct3DCreate9 answers null.
void failDirect3DCreate(bool fail);

// Puts every device that exists into a cooperative state, as the system
// does when the display is lost: D3D_OK, D3DERR_DEVICELOST,
// D3DERR_DEVICENOTRESET (a Reset then brings the device back) or
// D3DERR_DRIVERINTERNALERROR. Devices made later start well.
void setDeviceState(win::HRESULT state);

}  // namespace d3d
