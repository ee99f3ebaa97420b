/*
 * Shows the calibration volume from one of two sides and rebuilds the scene for each measure.
 * initVolume must come first: it sets the camera, the extents and the plane that OnNewMeasure
 * relies on for its depth comparison and for placing the dazzle symbol. OnNewMeasure clears the
 * previous measure's entities, inserts the new ones and repaints at once. Entities are removed by
 * the integer id given to setName, so each part of the scene keeps a fixed id.
 */
#include "ui/app/OspGui/DXSBView.h"

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>
#include <log4cplus/loggingmacros.h>

#include <cmath>

#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPSettings.h"
#include "ui/app/OspGui/DazzleSymbol.h"
#include "ui/app/TrovixApp.h"
#include "ui/components/spaceview/Box.h"
#include "ui/components/spaceview/Cylinder.h"
#include "ui/components/spaceview/XMesh.h"

namespace {

v3ddx::Vec3D sbVec(const Vector& v) { return v3ddx::Vec3D(v[0], v[1], v[2]); }

v3ddx::Pose sbTranslation(const Vector& at)
{
    v3ddx::Pose pose;
    pose.fromOxy(sbVec(at), v3ddx::Vec3D(1, 0, 0), v3ddx::Vec3D(0, 1, 0));
    return pose;
}

std::string sbHeadMeshFile()
{
    const boost::shared_ptr<OSPSettings>& store = theApp.settingsStore();
    return (store ? store->dataPath() : std::string()) + "/data/cad files/brevon.x";
}

}  // namespace

DXSBView::DXSBView(win::HWND parent, unsigned int style, const win::RECT& rect)
    : Viewer(parent, style, rect, true, RIGHT_HANDED)
{
    if (!initDirect3D()) throw KorvoError(__LINE__, "DXSBView", "initDirect3D()");
}

DXSBView::~DXSBView() = default;

void DXSBView::initVolume(const v3ddx::Vec3D& min, const v3ddx::Vec3D& max, int plane)
{
    v3ddx::Camera camera;
    double depth = 0.0;
    // The camera sits 1 outside the low y face and the near plane is also at 1, so clipping starts
    // right at the volume. With y from -500 to 700 the far plane lies at 1200 + 500 = 1700 from
    // the camera.
    if (plane == 2) {
        const v3ddx::Vec3D c = 0.5 * (min + max);
        camera.setParams(v3ddx::Vec3D(c.x, min.y - 1, c.z), c, v3ddx::Vec3D(0, 0, -1));
        _width = max.x - min.x;
        _height = max.z - min.z;
        depth = (max.y - min.y) + 500;
    } else {
        // This view aims at the origin and not at the volume's centre, so the x and y ranges must
        // be centred on 0 to fill it evenly.
        camera.setParams(v3ddx::Vec3D(0, 0, max.z + 1), v3ddx::Vec3D(0, 0, 0), v3ddx::Vec3D(0, -1, 0));
        _width = max.x - min.x;
        _height = max.y - min.y;
        depth = (max.z - min.z) + 500;
    }
    setCamParams(camera);
    const win::RECT client = getClientRect();
    const double w = client.right - client.left, h = client.bottom - client.top;
    double viewHeight = _height;
    // The projection is set by its height, so a client area narrower in shape than the volume
    // needs a larger one to keep the full width in sight. A 2000 by 1000 volume in a 300 by 300
    // client area gets 2000 / 1 = 2000 instead of 1000.
    if (h > 0 && _height != 0 && w / h < _width / _height) viewHeight = _width / (w / h);
    setProjection(std::make_shared<v3ddx::OrthographicProjection>(viewHeight, 1.0, depth));
    const auto container = boost::make_shared<v3ddx::D3DXMeshContainer>();
    const std::string file = sbHeadMeshFile();
    boost::system::error_code ec;
    // A missing or unloadable mesh is only logged: the head's entity is inserted all the same and
    // the view goes on without a visible head.
    if (!boost::filesystem::is_regular_file(file, ec)) {
        LOG4CPLUS_INFO(g_logger, "DXSBView: no head mesh " << file);
    } else {
        try {
            container->setFilename(file);
            container->create(_pDevice);
        } catch (const std::exception& e) {
            LOG4CPLUS_INFO(g_logger, "DXSBView: head mesh not loaded (" << e.what() << ")");
        }
    }
    // Removed first so that a second call replaces the head.
    entities().remove(headId);
    v3ddx::EntityPtr p(&v3ddx::XMesh::classXMesh);
    auto& mesh = static_cast<v3ddx::XMesh&>(p.entity());
    mesh.setName(headId);
    mesh.useFileMaterials(true);
    mesh.useFileTextures(true);
    mesh.setMeshContainer(container);
    mesh.allowSelection(false);
    mesh.setCullMode(v3ddx::Entity::CULL_CW);
    entities().insert(p);
    _nPlane = plane;
}

