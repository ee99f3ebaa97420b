#pragma once

#include "ui/components/spaceview/Entity.h"
#include "ui/components/spaceview/Pose.h"

class ID3DXMesh;

namespace v3ddx {

// A box centred at its pose, solid or as its 12 edges in the colour it had
// when the edges were first built.
class Box : public Entity {
    SPACEVIEW_ENTITY_CLASS(Box)

    void create(IDirect3DDevice9* device) override;
    void draw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system) override;

    void setXEdgeLength(double l);
    void setYEdgeLength(double l);
    void setZEdgeLength(double l);
    double getXEdgeLength() const { return _edges.x; }
    double getYEdgeLength() const { return _edges.y; }
    double getZEdgeLength() const { return _edges.z; }
    void setPose(const Pose& pose);
    const Pose& getPose() const { return _pose; }

    static void setDefaultEdgeLength(double l) { _fDefaultEdgeLength = l; }
    static double getDefaultEdgeLength() { return _fDefaultEdgeLength; }

protected:
    Box();
    Box(const Box& other);
    Box& operator=(const Box& other);
    ~Box() override;

private:
    void release();
    void createWireframe(IDirect3DDevice9* device);

    Vec3D _edges;
    Pose _pose;
    ID3DXMesh* _pMesh = nullptr;
    IDirect3DVertexBuffer9* _pWireframe = nullptr;

    static double _fDefaultEdgeLength;
};

}  // namespace v3ddx
