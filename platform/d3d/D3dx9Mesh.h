#pragma once

#include "platform/d3d/D3dx9.h"

// D3DX meshes: shapes and text-form .x files. Vertices hold a position and a
// normal (D3DFVF_XYZ | D3DFVF_NORMAL); outward faces wind clockwise, so the
// device's default culling keeps them.

class ID3DXBuffer {
public:
    virtual win::ULONG AddRef() = 0;
    virtual win::ULONG Release() = 0;
    virtual void* GetBufferPointer() = 0;
    virtual win::DWORD GetBufferSize() = 0;

protected:
    virtual ~ID3DXBuffer() = default;
};

class ID3DXMesh {
public:
    virtual win::ULONG AddRef() = 0;
    virtual win::ULONG Release() = 0;
    // Draws the triangles of attribute `subset` (sets the vertex format and
    // stream 0 of the device); D3DERR_INVALIDCALL outside a scene.
    virtual win::HRESULT DrawSubset(win::DWORD subset) = 0;
    virtual win::DWORD GetNumFaces() = 0;
    virtual win::DWORD GetNumVertices() = 0;
    virtual win::DWORD GetFVF() = 0;

protected:
    virtual ~ID3DXMesh() = default;
};

struct D3DXMATERIAL {
    D3DMATERIAL9 MatD3D;
    char* pTextureFilename;  // null without texture
};

constexpr win::DWORD D3DXMESH_SYSTEMMEM = 0x110;
constexpr win::HRESULT D3DXERR_INVALIDDATA = static_cast<win::HRESULT>(0x88760B59);
constexpr win::HRESULT D3DXERR_INVALIDMESH = static_cast<win::HRESULT>(0x88760B55);
constexpr win::HRESULT E_FAIL_D3DX = static_cast<win::HRESULT>(0x80004005);

// A box centred on the origin.
win::HRESULT D3DXCreateBox(IDirect3DDevice9* device, float width, float height, float depth,
                           ID3DXMesh** mesh, ID3DXBuffer** adjacency);
// Centred on the origin along z, radius1 at -length / 2.
win::HRESULT D3DXCreateCylinder(IDirect3DDevice9* device, float radius1, float radius2,
                                float length, win::UINT slices, win::UINT stacks,
                                ID3DXMesh** mesh, ID3DXBuffer** adjacency);
win::HRESULT D3DXCreateSphere(IDirect3DDevice9* device, float radius, win::UINT slices,
                              win::UINT stacks, ID3DXMesh** mesh, ID3DXBuffer** adjacency);

// Text-form .x files (Frame, FrameTransformMatrix, Mesh, MeshNormals,
// MeshMaterialList, Material, TextureFilename); a file's meshes are merged
// with their frame transforms. D3DXERR_INVALIDDATA for a binary, compressed
// or malformed file, E_FAIL for an unreadable one. `materials` receives
// `numMaterials` D3DXMATERIAL.
win::HRESULT D3DXLoadMeshFromXA(const char* filename, win::DWORD options,
                                IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                                ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                                win::DWORD* numMaterials, ID3DXMesh** mesh);
