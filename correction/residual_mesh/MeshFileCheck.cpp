#include "correction/residual_mesh/MeshFileCheck.h"

#include <boost/archive/basic_archive.hpp>

#include <cstdint>
#include <cstring>

namespace rc {
namespace detail {

namespace {

const char kSignature[] = "serialization::archive";
constexpr unsigned kFirstLibraryVersion = 8;
constexpr std::size_t kNodeBytes = 24;  // 4 floats and 2 enumerations of 4 bytes

// Sequential reads over the bytes; any read past the end fails.
class Reader {
public:
    explicit Reader(const std::string& bytes) : _p(bytes.data()), _left(bytes.size()) {}

    template <class T>
    bool read(T& value)
    {
        if (_left < sizeof(T)) return false;
        std::memcpy(&value, _p, sizeof(T));
        skipUnchecked(sizeof(T));
        return true;
    }
    bool skip(std::size_t n)
    {
        if (_left < n) return false;
        skipUnchecked(n);
        return true;
    }
    bool text(std::string& out, std::size_t n)
    {
        if (_left < n) return false;
        out.assign(_p, n);
        skipUnchecked(n);
        return true;
    }
    std::size_t left() const { return _left; }

private:
    void skipUnchecked(std::size_t n)
    {
        _p += n;
        _left -= n;
    }
    const char* _p;
    std::size_t _left;
};

struct Failure {
    const char* reason;
};

template <class T>
T get(Reader& in, const char* what)
{
    T value{};
    if (!in.read(value)) throw Failure{what};
    return value;
}

void expect(bool condition, const char* reason)
{
    if (!condition) throw Failure{reason};
}

bool getBool(Reader& in, const char* what)
{
    const auto b = get<std::uint8_t>(in, what);
    expect(b <= 1, "flag neither 0 nor 1");
    return b == 1;
}

void checkHeader(Reader& in)
{
    expect(get<std::uint64_t>(in, "no signature") == std::strlen(kSignature), "bad signature");
    std::string signature;
    expect(in.text(signature, std::strlen(kSignature)) && signature == kSignature,
           "bad signature");
    const auto version = get<std::uint8_t>(in, "no library version");
    expect(version >= kFirstLibraryVersion &&
               version <= static_cast<unsigned>(boost::archive::BOOST_ARCHIVE_VERSION()),
           "unsupported library version");
    expect(get<std::uint8_t>(in, "no library version") == 0, "unsupported library version");
    expect(get<std::uint8_t>(in, "no native sizes") == sizeof(int), "other native sizes");
    expect(get<std::uint8_t>(in, "no native sizes") == sizeof(long), "other native sizes");
    expect(get<std::uint8_t>(in, "no native sizes") == sizeof(float), "other native sizes");
    expect(get<std::uint8_t>(in, "no native sizes") == sizeof(double), "other native sizes");
    expect(get<std::int32_t>(in, "no byte order") == 1, "other byte order");
}

// Class information of an object's first occurrence: tracking, version.
std::uint32_t classInfo(Reader& in, bool tracked, std::uint32_t newestVersion)
{
    const auto tracking = get<std::uint8_t>(in, "truncated class information");
    expect(tracking == (tracked ? 1 : 0), "unexpected tracking");
    const auto version = get<std::uint32_t>(in, "truncated class information");
    expect(version <= newestVersion, "unsupported class version");
    return version;
}

void checkString(Reader& in)
{
    const auto length = get<std::uint64_t>(in, "truncated text");
    expect(in.skip(length), "truncated text");
}

void checkMesh(Reader& in)
{
    // Class identifiers in order of first occurrence: mesh 0, its scoped
    // pointer 1, header 2, node vector 3, and in versions 0 and 1 the shared
    // node pointer 4 and the node 5.
    const std::uint32_t version = classInfo(in, false, 2);
    classInfo(in, false, 0);
    expect(get<std::int16_t>(in, "truncated header") == 2, "unexpected class id");
    const std::uint32_t headerVersion = classInfo(in, true, 2);
    expect(get<std::uint32_t>(in, "truncated header") == 0, "unexpected object id");
    if (headerVersion < 2) expect(in.skip(2), "truncated header");
    expect(in.skip(8), "truncated header");
    checkString(in);
    expect(in.skip(4), "truncated header");

    if (getBool(in, "truncated mesh")) expect(in.skip(16), "truncated sizes");
    if (!getBool(in, "truncated mesh")) return;
    classInfo(in, false, 0);
    const auto count = get<std::uint64_t>(in, "truncated node list");
    get<std::uint32_t>(in, "truncated node list");  // item version
    if (version >= 2) {
        if (count == 0) return;
        classInfo(in, false, 0);
        expect(count <= in.left() / kNodeBytes, "truncated node list");
        in.skip(count * kNodeBytes);
        return;
    }
    // Minimal bytes per shared node: class id, object id, node.
    expect(count <= in.left() / (2 + 4 + kNodeBytes), "truncated node list");
    for (std::uint64_t k = 0; k < count; ++k) {
        // The shared pointer of boost's current form (class version 1), and
        // the node it points to, each item a new node.
        if (k == 0) expect(classInfo(in, false, 1) == 1, "old shared pointer form");
        expect(get<std::int16_t>(in, "truncated node") == 5, "unexpected class id");
        if (k == 0) classInfo(in, true, 0);
        expect(get<std::uint32_t>(in, "truncated node") == k + 1, "unexpected object id");
        expect(in.skip(kNodeBytes), "truncated node");
    }
}

}  // namespace

bool hasBinaryArchiveHeader(const std::string& bytes, std::string& reason)
{
    Reader in(bytes);
    try {
        checkHeader(in);
    } catch (const Failure& f) {
        reason = f.reason;
        return false;
    }
    return true;
}

bool isWellFormedMeshArchive(const std::string& bytes, std::string& reason)
{
    Reader in(bytes);
    try {
        checkHeader(in);
        checkMesh(in);
    } catch (const Failure& f) {
        reason = f.reason;
        return false;
    }
    return true;
}

}  // namespace detail
}  // namespace rc
