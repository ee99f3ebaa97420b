/*
 * Builds triangle meshes for boxes, cylinders, spheres and .x files and draws them through the
 * device. The shape functions pass their triangles through one helper that sets the winding from
 * the normals, while the loader groups a file's faces by material. Both paths end in a Mesh, which
 * keeps one vertex list per attribute and makes a vertex buffer for it on the first draw. Faces
 * share no vertices: three consecutive entries of a list are one triangle. A mesh or material
 * buffer is handed out with one reference, which the caller releases.
 */
#include "platform/d3d/D3dx9Mesh.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "platform/d3d/XFile.h"

namespace {

// Copied byte for byte into the vertex buffer, so the field order and the size of 24 bytes must
// match kFvf: position first, then normal.
struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
};

class Mesh : public ID3DXMesh {
public:
    Mesh(IDirect3DDevice9* device, std::map<win::DWORD, std::vector<MeshVertex>> subsets)
        : _device(device), _subsets(std::move(subsets))
    {
        // The mesh draws through this pointer for as long as it lives, so it holds a reference,
        // given back in the destructor.
        _device->AddRef();
    }
    win::ULONG AddRef() override { return ++_refs; }
    win::ULONG Release() override
    {
        // The count goes into a local because _refs is gone once the object has deleted itself.
        const win::ULONG left = --_refs;
        if (left == 0) delete this;
        return left;
    }
    win::HRESULT DrawSubset(win::DWORD subset) override
    {
        auto it = _subsets.find(subset);
        // A subset that no face uses counts as drawn. The return also comes before
        // _buffers[subset], so no entry is made for it.
        if (it == _subsets.end() || it->second.empty()) return D3D_OK;
        // A reference into the map: CreateVertexBuffer fills the entry itself, and later draws
        // find it there.
        auto& buffer = _buffers[subset];
        if (!buffer) {
            const auto bytes = static_cast<win::UINT>(it->second.size() * sizeof(MeshVertex));
            // The managed pool keeps meshes out of the device's count of D3DPOOL_DEFAULT buffers,
            // so a living mesh does not make Reset fail.
            win::HRESULT hr =
                _device->CreateVertexBuffer(bytes, 0, kFvf, D3DPOOL_MANAGED, &buffer, nullptr);
            if (hr != D3D_OK) return hr;
            void* data = nullptr;
            if (buffer->Lock(0, 0, &data, 0) == D3D_OK) {
                std::memcpy(data, it->second.data(), bytes);
                buffer->Unlock();
            }
        }
        _device->SetFVF(kFvf);
        _device->SetStreamSource(0, buffer, 0, sizeof(MeshVertex));
        return _device->DrawPrimitive(D3DPT_TRIANGLELIST, 0,
                                      static_cast<win::UINT>(it->second.size() / 3));
    }
    win::DWORD GetNumFaces() override
    {
        std::size_t n = 0;
        for (const auto& s : _subsets) n += s.second.size() / 3;
        return static_cast<win::DWORD>(n);
    }
    // Counts three vertices for each face, as none are shared; a box answers 12 faces and 36
    // vertices.
    win::DWORD GetNumVertices() override { return GetNumFaces() * 3; }
    win::DWORD GetFVF() override { return kFvf; }

private:
    static constexpr win::DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

    ~Mesh() override
    {
        // Gives up the mesh's own references; a buffer that is still the device's stream source
        // lives on through the reference taken there.
        for (auto& b : _buffers)
            if (b.second) b.second->Release();
        _device->Release();
    }

    std::atomic<win::ULONG> _refs{1};
    IDirect3DDevice9* _device;
    std::map<win::DWORD, std::vector<MeshVertex>> _subsets;
    std::map<win::DWORD, IDirect3DVertexBuffer9*> _buffers;
};

