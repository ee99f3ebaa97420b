#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/Comdef.h"

// Registry scripts of in-process servers, as tables: each entry a key below
// HKEY_CLASSES_ROOT ("CLSID\\{...}\\InprocServer32"), listed parents first.
// Registration creates every key and writes its values, replacing "%NAME%"
// in them from the replacements ("%MODULE%": the library's full path).
// Removal deletes every key, with what lies below it, that is not marked
// never removed, children first; keys already gone are no error.
namespace com {

struct RegistryKey {
    std::string path;                                         // below HKCR, "\\" between levels
    bool hasDefault = false;
    std::string defaultValue;
    std::vector<std::pair<std::string, std::string>> values;  // named string values
    bool noRemove = false;     // never removed (the key CLSID)
    bool forceRemove = false;  // replaced whole on registration
};
using RegistryScript = std::vector<RegistryKey>;

// The first failure of the store as an HRESULT (E_ACCESSDENIED for a store
// that cannot be written), or S_OK. Registration stops at the first failure;
// removal goes on and answers the first failure.
HRESULT updateRegistry(const RegistryScript& script, bool registering,
                       const std::map<std::string, std::string>& replacements);

namespace detail {
// Deletes `name` below `parent` with everything under it.
HRESULT deleteKeyTree(const std::string& parentPath, const std::string& name);
// Creates the key at `path` below HKCR (every level) and writes its default
// value when `value` is given.
HRESULT createClassKey(const std::string& path, const std::string* value);
HRESULT setClassValue(const std::string& path, const std::string& name, const std::string& value);
// The default (or named) string value of HKCR\path; false when missing.
bool readClassValue(const std::string& path, const std::string& name, std::string& value);
// Whether the key HKCR\path exists.
bool classKeyExists(const std::string& path);
// Sub-key names of HKCR\path.
std::vector<std::string> classSubKeys(const std::string& path);
}  // namespace detail

}  // namespace com
