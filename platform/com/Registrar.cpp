#include "platform/com/Registrar.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "platform/com/ComLogger.h"
#include "platform/win/Registry.h"

namespace com {

namespace {

using win::RegAccess;
using win::RegKey;
using win::RegStatus;

HRESULT fromStatus(RegStatus status)
{
    switch (status) {
    case RegStatus::Ok: return S_OK;
    case RegStatus::NotFound: return static_cast<HRESULT>(0x80070002);  // file not found
    case RegStatus::AccessDenied:
    case RegStatus::StoreError: return E_ACCESSDENIED;
    default: return E_FAIL;
    }
}

std::vector<std::string> split(const std::string& path)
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

RegStatus openPath(const std::string& path, RegAccess access, bool create, RegKey& key)
{
    key = RegKey::root(win::RegRoot::ClassesRoot);
    for (const std::string& level : split(path)) {
        const RegStatus s = create ? win::regCreateKey(key, level, access, key)
                                   : win::regOpenKey(key, level, access, key);
        if (s != RegStatus::Ok) return s;
    }
    return RegStatus::Ok;
}

RegStatus deleteTree(const RegKey& parent, const std::string& name)
{
    RegKey key;
    RegStatus s = win::regOpenKey(parent, name, RegAccess::ReadWrite, key);
    if (s != RegStatus::Ok) return s;
    std::string child;
    while (win::regEnumKey(key, 0, child) == RegStatus::Ok) {
        s = deleteTree(key, child);
        if (s != RegStatus::Ok) return s;
    }
    return win::regDeleteKey(parent, name);
}

std::string expand(const std::string& text, const std::map<std::string, std::string>& replacements)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            const size_t end = text.find('%', i + 1);
            if (end != std::string::npos) {
                auto r = replacements.find(text.substr(i + 1, end - i - 1));
                if (r != replacements.end()) {
                    out += r->second;
                    i = end;
                    continue;
                }
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

namespace detail {

HRESULT deleteKeyTree(const std::string& parentPath, const std::string& name)
{
    RegKey parent;
    RegStatus s = openPath(parentPath, RegAccess::ReadWrite, false, parent);
    if (s == RegStatus::Ok) s = deleteTree(parent, name);
    return fromStatus(s);
}

HRESULT createClassKey(const std::string& path, const std::string* value)
{
    RegKey key;
    RegStatus s = openPath(path, RegAccess::ReadWrite, true, key);
    if (s == RegStatus::Ok && value) s = win::regSetString(key, "", *value);
    return fromStatus(s);
}

HRESULT setClassValue(const std::string& path, const std::string& name, const std::string& value)
{
    RegKey key;
    RegStatus s = openPath(path, RegAccess::ReadWrite, true, key);
    if (s == RegStatus::Ok) s = win::regSetString(key, name, value);
    return fromStatus(s);
}

bool readClassValue(const std::string& path, const std::string& name, std::string& value)
{
    RegKey key;
    if (openPath(path, RegAccess::Read, false, key) != RegStatus::Ok) return false;
    win::RegValue v;
    if (win::regQueryValue(key, name, v) != RegStatus::Ok || v.type != win::RegValueType::String)
        return false;
    value.assign(v.data.begin(), v.data.end());
    while (!value.empty() && value.back() == '\0') value.pop_back();
    return true;
}

bool classKeyExists(const std::string& path)
{
    RegKey key;
    return openPath(path, RegAccess::Read, false, key) == RegStatus::Ok;
}

std::vector<std::string> classSubKeys(const std::string& path)
{
    std::vector<std::string> names;
    RegKey key;
    if (openPath(path, RegAccess::Read, false, key) != RegStatus::Ok) return names;
    std::string name;
    for (std::uint32_t i = 0; win::regEnumKey(key, i, name) == RegStatus::Ok; ++i) names.push_back(name);
    return names;
}

}  // namespace detail

HRESULT updateRegistry(const RegistryScript& script, bool registering,
                       const std::map<std::string, std::string>& replacements)
{
    if (registering) {
        for (const RegistryKey& k : script) {
            const std::string path = expand(k.path, replacements);
            if (k.forceRemove) {
                const size_t cut = path.rfind('\\');
                const HRESULT hr = cut == std::string::npos ? detail::deleteKeyTree("", path)
                                                            : detail::deleteKeyTree(path.substr(0, cut),
                                                                                    path.substr(cut + 1));
                if (FAILED(hr) && hr != static_cast<HRESULT>(0x80070002)) return hr;
            }
            const std::string value = expand(k.defaultValue, replacements);
            HRESULT hr = detail::createClassKey(path, k.hasDefault ? &value : nullptr);
            for (const auto& [name, text] : k.values) {
                if (FAILED(hr)) break;
                hr = detail::setClassValue(path, name, expand(text, replacements));
            }
            if (FAILED(hr)) {
                LOG4CPLUS_WARN(logger(), "registry script: cannot write HKCR\\" << path);
                return hr;
            }
        }
        return S_OK;
    }
    HRESULT first = S_OK;
    for (auto k = script.rbegin(); k != script.rend(); ++k) {
        if (k->noRemove) continue;
        const std::string path = expand(k->path, replacements);
        const size_t cut = path.rfind('\\');
        const HRESULT hr = cut == std::string::npos
                               ? detail::deleteKeyTree("", path)
                               : detail::deleteKeyTree(path.substr(0, cut), path.substr(cut + 1));
        if (FAILED(hr) && hr != static_cast<HRESULT>(0x80070002) && SUCCEEDED(first)) first = hr;
    }
    return first;
}

}  // namespace com
