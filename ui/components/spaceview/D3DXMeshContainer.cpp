/*
 * Loads a .x mesh file once and hands out its mesh and per-material data. setFilename must come
 * before create, which does nothing without a name or once a mesh is loaded. The mesh, both arrays
 * and any textures belong to the container until its destructor frees them.
 */
#include "ui/components/spaceview/D3DXMeshContainer.h"

#include <boost/filesystem/operations.hpp>

#include "platform/d3d/D3dx9Mesh.h"
#include "platform/mishap/Error.h"
#include "ui/components/spaceview/SpaceViewLog.h"

namespace v3ddx {

D3DXMeshContainer::~D3DXMeshContainer()
{
    if (_pMesh) _pMesh->Release();
    delete[] _pMaterials;
    // The textures are released before their array is deleted, and _nbMaterials gives the length
    // of that array. A container that was never created has only null pointers here.
    if (_pTextures) {
        for (unsigned int i = 0; i < _nbMaterials; ++i)
            if (_pTextures[i]) _pTextures[i]->Release();
    }
    delete[] _pTextures;
}

void D3DXMeshContainer::setFilename(const std::string& name)
{
    if (!boost::filesystem::exists(boost::filesystem::path(name)))
        throw Error(__LINE__, "D3DXMeshContainer", name + "is not a valid filename",
                    &spaceViewLogger(), kErrorLevel);
    _filename = name;
}

void D3DXMeshContainer::create(IDirect3DDevice9* device)
{
    if (_pMesh || _filename.empty()) return;
    ID3DXBuffer* materials = nullptr;
    win::DWORD count = 0;
    ID3DXMesh* mesh = nullptr;
    // The results go into locals first, so a failed load leaves the members untouched and create
    // can be called again.
    if (!win::SUCCEEDED(D3DXLoadMeshFromXA(_filename.c_str(), D3DXMESH_SYSTEMMEM, device, nullptr,
                                  &materials, nullptr, &count, &mesh))) {
        if (materials) materials->Release();
        throw Error(__LINE__, "D3DXMeshContainer",
                    "error loading mesh from file \"" + _filename + "\"", &spaceViewLogger(),
                    kErrorLevel);
    }
    _pMesh = mesh;
    _nbMaterials = count;
    _pMaterials = new D3DMATERIAL9[count];
    // The trailing parentheses set every slot to null, which the destructor relies on to tell
    // empty slots from textures.
    _pTextures = new IDirect3DTexture9*[count]();
    const auto* fileMaterials =
        materials ? static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()) : nullptr;
    for (unsigned int i = 0; i < count; ++i) {
        _pMaterials[i] = fileMaterials ? fileMaterials[i].MatD3D : D3DMATERIAL9{};
        // A .x material has no ambient colour; without this copy, ambient light would add nothing
        // to the mesh.
        _pMaterials[i].Ambient = _pMaterials[i].Diffuse;
    }
    if (materials) materials->Release();
}

D3DMATERIAL9* D3DXMeshContainer::getMaterial(unsigned int nIdx) const
{
    // Before create the count is 0, so every index throws, including 0.
    if (nIdx >= _nbMaterials)
        throw Error(__LINE__, "D3DXMeshContainer", "nIdx < _nbMaterials", &spaceViewLogger(),
                    kErrorLevel);
    return &_pMaterials[nIdx];
}

IDirect3DTexture9* D3DXMeshContainer::getTexture(unsigned int nIdx) const
{
    if (nIdx >= _nbMaterials)
        throw Error(__LINE__, "D3DXMeshContainer", "nIdx < _nbMaterials", &spaceViewLogger(),
                    kErrorLevel);
    return _pTextures[nIdx];
}

}  // namespace v3ddx
