/*
 * Declares a sphere entity that keeps its own centre, radius, slice and stack counts and a
 * Direct3D mesh, next to class-wide defaults held in static members. The getters read the plain
 * values and need neither a device nor a mesh. Construction and destruction are protected, so
 * outside code cannot hold a sphere as a plain local variable.
 */
#pragma once

#include "ui/components/spaceview/Entity.h"

class ID3DXMesh;

namespace v3ddx {

// A sphere about `pos`; the only shape the viewer picks.
class Sphere : public Entity {
    SPACEVIEW_ENTITY_CLASS(Sphere)

    void create(IDirect3DDevice9* device) override;
    void draw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system) override;
    // Distance of the ray's line beyond the radius (0 inside), `along` the
    // ray parameter of the closest point.
    bool isPicked(Vec3D origin, Vec3D direction, double tolerance, double& distance,
                  double& along) override;

    void setRadius(double r);
    void setNbSlices(int n);
    void setNbStacks(int n);
    double getRadius() const { return _fRadius; }
    int getNbSlices() const { return _nNbSlices; }
    int getNbStacks() const { return _nNbStacks; }
    void setPos(Vec3D centre);
    Vec3D getPos() const { return _pos; }

    // Writes only the class-wide value; a sphere that already exists keeps the radius stored in
    // its own _fRadius.
    static void setDefaultRadius(double r) { _fDefaultRadius = r; }
    static void setDefaultNbSlices(int n) { _nDefaultNbSlices = n; }
    static void setDefaultNbStacks(int n) { _nDefaultNbStacks = n; }
    static double getDefaultRadius() { return _fDefaultRadius; }
    static int getDefaultNbSlices() { return _nDefaultNbSlices; }
    static int getDefaultNbStacks() { return _nDefaultNbStacks; }

protected:
    Sphere();
    Sphere(const Sphere& other);
    Sphere& operator=(const Sphere& other);
    ~Sphere() override;

private:
    void releaseMesh();

    double _fRadius;
    int _nNbSlices, _nNbStacks;
    Vec3D _pos{0, 0, 0};
    // A raw interface pointer: a memberwise copy would leave two spheres holding one uncounted
    // reference.
    ID3DXMesh* _pMesh = nullptr;

    static double _fDefaultRadius;
    static int _nDefaultNbSlices, _nDefaultNbStacks;
};

}  // namespace v3ddx
