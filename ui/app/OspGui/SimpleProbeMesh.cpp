/*
 * Draws a fixed shape of twelve coloured triangles, with its tip at the origin, from a vertex
 * buffer. The buffer is created by the first visible draw that has a device, and copies made after
 * that share it through its reference count. setPose keeps the pose and the matrix derived from it
 * in step.
 */
#include "ui/app/OspGui/SimpleProbeMesh.h"

#include <cstring>

SPACEVIEW_ENTITY_IMPL(SimpleProbeMesh)

namespace {
// Has to match the layout of Vertex: the position first, then the diffuse colour.
constexpr win::DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
constexpr D3DCOLOR A = D3DCOLOR_ARGB(255, 64, 64, 100);
constexpr D3DCOLOR B = D3DCOLOR_ARGB(255, 0, 0, 0);
}  // namespace

const SimpleProbeMesh::Vertex SimpleProbeMesh::kVertices[3 * kTriangles] = {
    {70, -180, 0, A},   {25, -180, 80, A},  {80, -230, 0, A},    // 1
    {-80, -230, 0, B},  {-70, -180, 0, B},  {80, -230, 0, B},    // 2
    {80, -230, 0, B},   {-70, -180, 0, B},  {70, -180, 0, B},    // 3
    {-25, -180, 0, B},  {0, 0, 0, B},       {25, -180, 0, B},    // 4
    {-80, -230, 0, A},  {80, -230, 0, A},   {-25, -180, 80, A},  // 5
    {80, -230, 0, A},   {25, -180, 80, A},  {-25, -180, 80, A},  // 6
    {-25, -180, 80, A}, {-70, -180, 0, A},  {-80, -230, 0, A},   // 7
    {-25, -180, 80, A}, {70, -180, 0, A},   {-70, -180, 0, A},   // 8
    {25, -180, 80, A},  {70, -180, 0, A},   {-25, -180, 80, A},  // 9
    {25, -180, 80, A},  {25, -180, 0, A},   {0, 0, 0, A},        // 10
    {-25, -180, 80, A}, {0, 0, 0, A},       {-25, -180, 0, A},   // 11
    {25, -180, 80, A},  {0, 0, 0, A},       {-25, -180, 80, A},  // 12
};

SimpleProbeMesh::SimpleProbeMesh() { _pose.toDx(_worldTransfo); }

SimpleProbeMesh::SimpleProbeMesh(const SimpleProbeMesh& other)
    : Entity(other), unlit(other.unlit), _pose(other._pose), _pVertexBuffer(other._pVertexBuffer),
      _nTriangles(other._nTriangles)
{
    // The copy holds its own reference, which its destructor releases.
    if (_pVertexBuffer) _pVertexBuffer->AddRef();
}

SimpleProbeMesh::~SimpleProbeMesh()
{
    if (_pVertexBuffer) _pVertexBuffer->Release();
}

void SimpleProbeMesh::setPose(const v3ddx::Pose& pose)
{
    _pose = pose;
    _pose.toDx(_worldTransfo);
}

void SimpleProbeMesh::create(IDirect3DDevice9* device)
{
    if (_pVertexBuffer || !device) return;
    // The managed pool lets Direct3D restore the buffer after a device reset, so it is filled only
    // once. After a failure the pointer stays null and the next draw tries again.
    if (device->CreateVertexBuffer(sizeof kVertices, 0, kFvf, D3DPOOL_MANAGED, &_pVertexBuffer, nullptr) != D3D_OK) {
        _pVertexBuffer = nullptr;
        return;
    }
    _nTriangles = kTriangles;
    void* data = nullptr;
    if (_pVertexBuffer->Lock(0, 0, &data, 0) == D3D_OK) {
        std::memcpy(data, kVertices, sizeof kVertices);
        _pVertexBuffer->Unlock();
    }
}

void SimpleProbeMesh::draw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system)
{
    if (!_bVisible) return;
    create(device);
    // preDraw and postDraw run as a pair even when there is no buffer to draw.
    preDraw(device, material, system);
    // With lighting off, the vertex colours appear as they are.
    if (unlit) device->SetRenderState(D3DRS_LIGHTING, 0);
    if (_pVertexBuffer) {
        device->SetFVF(kFvf);
        device->SetStreamSource(0, _pVertexBuffer, 0, sizeof(Vertex));
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<win::UINT>(_nTriangles));
    }
    if (unlit) device->SetRenderState(D3DRS_LIGHTING, 1);
    postDraw(device, material);
}
