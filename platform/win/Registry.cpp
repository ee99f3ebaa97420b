#include "platform/win/Registry.h"

#include <cstdlib>
#include <mutex>

#include "platform/win/RegistryHive.h"

namespace win {

struct RegKey::State {
    RegRoot root;
    RegAccess access;
    std::vector<std::string> path;
};

class RegKeyAccess {
public:
    static RegKey make(RegRoot root, RegAccess access, std::vector<std::string> path)
    {
        return RegKey(
            std::make_shared<const RegKey::State>(RegKey::State{root, access, std::move(path)}));
    }
    static const RegKey::State& state(const RegKey& key) { return *key._state; }
};

namespace {

constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

std::mutex g_rootMutex;
std::string g_storeRoot;  // empty: the default

bool validKeyName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxKeyNameLength &&
           name.find('\\') == std::string::npos;
}

bool validValueName(const std::string& name)
{
    return name.size() <= kMaxValueNameLength;
}

std::string defaultStoreRoot()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/tracker/registry";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/tracker/registry";
}

RegValue toRegValue(const hive::Value& v)
{
    return RegValue{v.name, v.type, v.data};
}

RegStatus setValue(const RegKey& key, const std::string& name, RegValueType type,
                   const std::vector<std::uint8_t>& data)
{
    if (key.isNull()) return RegStatus::InvalidHandle;
    if (!validValueName(name)) return RegStatus::InvalidName;
    const auto& state = RegKeyAccess::state(key);
    if (state.access != RegAccess::ReadWrite) return RegStatus::AccessDenied;
    return hive::modify(state.root, [&](hive::Key& root, bool& changed) {
        hive::Key* target = hive::findPath(root, state.path);
        if (!target) return RegStatus::NotFound;
        if (hive::Value* existing = target->findValue(name)) {
            existing->type = type;
            existing->data = data;
        } else {
            target->values.push_back(hive::Value{name, type, data});
        }
        changed = true;
        return RegStatus::Ok;
    });
}

// Reads the hive of the key and hands its node to `use`.
template <class Use>
RegStatus withKey(const RegKey& key, Use use)
{
    if (key.isNull()) return RegStatus::InvalidHandle;
    const auto& state = RegKeyAccess::state(key);
    hive::Key root;
    const RegStatus status = hive::read(state.root, root);
    if (status != RegStatus::Ok) return status;
    const hive::Key* node = hive::findPath(root, state.path);
    if (!node) return RegStatus::NotFound;
    return use(*node);
}

}  // namespace

std::string regStatusMessage(RegStatus status)
{
    switch (status) {
        case RegStatus::Ok:
            return "The operation completed successfully.";
        case RegStatus::NotFound:
            return "The system cannot find the key or value specified.";
        case RegStatus::NoMoreItems:
            return "No more data is available.";
        case RegStatus::AccessDenied:
            return "Access is denied.";
        case RegStatus::InvalidHandle:
            return "The handle is invalid.";
        case RegStatus::InvalidName:
            return "The key or value name is invalid.";
        case RegStatus::HasSubkeys:
            return "The key has sub-keys and cannot be deleted.";
        case RegStatus::StoreError:
            return "The registry store cannot be read or written.";
    }
    return "Unknown registry status.";
}

RegKey RegKey::root(RegRoot root)
{
    return RegKeyAccess::make(root, RegAccess::ReadWrite, {});
}

RegRoot RegKey::rootOf() const
{
    return _state ? _state->root : RegRoot::LocalMachine;
}

RegAccess RegKey::access() const
{
    return _state ? _state->access : RegAccess::Read;
}

const std::vector<std::string>& RegKey::path() const
{
    static const std::vector<std::string> none;
    return _state ? _state->path : none;
}

RegStatus regOpenKey(const RegKey& parentHandle, const std::string& name, RegAccess access,
                     RegKey& result)
{
    const RegKey parent = parentHandle;  // `result` may be the parent's own handle
    result = RegKey();
    if (parent.isNull()) return RegStatus::InvalidHandle;
    if (!validKeyName(name)) return RegStatus::InvalidName;
    std::string stored;
    const RegStatus status = withKey(parent, [&](const hive::Key& node) {
        const hive::Key* sub = node.findSubKey(name);
        if (!sub) return RegStatus::NotFound;
        stored = sub->name;
        return RegStatus::Ok;
    });
    if (status != RegStatus::Ok) return status;
    const auto& state = RegKeyAccess::state(parent);
    auto path = state.path;
    path.push_back(stored);
    result = RegKeyAccess::make(state.root, access, std::move(path));
    return RegStatus::Ok;
}

