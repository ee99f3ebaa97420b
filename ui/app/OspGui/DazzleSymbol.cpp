/*
 * Draws a flat disc with a star-shaped rim in the symbol's own xz plane, placed by its pose. A
 * visible draw calls create, which builds the vertex buffer once and then leaves it alone. The
 * constructors and setPose refresh _worldTransfo from _pose, so the two stay in step.
 */
#include "ui/app/OspGui/DazzleSymbol.h"

#include <cmath>
#include <cstring>

SPACEVIEW_ENTITY_IMPL(DazzleSymbol)

namespace {
constexpr win::DWORD kDazzleFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
constexpr double kDazzlePi = 3.14159265358979323846;
}  // namespace

DazzleSymbol::DazzleSymbol() { _pose.toDx(_worldTransfo); }

// The vertex buffer is not taken over, since both destructors would then release it.
DazzleSymbol::DazzleSymbol(const DazzleSymbol& other) : Entity(other), _pose(other._pose), _size(other._size)
{
    _pose.toDx(_worldTransfo);
}

DazzleSymbol::~DazzleSymbol()
{
    if (_pVertexBuffer) _pVertexBuffer->Release();
}

void DazzleSymbol::setPose(const v3ddx::Pose& pose)
{
    _pose = pose;
    _pose.toDx(_worldTransfo);
}

// Writes 2 x 32 x 3 = 192 vertices, so out must have room for them. Rim and disc triangles share
// one winding, so culling treats them alike.
void DazzleSymbol::vertices(double size, Vertex* out)
{
    const double u = kDazzlePi / 32;
    const auto at = [](double rho, double theta, D3DCOLOR colour) {
        return Vertex{static_cast<float>(rho * std::cos(theta)), 0.0f, static_cast<float>(rho * std::sin(theta)),
                      colour};
    };
    const double inner = 0.7 * size;
    Vertex* v = out;
    // Each k advances 6u, so 32 triangles go round three times and cover each 2u slice of the
    // inner circle once. Rounding 3k up to even puts the tip of k = 1 (6u to 8u) at 8u and that of
    // k = 2 (12u to 14u) at 12u; the triangles pair up into 16 points.
    for (int k = 0; k < 32; ++k) {
        *v++ = at(size, 2 * ((3 * k) % 2 + 3 * k) * u, kRingColour);
        *v++ = at(inner, 6 * k * u, kRingColour);
        *v++ = at(inner, (6 * k + 2) * u, kRingColour);
    }
    for (int k = 0; k < 32; ++k) {
        *v++ = Vertex{0.0f, 0.0f, 0.0f, kDiscColour};
        *v++ = at(inner, (192 + 6 * k + 2) * u, kDiscColour);
        *v++ = at(inner, (192 + 6 * k) * u, kDiscColour);
    }
}

void DazzleSymbol::create(IDirect3DDevice9* device)
{
    if (_pVertexBuffer || !device) return;
    Vertex data[3 * kTriangles];
    vertices(_size, data);
    if (device->CreateVertexBuffer(sizeof data, 0, kDazzleFvf, D3DPOOL_MANAGED, &_pVertexBuffer, nullptr) != D3D_OK) {
        // Left null so that the next draw tries again.
        _pVertexBuffer = nullptr;
        return;
    }
    void* locked = nullptr;
    if (_pVertexBuffer->Lock(0, 0, &locked, 0) == D3D_OK) {
        std::memcpy(locked, data, sizeof data);
        _pVertexBuffer->Unlock();
    }
    _nTriangles = kTriangles;
}

void DazzleSymbol::draw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system)
{
    if (!_bVisible) return;
    create(device);
    preDraw(device, material, system);
    // The vertices carry colours but no normals, so lighting is off for them and goes back on for
    // the entities that follow.
    device->SetRenderState(D3DRS_LIGHTING, 0);
    if (_pVertexBuffer) {
        device->SetFVF(kDazzleFvf);
        device->SetStreamSource(0, _pVertexBuffer, 0, sizeof(Vertex));
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<win::UINT>(_nTriangles));
    }
    device->SetRenderState(D3DRS_LIGHTING, 1);
    postDraw(device, material);
}
