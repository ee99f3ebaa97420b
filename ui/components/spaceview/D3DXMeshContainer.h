#pragma once

#include <string>

#include "platform/d3d/D3dx9.h"

class ID3DXMesh;

namespace v3ddx {

// One .x file loaded through D3DX: its mesh, materials (ambient set to the
// diffuse colour) and texture slots (never loaded). Shared by mesh entities.
class D3DXMeshContainer {
public:
    D3DXMeshContainer() = default;
    D3DXMeshContainer(const D3DXMeshContainer&) = delete;
    D3DXMeshContainer& operator=(const D3DXMeshContainer&) = delete;
    virtual ~D3DXMeshContainer();

    // Throws Error, keeping the old name, when the path does not exist.
    void setFilename(const std::string& name);
    std::string getFilename() const { return _filename; }
    bool isCreated() const { return _pMesh != nullptr; }
    // Loads the file once; throws Error when D3DX cannot.
    void create(IDirect3DDevice9* device);

protected:
    friend class XMesh;
    ID3DXMesh* getMesh() const { return _pMesh; }
    unsigned int getNbMaterials() const { return _nbMaterials; }
    D3DMATERIAL9* getMaterial(unsigned int nIdx) const;
    IDirect3DTexture9* getTexture(unsigned int nIdx) const;

private:
    ID3DXMesh* _pMesh = nullptr;
    unsigned int _nbMaterials = 0;
    D3DMATERIAL9* _pMaterials = nullptr;
    IDirect3DTexture9** _pTextures = nullptr;
    std::string _filename;
};

}  // namespace v3ddx
