#include "platform/win/RegistryHive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/win/SafeSave.h"

namespace win::hive {

namespace {

// Version 1 names every key by its full path; version 2 by its depth and
// its own name, the parent being the last key written one level up, so that
// the file grows with the content and not with the depth squared.
constexpr const char* kHeader = "tracker-registry 2";
constexpr const char* kHeaderByPath = "tracker-registry 1";

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A token: the bytes between double quotes, every byte outside '!'..'~' and
// the bytes '%' and '"' written as %XX. Tokens hold no blanks.
std::string escape(const std::string& bytes)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || c == '%' || c == '"') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += ch;
        }
    }
    out += '"';
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool unescape(const std::string& token, std::string& bytes)
{
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return false;
    bytes.clear();
    for (std::size_t i = 1; i + 1 < token.size(); ++i) {
        if (token[i] != '%') {
            bytes += token[i];
            continue;
        }
        if (i + 3 >= token.size()) return false;
        const int hi = hexDigit(token[i + 1]);
        const int lo = hexDigit(token[i + 2]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

std::string toHex(const std::vector<std::uint8_t>& data)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out = "x";
    for (const std::uint8_t b : data) {
        out += hex[b >> 4];
        out += hex[b & 0xF];
    }
    return out;
}

bool fromHex(const std::string& token, std::vector<std::uint8_t>& data)
{
    if (token.empty() || token[0] != 'x' || token.size() % 2 != 1) return false;
    data.clear();
    for (std::size_t i = 1; i < token.size(); i += 2) {
        const int hi = hexDigit(token[i]);
        const int lo = hexDigit(token[i + 1]);
        if (hi < 0 || lo < 0) return false;
        data.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

const char* typeName(RegValueType type)
{
    switch (type) {
        case RegValueType::String:
            return "sz";
        case RegValueType::Dword:
            return "dword";
        case RegValueType::Binary:
            break;
    }
    return "binary";
}

bool typeFromName(const std::string& name, RegValueType& type)
{
    if (name == "sz")
        type = RegValueType::String;
    else if (name == "dword")
        type = RegValueType::Dword;
    else if (name == "binary")
        type = RegValueType::Binary;
    else
        return false;
    return true;
}

void serializeValues(const Key& key, std::ostringstream& out)
{
    for (const auto& value : key.values)
        out << "value " << typeName(value.type) << ' ' << escape(value.name) << ' '
            << toHex(value.data) << '\n';
}

std::vector<std::string> splitBlanks(const std::string& line)
{
    std::vector<std::string> tokens;
    std::istringstream in(line);
    std::string token;
    while (in >> token) tokens.push_back(token);
    return tokens;
}

std::filesystem::path hivePath(RegRoot root)
{
    return std::filesystem::path(registryStoreRoot()) / hiveFileName(root);
}

bool readFile(const std::filesystem::path& path, std::string& text, bool& missing)
{
    missing = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        missing = !std::filesystem::exists(path, ec) && !ec;
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    text = buffer.str();
    return true;
}

RegStatus readHiveFile(const std::filesystem::path& path, Key& hive)
{
    hive = Key{};
    std::string text;
    bool missing = false;
    if (!readFile(path, text, missing)) return missing ? RegStatus::Ok : RegStatus::StoreError;
    if (!parse(text, hive)) {
        hive = Key{};
        return RegStatus::StoreError;
    }
    return RegStatus::Ok;
}

// Exclusive lock on the store's lock file for the lifetime of the object.
class StoreLock {
public:
    explicit StoreLock(const std::filesystem::path& lockFile)
    {
        _fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (_fd < 0) return;
        int rc;
        do {
            rc = ::flock(_fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(_fd);
            _fd = -1;
        }
    }
    ~StoreLock()
    {
        if (_fd >= 0) ::close(_fd);  // releases the lock
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool locked() const { return _fd >= 0; }

private:
    int _fd = -1;
};

}  // namespace

bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

Key* Key::findSubKey(const std::string& wanted) const
{
    for (const auto& sub : subKeys)
        if (sameName(sub->name, wanted)) return sub.get();
    return nullptr;
}

Value* Key::findValue(const std::string& wanted)
{
    for (auto& value : values)
        if (sameName(value.name, wanted)) return &value;
    return nullptr;
}

const Value* Key::findValue(const std::string& wanted) const
{
    return const_cast<Key*>(this)->findValue(wanted);
}

Key* findPath(Key& root, const std::vector<std::string>& path)
{
    Key* key = &root;
    for (const auto& name : path) {
        key = key->findSubKey(name);
        if (!key) return nullptr;
    }
    return key;
}

Key::~Key()
{
    // Deep hives are taken apart level by level rather than recursively.
    std::vector<std::unique_ptr<Key>> pending = std::move(subKeys);
    while (!pending.empty()) {
        std::unique_ptr<Key> key = std::move(pending.back());
        pending.pop_back();
        for (auto& sub : key->subKeys) pending.push_back(std::move(sub));
        key->subKeys.clear();
    }
}

std::string serialize(const Key& root)
{
    std::ostringstream out;
    out << kHeader << '\n';
    serializeValues(root, out);
    // Depth first, sub-keys in their order, with an explicit stack.
    std::vector<std::pair<const Key*, std::size_t>> stack;
    for (auto it = root.subKeys.rbegin(); it != root.subKeys.rend(); ++it)
        stack.emplace_back(it->get(), 1);
    while (!stack.empty()) {
        const auto [key, depth] = stack.back();
        stack.pop_back();
        out << "key " << depth << ' ' << escape(key->name) << '\n';
        serializeValues(*key, out);
        for (auto it = key->subKeys.rbegin(); it != key->subKeys.rend(); ++it)
            stack.emplace_back(it->get(), depth + 1);
    }
    return out.str();
}

namespace {

bool parseValue(const std::vector<std::string>& tokens, Key& key)
{
    if (tokens.size() != 4) return false;
    Value value;
    if (!typeFromName(tokens[1], value.type) || !unescape(tokens[2], value.name) ||
        !fromHex(tokens[3], value.data))
        return false;
    if (value.type == RegValueType::Dword && value.data.size() != 4) return false;
    if (key.findValue(value.name)) return false;
    key.values.push_back(std::move(value));
    return true;
}

bool parseDepth(const std::string& token, std::size_t& depth)
{
    const char* end = token.data() + token.size();
    const auto result = std::from_chars(token.data(), end, depth);
    return result.ec == std::errc() && result.ptr == end;
}

std::string lowered(std::string name)
{
    for (char& c : name) c = lower(c);
    return name;
}

// Version 1: "key <depth> <name of each level>", the keys on the way made
// when missing.
bool parseByPath(std::istream& in, Key& root)
{
    Key* current = &root;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto tokens = splitBlanks(line);
        if (tokens.empty()) continue;
        if (tokens[0] == "key") {
            std::size_t depth = 0;
            if (tokens.size() < 2 || !parseDepth(tokens[1], depth) || tokens.size() - 2 != depth)
                return false;
            current = &root;
            for (std::size_t i = 0; i < depth; ++i) {
                std::string name;
                if (!unescape(tokens[i + 2], name) || name.empty()) return false;
                Key* sub = current->findSubKey(name);
                if (!sub) {
                    current->subKeys.push_back(std::make_unique<Key>());
                    sub = current->subKeys.back().get();
                    sub->name = name;
                }
                current = sub;
            }
        } else if (tokens[0] != "value" || !parseValue(tokens, *current)) {
            return false;
        }
    }
    return true;
}

// Version 2: values of the root first, then "key <depth> <name>" for every
// key in depth-first order; a key of depth d belongs to the last key of depth
// d - 1 and no two sub-keys of one key have the same name.
bool parseByDepth(std::istream& in, Key& root)
{
    std::vector<Key*> open{&root};  // open[d]: the key of depth d being filled
    std::unordered_map<const Key*, std::unordered_set<std::string>> names;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto tokens = splitBlanks(line);
        if (tokens.empty()) continue;
        if (tokens[0] == "key") {
            std::size_t depth = 0;
            std::string name;
            if (tokens.size() != 3 || !parseDepth(tokens[1], depth) || depth == 0 ||
                depth > open.size() || !unescape(tokens[2], name) || name.empty())
                return false;
            Key* parent = open[depth - 1];
            if (!names[parent].insert(lowered(name)).second) return false;
            parent->subKeys.push_back(std::make_unique<Key>());
            Key* key = parent->subKeys.back().get();
            key->name = name;
            open.resize(depth);
            open.push_back(key);
        } else if (tokens[0] != "value" || !parseValue(tokens, *open.back())) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool parse(const std::string& text, Key& root)
{
    root = Key{};
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line)) return true;  // empty file: empty hive
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == kHeader) return parseByDepth(in, root);
    if (line == kHeaderByPath) return parseByPath(in, root);
    return false;
}

std::string hiveFileName(RegRoot root)
{
    switch (root) {
    case RegRoot::LocalMachine: return "local_machine.reg";
    case RegRoot::CurrentUser: return "current_user.reg";
    case RegRoot::ClassesRoot: return "classes_root.reg";
    }
    return "current_user.reg";
}

RegStatus read(RegRoot root, Key& hive)
{
    // Writers replace the file by renaming, so a reader needs no lock.
    return readHiveFile(hivePath(root), hive);
}

RegStatus modify(RegRoot root, const std::function<RegStatus(Key& hive, bool& changed)>& change)
{
    const std::filesystem::path path = hivePath(root);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return RegStatus::StoreError;

    StoreLock lock(path.parent_path() / (hiveFileName(root) + ".lock"));
    if (!lock.locked()) return RegStatus::StoreError;

    Key hive;
    // A hive that cannot be parsed is left untouched rather than overwritten.
    const RegStatus readStatus = readHiveFile(path, hive);
    if (readStatus != RegStatus::Ok) return readStatus;

    bool changed = false;
    const RegStatus status = change(hive, changed);
    if (status != RegStatus::Ok || !changed) return status;
    return safeSave(path.string(), serialize(hive)) == SaveStatus::Ok ? RegStatus::Ok
                                                                      : RegStatus::StoreError;
}

}  // namespace win::hive