RegStatus regCreateKey(const RegKey& parentHandle, const std::string& name, RegAccess access,
                       RegKey& result)
{
    const RegKey parent = parentHandle;  // `result` may be the parent's own handle
    result = RegKey();
    if (parent.isNull()) return RegStatus::InvalidHandle;
    if (!validKeyName(name)) return RegStatus::InvalidName;
    const auto& state = RegKeyAccess::state(parent);

    // An existing key opens whatever the parent's access; only creation needs
    // a writable parent.
    const RegStatus opened = regOpenKey(parent, name, access, result);
    if (opened != RegStatus::NotFound) return opened;
    if (state.access != RegAccess::ReadWrite) return RegStatus::AccessDenied;

    std::string stored;
    const RegStatus status = hive::modify(state.root, [&](hive::Key& root, bool& changed) {
        hive::Key* node = hive::findPath(root, state.path);
        if (!node) return RegStatus::NotFound;
        hive::Key* sub = node->findSubKey(name);
        if (!sub) {  // another program may have created it meanwhile
            node->subKeys.push_back(std::make_unique<hive::Key>());
            sub = node->subKeys.back().get();
            sub->name = name;
            changed = true;
        }
        stored = sub->name;
        return RegStatus::Ok;
    });
    if (status != RegStatus::Ok) return status;
    auto path = state.path;
    path.push_back(stored);
    result = RegKeyAccess::make(state.root, access, std::move(path));
    return RegStatus::Ok;
}

RegStatus regCloseKey(RegKey& key)
{
    if (key.isNull()) return RegStatus::InvalidHandle;
    key = RegKey();
    return RegStatus::Ok;
}

RegStatus regDeleteKey(const RegKey& parent, const std::string& name)
{
    if (parent.isNull()) return RegStatus::InvalidHandle;
    if (!validKeyName(name)) return RegStatus::InvalidName;
    const auto& state = RegKeyAccess::state(parent);
    if (state.access != RegAccess::ReadWrite) return RegStatus::AccessDenied;
    return hive::modify(state.root, [&](hive::Key& root, bool& changed) {
        hive::Key* node = hive::findPath(root, state.path);
        if (!node) return RegStatus::NotFound;
        for (auto it = node->subKeys.begin(); it != node->subKeys.end(); ++it) {
            if (!hive::sameName((*it)->name, name)) continue;
            if (!(*it)->subKeys.empty()) return RegStatus::HasSubkeys;
            node->subKeys.erase(it);
            changed = true;
            return RegStatus::Ok;
        }
        return RegStatus::NotFound;
    });
}

RegStatus regSetString(const RegKey& key, const std::string& name, const std::string& text)
{
    return setValue(key, name, RegValueType::String,
                    std::vector<std::uint8_t>(text.begin(), text.end()));
}

RegStatus regSetDword(const RegKey& key, const std::string& name, std::uint32_t value)
{
    const std::vector<std::uint8_t> data{
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return setValue(key, name, RegValueType::Dword, data);
}

RegStatus regSetBinary(const RegKey& key, const std::string& name,
                       const std::vector<std::uint8_t>& data)
{
    return setValue(key, name, RegValueType::Binary, data);
}

RegStatus regQueryValue(const RegKey& key, const std::string& name, RegValue& value)
{
    return withKey(key, [&](const hive::Key& node) {
        const hive::Value* found = node.findValue(name);
        if (!found) return RegStatus::NotFound;
        value = toRegValue(*found);
        return RegStatus::Ok;
    });
}

RegStatus regEnumValue(const RegKey& key, std::uint32_t index, RegValue& value)
{
    return withKey(key, [&](const hive::Key& node) {
        if (index >= node.values.size()) return RegStatus::NoMoreItems;
        value = toRegValue(node.values[index]);
        return RegStatus::Ok;
    });
}

RegStatus regEnumKey(const RegKey& key, std::uint32_t index, std::string& name)
{
    return withKey(key, [&](const hive::Key& node) {
        if (index >= node.subKeys.size()) return RegStatus::NoMoreItems;
        name = node.subKeys[index]->name;
        return RegStatus::Ok;
    });
}

RegStatus regQueryInfoKey(const RegKey& key, RegKeyInfo& info)
{
    return withKey(key, [&](const hive::Key& node) {
        info = RegKeyInfo{};
        info.subKeyCount = static_cast<std::uint32_t>(node.subKeys.size());
        info.valueCount = static_cast<std::uint32_t>(node.values.size());
        for (const auto& v : node.values)
            if (v.name.size() > info.maxValueNameLength)
                info.maxValueNameLength = static_cast<std::uint32_t>(v.name.size());
        return RegStatus::Ok;
    });
}

void setRegistryStoreRoot(const std::string& directory)
{
    std::lock_guard<std::mutex> lock(g_rootMutex);
    g_storeRoot = directory;
}

std::string registryStoreRoot()
{
    std::lock_guard<std::mutex> lock(g_rootMutex);
    return g_storeRoot.empty() ? defaultStoreRoot() : g_storeRoot;
}

}  // namespace win
