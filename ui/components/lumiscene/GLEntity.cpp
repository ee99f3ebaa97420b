/*
 * Keeps the two registries behind all entities: handle counts by entity address, and counts of
 * entities sharing each display list. GLEntityPtr raises and lowers the first, and the entity is
 * deleted when its count reaches zero. Entities join a list when they make or copy one, and the
 * last to leave deletes it from GL. A generation number marks lists that vanished with their share
 * group, so stale ids are never handed back to GL. GLContainer stores handles and thereby keeps
 * its entities alive.
 */
#include "ui/components/lumiscene/GLEntity.h"

#include <GL/gl.h>
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeindex>
#include <typeinfo>

#include "ui/components/lumiscene/LumisceneError.h"

std::map<GLEntity*, int>* GLEntity::_mNbEntityInstances = new std::map<GLEntity*, int>;
std::map<int, int>* GLEntity::_mNbDispListsInstances = new std::map<int, int>;
unsigned GLEntity::_nListGeneration = 0;

// Sets the pointers to null after freeing the maps, because an entity destroyed later tests the
// display-list registry before using it.
struct GLEntity::RegistryOwner {
    ~RegistryOwner()
    {
        delete _mNbEntityInstances;
        delete _mNbDispListsInstances;
        _mNbEntityInstances = nullptr;
        _mNbDispListsInstances = nullptr;
    }
};

GLEntity::RegistryOwner GLEntity::_registryOwner;

GLEntity::GLEntity() = default;

GLEntity::~GLEntity()
{
    if (isGLIdValid() && _mNbDispListsInstances) {
        try {
            if (removeInstanceFromDisplayList()) glDeleteLists(static_cast<GLuint>(_nGLId), 1);
        } catch (const LumisceneError&) {
            // A destructor must not throw: an unregistered id is simply dropped.
        }
    }
}

GLEntity& GLEntity::operator=(const GLEntity& other)
{
    // On self-assignment the reset below would release the very list that is to be copied.
    if (this == &other) return *this;
    resetGLId();
    copyDisplayList(other);
    return *this;
}

// Overwrites the id without releasing an earlier one, so the receiver must hold no list: operator=
// resets first, and GLRectangle::copyEntity() calls this on a new object. A source without a valid
// list leaves the receiver unchanged.
void GLEntity::copyDisplayList(const GLEntity& source)
{
    if (source.isGLIdValid()) {
        _nGLId = source._nGLId;
        _nGLIdGeneration = source._nGLIdGeneration;
        addInstanceIntoDisplayList();
    }
}

void GLEntity::setColor(unsigned char red, unsigned char green, unsigned char blue)
{
    _red = red;
    _green = green;
    _blue = blue;
}

void GLEntity::getColor(unsigned char& red, unsigned char& green, unsigned char& blue) const
{
    red = _red;
    green = _green;
    blue = _blue;
}

void GLEntity::addRef()
{
    ++(*_mNbEntityInstances)[this];
}

// Deletes the entity with its last handle, so the caller must not touch it afterwards. An entity
// that never had a handle is not in the registry, and the call throws.
void GLEntity::removeRef()
{
    auto it = _mNbEntityInstances->find(this);
    if (it == _mNbEntityInstances->end()) throw LumisceneError(57, "GLEntity", "invalid removeRef call");
    if (--it->second == 0) {
        _mNbEntityInstances->erase(it);
        delete this;
    }
}

std::size_t GLEntity::entityInstanceCount()
{
    return _mNbEntityInstances->size();
}

std::size_t GLEntity::displayListCount()
{
    return _mNbDispListsInstances->size();
}

int GLEntity::refCount(const GLEntity* entity)
{
    auto it = _mNbEntityInstances->find(const_cast<GLEntity*>(entity));
    return it == _mNbEntityInstances->end() ? 0 : it->second;
}

bool GLEntity::addInstanceIntoDisplayList()
{
    auto [it, inserted] = _mNbDispListsInstances->emplace(_nGLId, 1);
    if (!inserted) ++it->second;
    return inserted;
}

