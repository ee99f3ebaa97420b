#pragma once

#include "ui/components/spaceview/Entity.h"

class ID3DXMesh;

namespace v3ddx {

// A cylinder or cone from its base disc at `pos` along `dir` over `height`;
// the mesh is built at the first draw and again after a shaping setter.
class Cylinder : public Entity {
    SPACEVIEW_ENTITY_CLASS(Cylinder)

    void create(IDirect3DDevice9* device) override;
    void draw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system) override;

    void setBaseRadius(double r);
    void setTopRadius(double r);
    void setRadius(double r);
    void setNbSlices(int n);
    void setNbStacks(int n);
    void setHeight(double h);
    void setPos(Vec3D p);
    // Stored normalised.
    void setDir(Vec3D d);
    double getBaseRadius() const { return _fBaseRadius; }
    double getTopRadius() const { return _fTopRadius; }
    double getHeight() const { return _fHeight; }
    int getNbSlices() const { return _nNbSlices; }
    int getNbStacks() const { return _nNbStacks; }
    Vec3D getPos() const { return _pos; }
    Vec3D getDir() const { return _dir; }

    // Defaults of cylinders created afterwards.
    static void setDefaultBaseRadius(double r) { _fDefaultBaseRadius = r; }
    static void setDefaultTopRadius(double r) { _fDefaultTopRadius = r; }
    static void setDefaultHeight(double h) { _fDefaultHeight = h; }
    static void setDefaultNbSlices(int n) { _nDefaultNbSlices = n; }
    static void setDefaultNbStacks(int n) { _nDefaultNbStacks = n; }
    static double getDefaultBaseRadius() { return _fDefaultBaseRadius; }
    static double getDefaultTopRadius() { return _fDefaultTopRadius; }
    static double getDefaultHeight() { return _fDefaultHeight; }
    static int getDefaultNbSlices() { return _nDefaultNbSlices; }
    static int getDefaultNbStacks() { return _nDefaultNbStacks; }

protected:
    Cylinder();
    // Parameters and placement; the copy builds its own mesh.
    Cylinder(const Cylinder& other);
    Cylinder& operator=(const Cylinder& other);
    ~Cylinder() override;

private:
    void releaseMesh();
    void updateWorldTransfo();

    ID3DXMesh* _pMesh = nullptr;
    double _fBaseRadius, _fTopRadius;
    int _nNbSlices, _nNbStacks;
    Vec3D _pos{0, 0, 0};
    Vec3D _dir{0, 1, 0};
    double _fHeight;

    static double _fDefaultBaseRadius, _fDefaultTopRadius, _fDefaultHeight;
    static int _nDefaultNbSlices, _nDefaultNbStacks;
};

}  // namespace v3ddx
