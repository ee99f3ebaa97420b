#pragma once

#include "ui/components/spaceview/Entity.h"
#include "ui/components/spaceview/Pose.h"

// A schematic hand-held probe of 12 flat-coloured triangles, the stylus tip
// at the entity's origin (millimetres): the probe model of the tip
// calibration view when it has no mesh file.
class SimpleProbeMesh : public v3ddx::Entity {
    SPACEVIEW_ENTITY_CLASS(SimpleProbeMesh)

    struct Vertex {
        float x, y, z;
        D3DCOLOR colour;
    };
    static constexpr int kTriangles = 12;
    // The 36 vertices of the triangle list.
    static const Vertex kVertices[3 * kTriangles];

    // Makes the vertex buffer when there is none.
    void create(IDirect3DDevice9* device) override;
    void draw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system) override;

    void setPose(const v3ddx::Pose& pose);
    const v3ddx::Pose& getPose() const { return _pose; }
    IDirect3DVertexBuffer9* vertexBuffer() const { return _pVertexBuffer; }
    int triangleCount() const { return _nTriangles; }

    // Drawn with the device's lighting off.
    bool unlit = false;

protected:
    SimpleProbeMesh();
    // Shares the vertex buffer, holding a reference of its own.
    SimpleProbeMesh(const SimpleProbeMesh& other);
    SimpleProbeMesh& operator=(const SimpleProbeMesh&) = delete;
    ~SimpleProbeMesh() override;

private:
    v3ddx::Pose _pose;
    IDirect3DVertexBuffer9* _pVertexBuffer = nullptr;
    int _nTriangles = 0;
};
