#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace ost {

class Engine;

// Base of every class that travels through object streams. The fully
// qualified name ("ns::Class") is what streams carry and what the registry
// maps to a factory.
class BaseObject {
public:
    BaseObject();
    virtual ~BaseObject();

    virtual const std::string& getClassName() const = 0;
    virtual const std::string& getFullyQualifiedName() const = 0;

    // Number of live instances of every persistent class.
    static unsigned long getNbInstancesOfBaseObject();

protected:
    // A copy is one more instance.
    BaseObject(const BaseObject& other);
    BaseObject& operator=(const BaseObject& other) = default;

    // Insert or extract the object's fields in a fixed order; true on success.
    // A derived class first calls its base class's operation.
    virtual bool write(Engine& engine) const = 0;
    virtual bool read(Engine& engine) = 0;

private:
    friend class Engine;
    static std::atomic<uint32_t> _nbInstances;
};

// Process-wide registry of the factories of persistent classes, by fully
// qualified name. Filled while the libraries that define persistent classes
// load (through Registration statics), emptied while they unload.
class TypeManager {
public:
    using Factory = BaseObject* (*)();

    static void add(const char* className, Factory factory);
    static void remove(const char* className);
    // The factory's result, null included.
    static BaseObject* createInstanceOf(const char* className);
    // Appends the registered names in ascending byte-wise order.
    static void getRegistredFullyQualifiedNameColl(std::vector<std::string>& names);

    // One static per persistent class: registered for the lifetime of the
    // library that holds it.
    class Registration {
    public:
        Registration(const char* className, Factory factory);
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        virtual ~Registration();

    private:
        std::string _className;
    };

    TypeManager() = delete;
};

}  // namespace ost