void DXSBView::initLight()
{
    _light = D3DLIGHT9{};
    // A point light ignores Direction, and with the other attenuation terms at 0 its strength does
    // not fall off within Range.
    _light.Type = D3DLIGHT_POINT;
    _light.Diffuse = D3DCOLORVALUE{0.6f, 0.6f, 0.6f, 1.0f};
    _light.Ambient = D3DCOLORVALUE{0.6f, 0.6f, 0.6f, 1.0f};
    _light.Specular = D3DCOLORVALUE{0.6f, 0.6f, 0.6f, 0.0f};
    _light.Position = D3DVECTOR{0.0f, 0.0f, -1000.0f};
    _light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
    _light.Range = 50000.0f;
    _light.Attenuation0 = 1.0f;
    if (!_pDevice) return;
    _pDevice->SetLight(0, &_light);
    _pDevice->LightEnable(0, 1);
    _pDevice->SetRenderState(D3DRS_LIGHTING, 1);
    _pDevice->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_ARGB(255, 20, 20, 20));
    _pDevice->SetRenderState(D3DRS_SPECULARENABLE, 1);
}

void DXSBView::removeMeasureEntities()
{
    // Each id that OnNewMeasure can insert must be listed here, or its entity would outlast the
    // measure. headId is left out so that the mesh stays.
    for (int id : {rodId, wire1Id, fillA, wire2Id, fillB, dazzleId, heldWire1, heldFill1, heldWire2, heldFill2})
        entities().remove(id);
}

void DXSBView::redraw()
{
    invalidate();
    // Paints now instead of waiting for the message loop to get to it.
    win::UpdateWindow(getHwnd());
}

void DXSBView::OnReset()
{
    LOG4CPLUS_DEBUG(g_logger, "DXSBView::OnReset");
    removeMeasureEntities();
    redraw();
    LOG4CPLUS_DEBUG(g_logger, "DXSBView::OnReset entities removed");
}

// Adds a cube named by its id, which later removal goes by. The cast holds because the pointer was
// built from the Box class object.
void DXSBView::addBox(int id, const v3ddx::Pose& pose, double edge, unsigned char red, unsigned char green,
                      unsigned char blue, unsigned char alpha, v3ddx::Entity::FillMode fill)
{
    v3ddx::EntityPtr p(&v3ddx::Box::classBox);
    auto& box = static_cast<v3ddx::Box&>(p.entity());
    box.setFillMode(fill);
    box.setColor(red, green, blue);
    box.setPose(pose);
    box.setXEdgeLength(edge);
    box.setYEdgeLength(edge);
    box.setZEdgeLength(edge);
    box.setAlpha(alpha);
    box.setName(id);
    box.setCullMode(v3ddx::Entity::CULL_CW);
    entities().insert(p);
}

