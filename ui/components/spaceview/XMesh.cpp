/*
 * Draws a mesh file as an entity: the pose gives the cached world matrix, and the shared container
 * supplies the mesh, materials and textures, loading them at the first draw.
 */
#include "ui/components/spaceview/XMesh.h"

#include <log4cplus/loggingmacros.h>

#include "platform/d3d/D3dx9Mesh.h"
#include "ui/components/spaceview/SpaceViewLog.h"

namespace v3ddx {

SPACEVIEW_ENTITY_IMPL(XMesh)

XMesh::XMesh() : _container(new D3DXMeshContainer())
{
    _pose.toDx(_worldTransfo);
}

XMesh::~XMesh() = default;

void XMesh::setPose(const Pose& pose)
{
    _pose = pose;
    // The matrix is a cached copy of the pose, so both must change together.
    _pose.toDx(_worldTransfo);
}

void XMesh::create(IDirect3DDevice9* device)
{
    _container->create(device);
}

void XMesh::draw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system)
{
    // Returns before the device is used, so a hidden or unnamed mesh may even be drawn with a null
    // device.
    if (!_bVisible || _container->getFilename().empty()) return;
    LOG4CPLUS_TRACE(spaceViewLogger(), "XMesh::draw(...); begin...");
    if (!_container->isCreated()) create(device);
    preDraw(device, material, system);
    ID3DXMesh* mesh = _container->getMesh();
    for (unsigned int i = 0; i < _container->getNbMaterials(); ++i) {
        if (_bUseFileMaterials) device->SetMaterial(_container->getMaterial(i));
        if (_bUseFileTextures) device->SetTexture(0, _container->getTexture(i));
        mesh->DrawSubset(i);
        // Unbinds the texture, so that neither the next subset nor a later entity inherits it.
        device->SetTexture(0, nullptr);
    }
    postDraw(device, material);
    LOG4CPLUS_TRACE(spaceViewLogger(), "XMesh::draw(...); end...");
}

}  // namespace v3ddx
