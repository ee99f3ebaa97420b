#include "platform/com/Registrar.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "platform/com/ComLogger.h"

using win::RegAccess;
using win::RegKey;
using win::RegRoot;
using win::RegStatus;

namespace com {

namespace {

std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// The parent of the key at `parts` and the key's own name.
RegStatus openParent(const std::vector<std::string>& parts, RegAccess access, RegKey& parent)
{
    parent = RegKey::root(RegRoot::ClassesRoot);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const RegStatus s = regOpenKey(parent, parts[i], access, parent);
        if (s != RegStatus::Ok) return s;
    }
    return RegStatus::Ok;
}

HRESULT writeKey(const ScriptKey& key, const ScriptVariables& variables)
{
    const std::vector<std::string> parts = splitPath(key.path);
    if (parts.empty()) return E_INVALIDARG;
    RegKey parent = RegKey::root(RegRoot::ClassesRoot);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const RegStatus s = regCreateKey(parent, parts[i], RegAccess::ReadWrite, parent);
        if (s != RegStatus::Ok) return registryResult(s);
    }
    if (key.replacedWhole) {
        const RegStatus s = deleteKeyTree(parent, parts.back());
        if (s != RegStatus::Ok) return registryResult(s);
    }
    RegKey target;
    RegStatus s = regCreateKey(parent, parts.back(), RegAccess::ReadWrite, target);
    if (s == RegStatus::Ok && key.hasDefault)
        s = regSetString(target, "", expandVariables(key.defaultText, variables));
    for (const ScriptValue& v : key.values) {
        if (s != RegStatus::Ok) break;
        s = regSetString(target, v.name, expandVariables(v.text, variables));
    }
    return registryResult(s);
}

}  // namespace

std::string expandVariables(const std::string& text, const ScriptVariables& variables)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('%', at);
        const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
        if (close == std::string::npos) {
            out.append(text, at, std::string::npos);
            break;
        }
        out.append(text, at, open - at);
        const std::string name = text.substr(open + 1, close - open - 1);
        if (name.empty()) {
            out += '%';  // "%%" is one percent sign
        } else if (auto it = variables.find(name); it != variables.end()) {
            out += it->second;
        } else {
            out.append(text, open, close - open + 1);
        }
        at = close + 1;
    }
    return out;
}

HRESULT registryResult(RegStatus status)
{
    switch (status) {
    case RegStatus::Ok: return S_OK;
    case RegStatus::AccessDenied: return E_ACCESSDENIED;
    case RegStatus::InvalidName:
    case RegStatus::InvalidHandle: return E_INVALIDARG;
    default: return E_FAIL;
    }
}

HRESULT registerScript(const RegistryScript& script, const ScriptVariables& variables)
{
    for (const ScriptKey& key : script) {
        const HRESULT hr = writeKey(key, variables);
        if (FAILED(hr)) {
            LOG4CPLUS_ERROR(logger(), "registration of HKCR\\" << key.path << " failed: 0x"
                                                                   << std::hex << hr);
            return hr;
        }
    }
    return S_OK;
}

HRESULT unregisterScript(const RegistryScript& script)
{
    for (auto it = script.rbegin(); it != script.rend(); ++it) {
        if (it->neverRemoved) continue;
        const std::vector<std::string> parts = splitPath(it->path);
        if (parts.empty()) continue;
        RegKey parent;
        RegStatus s = openParent(parts, RegAccess::ReadWrite, parent);
        if (s == RegStatus::NotFound) continue;
        if (s == RegStatus::Ok) s = deleteKeyTree(parent, parts.back());
        if (s != RegStatus::Ok) return registryResult(s);
    }
    return S_OK;
}

RegKey openClassesRootPath(const std::string& path)
{
    RegKey key = RegKey::root(RegRoot::ClassesRoot);
    for (const std::string& part : splitPath(path))
        if (regOpenKey(key, part, RegAccess::Read, key) != RegStatus::Ok) return RegKey();
    return key;
}

bool readClassesRootString(const std::string& path, const std::string& name, std::string& text)
{
    const RegKey key = openClassesRootPath(path);
    win::RegValue value;
    if (key.isNull() || regQueryValue(key, name, value) != RegStatus::Ok ||
        value.type != win::RegValueType::String)
        return false;
    text.assign(value.data.begin(), value.data.end());
    return true;
}

RegStatus deleteKeyTree(const RegKey& parent, const std::string& name)
{
    RegKey key;
    RegStatus s = regOpenKey(parent, name, RegAccess::ReadWrite, key);
    if (s == RegStatus::NotFound) return RegStatus::Ok;
    if (s != RegStatus::Ok) return s;
    std::string sub;
    // Always the first: each one goes before the next is asked for.
    while ((s = regEnumKey(key, 0, sub)) == RegStatus::Ok) {
        s = deleteKeyTree(key, sub);
        if (s != RegStatus::Ok) return s;
    }
    if (s != RegStatus::NoMoreItems) return s;
    s = regDeleteKey(parent, name);
    return s == RegStatus::NotFound ? RegStatus::Ok : s;
}

}  // namespace com
