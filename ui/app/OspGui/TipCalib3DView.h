#pragma once

#include <string>

#include "ui/components/spaceview/Viewer.h"

class Euler;

// The probe seen twice from a fixed camera during the tip-position
// calibration: entity 0 in its own materials at the first orientation
// (shown only while the pose is accepted), entity 1 half transparent, green
// or red, at the other. The models come from the mesh file, else they are
// simple probe meshes.
class TipCalib3DView : public v3ddx::Viewer {
public:
    // Error when the viewer cannot set Direct3D up; a mesh file that cannot
    // be read gives the simple meshes.
    TipCalib3DView(win::HWND parent, unsigned int style, const win::RECT& rect, const std::string& meshFile);
    ~TipCalib3DView() override;

    void showOrientations(bool accepted, bool second, const Euler& first, const Euler& other);

    void initLight() override;
    void updateLightDirection() override;

    bool meshLoaded() const { return _bMeshLoaded; }
    const D3DLIGHT9& light(int i) const { return i == 0 ? _light0 : _light1; }
    v3ddx::Entity* entity(int name);

private:
    void orient(v3ddx::Entity& entity, const Euler& angles);

    bool _bMeshLoaded = false;
    D3DLIGHT9 _light0{};
    D3DLIGHT9 _light1{};
};
