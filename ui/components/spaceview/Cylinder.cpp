/*
 * Draws a cylinder or cone from a cached D3DX mesh placed by a world matrix. Radii, height, slices
 * and stacks shape the mesh, so changing one releases it and the next draw builds it again.
 * Position and direction touch only the matrix, which updateWorldTransfo recomputes; height
 * affects both.
 */
#include "ui/components/spaceview/Cylinder.h"

#include <log4cplus/loggingmacros.h>

#include "platform/d3d/D3dx9Mesh.h"
#include "ui/components/spaceview/Pose.h"
#include "ui/components/spaceview/SpaceViewLog.h"

namespace v3ddx {

SPACEVIEW_ENTITY_IMPL(Cylinder)

double Cylinder::_fDefaultBaseRadius = 3.0;
double Cylinder::_fDefaultTopRadius = 3.0;
double Cylinder::_fDefaultHeight = 5.0;
int Cylinder::_nDefaultNbSlices = 32;
int Cylinder::_nDefaultNbStacks = 16;

Cylinder::Cylinder()
    : _fBaseRadius(_fDefaultBaseRadius),
      _fTopRadius(_fDefaultTopRadius),
      _nNbSlices(_nDefaultNbSlices),
      _nNbStacks(_nDefaultNbStacks),
      _fHeight(_fDefaultHeight)
{
    updateWorldTransfo();
}

// _pMesh is left at its null default: copying the pointer without a reference would make both
// destructors release the same mesh.
Cylinder::Cylinder(const Cylinder& other)
    : Entity(other),
      _fBaseRadius(other._fBaseRadius),
      _fTopRadius(other._fTopRadius),
      _nNbSlices(other._nNbSlices),
      _nNbStacks(other._nNbStacks),
      _pos(other._pos),
      _dir(other._dir),
      _fHeight(other._fHeight)
{
}

Cylinder& Cylinder::operator=(const Cylinder& other)
{
    if (this == &other) return *this;
    Entity::operator=(other);
    releaseMesh();
    _fBaseRadius = other._fBaseRadius;
    _fTopRadius = other._fTopRadius;
    _nNbSlices = other._nNbSlices;
    _nNbStacks = other._nNbStacks;
    _pos = other._pos;
    _dir = other._dir;
    _fHeight = other._fHeight;
    return *this;
}

Cylinder::~Cylinder()
{
    releaseMesh();
}

void Cylinder::releaseMesh()
{
    if (_pMesh) _pMesh->Release();
    _pMesh = nullptr;
}

// The setters keep the mesh when the shape stays the same (the axis triad
// sets its sizes before every frame).
void Cylinder::setBaseRadius(double r)
{
    if (r == _fBaseRadius) return;
    _fBaseRadius = r;
    releaseMesh();
}

void Cylinder::setTopRadius(double r)
{
    if (r == _fTopRadius) return;
    _fTopRadius = r;
    releaseMesh();
}

void Cylinder::setRadius(double r)
{
    // Both radii must match before the mesh can stay. A cone with base 3.5 and top 0 still has to
    // be rebuilt for setRadius(3.5).
    if (r == _fBaseRadius && r == _fTopRadius) return;
    _fBaseRadius = _fTopRadius = r;
    releaseMesh();
}

void Cylinder::setNbSlices(int n)
{
    if (n == _nNbSlices) return;
    _nNbSlices = n;
    releaseMesh();
}

void Cylinder::setNbStacks(int n)
{
    if (n == _nNbStacks) return;
    _nNbStacks = n;
    releaseMesh();
}

void Cylinder::setHeight(double h)
{
    if (h == _fHeight) return;
    _fHeight = h;
    // The matrix holds the cylinder's centre, which moves with the height: from the origin along
    // y, going from 20 to 30 shifts it from y = 10 to y = 15.
    updateWorldTransfo();
    releaseMesh();
}

void Cylinder::setPos(Vec3D p)
{
    _pos = p;
    updateWorldTransfo();
}

void Cylinder::setDir(Vec3D d)
{
    // The centre is found by scaling _dir with half the height, so a direction of another length
    // would misplace the cylinder.
    d.normalize();
    _dir = d;
    updateWorldTransfo();
}

void Cylinder::updateWorldTransfo()
{
    // D3DX's cylinder lies along z around the origin: put z on the axis and
    // the origin on the centre.
    const Vec3D c = _pos + (_fHeight / 2) * _dir;
    const Vec3D n = _dir.computeOneNormal();
    // With n a unit normal of _dir, b cross n gives _dir back, so b, n and _dir form the
    // right-angled x, y and z axes of the pose.
    Vec3D b = n.cross(_dir);
    b.normalize();
    Pose pose;
    pose.fromOxy(c, b, n);
    pose.toDx(_worldTransfo);
}

void Cylinder::create(IDirect3DDevice9* device)
{
    if (_pMesh) return;
    // D3DX puts the first radius at the negative z end and the second at the positive end. As z
    // runs along _dir, the base radius ends up at _pos; swapping the two would turn a cone round.
    D3DXCreateCylinder(device, static_cast<float>(_fBaseRadius), static_cast<float>(_fTopRadius),
                       static_cast<float>(_fHeight), static_cast<win::UINT>(_nNbSlices),
                       static_cast<win::UINT>(_nNbStacks), &_pMesh, nullptr);
}

void Cylinder::draw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system)
{
    if (!_bVisible) return;
    LOG4CPLUS_TRACE(spaceViewLogger(), "Cylinder::draw(...); begin...");
    if (!_pMesh) create(device);
    preDraw(device, material, system);
    // When no mesh could be built the drawing is skipped, but postDraw still runs to match
    // preDraw, and the next draw tries again.
    if (_pMesh) _pMesh->DrawSubset(0);
    postDraw(device, material);
    LOG4CPLUS_TRACE(spaceViewLogger(), "Cylinder::draw(...); end...");
}

}  // namespace v3ddx
