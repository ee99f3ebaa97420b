/*
 * Draws a Direct3D 9 scene in layers and turns window points into picks. Each frame paints the
 * gradient, then the entities, then the axis triad; the first and last switch to the background
 * projection and must put _projection back. Device state is set in onResetDevice, which runs at
 * start-up and again after a reset. Mouse events go to the manipulator, if one is set, while
 * picking sends a ray through the camera pose and compares the entities along it.
 */
#include "ui/components/spaceview/Viewer.h"

#include <cstring>
#include <list>

#include "ui/components/spaceview/Arrow.h"
#include "ui/components/spaceview/Manipulator.h"

namespace v3ddx {

namespace {

// Position and diffuse colour (D3DFVF_XYZ | D3DFVF_DIFFUSE).
struct BackgroundVertex {
    float x, y, z;
    D3DCOLOR colour;
};
constexpr win::DWORD kBackgroundFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
// Three floats and a 32-bit colour make 12 + 4 = 16 bytes; padding would shift the colour away
// from where the vertex format expects it.
static_assert(sizeof(BackgroundVertex) == 16, "the vertex format's stride");

// Seen when there is no background quad to draw, for example after its vertex buffer could not be
// created.
constexpr D3DCOLOR kClearColour = 0xff007770;
constexpr D3DCOLOR kBackgroundTop = 0xff90c0c0;
constexpr D3DCOLOR kBackgroundBottom = 0xff306060;

D3DCOLORVALUE colourValue(float r, float g, float b, float a)
{
    return {r, g, b, a};
}

}  // namespace

Viewer::Viewer(win::HWND parent, unsigned int style, const win::RECT& rect, bool renderOnPaint,
               CoordSystem coordSystem)
    : DxViewer(parent, style, rect, renderOnPaint),
      _coordSystem(coordSystem),
      _projection(std::make_shared<PerspectiveProjection>())
{
}

Viewer::~Viewer()
{
    if (_pBkgndVB) _pBkgndVB->Release();
    _pBkgndVB = nullptr;
    _pManipulator.reset();
    // The entities' meshes go with the members, while the device lives.
}

bool Viewer::initDirect3D()
{
    if (!DxViewer::initDirect3D()) return false;
    _entityMaterial = D3DMATERIAL9{};
    createReferenceFrame();
    // The first set-up takes the same path as a later reset, so both leave the device in the same
    // state.
    onResetDevice();
    return true;
}

// A reset device forgets its transforms, lights and render states, so they are all sent again. The
// background is rebuilt too, because its width depends on the back buffer's proportions.
void Viewer::onResetDevice()
{
    if (!_pDevice) return;
    _projection->applyToDevice(_pDevice, backBufferWidth(), backBufferHeight());
    initEntitiesMaterial();
    initLight();
    _camera.applyToDevice(_pDevice);
    updateLightDirection();
    invalidate();
    resetBkgndRect();
}

void Viewer::initEntitiesMaterial()
{
    _entityMaterial.Diffuse = colourValue(0.5f, 0.5f, 0.5f, 1);
    _entityMaterial.Ambient = colourValue(0.5f, 0.5f, 0.5f, 1);
    _entityMaterial.Specular = colourValue(1, 1, 1, 1);
    _entityMaterial.Power = 20;
    if (_pDevice) _pDevice->SetMaterial(&_entityMaterial);
}

void Viewer::initLight()
{
    _light = D3DLIGHT9{};
    _light.Type = D3DLIGHT_DIRECTIONAL;
    _light.Diffuse = colourValue(0.2f, 0.2f, 0.2f, 1);
    _light.Specular = colourValue(0.2f, 0.2f, 0.2f, 0);
    _light.Ambient = colourValue(0.4f, 0.4f, 0.4f, 1);
    // Comes after the colours because SetLight sends the whole structure, and the clearing above
    // also wiped the direction.
    updateLightDirection();
    if (!_pDevice) return;
    _pDevice->LightEnable(0, 1);
    _pDevice->SetRenderState(D3DRS_LIGHTING, 1);
    // Adds 20/255, about 0.08, to the light's ambient 0.4; a material ambient of 0.5 then gives
    // about 0.24.
    _pDevice->SetRenderState(D3DRS_AMBIENT, 0xff141414);
    _pDevice->SetRenderState(D3DRS_SPECULARENABLE, 1);
}

void Viewer::updateLightDirection()
{
    Vec3D d = _camera.getTarget() - _camera.getPos();
    d.normalize();
    _light.Direction = {float(d.x), float(d.y), float(d.z)};
    if (_pDevice) _pDevice->SetLight(0, &_light);
}

void Viewer::resetBkgndRect()
{
    if (_pBkgndVB) _pBkgndVB->Release();
    _pBkgndVB = nullptr;
    if (!_pDevice) return;
    // Half the width that matches a half height of 1000: an 800 x 600 buffer gives 1333.3. Both
    // sizes are doubles, so the ratio is not truncated.
    const float X = float(backBufferWidth() / backBufferHeight() * 1000);
    // Halfway between the near and far planes, so depth clipping cannot remove the quad.
    const float z = float((_bkgndProjection.getZNear() + _bkgndProjection.getZFar()) / 2);
    // Strip order: top left, top right, bottom left, bottom right give two triangles that share
    // the diagonal.
    const BackgroundVertex quad[4] = {{-X, 1000, z, kBackgroundTop},
                                      {X, 1000, z, kBackgroundTop},
                                      {-X, -1000, z, kBackgroundBottom},
                                      {X, -1000, z, kBackgroundBottom}};
    // Managed buffers survive a device reset, so this one need not be released beforehand.
    if (_pDevice->CreateVertexBuffer(sizeof quad, 0, kBackgroundFvf, D3DPOOL_MANAGED, &_pBkgndVB,
                                     nullptr) != D3D_OK) {
        _pBkgndVB = nullptr;
        return;
    }
    void* data = nullptr;
    if (_pBkgndVB->Lock(0, 0, &data, 0) == D3D_OK) {
        std::memcpy(data, quad, sizeof quad);
        _pBkgndVB->Unlock();
    }
}

void Viewer::drawScene()
{
    if (!_pDevice) return;
    _pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
    _pDevice->BeginScene();
    drawWndBackground();
    drawEntities();
    if (_bDisplayRefFrame) drawReferenceFrame();
    _pDevice->EndScene();
    // Direct3D 9 does not allow Present between BeginScene and EndScene.
    _pDevice->Present(nullptr, nullptr, nullptr, nullptr);
}

void Viewer::drawWndBackground()
{
    // With identity view and world matrices the quad stays fixed in the window however the camera
    // moves.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    _pDevice->SetTransform(D3DTS_VIEW, &identity);
    _pDevice->SetTransform(D3DTS_WORLD, &identity);
    _bkgndProjection.applyToDevice(_pDevice, backBufferWidth(), backBufferHeight());
    // Unlit, the quad shows its vertex colours; lighting goes back on below for the entities.
    _pDevice->SetRenderState(D3DRS_LIGHTING, 0);
    _pDevice->SetFVF(kBackgroundFvf);
    _pDevice->SetStreamSource(0, _pBkgndVB, 0, sizeof(BackgroundVertex));
    if (_pBkgndVB) _pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    _pDevice->SetRenderState(D3DRS_LIGHTING, 1);
    _projection->applyToDevice(_pDevice, backBufferWidth(), backBufferHeight());
    // Drops the quad's depth values, so that no entity can be hidden behind the background.
    _pDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

void Viewer::drawEntities()
{
    // Needed in every frame, as the background left an identity view matrix on the device.
    _camera.applyToDevice(_pDevice);
    std::list<Entity*> list;
    _entities.getListEntities(list);
    for (Entity* e : list) e->draw(_pDevice, &_entityMaterial, _coordSystem);
}

void Viewer::createReferenceFrame()
{
    struct Axis {
        int id;
        unsigned char r, g, b;
        Vec3D dir;
    };
    const Axis axes[] = {{0, 0, 0, 255, Vec3D(0, 0, 1)},
                         {1, 0, 255, 0, Vec3D(0, 1, 0)},
                         {2, 255, 0, 0, Vec3D(1, 0, 0)}};
    for (const Axis& a : axes) {
        // The container takes its own reference, so the arrow outlives this local handle.
        EntityPtr arrow(&Arrow::classArrow);
        arrow->setName(a.id);
        arrow->setColor(a.r, a.g, a.b);
        static_cast<Arrow&>(arrow.entity()).setDir(a.dir);
        _refFrame.insert(arrow);
    }
    updateRefFrameCullMode();
}

void Viewer::updateRefFrameCullMode()
{
    std::list<Entity*> list;
    _refFrame.getListEntities(list);
    // Mirroring reverses the winding of the triangles.
    for (Entity* e : list) e->setCullMode(_coordSystem == RIGHT_HANDED ? Entity::CULL_CW : Entity::CULL_CCW);
}

// Only the triad's arrows get a new cull mode; the entities in the scene keep theirs.
void Viewer::setCoordSystem(CoordSystem system)
{
    _coordSystem = system;
    updateRefFrameCullMode();
}

// Uses the view matrix that drawEntities left on the device, so it must run after it. Clearing the
// depth first keeps the triad in front of the scene.
void Viewer::drawReferenceFrame()
{
    _pDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    Vec3D d = _camera.getTarget() - _camera.getPos();
    d.normalize();
    Vec3D u = _camera.getUp();
    u.normalize();
    // Up cross forward points right in left-handed axes: (0, 1, 0) x (0, 0, 1) = (1, 0, 0).
    Vec3D r = u.cross(d);
    r.normalize();
    const double aspect = backBufferWidth() / backBufferHeight();
    // 900 of the 1000 units from the view centre to the lower edge, and the same share to the
    // left: an aspect of 4/3 gives 1200 of 1333.
    Vec3D origin = _camera.getPos() + 900 * (d - aspect * r - u);
    if (_coordSystem == RIGHT_HANDED) origin.x = -origin.x;  // mirrored back when drawn
    _bkgndProjection.applyToDevice(_pDevice, backBufferWidth(), backBufferHeight());
    std::list<Entity*> list;
    _refFrame.getListEntities(list);
    for (Entity* e : list) {
        // The unchecked cast holds because createReferenceFrame puts nothing but arrows into
        // _refFrame.
        auto* arrow = static_cast<Arrow*>(e);
        arrow->setStickRadius(2.8);
        arrow->setStickHeight(52);
        arrow->setTipHeight(18);
        arrow->setTipRadius(10);
        arrow->setPos(origin);
        arrow->draw(_pDevice, &_entityMaterial, _coordSystem);
    }
    _projection->applyToDevice(_pDevice, backBufferWidth(), backBufferHeight());
}

void Viewer::setCamParams(const Camera& camera)
{
    _camera = camera;
    if (_pDevice) _camera.applyToDevice(_pDevice);
    updateLightDirection();
    invalidate();
}

void Viewer::getCamTransfoMatrix(float* m) const
{
    const D3DXMATRIX view = _camera.getDxTransfoMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[4 * r + c] = view.m[r][c];
}

// Passing null removes the manipulator, after which the mouse handlers do nothing.
void Viewer::setManipulator(Manipulator* manipulator)
{
    _pManipulator.reset(manipulator);
}

void Viewer::onLButtonDown(unsigned int keys, int x, int y)
{
    if (_pManipulator) _pManipulator->onLButtonDown(this, keys, x, y);
}

void Viewer::onLButtonUp(unsigned int keys, int x, int y)
{
    if (_pManipulator) _pManipulator->onLButtonUp(this, keys, x, y);
}

void Viewer::onRButtonDown(unsigned int keys, int x, int y)
{
    if (_pManipulator) _pManipulator->onRButtonDown(this, keys, x, y);
}

void Viewer::onMouseMove(unsigned int keys, int x, int y)
{
    if (_pManipulator) _pManipulator->onMouseMove(this, keys, x, y);
}

void Viewer::onMouseWheel(unsigned int keys, short delta, int x, int y)
{
    if (_pManipulator) _pManipulator->onMouseWheel(this, keys, delta, x, y);
}

void Viewer::computeRayFromWndPt(int x, int y, Vec3D& origin, Vec3D& direction)
{
    const win::RECT client = getClientRect();
    _projection->toRay(x, y, client.right, client.bottom, origin, direction);
    const Pose camToScene = _camera.getPose();
    // The origin is moved as a point, with the camera's translation; the direction is transformed
    // as a direction.
    origin = camToScene.multPoint(origin);
    direction = camToScene.multDir(direction);
    direction.normalize();
    // Entities are drawn mirrored in x: so is the ray.
    if (_coordSystem == RIGHT_HANDED) {
        origin.x = -origin.x;
        direction.x = -direction.x;
    }
}

void Viewer::updateSelection(int x, int y, int& id)
{
    std::list<Entity*> list;
    _entities.getListEntities(list);
    Vec3D origin, direction;
    computeRayFromWndPt(x, y, origin, direction);
    // Also the picking range: an entity at this distance or farther is not selected.
    double best = 10000000.0;
    id = -1;
    for (Entity* e : list) {
        double distance = 0, along = 0;
        // Entities behind the viewer are not under the cursor.
        if (e->isPicked(origin, direction, 0.0, distance, along) && along >= 0 && along < best) {
            best = along;
            id = e->getName();
        }
    }
}

}  // namespace v3ddx
