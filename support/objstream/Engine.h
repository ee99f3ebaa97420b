#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "support/objstream/Persist.h"

class Vector;
class Matrix;

namespace ost {

// Binary object stream on an iostream: little-endian values without padding,
// object graphs flattened with per-engine object and class ids. A reader makes
// the same calls in the same order as the writer, through one engine.
//
// The reader trusts nothing in the stream: counts are bounded by the data
// actually there, ids must name an object or class already met (or the next
// one), nesting is bounded, and the typed object extraction checks the class
// of what it gets. Every failure is an ObjStreamError.
class Engine {
public:
    enum EngineMode { readMode = 0, writeMode = 1 };

    // Deepest nesting of object records accepted when writing and reading.
    static constexpr unsigned kMaxObjectNesting = 1000;

    Engine(std::iostream& stream, EngineMode mode);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    virtual ~Engine();

    // True when the stream holds no further byte.
    bool eof() const;

    void writeBinary(const void* data, unsigned count);
    void readBinary(void* data, unsigned count);

    void write(const std::string& text);
    // Text up to the first zero byte of the stored bytes.
    void read(std::string& text);

    void write(const Vector& vector);
    void read(Vector& vector);
    void write(const Matrix& matrix);
    void read(Matrix& matrix);

    void write(const BaseObject* object);
    void write(const BaseObject& object) { write(&object); }
    // Pointer form: null, a back-reference, or a new object made by the
    // registry (or, when target already points to one, filled into it).
    void read(BaseObject*& target);
    // Reference form: fills the given object unless the stream refers back to
    // an object read before.
    void read(BaseObject& object);

    // Pointer form with a checked class: refuses an object (back-reference or
    // new) that is not a T.
    template <class T>
    void readAs(T*& target)
    {
        BaseObject* object = target;
        try {
            readObject(object, &isA<T>);
        } catch (...) {
            target = dynamic_cast<T*>(object);  // the object being read, when there is one
            throw;
        }
        target = dynamic_cast<T*>(object);
    }

private:
    using Accepts = bool (*)(const BaseObject*);
    template <class T>
    static bool isA(const BaseObject* object)
    {
        return dynamic_cast<const T*>(object) != nullptr;
    }

    // target is set to the object as soon as it is known and accepted.
    void readObject(BaseObject*& target, Accepts accepts);
    void readFields(BaseObject& object);
    uint32_t readUInt32();
    void writeUInt32(uint32_t value);
    // Class id and, when new, class name of a new object record.
    std::string readClassName();
    // Doubles into storage of exactly count elements, in chunks so that a
    // count larger than the data never allocates more than is there.
    void readDoubles(std::vector<double>& values, uint64_t count);
    void writeDoubles(const double* values, std::size_t count);

    std::iostream& _stream;
    [[maybe_unused]] EngineMode _mode;  // recorded, not enforced
    std::vector<BaseObject*> _readObjectList;
    std::map<const BaseObject*, uint32_t> _writtenObjectMap;
    std::vector<std::string> _readClassList;
    std::map<std::string, uint32_t> _writtenClassMap;
    unsigned _nesting = 0;
};

// Values of one width share one body: the bytes go out unchanged, little-endian.
Engine& operator<<(Engine& engine, char value);
Engine& operator<<(Engine& engine, unsigned char value);
Engine& operator<<(Engine& engine, short value);
Engine& operator<<(Engine& engine, unsigned short value);
Engine& operator<<(Engine& engine, char16_t value);
Engine& operator<<(Engine& engine, int value);
Engine& operator<<(Engine& engine, unsigned int value);
Engine& operator<<(Engine& engine, float value);
Engine& operator<<(Engine& engine, int64_t value);
Engine& operator<<(Engine& engine, uint64_t value);
Engine& operator<<(Engine& engine, double value);
Engine& operator<<(Engine& engine, bool value);
Engine& operator<<(Engine& engine, const std::string& value);
Engine& operator<<(Engine& engine, const Vector& value);
Engine& operator<<(Engine& engine, const Matrix& value);
Engine& operator<<(Engine& engine, const BaseObject& value);
Engine& operator<<(Engine& engine, const BaseObject* value);
// A literal would otherwise go out as a bool.
Engine& operator<<(Engine& engine, const char* value) = delete;

Engine& operator>>(Engine& engine, char& value);
Engine& operator>>(Engine& engine, unsigned char& value);
Engine& operator>>(Engine& engine, short& value);
Engine& operator>>(Engine& engine, unsigned short& value);
Engine& operator>>(Engine& engine, char16_t& value);
Engine& operator>>(Engine& engine, int& value);
Engine& operator>>(Engine& engine, unsigned int& value);
Engine& operator>>(Engine& engine, float& value);
Engine& operator>>(Engine& engine, int64_t& value);
Engine& operator>>(Engine& engine, uint64_t& value);
Engine& operator>>(Engine& engine, double& value);
Engine& operator>>(Engine& engine, bool& value);
Engine& operator>>(Engine& engine, std::string& value);
Engine& operator>>(Engine& engine, Vector& value);
Engine& operator>>(Engine& engine, Matrix& value);
Engine& operator>>(Engine& engine, BaseObject& value);
Engine& operator>>(Engine& engine, BaseObject*& value);

// Pointer to a persistent class: extraction checked against that class.
template <class T>
Engine& operator>>(Engine& engine, T*& value)
{
    static_assert(std::is_base_of<BaseObject, T>::value, "T must be a persistent class");
    engine.readAs(value);
    return engine;
}

}  // namespace ost
