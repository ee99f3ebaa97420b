#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A hierarchical key store with typed values, standing in for the system
// registry. Each root (hive) is one file under the store root; several
// programs may share a store: every write takes an exclusive file lock and
// replaces the hive file atomically, every read takes a shared lock.
//
// Names (keys and values) compare case-insensitively (ASCII) for lookup and
// overwrite and keep the spelling they were created with. A key name is one
// level: it is non-empty and holds no backslash. Calls report a status and
// never throw.
namespace win {

enum class RegRoot { LocalMachine, CurrentUser, ClassesRoot };

enum class RegAccess { Read, ReadWrite };

enum class RegValueType { String, Dword, Binary };

enum class RegStatus {
    Ok,
    NotFound,       // key or value missing, or the key was deleted meanwhile
    NoMoreItems,    // enumeration index past the last value
    AccessDenied,   // write or creation through a read-only handle
    InvalidHandle,  // null handle
    InvalidName,    // empty key name, backslash in a key name, name too long
    HasSubkeys,     // deleting a key that still has sub-keys
    StoreError,     // the hive file cannot be read, parsed or written
};

// Text of a status, as the system would describe it.
std::string regStatusMessage(RegStatus status);

// Handle on one open key. Copies refer to the same key; a null handle refers
// to none. Closing is explicit (regCloseKey) and only makes that handle null.
class RegKey {
public:
    RegKey() = default;

    // The predefined handle of a root, open for reading and writing.
    static RegKey root(RegRoot root);

    bool isNull() const { return !_state; }
    explicit operator bool() const { return !isNull(); }

    RegRoot rootOf() const;
    RegAccess access() const;
    // Names of the levels below the root, as stored.
    const std::vector<std::string>& path() const;

    struct State;

private:
    explicit RegKey(std::shared_ptr<const State> state) : _state(std::move(state)) {}
    std::shared_ptr<const State> _state;

    friend class RegKeyAccess;
};

struct RegValue {
    std::string name;
    RegValueType type = RegValueType::Binary;
    std::vector<std::uint8_t> data;  // String: the bytes as written; Dword: 4 bytes little-endian
};

struct RegKeyInfo {
    std::uint32_t subKeyCount = 0;
    std::uint32_t valueCount = 0;
    std::uint32_t maxValueNameLength = 0;  // in characters, without terminator
};

// Opens the existing sub-key `name` of `parent` with the given access. In the
// open and create calls `result` may be `parent` itself; on failure it is null.
RegStatus regOpenKey(const RegKey& parent, const std::string& name, RegAccess access,
                     RegKey& result);

// Opens the sub-key `name` of `parent`, creating it when missing. Creation
// needs a parent open for writing (AccessDenied otherwise); an existing key is
// opened with the requested access either way.
RegStatus regCreateKey(const RegKey& parent, const std::string& name, RegAccess access,
                       RegKey& result);

// Makes the handle null; InvalidHandle when it already is.
RegStatus regCloseKey(RegKey& key);

// Deletes the sub-key `name` of `parent` with its values; the sub-key must have
// no sub-keys of its own and the parent must be open for writing.
RegStatus regDeleteKey(const RegKey& parent, const std::string& name);

// Writers: the key must be open for writing. A value of the same name (any
// case, any type) is replaced and keeps its stored name.
RegStatus regSetString(const RegKey& key, const std::string& name, const std::string& text);
RegStatus regSetDword(const RegKey& key, const std::string& name, std::uint32_t value);
RegStatus regSetBinary(const RegKey& key, const std::string& name,
                       const std::vector<std::uint8_t>& data);

// Readers.
RegStatus regQueryValue(const RegKey& key, const std::string& name, RegValue& value);
// Values in the order they were first written; NoMoreItems past the last.
RegStatus regEnumValue(const RegKey& key, std::uint32_t index, RegValue& value);
// Sub-key names, as stored, in creation order; NoMoreItems past the last.
RegStatus regEnumKey(const RegKey& key, std::uint32_t index, std::string& name);
RegStatus regQueryInfoKey(const RegKey& key, RegKeyInfo& info);

// Folder that holds the hive files. Default: $XDG_DATA_HOME/tracker/registry,
// else $HOME/.local/share/tracker/registry. Tests point it at a temporary
// folder. An empty text restores the default.
void setRegistryStoreRoot(const std::string& directory);
std::string registryStoreRoot();

}  // namespace win
