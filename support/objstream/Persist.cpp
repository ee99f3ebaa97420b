#include "support/objstream/Persist.h"

#include <map>

#include "support/objstream/ObjStreamError.h"

namespace ost {

std::atomic<uint32_t> BaseObject::_nbInstances{0};

BaseObject::BaseObject()
{
    ++_nbInstances;
}

BaseObject::BaseObject(const BaseObject&)
{
    ++_nbInstances;
}

BaseObject::~BaseObject()
{
    --_nbInstances;
}

unsigned long BaseObject::getNbInstancesOfBaseObject()
{
    return _nbInstances.load();
}

namespace {

// Created on first use, so that registrations made during any library's
// static initialisation find it whatever the load order.
std::map<std::string, TypeManager::Factory>& registry()
{
    static std::map<std::string, TypeManager::Factory> classes;
    return classes;
}

std::string nameOf(const char* className)
{
    return className ? className : "";
}

}  // namespace

void TypeManager::add(const char* className, Factory factory)
{
    const std::string name = nameOf(className);
    auto& classes = registry();
    if (classes.count(name)) OST_THROW("Already registered className " + name);
    if (!factory)
        OST_THROW("Can't register className " + name + ", NULL function pointer associated");
    classes.emplace(name, factory);
}

void TypeManager::remove(const char* className)
{
    const std::string name = nameOf(className);
    auto& classes = registry();
    const auto it = classes.find(name);
    if (it == classes.end()) OST_THROW("Can't remove registered className " + name + ", not found");
    classes.erase(it);
}

BaseObject* TypeManager::createInstanceOf(const char* className)
{
    const std::string name = nameOf(className);
    const auto& classes = registry();
    const auto it = classes.find(name);
    if (it == classes.end())
        OST_THROW("Can't find registered className " + name + ", can't create object");
    return it->second();
}

void TypeManager::getRegistredFullyQualifiedNameColl(std::vector<std::string>& names)
{
    for (const auto& entry : registry()) names.push_back(entry.first);
}

TypeManager::Registration::Registration(const char* className, Factory factory)
    : _className(nameOf(className))
{
    TypeManager::add(className, factory);
}

TypeManager::Registration::~Registration()
{
    // A destructor must not throw; the name was registered by the constructor.
    try {
        TypeManager::remove(_className.c_str());
    } catch (const ObjStreamError&) {
    }
}

}  // namespace ost
