#pragma once

#include <boost/shared_ptr.hpp>

#include "ui/components/spaceview/D3DXMeshContainer.h"
#include "ui/components/spaceview/Entity.h"
#include "ui/components/spaceview/Pose.h"

namespace v3ddx {

// A loaded .x file drawn at a pose, in the file's materials or the entity
// colour. Copies share the container.
class XMesh : public Entity {
    SPACEVIEW_ENTITY_CLASS(XMesh)

    void create(IDirect3DDevice9* device) override;
    // Nothing without a file name; loads the container on first use.
    void draw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system) override;

    void setPose(const Pose& pose);
    Pose getPose() const { return _pose; }
    void useFileTextures(bool use) { _bUseFileTextures = use; }
    bool areFileTexturesUsed() const { return _bUseFileTextures; }
    void useFileMaterials(bool use) { _bUseFileMaterials = use; }
    bool areFileMaterialsUsed() const { return _bUseFileMaterials; }
    void setMeshContainer(const boost::shared_ptr<D3DXMeshContainer>& container)
    {
        _container = container;
    }
    boost::shared_ptr<D3DXMeshContainer> getMeshContainer() const { return _container; }
    void setFilename(const std::string& name) { _container->setFilename(name); }
    std::string getFilename() const { return _container->getFilename(); }

protected:
    XMesh();
    XMesh(const XMesh& other) = default;
    XMesh& operator=(const XMesh& other) = default;
    ~XMesh() override;

private:
    Pose _pose;
    bool _bUseFileTextures = true;
    bool _bUseFileMaterials = true;
    boost::shared_ptr<D3DXMeshContainer> _container;
};

}  // namespace v3ddx