// A reference-counted block of bytes of fixed size. The vector is never resized, so pointers into
// the block stay good until the last Release.
class Buffer : public ID3DXBuffer {
public:
    explicit Buffer(std::size_t size) : _bytes(size) {}
    win::ULONG AddRef() override { return ++_refs; }
    win::ULONG Release() override
    {
        const win::ULONG left = --_refs;
        if (left == 0) delete this;
        return left;
    }
    void* GetBufferPointer() override { return _bytes.data(); }
    win::DWORD GetBufferSize() override { return static_cast<win::DWORD>(_bytes.size()); }

private:
    ~Buffer() override = default;
    std::atomic<win::ULONG> _refs{1};
    std::vector<std::uint8_t> _bytes;
};

struct P {
    float x, y, z;
};
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P crossP(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dotP(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Answers a vector of length 0 unchanged instead of dividing by 0.
P unit(P v)
{
    const float l = std::sqrt(dotP(v, v));
    return l > 0 ? P{v.x / l, v.y / l, v.z / l} : v;
}

// Appends a triangle wound clockwise seen from the side its normals face.
void triangle(std::vector<MeshVertex>& out, P a, P na, P b, P nb, P c, P nc)
{
    // The sum of the three normals stands for the outward side, so normals that differ from corner
    // to corner still give one decision.
    const P n{na.x + nb.x + nc.x, na.y + nb.y + nc.y, na.z + nb.z + nc.z};
    // In left-handed space the cross product of a clockwise triangle points at the viewer. With a
    // = (0,0,0), b = (1,0,0), c = (0,1,0) and normals (0,0,-1), it is (0,0,1), the dot product is
    // negative, and the order becomes a, c, b. Each normal moves with its corner.
    if (dotP(crossP(b - a, c - a), n) < 0) {
        std::swap(b, c);
        std::swap(nb, nc);
    }
    for (auto [p, q] : {std::pair<P, P>{a, na}, {b, nb}, {c, nc}})
        out.push_back({p.x, p.y, p.z, q.x, q.y, q.z});
}

// Splits along the diagonal a to c, so the corners must follow one another around the edge, in
// either direction.
void quad(std::vector<MeshVertex>& out, P a, P na, P b, P nb, P c, P nc, P d, P nd)
{
    triangle(out, a, na, b, nb, c, nc);
    triangle(out, a, na, c, nc, d, nd);
}

// Makes the mesh of a finished shape. Adjacency is not computed: a caller that asks for it gets
// null.
win::HRESULT finish(IDirect3DDevice9* device, std::map<win::DWORD, std::vector<MeshVertex>> s,
                    ID3DXMesh** mesh, ID3DXBuffer** adjacency)
{
    if (adjacency) *adjacency = nullptr;
    *mesh = new Mesh(device, std::move(s));
    return D3D_OK;
}

constexpr float kPi = 3.14159265358979f;

}  // namespace

win::HRESULT D3DXCreateBox(IDirect3DDevice9* device, float width, float height, float depth,
                           ID3DXMesh** mesh, ID3DXBuffer** adjacency)
{
    if (!device || !mesh || width < 0 || height < 0 || depth < 0) return D3DERR_INVALIDCALL;
    const float x = width / 2, y = height / 2, z = depth / 2;
    std::vector<MeshVertex> v;
    for (int axis = 0; axis < 3; ++axis)
        for (float s : {-1.0f, 1.0f}) {
            P corner[4];
            const float h[3] = {x, y, z};
            // The two axes that span the face. For axis 0 and s = 1 they are y and z, and the
            // corners run (x,-y,-z), (x,y,-z), (x,y,z), (x,-y,z), once around the face.
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            const float sa[4] = {-1, 1, 1, -1}, sb[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; ++k) {
                float c[3];
                c[axis] = s * h[axis];
                c[a] = sa[k] * h[a];
                c[b] = sb[k] * h[b];
                corner[k] = {c[0], c[1], c[2]};
            }
            float nn[3] = {0, 0, 0};
            nn[axis] = s;
            const P n{nn[0], nn[1], nn[2]};
            quad(v, corner[0], n, corner[1], n, corner[2], n, corner[3], n);
        }
    return finish(device, {{0, std::move(v)}}, mesh, adjacency);
}

win::HRESULT D3DXCreateCylinder(IDirect3DDevice9* device, float radius1, float radius2,
                                float length, win::UINT slices, win::UINT stacks,
                                ID3DXMesh** mesh, ID3DXBuffer** adjacency)
{
    if (!device || !mesh || radius1 < 0 || radius2 < 0 || length < 0 || slices < 2 || stacks < 1)
        return D3DERR_INVALIDCALL;
    std::vector<MeshVertex> v;
    const float z0 = -length / 2;
    // Side normals lean by the slope of the radius.
    const float slope = length > 0 ? (radius1 - radius2) / length : 0;
    auto ring = [&](win::UINT i, float r, float z) {
        // The modulo makes the ring's last point the same as its first, with no rounding gap at
        // the seam.
        const float t = 2 * kPi * float(i % slices) / float(slices);
        return P{r * std::cos(t), r * std::sin(t), z};
    };
    auto normal = [&](win::UINT i) {
        const float t = 2 * kPi * float(i % slices) / float(slices);
        return unit(P{std::cos(t), std::sin(t), slope});
    };
    for (win::UINT k = 0; k < stacks; ++k) {
        const float f0 = float(k) / float(stacks), f1 = float(k + 1) / float(stacks);
        const float r0 = radius1 + (radius2 - radius1) * f0, r1 = radius1 + (radius2 - radius1) * f1;
        const float za = z0 + length * f0, zb = z0 + length * f1;
        for (win::UINT i = 0; i < slices; ++i) {
            const P a = ring(i, r0, za), b = ring(i + 1, r0, za), c = ring(i + 1, r1, zb),
                    d = ring(i, r1, zb);
            // Normals depend on the slice alone, since the slope is the same at any height. Where
            // the upper ring has shrunk to a point, c and d coincide and one triangle replaces the
            // quad.
            const P na = normal(i), nb = normal(i + 1);
            if (r1 > 0)
                quad(v, a, na, b, nb, c, nb, d, na);
            else
                triangle(v, a, na, b, nb, c, nb);
        }
    }
    for (int end = 0; end < 2; ++end) {
        const float r = end ? radius2 : radius1, z = end ? -z0 : z0;
        // An end of radius 0 is the tip of a cone and needs no cap.
        if (r <= 0) continue;
        const P n{0, 0, end ? 1.0f : -1.0f}, centre{0, 0, z};
        for (win::UINT i = 0; i < slices; ++i) triangle(v, centre, n, ring(i, r, z), n, ring(i + 1, r, z), n);
    }
    return finish(device, {{0, std::move(v)}}, mesh, adjacency);
}

win::HRESULT D3DXCreateSphere(IDirect3DDevice9* device, float radius, win::UINT slices,
                              win::UINT stacks, ID3DXMesh** mesh, ID3DXBuffer** adjacency)
{
    if (!device || !mesh || radius < 0 || slices < 2 || stacks < 2) return D3DERR_INVALIDCALL;
    std::vector<MeshVertex> v;
    auto at = [&](win::UINT i, win::UINT k) {
        // phi runs from 0 at the +z pole to pi at the -z pole. The point on the unit sphere is
        // also the normal there.
        const float phi = kPi * float(k) / float(stacks);
        const float t = 2 * kPi * float(i % slices) / float(slices);
        return P{std::sin(phi) * std::cos(t), std::sin(phi) * std::sin(t), std::cos(phi)};
    };
    auto sc = [&](P n) { return P{radius * n.x, radius * n.y, radius * n.z}; };
    for (win::UINT k = 0; k < stacks; ++k)
        for (win::UINT i = 0; i < slices; ++i) {
            // In the first stack a and b meet at the pole, in the last c and d do, so these get
            // one triangle per slice. 8 slices and 4 stacks make 8 + 2 * 16 + 8 = 48 triangles.
            const P a = at(i, k), b = at(i + 1, k), c = at(i + 1, k + 1), d = at(i, k + 1);
            if (k == 0)
                triangle(v, sc(a), a, sc(c), c, sc(d), d);
            else if (k + 1 == stacks)
                triangle(v, sc(a), a, sc(b), b, sc(c), c);
            else
                quad(v, sc(a), a, sc(b), b, sc(c), c, sc(d), d);
        }
    return finish(device, {{0, std::move(v)}}, mesh, adjacency);
}

win::HRESULT D3DXLoadMeshFromXA(const char* filename, win::DWORD, IDirect3DDevice9* device,
                                ID3DXBuffer** adjacency, ID3DXBuffer** materials,
                                ID3DXBuffer** effectInstances, win::DWORD* numMaterials,
                                ID3DXMesh** mesh)
{
    if (!filename || !device || !mesh) return D3DERR_INVALIDCALL;
    d3d::XFileMesh parsed;
    const win::HRESULT hr = d3d::readXFile(filename, parsed);
    // Returns before any output is written, so a failed read leaves the caller's variables as they
    // were.
    if (hr != D3D_OK) return hr;

    std::map<win::DWORD, std::vector<MeshVertex>> subsets;
    for (const auto& f : parsed.faces) {
        P p[3], n[3];
        for (int k = 0; k < 3; ++k) {
            const auto& q = parsed.positions[f.vertex[k]];
            p[k] = {q[0], q[1], q[2]};
        }
        // A vertex without a normal takes its face's.
        for (int k = 0; k < 3; ++k) {
            // An index past the end of the normals marks a missing normal, which also covers a
            // file without any.
            if (f.normal[k] < parsed.normals.size()) {
                const auto& m = parsed.normals[f.normal[k]];
                n[k] = {m[0], m[1], m[2]};
            } else {
                n[k] = unit(crossP(p[1] - p[0], p[2] - p[0]));
            }
        }
        // The file's winding is kept: it is already Direct3D's.
        auto& out = subsets[f.material];
        for (int k = 0; k < 3; ++k) out.push_back({p[k].x, p[k].y, p[k].z, n[k].x, n[k].y, n[k].z});
    }
    if (adjacency) *adjacency = nullptr;
    if (effectInstances) *effectInstances = nullptr;
    const std::size_t count = parsed.materials.size();
    if (numMaterials) *numMaterials = static_cast<win::DWORD>(count);
    if (materials) {
        std::size_t names = 0;
        // Counts each texture name with its ending zero: "a.bmp" takes 6 bytes, a material without
        // texture none.
        for (const auto& m : parsed.materials) names += m.texture.empty() ? 0 : m.texture.size() + 1;
        auto* buffer = new Buffer(count * sizeof(D3DXMATERIAL) + names);
        auto* out = static_cast<D3DXMATERIAL*>(buffer->GetBufferPointer());
        // The names lie behind the material array in the same block. The pTextureFilename pointers
        // lead into it and end with the buffer, so a caller copies a name it wants to keep.
        char* text = reinterpret_cast<char*>(out + count);
        for (std::size_t i = 0; i < count; ++i) {
            out[i].MatD3D = parsed.materials[i].material;
            out[i].pTextureFilename = nullptr;
            if (!parsed.materials[i].texture.empty()) {
                std::memcpy(text, parsed.materials[i].texture.c_str(),
                            parsed.materials[i].texture.size() + 1);
                out[i].pTextureFilename = text;
                text += parsed.materials[i].texture.size() + 1;
            }
        }
        *materials = buffer;
    }
    *mesh = new Mesh(device, std::move(subsets));
    return D3D_OK;
}