void DXSBView::OnNewMeasure(bool detected, unsigned int brickPercent, bool in1, const Vector& brick1, double size1,
                            bool in2, const Vector& brick2, double size2, Vector a, Vector, Vector, Vector d,
                            bool dazzled, bool showHeld, const Vector& heldBrick1, double heldSize1,
                            const Vector& heldBrick2, double heldSize2)
{
    LOG4CPLUS_DEBUG(g_logger, "DXSBView::OnNewMeasure");
    removeMeasureEntities();
    LOG4CPLUS_DEBUG(g_logger, "DXSBView::OnNewMeasure entities removed");
    if (detected) {
        // The rod runs from a to d; the two points between them play no part.
        const v3ddx::Vec3D u = sbVec(d) - sbVec(a);
        const double length = u.length();
        // Coincident ends give no direction: no rod.
        if (length > 0 && std::isfinite(length)) {
            v3ddx::EntityPtr p(&v3ddx::Cylinder::classCylinder);
            auto& rod = static_cast<v3ddx::Cylinder&>(p.entity());
            rod.setFillMode(v3ddx::Entity::FILL_SOLID);
            rod.setColor(0, 0, 0);
            rod.setPos(sbVec(a));
            rod.setDir((1.0 / length) * u);
            rod.setRadius(40.0);
            rod.setHeight(length);
            rod.setName(rodId);
            entities().insert(p);
        }
    }
    LOG4CPLUS_DEBUG(g_logger, "DXSBView::OnNewMeasure detected handled");
    const v3ddx::Pose pose1 = sbTranslation(brick1), pose2 = sbTranslation(brick2);
    unsigned char c1[3] = {static_cast<unsigned char>(in1 ? 0 : 255), static_cast<unsigned char>(in1 ? 255 : 0), 0};
    unsigned char c2[3] = {static_cast<unsigned char>(in2 ? 0 : 255), static_cast<unsigned char>(in2 ? 255 : 0), 0};
    // Compares just the two axes this view shows. Bricks of equal size at (0, -200, 1000) and (0,
    // 200, 1000) coincide in plane 2 but not in plane 0.
    const bool sameInView = _nPlane == 2
                                ? brick1[0] == brick2[0] && brick1[2] == brick2[2] && size1 == size2
                                : brick1[0] == brick2[0] && brick1[1] == brick2[1] && size1 == size2;
    // One brick would cover the other's differing colour, so both turn orange when exactly one of
    // them is marked as in.
    if (in1 != in2 && sameInView)
        for (unsigned char* c : {c1, c2}) {
            c[0] = 255;
            c[1] = 64;
            c[2] = 0;
        }
    // The farther brick takes fillA, the lower id, so a fill's id does not tell which brick it is.
    // Farther means larger y in plane 2 but smaller z in plane 0, as the cameras look that way. In
    // plane 2, y 100 and 300 with edges of 200 give 200 and 400, so brick 2 takes fillA; on a tie
    // brick 1 does.
    const bool secondFarther = _nPlane == 2 ? brick2[1] + size2 / 2 > brick1[1] + size1 / 2
                                            : brick2[2] + size2 / 2 < brick1[2] + size1 / 2;
    const int fill1 = secondFarther ? fillB : fillA, fill2 = secondFarther ? fillA : fillB;
    // The fill fades as the percentage grows: 0 gives 160 and 100 gives 60. Above 160 the unsigned
    // difference wraps, so 161 gives 255.
    const auto alpha = static_cast<unsigned char>((160u - brickPercent) % 256u);
    LOG4CPLUS_DEBUG(g_logger, "DXSBView::OnNewMeasure brick1 added");
    addBox(wire1Id, pose1, size1, c1[0], c1[1], c1[2], 255, v3ddx::Entity::FILL_WIREFRAME);
    LOG4CPLUS_DEBUG(g_logger, "DXSBView::OnNewMeasure box1 skel added");
    addBox(fill1, pose1, size1, c1[0], c1[1], c1[2], alpha, v3ddx::Entity::FILL_SOLID);
    LOG4CPLUS_DEBUG(g_logger, "DXSBView::OnNewMeasure box1 added");
    LOG4CPLUS_DEBUG(g_logger, "DXSBView::OnNewMeasure brick2 added");
    addBox(wire2Id, pose2, size2, c2[0], c2[1], c2[2], 255, v3ddx::Entity::FILL_WIREFRAME);
    LOG4CPLUS_DEBUG(g_logger, "DXSBView::OnNewMeasure box2 skel added");
    addBox(fill2, pose2, size2, c2[0], c2[1], c2[2], alpha, v3ddx::Entity::FILL_SOLID);
    LOG4CPLUS_DEBUG(g_logger, "DXSBView::OnNewMeasure box2 added");
    if (showHeld) {
        const v3ddx::Pose held1 = sbTranslation(heldBrick1), held2 = sbTranslation(heldBrick2);
        addBox(heldWire1, held1, heldSize1, 192, 192, 192, 255, v3ddx::Entity::FILL_WIREFRAME);
        LOG4CPLUS_DEBUG(g_logger, "DXSBView::OnNewMeasure old box1 skel added");
        addBox(heldFill1, held1, heldSize1, 192, 192, 192, 150, v3ddx::Entity::FILL_SOLID);
        LOG4CPLUS_DEBUG(g_logger, "DXSBView::OnNewMeasure old box1 added");
        addBox(heldWire2, held2, heldSize2, 192, 192, 192, 255, v3ddx::Entity::FILL_WIREFRAME);
        LOG4CPLUS_DEBUG(g_logger, "DXSBView::OnNewMeasure old box2 skel added");
        addBox(heldFill2, held2, heldSize2, 192, 192, 192, 150, v3ddx::Entity::FILL_SOLID);
    }
    // The symbol is flat in x and z, so plane 0 would see it edge on.
    if (dazzled && _nPlane == 2) {
        const v3ddx::Vec3D t = _camera.getTarget();
        v3ddx::EntityPtr p(&DazzleSymbol::classDazzleSymbol);
        auto& symbol = static_cast<DazzleSymbol&>(p.entity());
        v3ddx::Pose pose;
        // Sits 500 inside the low x and low z edges: with x from -1000 to 1000 and z from 1000 to
        // 3000 that is x -500, z 1500. Its y axis points to -y, which turns it towards the camera.
        pose.fromOxy(v3ddx::Vec3D(t.x - _width / 2 + 500, t.y, t.z - _height / 2 + 500), v3ddx::Vec3D(1, 0, 0),
                     v3ddx::Vec3D(0, -1, 0));
        symbol.setPose(pose);
        symbol.setName(dazzleId);
        symbol.setAlpha(255);
        symbol.setCullMode(v3ddx::Entity::CULL_CW);
        symbol.setFillMode(v3ddx::Entity::FILL_SOLID);
        entities().insert(p);
    }
    redraw();
    LOG4CPLUS_DEBUG(g_logger, "DXSBView::OnNewMeasure done");
}
