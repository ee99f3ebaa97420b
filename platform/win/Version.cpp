/*
 * Keeps version resources as flat byte blocks in a process-wide registry and answers queries on
 * copies of them. A registration object serializes its resource and files the block under its
 * name; the size and copy functions fetch the newest block by the leaf of the path they are given.
 * The query function then reads the caller's copy alone, without the registry. Writer and query
 * function must therefore agree on offsets and padding, while one mutex guards the registry's map
 * and serial counter.
 */
#include "platform/win/Version.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "platform/win/LastError.h"

namespace win {

namespace {

// Layout of a block (host byte order, 4-byte aligned): magic, total size,
// the fixed information, the translation count and entries, the string
// count, then each string as "<table key>\<name>" NUL, text NUL, padded.
constexpr DWORD kBlockMagic = 0x4B4C4256;  // "VBLK"
// Magic and total size take 2 * 4 = 8 bytes. The fixed information is 13 DWORDs, 52 bytes, so the
// translation count lies at 60 and the entries start at 64.
constexpr std::size_t kFixedOffset = 8;
constexpr std::size_t kTranslationsOffset = kFixedOffset + sizeof(VS_FIXEDFILEINFO);

// The cast comes before the shift: a WORD is promoted to a signed int, which a high half of 0x8000
// or more would overflow. Version 2.5 gives 0x00020005.
DWORD highLow(WORD high, WORD low)
{
    return (DWORD(high) << 16) | low;
}

void putDword(std::vector<unsigned char>& bytes, DWORD value)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

// Copies the bytes instead of casting the pointer, since a caller's buffer need not be aligned for
// a DWORD.
DWORD getDword(const unsigned char* block, std::size_t offset)
{
    DWORD value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

void pad(std::vector<unsigned char>& bytes)
{
    while (bytes.size() % 4) bytes.push_back(0);
}

std::string lowerAscii(std::string text)
{
    // tolower is undefined for negative values, which a plain char above 0x7F may have.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::vector<unsigned char> makeBlock(const VersionResource& r)
{
    std::vector<unsigned char> bytes;
    putDword(bytes, kBlockMagic);
    putDword(bytes, 0);  // size, below
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = 0xFEEF04BD;
    fixed.dwStrucVersion = 0x00010000;
    fixed.dwFileVersionMS = highLow(r.fileVersion[0], r.fileVersion[1]);
    fixed.dwFileVersionLS = highLow(r.fileVersion[2], r.fileVersion[3]);
    fixed.dwProductVersionMS = highLow(r.productVersion[0], r.productVersion[1]);
    fixed.dwProductVersionLS = highLow(r.productVersion[2], r.productVersion[3]);
    const auto* f = reinterpret_cast<const unsigned char*>(&fixed);
    bytes.insert(bytes.end(), f, f + sizeof fixed);
    putDword(bytes, static_cast<DWORD>(r.translations.size()));
    for (const LANGANDCODEPAGE& t : r.translations) {
        const auto* p = reinterpret_cast<const unsigned char*>(&t);
        bytes.insert(bytes.end(), p, p + sizeof t);
    }
    // The reader walks one flat list without table borders, so the count covers the entries of all
    // tables together.
    std::size_t count = 0;
    for (const auto& table : r.stringTables) count += table.second.size();
    putDword(bytes, static_cast<DWORD>(count));
    for (const auto& table : r.stringTables) {
        for (const auto& entry : table.second) {
            // Table "040c04b0" with name "FileVersion" makes a 20-character key; with its NUL and
            // the text "1.2" plus NUL that is 25 bytes, padded to 28.
            const std::string key = table.first + "\\" + entry.first;
            bytes.insert(bytes.end(), key.begin(), key.end());
            bytes.push_back(0);
            bytes.insert(bytes.end(), entry.second.begin(), entry.second.end());
            bytes.push_back(0);
            pad(bytes);
        }
    }
    // The size is known only now, padding included; it overwrites the zero stored at offset 4.
    const DWORD size = static_cast<DWORD>(bytes.size());
    std::memcpy(bytes.data() + 4, &size, sizeof size);
    return bytes;
}

// The serial lets a registration find its own block again when several share a file name and end
// in any order.
struct Registered {
    unsigned long serial;
    std::vector<unsigned char> block;
};

struct VersionRegistry {
    std::mutex mutex;
    std::map<std::string, std::vector<Registered>> blocks;  // by file name, newest last
    unsigned long nextSerial = 1;
};

// Built on first use, so static registration objects of other source files can use it whatever
// their order of initialization, and it outlives them.
VersionRegistry& versionRegistry()
{
    static VersionRegistry registry;
    return registry;
}

// Accepts both separators: "C:\app/tool.exe" gives "tool.exe".
std::string leafOf(const std::string& name)
{
    const auto cut = name.find_last_of("/\\");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The newest block of the file, copied; empty when there is none.
std::vector<unsigned char> blockOf(LPCSTR fileName)
{
    if (!fileName) return {};
    VersionRegistry& registry = versionRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.blocks.find(leafOf(fileName));
    if (found == registry.blocks.end() || found->second.empty()) return {};
    return found->second.back().block;
}

}  // namespace

// The name is the map key as given, while lookups search by leaf: pass a bare file name, without a
// folder.
VersionResourceRegistration::VersionResourceRegistration(const std::string& fileName,
                                                         const VersionResource& resource)
    : _fileName(fileName)
{
    VersionRegistry& registry = versionRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    _serial = registry.nextSerial++;
    registry.blocks[fileName].push_back(Registered{_serial, makeBlock(resource)});
}

VersionResourceRegistration::~VersionResourceRegistration()
{
    VersionRegistry& registry = versionRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto& list = registry.blocks[_fileName];
    // Only the own block goes; if it was the newest, the one registered before it answers again.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const Registered& r) { return r.serial == _serial; }),
               list.end());
    if (list.empty()) registry.blocks.erase(_fileName);
}

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle)
{
    if (handle) *handle = 0;
    const std::vector<unsigned char> block = blockOf(fileName);
    if (block.empty()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return static_cast<DWORD>(block.size());
}

// Looks the block up afresh, so a registration that came or went since the size was asked for
// shows up in the length check.
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD len, LPVOID data)
{
    const std::vector<unsigned char> block = blockOf(fileName);
    if (block.empty()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    if (!data || len < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(data, block.data(), block.size());
    return 1;
}

// The answer points into the caller's block and lives only as long as that buffer; there is
// nothing to free.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT len)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    if (!bytes || !subBlock || !buffer || getDword(bytes, 0) != kBlockMagic) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t size = getDword(bytes, 4);
    const std::string query = lowerAscii(subBlock);
    auto answer = [&](std::size_t offset, UINT length) {
        *buffer = const_cast<unsigned char*>(bytes + offset);
        if (len) *len = length;
        return BOOL(1);
    };

    if (query.empty() || query == "\\") return answer(kFixedOffset, sizeof(VS_FIXEDFILEINFO));
    const DWORD translations = getDword(bytes, kTranslationsOffset);
    const std::size_t translationsAt = kTranslationsOffset + 4;
    if (query == "\\varfileinfo\\translation") {
        if (translations == 0) return 0;
        return answer(translationsAt, translations * UINT(sizeof(LANGANDCODEPAGE)));
    }
    const std::string prefix = "\\stringfileinfo\\";
    if (query.compare(0, prefix.size(), prefix) != 0) return 0;
    const std::string wanted = query.substr(prefix.size());
    std::size_t at = translationsAt + translations * sizeof(LANGANDCODEPAGE);
    const DWORD strings = getDword(bytes, at);
    at += 4;
    for (DWORD k = 0; k < strings && at < size; ++k) {
        const char* key = reinterpret_cast<const char*>(bytes + at);
        const std::size_t keyLength = std::strlen(key);
        const std::size_t textAt = at + keyLength + 1;
        const std::size_t textLength = std::strlen(reinterpret_cast<const char*>(bytes + textAt));
        if (lowerAscii(key) == wanted) return answer(textAt, UINT(textLength + 1));
        // Rounds up just as the writer padded: an entry ending at 85 has its successor at (85 + 3)
        // / 4 * 4 = 88.
        at = (textAt + textLength + 1 + 3) / 4 * 4;
    }
    return 0;
}

}  // namespace win
