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
    expect(in.text(signature, std::strlen(kSignature)) && signature == kSignature, "bad signature");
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

// What the meshes before this one in the same archive have told already:
// boost writes a class's information at its first occurrence only, and
// numbers tracked objects across the whole archive.
struct ArchiveState {
    bool meshSeen = false;
    std::uint32_t version = 0;  // of the mesh class
    bool headerSeen = false;
    std::uint32_t headerVersion = 0;
    bool nodeListSeen = false;
    bool nodeSeen = false;         // version 2: the node by value
    bool nodePointerSeen = false;  // versions 0 and 1: shared node pointer and node
    std::uint32_t nextObjectId = 0;
};

void checkMesh(Reader& in, ArchiveState& st)
{
    // Class identifiers in order of first occurrence: mesh 0, its scoped
    // pointer 1, header 2, node vector 3, and in versions 0 and 1 the shared
    // node pointer 4 and the node 5.
    if (!st.meshSeen) {
        st.version = classInfo(in, false, 2);
        classInfo(in, false, 0);
        st.meshSeen = true;
    }
    const std::uint32_t version = st.version;
    expect(get<std::int16_t>(in, "truncated header") == 2, "unexpected class id");
    if (!st.headerSeen) {
        st.headerVersion = classInfo(in, true, 2);
        st.headerSeen = true;
    }
    expect(get<std::uint32_t>(in, "truncated header") == st.nextObjectId++, "unexpected object id");
    if (st.headerVersion < 2) expect(in.skip(2), "truncated header");
    expect(in.skip(8), "truncated header");
    checkString(in);
    expect(in.skip(4), "truncated header");

    if (getBool(in, "truncated mesh")) expect(in.skip(16), "truncated sizes");
    if (!getBool(in, "truncated mesh")) return;
    if (!st.nodeListSeen) {
        classInfo(in, false, 0);
        st.nodeListSeen = true;
    }
    const auto count = get<std::uint64_t>(in, "truncated node list");
    get<std::uint32_t>(in, "truncated node list");  // item version
    if (version >= 2) {
        if (count == 0) return;
        if (!st.nodeSeen) {
            classInfo(in, false, 0);
            st.nodeSeen = true;
        }
        expect(count <= in.left() / kNodeBytes, "truncated node list");
        in.skip(count * kNodeBytes);
        return;
    }
    // Minimal bytes per shared node: class id, object id, node.
    expect(count <= in.left() / (2 + 4 + kNodeBytes), "truncated node list");
    for (std::uint64_t k = 0; k < count; ++k) {
        // The shared pointer of boost's current form (class version 1), and
        // the node it points to, each item a new node.
        if (!st.nodePointerSeen) expect(classInfo(in, false, 1) == 1, "old shared pointer form");
        expect(get<std::int16_t>(in, "truncated node") == 5, "unexpected class id");
        if (!st.nodePointerSeen) classInfo(in, true, 0);
        st.nodePointerSeen = true;
        expect(get<std::uint32_t>(in, "truncated node") == st.nextObjectId++,
               "unexpected object id");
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
    return isWellFormedMeshSequence(bytes, 1, reason);
}

bool isWellFormedMeshSequence(const std::string& bytes, unsigned int count, std::string& reason)
{
    Reader in(bytes);
    try {
        checkHeader(in);
        ArchiveState state;
        for (unsigned int k = 0; k < count; ++k) checkMesh(in, state);
    } catch (const Failure& f) {
        reason = f.reason;
        return false;
    }
    return true;
}

}  // namespace detail
}  // namespace rc
