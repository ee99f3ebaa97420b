#pragma once

#include "ui/components/spaceview/Entity.h"
#include "ui/components/spaceview/Pose.h"

// The warning of a dazzled camera in the scale-bar view: a yellow disc of
// radius 0.7 size inside a serrated dark-red ring out to the size, in the
// plane y = 0 of its pose, drawn unlit.
class DazzleSymbol : public v3ddx::Entity {
    SPACEVIEW_ENTITY_CLASS(DazzleSymbol)

    struct Vertex {
        float x, y, z;
        D3DCOLOR colour;
    };
    static constexpr int kTriangles = 64;
    static constexpr D3DCOLOR kRingColour = D3DCOLOR_ARGB(255, 192, 0, 0);
    static constexpr D3DCOLOR kDiscColour = D3DCOLOR_ARGB(255, 192, 192, 0);

    // The 192 vertices of the triangle list for a size.
    static void vertices(double size, Vertex* out);

    // Makes the vertex buffer when there is none.
    void create(IDirect3DDevice9* device) override;
    void draw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system) override;

    // Also the world matrix.
    void setPose(const v3ddx::Pose& pose);
    const v3ddx::Pose& getPose() const { return _pose; }
    void setSize(double size) { _size = size; }
    double getSize() const { return _size; }
    IDirect3DVertexBuffer9* vertexBuffer() const { return _pVertexBuffer; }
    int triangleCount() const { return _nTriangles; }

protected:
    DazzleSymbol();
    // The pose and the size; the copy makes its own buffer.
    DazzleSymbol(const DazzleSymbol& other);
    DazzleSymbol& operator=(const DazzleSymbol&) = delete;
    ~DazzleSymbol() override;

private:
    v3ddx::Pose _pose;
    IDirect3DVertexBuffer9* _pVertexBuffer = nullptr;
    int _nTriangles = 0;
    double _size = 450.0;
};