// Returns true when the last sharer has left, which tells the caller to delete the GL list. With
// two sharers the first call lowers 2 to 1 and returns false, the second erases the entry and
// returns true.
bool GLEntity::removeInstanceFromDisplayList()
{
    auto it = _mNbDispListsInstances->find(_nGLId);
    if (it == _mNbDispListsInstances->end()) throw LumisceneError(163, "GLEntity", "invalid glId");
    if (--it->second == 0) {
        _mNbDispListsInstances->erase(it);
        return true;
    }
    return false;
}

void GLEntity::resetGLId()
{
    // A stale id is dropped without a GL call, since the same number may by now name a list in a
    // new context.
    if (isGLIdValid() && removeInstanceFromDisplayList()) glDeleteLists(static_cast<GLuint>(_nGLId), 1);
    _nGLId = -1;
}

void GLEntity::newDisplayList()
{
    _nGLId = static_cast<int>(glGenLists(1));
    _nGLIdGeneration = _nListGeneration;
    addInstanceIntoDisplayList();
}

// Entities are not visited: an id made in generation 0 simply stops being valid once the counter
// is 1. The registry is emptied too, as new lists may get the same numbers again.
void GLEntity::forgetDisplayLists()
{
    if (_mNbDispListsInstances) _mNbDispListsInstances->clear();
    ++_nListGeneration;
}

const std::string& GLEntity::classNameOf(const GLEntity& entity)
{
    // One string per class for the life of the program.
    static std::mutex m;
    // Never freed, so the references returned stay valid; inserting into a map does not move its
    // strings.
    static auto* names = new std::map<std::type_index, std::string>;
    std::lock_guard<std::mutex> lock(m);
    const std::type_info& type = typeid(entity);
    auto it = names->find(type);
    if (it != names->end()) return it->second;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    const auto colon = name.rfind("::");
    // Keeps what follows the last separator: a::B becomes B.
    if (colon != std::string::npos) name = name.substr(colon + 2);
    return names->emplace(type, name).first->second;
}

GLEntityPtr::GLEntityPtr(const GLEntityRuntimeClass* runtimeClass)
{
    if (runtimeClass && runtimeClass->createEntity) _pEntity = runtimeClass->createEntity();
    if (_pEntity) _pEntity->addRef();
}

// Makes a copy of the entity and holds that; to share the same entity, copy a handle instead.
GLEntityPtr::GLEntityPtr(const GLEntity& source)
{
    const GLEntityRuntimeClass* rc = source.getRuntimeClass();
    if (rc && rc->copyEntity) _pEntity = rc->copyEntity(source);
    if (_pEntity) _pEntity->addRef();
}

GLEntityPtr::GLEntityPtr(const GLEntityPtr& other) : _pEntity(other._pEntity)
{
    if (_pEntity) _pEntity->addRef();
}

GLEntityPtr& GLEntityPtr::operator=(const GLEntityPtr& other)
{
    if (_pEntity == other._pEntity) return *this;
    // Counts the new entity and stores it before releasing the old one, whose deletion could
    // destroy the handle that other refers to.
    if (other._pEntity) other._pEntity->addRef();
    GLEntity* previous = _pEntity;
    _pEntity = other._pEntity;
    if (previous) previous->removeRef();
    return *this;
}

GLEntityPtr::~GLEntityPtr()
{
    if (_pEntity) _pEntity->removeRef();
}

GLContainer::GLContainer() : _pMap(new std::map<int, GLEntityPtr>) {}

GLContainer::~GLContainer()
{
    delete _pMap;
}

// The key is the entity's name at this moment, and a later setName() does not move the entry. A
// name already present keeps its old entity and the call returns false, as it does for an empty
// handle.
bool GLContainer::insert(const GLEntityPtr& handle)
{
    if (!handle.entity()) return false;
    return _pMap->emplace(handle->getName(), handle).second;
}

bool GLContainer::remove(int id)
{
    return _pMap->erase(id) > 0;
}

GLEntity* GLContainer::getEntity(int id)
{
    auto it = _pMap->find(id);
    return it == _pMap->end() ? nullptr : it->second.entity();
}

void GLContainer::getListEntities(std::list<GLEntity*>& entities)
{
    entities.clear();
    for (auto& [id, handle] : *_pMap) entities.push_back(handle.entity());
}

void GLContainer::clear()
{
    _pMap->clear();
}
