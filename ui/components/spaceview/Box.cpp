/*
 * Draws a box either as a D3DX mesh or as a line list, chosen by the fill mode. Both are built
 * around the origin on demand and cached, and the pose goes only into the world matrix. Changing
 * an edge length drops both caches, and the next create or draw rebuilds the one the fill mode
 * asks for.
 */
#include "ui/components/spaceview/Box.h"

#include <log4cplus/loggingmacros.h>

#include <cstring>

#include "platform/d3d/D3dx9Mesh.h"
#include "ui/components/spaceview/SpaceViewLog.h"

namespace v3ddx {

SPACEVIEW_ENTITY_IMPL(Box)

double Box::_fDefaultEdgeLength = 6.0;

namespace {
// The member order and sizes must match kLineFvf, three position floats and then the colour, since
// the device reads the buffer by that layout.
struct LineVertex {
    float x, y, z;
    D3DCOLOR colour;
};
constexpr win::DWORD kLineFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
constexpr int kEdges = 12;
}  // namespace

Box::Box() : _edges(_fDefaultEdgeLength, _fDefaultEdgeLength, _fDefaultEdgeLength)
{
    _pose.toDx(_worldTransfo);
}

Box::Box(const Box& other) : Entity(other), _edges(other._edges), _pose(other._pose) {}

Box& Box::operator=(const Box& other)
{
    if (this == &other) return *this;
    Entity::operator=(other);
    // Both caches still have the old edge lengths; without this, draw would keep showing the
    // former box.
    release();
    _edges = other._edges;
    _pose = other._pose;
    return *this;
}

Box::~Box()
{
    release();
}

void Box::release()
{
    if (_pMesh) _pMesh->Release();
    _pMesh = nullptr;
    if (_pWireframe) _pWireframe->Release();
    _pWireframe = nullptr;
}

void Box::setXEdgeLength(double l)
{
    _edges.x = l;
    release();
}

void Box::setYEdgeLength(double l)
{
    _edges.y = l;
    release();
}

void Box::setZEdgeLength(double l)
{
    _edges.z = l;
    release();
}

// Nothing is released here: the geometry is centred on the origin, so moving the box changes only
// the matrix.
void Box::setPose(const Pose& pose)
{
    _pose = pose;
    _pose.toDx(_worldTransfo);
}

void Box::create(IDirect3DDevice9* device)
{
    // Only the form in use is built. Switching the fill mode keeps the other one cached for a
    // switch back.
    if (_fillMode == FILL_WIREFRAME) {
        if (!_pWireframe) createWireframe(device);
        return;
    }
    if (_pMesh) return;
    D3DXCreateBox(device, static_cast<float>(_edges.x), static_cast<float>(_edges.y),
                  static_cast<float>(_edges.z), &_pMesh, nullptr);
}

void Box::createWireframe(IDirect3DDevice9* device)
{
    if (!device) return;
    const float hx = static_cast<float>(_edges.x / 2), hy = static_cast<float>(_edges.y / 2),
                hz = static_cast<float>(_edges.z / 2);
    // The colour is written into the vertices, so a later colour change does not reach a buffer
    // that already exists.
    const D3DCOLOR colour = D3DCOLOR_ARGB(0xFF, _red, _green, _blue);
    LineVertex v[2 * kEdges];
    int n = 0;
    auto edge = [&](float x0, float y0, float z0, float x1, float y1, float z1) {
        v[n++] = {x0, y0, z0, colour};
        v[n++] = {x1, y1, z1, colour};
    };
    // The signs a and b pick one of the four parallel edges in each direction: 4 pairs times 3
    // directions give 12 edges, or 24 vertices. With edges of 6, the first one runs from (-3, -3,
    // -3) to (3, -3, -3).
    for (float a : {-1.0f, 1.0f}) {
        for (float b : {-1.0f, 1.0f}) {
            edge(-hx, a * hy, b * hz, hx, a * hy, b * hz);  // along x
            edge(a * hx, -hy, b * hz, a * hx, hy, b * hz);  // along y
            edge(a * hx, b * hy, -hz, a * hx, b * hy, hz);  // along z
        }
    }
    // Direct3D restores managed buffers itself after a device reset, so this one need not be
    // rebuilt then.
    if (device->CreateVertexBuffer(sizeof v, 0, kLineFvf, D3DPOOL_MANAGED, &_pWireframe,
                                   nullptr) != D3D_OK) {
        _pWireframe = nullptr;
        return;
    }
    void* data = nullptr;
    if (_pWireframe->Lock(0, 0, &data, 0) == D3D_OK) {
        std::memcpy(data, v, sizeof v);
        _pWireframe->Unlock();
    }
}

void Box::draw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system)
{
    if (!_bVisible) return;
    LOG4CPLUS_TRACE(spaceViewLogger(), "Box::draw(...); begin...");
    // Building here lets the edge setters work without a device; they only release, and the next
    // draw catches up.
    create(device);
    preDraw(device, material, system);
    if (_fillMode == FILL_WIREFRAME) {
        if (!_pWireframe) createWireframe(device);
        if (_pWireframe) {
            device->SetFVF(kLineFvf);
            device->SetStreamSource(0, _pWireframe, 0, sizeof(LineVertex));
            device->DrawPrimitive(D3DPT_LINELIST, 0, kEdges);
        }
    } else if (_pMesh) {
        _pMesh->DrawSubset(0);
    }
    postDraw(device, material);
    LOG4CPLUS_TRACE(spaceViewLogger(), "Box::draw(...); end...");
}

}  // namespace v3ddx
