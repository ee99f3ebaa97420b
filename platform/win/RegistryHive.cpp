#include "platform/win/RegistryHive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace win::hive {

namespace {

constexpr const char* kHeader = "tracker-registry 1";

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

void serializeKey(const Key& key, std::vector<std::string>& path, std::ostringstream& out)
{
    out << "key " << path.size();
    for (const auto& name : path) out << ' ' << escape(name);
    out << '\n';
    for (const auto& value : key.values)
        out << "value " << typeName(value.type) << ' ' << escape(value.name) << ' '
            << toHex(value.data) << '\n';
    for (const auto& sub : key.subKeys) {
        path.push_back(sub->name);
        serializeKey(*sub, path, out);
        path.pop_back();
    }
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

bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the text beside the hive file, flushes it and renames it over the
// hive, so that readers see the old or the new hive, never a part.
bool replaceFile(const std::filesystem::path& path, const std::string& text)
{
    const std::string temp = path.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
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

std::string serialize(const Key& root)
{
    std::ostringstream out;
    out << kHeader << '\n';
    std::vector<std::string> path;
    serializeKey(root, path, out);
    return out.str();
}

bool parse(const std::string& text, Key& root)
{
    root = Key{};
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line)) return true;  // empty file: empty hive
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line != kHeader) return false;

    Key* current = &root;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto tokens = splitBlanks(line);
        if (tokens.empty()) continue;
        if (tokens[0] == "key") {
            if (tokens.size() < 2) return false;
            std::size_t depth = 0;
            try {
                depth = std::stoul(tokens[1]);
            } catch (const std::exception&) {
                return false;
            }
            if (tokens.size() != depth + 2) return false;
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
        } else if (tokens[0] == "value") {
            if (tokens.size() != 4) return false;
            Value value;
            if (!typeFromName(tokens[1], value.type) || !unescape(tokens[2], value.name) ||
                !fromHex(tokens[3], value.data))
                return false;
            if (value.type == RegValueType::Dword && value.data.size() != 4) return false;
            if (current->findValue(value.name)) return false;
            current->values.push_back(std::move(value));
        } else {
            return false;
        }
    }
    return true;
}

std::string hiveFileName(RegRoot root)
{
    return root == RegRoot::LocalMachine ? "local_machine.reg" : "current_user.reg";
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
    return replaceFile(path, serialize(hive)) ? RegStatus::Ok : RegStatus::StoreError;
}

}  // namespace win::hive
