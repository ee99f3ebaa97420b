/*
 * Writes and reads numbers, strings, vectors, matrices and graphs of objects as a little-endian
 * byte stream without type tags, so reading must follow the exact order and types of writing. The
 * stream operators lead to put and get for plain values and to the write and read members for the
 * rest. Objects and class names are numbered from 0 as they first appear; the writer's maps and
 * the reader's lists must grow in the same order for back-references to resolve. An object is
 * stored as its id, class id, class name if new, start marker, fields and end marker, and its
 * fields may call the engine again.
 */
#include "support/objstream/Engine.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <type_traits>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"
#include "support/objstream/ObjStreamError.h"

namespace ost {

namespace {

// Stands for a null pointer in place of an object id; real ids count up from 0.
const uint32_t kNullId = 0xFFFFFFFFu;
// The markers are written as ordinary strings, so each takes 8 bytes: a length of 4 and four
// characters.
const char kStartMarker[] = "OBST";
const char kEndMarker[] = "OBEN";
// Largest piece read at once when a count comes from the stream.
const unsigned kChunkBytes = 64 * 1024;

// Gives the unsigned type of the same size, so that floating-point and signed values can be
// shifted as plain bits. Other sizes have no definition and do not compile.
template <std::size_t N>
struct Bits;
template <>
struct Bits<1> {
    using type = uint8_t;
};
template <>
struct Bits<2> {
    using type = uint16_t;
};
template <>
struct Bits<4> {
    using type = uint32_t;
};
template <>
struct Bits<8> {
    using type = uint64_t;
};

// Lowest byte first on every host: the 32-bit value 0x01020304 becomes 04 03 02 01.
template <class T>
void encode(T value, unsigned char* bytes)
{
    static_assert(std::is_trivially_copyable<T>::value, "plain value");
    typename Bits<sizeof(T)>::type bits;
    std::memcpy(&bits, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<unsigned char>(static_cast<uint64_t>(bits) >> (8 * i));
}

template <class T>
T decode(const unsigned char* bytes)
{
    uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    // Narrowed before the copy: on a big-endian host, the first bytes of the 64-bit value would be
    // the wrong ones.
    const auto narrow = static_cast<typename Bits<sizeof(T)>::type>(bits);
    T value;
    std::memcpy(&value, &narrow, sizeof(T));
    return value;
}

// The size in the stream follows from T, so changing an operand's type changes the format.
template <class T>
Engine& put(Engine& engine, T value)
{
    unsigned char bytes[sizeof(T)];
    encode(value, bytes);
    engine.writeBinary(bytes, sizeof(T));
    return engine;
}

// The value is assigned only after the read succeeded; on a short stream it keeps its old
// contents.
template <class T>
Engine& get(Engine& engine, T& value)
{
    unsigned char bytes[sizeof(T)];
    engine.readBinary(bytes, sizeof(T));
    value = decode<T>(bytes);
    return engine;
}

// Keeps the nesting count right when a nested read or write throws.
class NestingGuard {
public:
    // Checks before counting: when a constructor throws, the destructor does not run, so the count
    // must still be unchanged. With a limit of 3, three levels pass and the fourth throws.
    NestingGuard(unsigned& nesting, unsigned limit) : _nesting(nesting)
    {
        if (_nesting >= limit) OST_THROW("Object nesting too deep");
        ++_nesting;
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    ~NestingGuard() { --_nesting; }

private:
    unsigned& _nesting;
};

}  // namespace

Engine::Engine(std::iostream& stream, EngineMode mode) : _stream(stream), _mode(mode) {}

Engine::~Engine() = default;

// Finds the end by trying to read one character. At the end the earlier state is restored, since
// the failed attempt would make later calls fail; otherwise the character is put back.
bool Engine::eof() const
{
    const std::ios_base::iostate before = _stream.rdstate();
    _stream.get();
    const bool atEnd = _stream.eof();
    if (atEnd)
        _stream.clear(before);
    else
        _stream.unget();
    return atEnd;
}

void Engine::writeBinary(const void* data, unsigned count)
{
    _stream.write(static_cast<const char*>(data), count);
}

// All reading passes through here, so a truncated stream ends in an exception. The buffer may be
// partly filled by then.
void Engine::readBinary(void* data, unsigned count)
{
    _stream.read(static_cast<char*>(data), count);
    if (_stream.fail() || _stream.bad()) OST_THROW("Unable to read stream");
}

void Engine::writeUInt32(uint32_t value)
{
    put(*this, value);
}

uint32_t Engine::readUInt32()
{
    uint32_t value = 0;
    get(*this, value);
    return value;
}

void Engine::write(const std::string& text)
{
    writeUInt32(static_cast<uint32_t>(text.size()));
    writeBinary(text.data(), static_cast<unsigned>(text.size()));
}

// Grows the buffer only as data arrives, so a false count near 4 GB fails at the end of the stream
// instead of reserving that much first. The text is replaced only at the end and keeps its old
// value if reading throws.
void Engine::read(std::string& text)
{
    const uint32_t count = readUInt32();
    std::string bytes;
    while (bytes.size() < count) {
        const std::size_t done = bytes.size();
        // A count of 150000 is read as 65536, 65536 and 18928 bytes.
        const std::size_t piece = std::min<std::size_t>(count - done, kChunkBytes);
        bytes.resize(done + piece);
        readBinary(&bytes[done], static_cast<unsigned>(piece));
    }
    // The text ends at the first zero byte, but all counted bytes have been consumed, so the
    // stream stays in step.
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    text.swap(bytes);
}

// Reads at most 8192 values at a time, so memory grows with the data really present and not with
// the count. After an exception the vector holds the pieces read so far.
void Engine::readDoubles(std::vector<double>& values, uint64_t count)
{
    values.clear();
    unsigned char bytes[kChunkBytes];
    while (values.size() < count) {
        const std::size_t piece =
            std::min<uint64_t>(count - values.size(), sizeof(bytes) / sizeof(double));
        readBinary(bytes, static_cast<unsigned>(piece * sizeof(double)));
        for (std::size_t i = 0; i < piece; ++i)
            values.push_back(decode<double>(bytes + i * sizeof(double)));
    }
}

// Encodes through a fixed buffer: 20000 values go out as 8192, 8192 and 3616. A count of 0 writes
// nothing.
void Engine::writeDoubles(const double* values, std::size_t count)
{
    unsigned char bytes[kChunkBytes];
    const std::size_t perChunk = sizeof(bytes) / sizeof(double);
    for (std::size_t done = 0; done < count;) {
        const std::size_t piece = std::min(count - done, perChunk);
        for (std::size_t i = 0; i < piece; ++i)
            encode(values[done + i], bytes + i * sizeof(double));
        writeBinary(bytes, static_cast<unsigned>(piece * sizeof(double)));
        done += piece;
    }
}

void Engine::write(const Vector& vector)
{
    writeUInt32(vector.size());
    writeDoubles(vector.data(), vector.size());
}

void Engine::read(Vector& vector)
{
    // The largest count accepted is 536870911. The values are read completely before the vector is
    // touched.
    const uint32_t count = readUInt32();
    // The storage counts its bytes in 32 bits.
    if (count > UINT32_MAX / sizeof(double)) OST_THROW("Unable to read stream");
    std::vector<double> values;
    readDoubles(values, count);
    vector.initVector(values.data(), count);
}

void Engine::write(const Matrix& matrix)
{
    writeUInt32(matrix.getNbRow());
    writeUInt32(matrix.getNbCol());
    writeDoubles(matrix.data(), matrix.size());
}

void Engine::read(Matrix& matrix)
{
    const uint32_t rows = readUInt32();
    const uint32_t cols = readUInt32();
    // Multiplied in 64 bits, as 65536 by 65536 would wrap to 0 in 32 bits. Rows and columns also
    // have their own limit, because they are passed on as int and a huge column count with 0 rows
    // gives a product of 0.
    const uint64_t count = static_cast<uint64_t>(rows) * cols;
    if (rows > INT32_MAX || cols > INT32_MAX || count > UINT32_MAX / sizeof(double))
        OST_THROW("Unable to read stream");
    std::vector<double> values;
    readDoubles(values, count);
    matrix.initMatrix(values.data(), static_cast<int>(rows), static_cast<int>(cols));
}

// Objects are recognised by address, so one that was written must stay alive while the engine is
// in use; another object at the same address would be taken for it. The second write of an object
// puts out only its id.
void Engine::write(const BaseObject* object)
{
    if (!object) {
        writeUInt32(kNullId);
        return;
    }
    const auto known = _writtenObjectMap.find(object);
    if (known != _writtenObjectMap.end()) {
        writeUInt32(known->second);
        return;
    }
    // Null and back-references have returned by now; only an object whose fields follow counts as
    // a level.
    NestingGuard nested(_nesting, kMaxObjectNesting);

    // Entered before its fields, so that fields referring back to it come out
    // as back-references.
    const auto id = static_cast<uint32_t>(_writtenObjectMap.size());
    _writtenObjectMap.emplace(object, id);
    writeUInt32(id);

    // A class name is written once, after its new id. Later objects of that class store the id
    // alone, and the reader knows a new class by an id equal to the number seen so far.
    const std::string& name = object->getFullyQualifiedName();
    const auto knownClass = _writtenClassMap.find(name);
    if (knownClass == _writtenClassMap.end()) {
        const auto classId = static_cast<uint32_t>(_writtenClassMap.size());
        _writtenClassMap.emplace(name, classId);
        writeUInt32(classId);
        write(name);
    } else {
        writeUInt32(knownClass->second);
    }

    write(std::string(kStartMarker));
    // The fields may write further objects through this same engine, which then nest inside the
    // two markers.
    if (!object->write(*this)) OST_THROW("Unable to write object " + name);
    write(std::string(kEndMarker));
}

// With classes 0 and 1 known, id 2 announces a new name, and id 3 is refused because it would
// leave a gap.
std::string Engine::readClassName()
{
    const uint32_t classId = readUInt32();
    if (classId < _readClassList.size()) return _readClassList[classId];
    if (classId != _readClassList.size()) OST_THROW("Unknown class id in stream");
    std::string name;
    read(name);
    _readClassList.push_back(name);
    return name;
}

// Callers have checked that the object's id equals the list size, so its position in the list
// becomes its id. The list holds plain pointers: the object must outlive later references to it.
void Engine::readFields(BaseObject& object)
{
    // Entered before its fields, so that they can refer back to it.
    _readObjectList.push_back(&object);
    std::string marker;
    read(marker);  // start marker, text not checked
    // The object must consume just what its write produced; otherwise the end marker and all that
    // follows are read from the wrong place.
    if (!object.read(*this)) OST_THROW("Unable to read object " + object.getFullyQualifiedName());
    read(marker);  // end marker
}

// A null target receives a new object of the class named in the stream, while a non-null one is
// filled in place. Null and back-references only redirect the pointer: the object it pointed to
// before is not deleted. Without accepts, every class is allowed.
void Engine::readObject(BaseObject*& target, Accepts accepts)
{
    const uint32_t id = readUInt32();
    if (id == kNullId) {
        target = nullptr;
        return;
    }
    if (id < _readObjectList.size()) {
        // Checked on this path too, since the id may lead to an object of a class that this caller
        // cannot use.
        BaseObject* object = _readObjectList[id];
        if (accepts && !accepts(object))
            OST_THROW("Unexpected object of class " + object->getFullyQualifiedName());
        target = object;
        return;
    }
    if (id != _readObjectList.size()) OST_THROW("Unknown object id in stream");
    NestingGuard nested(_nesting, kMaxObjectNesting);

    const std::string name = readClassName();
    if (!target) {
        BaseObject* created = TypeManager::createInstanceOf(name.c_str());
        if (!created) OST_THROW("Unable to instantiate object of class " + name);
        if (accepts && !accepts(created)) {
            // Not yet in the list or in target, so nothing else would free it.
            delete created;
            OST_THROW("Unexpected object of class " + name);
        }
        // Set before the fields are read: if they throw, the caller already holds the partly read
        // object.
        target = created;
    }
    readFields(*target);
}

void Engine::read(BaseObject*& target)
{
    readObject(target, nullptr);
}

// Fills an object the caller already has. A null id is refused as unknown, because there is no
// pointer to clear.
void Engine::read(BaseObject& object)
{
    const uint32_t id = readUInt32();
    if (id < _readObjectList.size()) return;  // read before: left untouched
    if (id != _readObjectList.size()) OST_THROW("Unknown object id in stream");
    NestingGuard nested(_nesting, kMaxObjectNesting);
    // The name itself is not used, but reading it moves the stream on and keeps the class
    // numbering complete.
    readClassName();
    readFields(object);
}

// The plain value operators take 1, 2, 4 or 8 bytes according to the type, so a value must be read
// back with a type of the same size.
Engine& operator<<(Engine& engine, char value)
{
    return put(engine, value);
}
Engine& operator<<(Engine& engine, unsigned char value)
{
    return put(engine, value);
}
Engine& operator<<(Engine& engine, short value)
{
    return put(engine, value);
}
Engine& operator<<(Engine& engine, unsigned short value)
{
    return put(engine, value);
}
Engine& operator<<(Engine& engine, char16_t value)
{
    return put(engine, value);
}
Engine& operator<<(Engine& engine, int value)
{
    return put(engine, value);
}
Engine& operator<<(Engine& engine, unsigned int value)
{
    return put(engine, value);
}
Engine& operator<<(Engine& engine, float value)
{
    return put(engine, value);
}
Engine& operator<<(Engine& engine, int64_t value)
{
    return put(engine, value);
}
Engine& operator<<(Engine& engine, uint64_t value)
{
    return put(engine, value);
}
Engine& operator<<(Engine& engine, double value)
{
    return put(engine, value);
}
// Stored as a 32-bit 0 or 1, not as one byte.
Engine& operator<<(Engine& engine, bool value)
{
    return put(engine, uint32_t{value ? 1u : 0u});
}

Engine& operator<<(Engine& engine, const std::string& value)
{
    engine.write(value);
    return engine;
}

Engine& operator<<(Engine& engine, const Vector& value)
{
    engine.write(value);
    return engine;
}

Engine& operator<<(Engine& engine, const Matrix& value)
{
    engine.write(value);
    return engine;
}

Engine& operator<<(Engine& engine, const BaseObject& value)
{
    engine.write(value);
    return engine;
}

Engine& operator<<(Engine& engine, const BaseObject* value)
{
    engine.write(value);
    return engine;
}

Engine& operator>>(Engine& engine, char& value)
{
    return get(engine, value);
}
Engine& operator>>(Engine& engine, unsigned char& value)
{
    return get(engine, value);
}
Engine& operator>>(Engine& engine, short& value)
{
    return get(engine, value);
}
Engine& operator>>(Engine& engine, unsigned short& value)
{
    return get(engine, value);
}
Engine& operator>>(Engine& engine, char16_t& value)
{
    return get(engine, value);
}
Engine& operator>>(Engine& engine, int& value)
{
    return get(engine, value);
}
Engine& operator>>(Engine& engine, unsigned int& value)
{
    return get(engine, value);
}
Engine& operator>>(Engine& engine, float& value)
{
    return get(engine, value);
}
Engine& operator>>(Engine& engine, int64_t& value)
{
    return get(engine, value);
}
Engine& operator>>(Engine& engine, uint64_t& value)
{
    return get(engine, value);
}
Engine& operator>>(Engine& engine, double& value)
{
    return get(engine, value);
}

// Reads the same 32 bits; only 1 counts as true, so a stored 2 gives false.
Engine& operator>>(Engine& engine, bool& value)
{
    uint32_t stored = 0;
    get(engine, stored);
    value = stored == 1;
    return engine;
}

Engine& operator>>(Engine& engine, std::string& value)
{
    engine.read(value);
    return engine;
}

Engine& operator>>(Engine& engine, Vector& value)
{
    engine.read(value);
    return engine;
}

Engine& operator>>(Engine& engine, Matrix& value)
{
    engine.read(value);
    return engine;
}

// Needs an existing object, while the pointer form below can create one.
Engine& operator>>(Engine& engine, BaseObject& value)
{
    engine.read(value);
    return engine;
}

// The pointer must be set beforehand: null asks for a new object, anything else must point to a
// live one to be filled.
Engine& operator>>(Engine& engine, BaseObject*& value)
{
    engine.read(value);
    return engine;
}

}  // namespace ost
