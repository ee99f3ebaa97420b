#pragma once

#include <memory>

#include "ui/components/spaceview/Camera.h"
#include "ui/components/spaceview/DxViewer.h"
#include "ui/components/spaceview/Entity.h"
#include "ui/components/spaceview/Projection.h"

namespace v3ddx {

class Manipulator;

// A scene viewer: camera, swappable projection, headlight, gradient
// background, an axis triad in the lower-left corner, entities keyed by id,
// a mouse manipulator and picking of the sphere under a window point.
class Viewer : public DxViewer {
public:
    Viewer(win::HWND parent, unsigned int style, const win::RECT& rect, bool renderOnPaint,
           CoordSystem coordSystem);
    ~Viewer() override;

    bool initDirect3D() override;
    void onResetDevice() override;
    void drawScene() override;
    void onLButtonDown(unsigned int keys, int x, int y) override;
    void onLButtonUp(unsigned int keys, int x, int y) override;
    void onRButtonDown(unsigned int keys, int x, int y) override;
    void onMouseMove(unsigned int keys, int x, int y) override;
    void onMouseWheel(unsigned int keys, short delta, int x, int y) override;
    virtual void initLight();
    // The headlight along the viewing direction.
    virtual void updateLightDirection();

    EntContainer& entities() { return _entities; }
    // Stored always; applied to the device when there is one.
    void setCamParams(const Camera& camera);
    const Camera& getCamParams() const { return _camera; }
    // The 16 floats of the camera's view matrix, row after row.
    void getCamTransfoMatrix(float* m) const;
    void setProjection(std::shared_ptr<Projection> projection) { _projection = std::move(projection); }
    std::shared_ptr<Projection> getProjection() const { return _projection; }
    // Takes ownership; the previous manipulator is deleted.
    void setManipulator(Manipulator* manipulator);
    void displayReferenceFrame(bool display) { _bDisplayRefFrame = display; }
    bool isReferenceFrameDisplayed() const { return _bDisplayRefFrame; }
    void setCoordSystem(CoordSystem system);
    CoordSystem getCoordSystem() const { return _coordSystem; }
    // The id of the entity whose closest approach to the ray of window point
    // (x, y) comes first in front of the viewer (the lower id on a tie); -1
    // for none.
    void updateSelection(int x, int y, int& id);

protected:
    void initEntitiesMaterial();
    void resetBkgndRect();
    void drawWndBackground();
    void drawEntities();
    void createReferenceFrame();
    void drawReferenceFrame();
    void updateRefFrameCullMode();
    // The ray of window point (x, y) in scene coordinates, unit direction.
    void computeRayFromWndPt(int x, int y, Vec3D& origin, Vec3D& direction);
    double backBufferWidth() const { return double(_pp.BackBufferWidth); }
    double backBufferHeight() const { return double(_pp.BackBufferHeight); }

    D3DMATERIAL9 _entityMaterial{};
    D3DLIGHT9 _light{};
    EntContainer _entities;
    EntContainer _refFrame;
    Camera _camera;
    std::unique_ptr<Manipulator> _pManipulator;
    IDirect3DVertexBuffer9* _pBkgndVB = nullptr;
    bool _bDisplayRefFrame = true;
    CoordSystem _coordSystem;
    std::shared_ptr<Projection> _projection;
    OrthographicProjection _bkgndProjection{2000, 1, 5000};
};

}  // namespace v3ddx
