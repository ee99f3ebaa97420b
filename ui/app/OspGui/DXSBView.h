#pragma once

#include "library/processing/math/Vector.h"
#include "ui/components/spaceview/Viewer.h"

// An orthographic view of the calibration volume for the guided stereo
// calibration: plane 0 looks from beyond the volume's far end towards the
// head (x and y), plane 2 down the y axis (x and z). Each measure rebuilds
// the bricks, the bar's rod, the last held bricks and, in plane 2, the
// dazzle warning; the head's mesh (entity 0) stays.
class DXSBView : public v3ddx::Viewer {
public:
    enum EntityId { headId = 0, rodId = 1, fillA = 2, wire1Id = 3, fillB = 4, wire2Id = 5, dazzleId = 6,
                    heldFill1 = 7, heldWire1 = 8, heldFill2 = 9, heldWire2 = 10 };

    // KorvoError when Direct3D cannot be set up.
    DXSBView(win::HWND parent, unsigned int style, const win::RECT& rect);
    ~DXSBView() override;

    // Camera, projection and the head's mesh for the volume; plane 0 or 2.
    void initVolume(const v3ddx::Vec3D& min, const v3ddx::Vec3D& max, int plane);
    void initLight() override;
    void OnReset();
    void OnNewMeasure(bool detected, unsigned int brickPercent, bool in1, const Vector& brick1, double size1,
                      bool in2, const Vector& brick2, double size2, Vector a, Vector b, Vector c, Vector d,
                      bool dazzled, bool showHeld, const Vector& heldBrick1, double heldSize1,
                      const Vector& heldBrick2, double heldSize2);

    int plane() const { return _nPlane; }
    double volumeWidth() const { return _width; }
    double volumeHeight() const { return _height; }
    v3ddx::Entity* entity(int id) { return entities().getEntity(id); }
    IDirect3DDevice9* device() const { return _pDevice; }

private:
    void addBox(int id, const v3ddx::Pose& pose, double edge, unsigned char red, unsigned char green,
                unsigned char blue, unsigned char alpha, v3ddx::Entity::FillMode fill);
    void removeMeasureEntities();
    void redraw();

    int _nPlane = 0;
    double _width = 0.0;
    double _height = 0.0;
};
