/*
 * Draws and picks a sphere whose mesh is built on demand. The radius, slices and stacks are baked
 * into the mesh, so changing them releases it and the next visible draw rebuilds it through
 * create. The position lives in the world transform alone, so moving the sphere keeps the mesh.
 */
#include "ui/components/spaceview/Sphere.h"

#include "platform/d3d/D3dx9Mesh.h"

namespace v3ddx {

SPACEVIEW_ENTITY_IMPL(Sphere)

double Sphere::_fDefaultRadius = 3.0;
int Sphere::_nDefaultNbSlices = 32;
int Sphere::_nDefaultNbStacks = 16;

Sphere::Sphere()
    : _fRadius(_fDefaultRadius), _nNbSlices(_nDefaultNbSlices), _nNbStacks(_nDefaultNbStacks)
{
    D3DXMatrixTranslation(&_worldTransfo, 0, 0, 0);
}

// _pMesh is left out: copying the pointer without AddRef would make both spheres release the same
// mesh.
Sphere::Sphere(const Sphere& other)
    : Entity(other),
      _fRadius(other._fRadius),
      _nNbSlices(other._nNbSlices),
      _nNbStacks(other._nNbStacks),
      _pos(other._pos)
{
}

Sphere& Sphere::operator=(const Sphere& other)
{
    if (this == &other) return *this;
    Entity::operator=(other);
    releaseMesh();
    _fRadius = other._fRadius;
    _nNbSlices = other._nNbSlices;
    _nNbStacks = other._nNbStacks;
    _pos = other._pos;
    return *this;
}

Sphere::~Sphere()
{
    releaseMesh();
}

void Sphere::releaseMesh()
{
    if (_pMesh) _pMesh->Release();
    // Null marks the mesh as missing, which create and draw test, and prevents a second Release.
    _pMesh = nullptr;
}

void Sphere::setRadius(double r)
{
    _fRadius = r;
    releaseMesh();
}

void Sphere::setNbSlices(int n)
{
    _nNbSlices = n;
    releaseMesh();
}

void Sphere::setNbStacks(int n)
{
    _nNbStacks = n;
    releaseMesh();
}

void Sphere::setPos(Vec3D centre)
{
    _pos = centre;
    D3DXMatrixTranslation(&_worldTransfo, static_cast<float>(centre.x),
                          static_cast<float>(centre.y), static_cast<float>(centre.z));
}

bool Sphere::isPicked(Vec3D origin, Vec3D direction, double tolerance, double& distance,
                      double& along)
{
    if (!_bSelectionAllowed) return false;
    Vec3D u = direction;
    u.normalize();
    // For centre (0,0,10), radius 3 and a ray from (5,0,0) along z, along is 10 and distance is 5
    // - 3 = 2. A centre behind the origin gives a negative along.
    along = u.dot(_pos - origin);
    const Vec3D closest = origin + along * u;
    distance = (_pos - closest).length() - _fRadius;
    if (distance < 0) distance = 0;
    return distance <= tolerance;
}

void Sphere::create(IDirect3DDevice9* device)
{
    if (_pMesh) return;
    D3DXCreateSphere(device, static_cast<float>(_fRadius), static_cast<win::UINT>(_nNbSlices),
                     static_cast<win::UINT>(_nNbStacks), &_pMesh, nullptr);
}

void Sphere::draw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system)
{
    if (!_bVisible) return;
    if (!_pMesh) create(device);
    preDraw(device, material, system);
    // D3DX builds the sphere as the single subset 0. Without a mesh the draw is skipped, yet
    // postDraw still restores the states.
    if (_pMesh) _pMesh->DrawSubset(0);
    postDraw(device, material);
}

}  // namespace v3ddx
