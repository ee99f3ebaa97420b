/*
 * Shows two probe models in a Direct3D view, each turned to an orientation of its own. The
 * constructor starts the device, places the camera, tries the mesh file and inserts the entities 0
 * and 1; showOrientations then poses and colours them through orient. Whether the file loaded is
 * settled once in the constructor and decides the concrete type of both entities. Two directional
 * lights are derived from the camera.
 */
#include "ui/app/OspGui/TipCalib3DView.h"

#include <boost/make_shared.hpp>
#include <log4cplus/loggingmacros.h>

#include "library/processing/math/Euler.h"
#include "platform/mfc/WinUser.h"
#include "platform/mishap/Error.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OspGui/SimpleProbeMesh.h"
#include "ui/components/spaceview/XMesh.h"

namespace {

D3DCOLORVALUE colour(float r, float g, float b, float a) { return D3DCOLORVALUE{r, g, b, a}; }

D3DVECTOR direction(v3ddx::Vec3D v)
{
    v.normalize();
    return D3DVECTOR{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

}  // namespace

TipCalib3DView::TipCalib3DView(win::HWND parent, unsigned int style, const win::RECT& rect,
                               const std::string& meshFile)
    : Viewer(parent, style, rect, true, RIGHT_HANDED)
{
    LOG4CPLUS_TRACE(g_logger, "TipCalib3DView::TipCalib3DView begin (" << meshFile << ")");
    win::ShowWindow(getHwnd(), win::SW_SHOWNORMAL);
    // The device has to exist before the mesh container is created on it further down.
    if (!initDirect3D()) throw KorvoError(__LINE__, "TipCalib3DView", "initDirect3D()");
    setProjection(std::make_shared<v3ddx::PerspectiveProjection>(30, 1, 1500));
    v3ddx::Camera camera;
    camera.setParams(v3ddx::Vec3D(0, -1000, 0), v3ddx::Vec3D(0, 0, 0), v3ddx::Vec3D(0, 0, -1));
    setCamParams(camera);
    displayReferenceFrame(true);
    const auto container = boost::make_shared<v3ddx::D3DXMeshContainer>();
    try {
        container->setFilename(meshFile);
        container->create(_pDevice);
        _bMeshLoaded = container->isCreated();
    } catch (const Error& e) {
        // _bMeshLoaded is still false here, as it is assigned last in the try block, so the
        // construction goes on with the simple meshes.
        LOG4CPLUS_INFO(g_logger, "tip calibration view: simple probe models (" << e.what() << ")");
    }
    struct Model {
        int name;
        unsigned char red, alpha;
        bool fileMaterials;
    };
    // Entity 0 is opaque and entity 1 has alpha 128 of 255, about one half. On the simple mesh
    // fileMaterials becomes unlit: entity 0 is drawn without lighting, entity 1 with it.
    for (const Model& m : {Model{0, 0, 255, true}, Model{1, 255, 128, false}}) {
        v3ddx::EntityPtr p(_bMeshLoaded ? &v3ddx::XMesh::classXMesh : &SimpleProbeMesh::classSimpleProbeMesh);
        v3ddx::Entity& e = p.entity();
        e.setName(m.name);
        if (_bMeshLoaded) {
            auto& mesh = static_cast<v3ddx::XMesh&>(e);
            mesh.useFileMaterials(m.fileMaterials);
            mesh.setMeshContainer(container);
        } else {
            static_cast<SimpleProbeMesh&>(e).unlit = m.fileMaterials;
        }
        e.setColor(m.red, 0, 0);
        e.setAlpha(m.alpha);
        e.setCullMode(v3ddx::Entity::CULL_CW);
        e.setFillMode(v3ddx::Entity::FILL_SOLID);
        e.allowSelection(false);
        entities().insert(p);
    }
    LOG4CPLUS_TRACE(g_logger, "TipCalib3DView::TipCalib3DView end (mesh loaded " << _bMeshLoaded << ")");
}

TipCalib3DView::~TipCalib3DView() = default;

v3ddx::Entity* TipCalib3DView::entity(int name) { return entities().getEntity(name); }

void TipCalib3DView::orient(v3ddx::Entity& e, const Euler& angles)
{
    v3ddx::Pose pose;
    pose.fromEuler(v3ddx::Vec3D(angles[0], angles[1], angles[2]));
    // The cast must match the type chosen in the constructor, so _bMeshLoaded must not change once
    // the entities exist.
    if (_bMeshLoaded)
        static_cast<v3ddx::XMesh&>(e).setPose(pose);
    else
        static_cast<SimpleProbeMesh&>(e).setPose(pose);
    invalidate();
}

void TipCalib3DView::showOrientations(bool accepted, bool second, const Euler& first, const Euler& other)
{
    v3ddx::Entity* e0 = entity(0);
    v3ddx::Entity* e1 = entity(1);
    if (!e0 || !e1) return;
    // A pose that is not accepted hides entity 0 and leaves its last orientation; entity 1 is
    // turned in either case.
    e0->setVisible(accepted);
    if (accepted) orient(*e0, first);
    orient(*e1, other);
    if (second)
        e1->setColor(0, 255, 0);
    else
        e1->setColor(255, 0, 0);
    invalidate();
}

void TipCalib3DView::initLight()
{
    for (D3DLIGHT9* l : {&_light0, &_light1}) {
        *l = D3DLIGHT9{};
        l->Type = D3DLIGHT_DIRECTIONAL;
        l->Diffuse = colour(0.2f, 0.2f, 0.2f, 1);
        l->Ambient = colour(0.2f, 0.2f, 0.2f, 1);
    }
    _light0.Specular = colour(0.2f, 0.2f, 0.2f, 0);
    _light1.Specular = colour(0.2f, 0, 0, 0);
    // The lights get their properties before they are enabled, since Direct3D gives an index
    // enabled without any a default light.
    updateLightDirection();
    if (!_pDevice) return;
    _pDevice->LightEnable(0, 1);
    _pDevice->LightEnable(1, 1);
    _pDevice->SetRenderState(D3DRS_LIGHTING, 1);
    _pDevice->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_ARGB(255, 20, 20, 20));
    _pDevice->SetRenderState(D3DRS_SPECULARENABLE, 1);
}

void TipCalib3DView::updateLightDirection()
{
    v3ddx::Vec3D d = _camera.getTarget() - _camera.getPos();
    d.normalize();
    v3ddx::Vec3D r = d.cross(_camera.getUp());
    r.normalize();
    // The camera's up vector made perpendicular to the view. For the constructor's camera d is (0,
    // 1, 0) and up is (0, 0, -1), so r is (-1, 0, 0) and the direction (0, 0, -1). _light1 starts
    // from the negated up vector and gets the opposite, (0, 0, 1). Up must not be parallel to the
    // view, or the cross product is zero.
    _light0.Direction = direction(r.cross(d));
    v3ddx::Vec3D r1 = d.cross(-_camera.getUp());
    r1.normalize();
    _light1.Direction = direction(r1.cross(d));
    if (!_pDevice) return;
    _pDevice->SetLight(0, &_light0);
    _pDevice->SetLight(1, &_light1);
}
