#pragma once

#include <list>
#include <map>
#include <string>

#include "platform/d3d/D3dx9.h"
#include "ui/components/spaceview/Vec3D.h"

// Handedness of the scene coordinates; right-handed scenes are drawn
// mirrored in x.
enum CoordSystem { LEFT_HANDED = 0, RIGHT_HANDED = 1 };

namespace v3ddx {

class Entity;

// Factory and copier of one concrete entity class.
struct EntityRuntimeClass {
    Entity* (*createEntity)();
    Entity* (*copyEntity)(const Entity& source);
};

// A drawable of the scene. Users hold entities through EntityPtr; the
// handle counts live in one process-wide map.
class Entity {
public:
    enum CullMode { CULL_NONE = 0, CULL_CW = 1, CULL_CCW = 2 };
    enum FillMode { FILL_SOLID = 0, FILL_WIREFRAME = 1 };

    virtual std::string getClassName() const = 0;
    virtual EntityRuntimeClass* getRuntimeClass() const = 0;
    virtual void setVisible(bool visible) { _bVisible = visible; }
    virtual bool isVisible() const { return _bVisible; }
    // Alpha is left as it is.
    virtual void setColor(unsigned char red, unsigned char green, unsigned char blue);
    virtual void getColor(unsigned char& red, unsigned char& green, unsigned char& blue) const;
    virtual void setRed(unsigned char v) { _red = v; }
    virtual void setGreen(unsigned char v) { _green = v; }
    virtual void setBlue(unsigned char v) { _blue = v; }
    virtual void setAlpha(unsigned char v) { _alpha = v; }
    virtual void setCullMode(CullMode mode) { _cullMode = mode; }
    virtual CullMode getCullMode() const { return _cullMode; }
    virtual void setFillMode(FillMode mode) { _fillMode = mode; }
    virtual FillMode getFillMode() const { return _fillMode; }
    virtual unsigned char getRed() const { return _red; }
    virtual unsigned char getGreen() const { return _green; }
    virtual unsigned char getBlue() const { return _blue; }
    virtual unsigned char getAlpha() const { return _alpha; }
    // Distance of the ray to the entity (0 when it passes through) and the
    // ray parameter of the closest point; true within the tolerance.
    virtual bool isPicked(Vec3D origin, Vec3D direction, double tolerance, double& distance,
                          double& along);
    virtual void create(IDirect3DDevice9* device) = 0;
    virtual void draw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system) = 0;

    void setName(int id) { _nName = id; }
    int getName() const { return _nName; }
    void allowSelection(bool allow) { _bSelectionAllowed = allow; }
    bool isSelectionAllowed() const { return _bSelectionAllowed; }
    const D3DXMATRIX& getWorldTransfoMatrix() const { return _worldTransfo; }

    void addRef();
    // Deletes the entity with its last count; uncounted entities are left alone.
    void removeRef();
    // Handles on the entity (0 when it has none), and entities counted.
    static int refCount(const Entity* entity);
    static std::size_t entityInstanceCount();

protected:
    Entity();
    Entity(const Entity& other);
    Entity& operator=(const Entity& other);
    virtual ~Entity();

    // Blending, material, cull and fill states and the world transform;
    // throws Error for a null device or material.
    virtual void preDraw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system);
    // Restores the defaults preDraw changed.
    virtual void postDraw(IDirect3DDevice9* device, D3DMATERIAL9* material);
    // Mirrors in x: negates the first column.
    static void leftToRightHand(D3DXMATRIX& m);
    // The demangled name of the dynamic type, with its namespace.
    static std::string classNameOf(const Entity& entity);

    bool _bVisible = true;
    bool _bSelectionAllowed = true;
    unsigned char _red = 255, _green = 255, _blue = 255, _alpha = 255;
    int _nName = 0;
    FillMode _fillMode = FILL_SOLID;
    CullMode _cullMode = CULL_CCW;
    D3DXMATRIX _worldTransfo;

private:
    static std::map<Entity*, int>& _mNbEntityInstances();
};

// Counted handle on an entity.
class EntityPtr {
public:
    explicit EntityPtr(const EntityRuntimeClass* runtimeClass);
    // A clone of the entity, through its runtime class.
    explicit EntityPtr(const Entity& source);
    EntityPtr(const EntityPtr& other);
    EntityPtr& operator=(const EntityPtr& other);
    virtual ~EntityPtr();

    Entity* operator->() const { return _pEntity; }
    Entity& entity() const { return *_pEntity; }
    Entity* entityPtr() const { return _pEntity; }

private:
    Entity* _pEntity = nullptr;
};

// Handles keyed by entity id, iterated in ascending id order; copies share
// the entities.
class EntContainer {
public:
    // False, and nothing changed, when the id is present.
    bool insert(const EntityPtr& handle);
    bool remove(int id);
    Entity* getEntity(int id) const;
    void getListEntities(std::list<Entity*>& entities) const;
    void clear() { _map.clear(); }
    std::size_t size() const { return _map.size(); }

private:
    std::map<int, EntityPtr> _map;
};

}  // namespace v3ddx

// The statics and overrides every concrete entity class defines.
#define SPACEVIEW_ENTITY_CLASS(Class)                                                   \
public:                                                                                 \
    static ::v3ddx::EntityRuntimeClass class##Class;                                    \
    static ::v3ddx::Entity* createEntity();                                             \
    static ::v3ddx::Entity* copyEntity(const ::v3ddx::Entity& source);                  \
    std::string getClassName() const override { return classNameOf(*this); }           \
    ::v3ddx::EntityRuntimeClass* getRuntimeClass() const override { return &class##Class; }

// Definitions of those statics, for a class with default and copy constructors.
#define SPACEVIEW_ENTITY_IMPL(Class)                                                    \
    ::v3ddx::EntityRuntimeClass Class::class##Class = {&Class::createEntity,            \
                                                       &Class::copyEntity};             \
    ::v3ddx::Entity* Class::createEntity() { return new Class(); }                      \
    ::v3ddx::Entity* Class::copyEntity(const ::v3ddx::Entity& source)                   \
    {                                                                                   \
        return new Class(static_cast<const Class&>(source));                            \
    }
