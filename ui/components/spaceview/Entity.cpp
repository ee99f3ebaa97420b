/*
 * Counts the handles on scene drawables, keeps drawables by id and brackets their drawing with
 * device state. Each EntityPtr adds one count to a process-wide map keyed by entity address and
 * takes it back when destroyed or reassigned; the last count deletes the entity. EntContainer
 * stores such handles, so an entity in it stays alive until it is removed and no other handle is
 * left. Derived draw methods call preDraw, issue their geometry, then call postDraw, with the
 * entity's modes unchanged in between.
 */
#include "ui/components/spaceview/Entity.h"

#include <cxxabi.h>
#include <log4cplus/logger.h>

#include <cstdlib>
#include <memory>

#include "platform/mishap/Error.h"
#include "ui/components/spaceview/SpaceViewLog.h"

namespace v3ddx {

std::map<Entity*, int>& Entity::_mNbEntityInstances()
{
    // Lives as long as the process: entities may die during static teardown.
    static auto* counts = new std::map<Entity*, int>;
    return *counts;
}

Entity::Entity()
{
    D3DXMatrixIdentity(&_worldTransfo);
}

// Counts are keyed by address, so a copy starts uncounted whatever the source's count is.
Entity::Entity(const Entity& other) = default;
Entity& Entity::operator=(const Entity& other) = default;
Entity::~Entity() = default;

void Entity::setColor(unsigned char red, unsigned char green, unsigned char blue)
{
    _red = red;
    _green = green;
    _blue = blue;
}

void Entity::getColor(unsigned char& red, unsigned char& green, unsigned char& blue) const
{
    red = _red;
    green = _green;
    blue = _blue;
}

bool Entity::isPicked(Vec3D, Vec3D, double, double&, double&)
{
    return false;
}

void Entity::addRef()
{
    // The map's operator[] starts a new entry at 0, so the first handle brings the count to 1.
    ++_mNbEntityInstances()[this];
}

void Entity::removeRef()
{
    auto& counts = _mNbEntityInstances();
    auto it = counts.find(this);
    if (it == counts.end()) return;
    if (--it->second == 0) {
        // Erased before the delete, so that no stale count remains while the destructor runs or if
        // a new entity reuses the address.
        counts.erase(it);
        delete this;
    }
}

int Entity::refCount(const Entity* entity)
{
    auto& counts = _mNbEntityInstances();
    // Using find rather than operator[] adds no zero entry, which entityInstanceCount would
    // include. The pointer is only compared, so null gives 0.
    auto it = counts.find(const_cast<Entity*>(entity));
    return it == counts.end() ? 0 : it->second;
}

std::size_t Entity::entityInstanceCount()
{
    return _mNbEntityInstances().size();
}

void Entity::preDraw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system)
{
    if (!device)
        throw Error(__LINE__, "Entity", "Entity::preDraw(pDevice, ...): pDevice is null",
                    &spaceViewLogger(), kErrorLevel);
    if (!material)
        throw Error(__LINE__, "Entity", "Entity::preDraw(pDevice, pMaterial, ...): pMaterial is null",
                    &spaceViewLogger(), kErrorLevel);
    // Blending mixes source * alpha with target * (1 - alpha): an alpha of 128 gives about 0.502
    // of the entity and 0.498 of what is already drawn.
    if (_alpha < 255) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    const D3DCOLORVALUE colour{_red / 255.0f, _green / 255.0f, _blue / 255.0f, _alpha / 255.0f};
    material->Diffuse = colour;
    material->Ambient = colour;
    device->SetMaterial(material);
    const D3DCULL cull = _cullMode == CULL_NONE ? D3DCULL_NONE
                         : _cullMode == CULL_CW ? D3DCULL_CW
                                                : D3DCULL_CCW;
    device->SetRenderState(D3DRS_CULLMODE, cull);
    device->SetRenderState(D3DRS_FILLMODE,
                           _fillMode == FILL_WIREFRAME ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    // A copy is mirrored, because negating _worldTransfo itself would flip the entity back on
    // every second draw.
    D3DXMATRIX world = _worldTransfo;
    if (system == RIGHT_HANDED) leftToRightHand(world);
    device->SetTransform(D3DTS_WORLD, &world);
}

void Entity::postDraw(IDirect3DDevice9* device, D3DMATERIAL9*)
{
    if (!device) return;
    // These tests read the same fields as preDraw, so changing alpha, cull or fill mode between
    // the two calls would leave a state unrestored.
    if (_alpha < 255) device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    if (_cullMode != CULL_CCW) device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    if (_fillMode == FILL_WIREFRAME) device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}

void Entity::leftToRightHand(D3DXMATRIX& m)
{
    // In row-vector form the first column yields the output x, with _41 as its translation: a
    // point placed at x = 5 lands at x = -5.
    m._11 = -m._11;
    m._21 = -m._21;
    m._31 = -m._31;
    m._41 = -m._41;
}

std::string Entity::classNameOf(const Entity& entity)
{
    const std::type_info& type = typeid(entity);
    int status = 0;
    // The demangler allocates its buffer with malloc, hence the free deleter; on failure the raw
    // type name is returned.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

EntityPtr::EntityPtr(const EntityRuntimeClass* runtimeClass)
{
    // A null class or factory leaves the handle empty. A created entity has no count until the
    // next line gives it the first.
    if (runtimeClass && runtimeClass->createEntity) _pEntity = runtimeClass->createEntity();
    if (_pEntity) _pEntity->addRef();
}

EntityPtr::EntityPtr(const Entity& source)
{
    const EntityRuntimeClass* rc = source.getRuntimeClass();
    if (rc && rc->copyEntity) _pEntity = rc->copyEntity(source);
    if (_pEntity) _pEntity->addRef();
}

EntityPtr::EntityPtr(const EntityPtr& other) : _pEntity(other._pEntity)
{
    if (_pEntity) _pEntity->addRef();
}

EntityPtr& EntityPtr::operator=(const EntityPtr& other)
{
    // Count first: self-assignment keeps the entity.
    if (other._pEntity) other._pEntity->addRef();
    // The old entity is released last, since removeRef may run its destructor, and by then this
    // handle already holds the new one.
    Entity* old = _pEntity;
    _pEntity = other._pEntity;
    if (old) old->removeRef();
    return *this;
}

EntityPtr::~EntityPtr()
{
    if (_pEntity) _pEntity->removeRef();
}

bool EntContainer::insert(const EntityPtr& handle)
{
    if (!handle.entityPtr()) return false;
    // The key is the id at insertion; a later setName does not move the entry.
    return _map.emplace(handle->getName(), handle).second;
}

bool EntContainer::remove(int id)
{
    return _map.erase(id) > 0;
}

Entity* EntContainer::getEntity(int id) const
{
    auto it = _map.find(id);
    return it == _map.end() ? nullptr : it->second.entityPtr();
}

void EntContainer::getListEntities(std::list<Entity*>& entities) const
{
    entities.clear();
    // The list takes no counts, so its pointers last only while some handle keeps the entities.
    for (const auto& [id, handle] : _map) entities.push_back(handle.entityPtr());
}

}  // namespace v3ddx
