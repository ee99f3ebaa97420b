#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/com/Comdef.h"
#include "platform/win/Registry.h"

// Registry scripts of in-process servers, as tables in code, and the reading
// of HKEY_CLASSES_ROOT by path.
namespace com {

struct ScriptValue {
    std::string name;
    std::string text;
};

// One key of a script: its path under HKEY_CLASSES_ROOT ("CLSID\{...}\X"),
// its default value (none when `hasDefault` is false) and named string values.
// A key marked `neverRemoved` stays at removal (its listed sub-keys go); one
// marked `replacedWhole` is deleted with all it holds before it is written
// again. Parents come before their sub-keys.
struct ScriptKey {
    std::string path;
    bool hasDefault = false;
    std::string defaultText;
    std::vector<ScriptValue> values;
    bool neverRemoved = false;
    bool replacedWhole = false;
};

using RegistryScript = std::vector<ScriptKey>;
// Variables of a script: "%NAME%" in a text becomes the value of "NAME"
// ("MODULE": the library's full path).
using ScriptVariables = std::map<std::string, std::string>;

std::string expandVariables(const std::string& text, const ScriptVariables& variables);

// Writes the script's keys and values. Stops at the first failure and
// answers it (E_ACCESSDENIED, or E_FAIL when the store cannot be written).
HRESULT registerScript(const RegistryScript& script, const ScriptVariables& variables);
// Deletes the script's keys, sub-keys first, but those never removed; keys
// already missing are no failure.
HRESULT unregisterScript(const RegistryScript& script);

// The result code of a registry status.
HRESULT registryResult(win::RegStatus status);

// The key at `path` ("A\B\C") under HKEY_CLASSES_ROOT, opened for reading;
// null when missing.
win::RegKey openClassesRootPath(const std::string& path);
// A string value of that key ("": its default value); false when missing.
bool readClassesRootString(const std::string& path, const std::string& name, std::string& text);
// Deletes the sub-key `name` of `parent` with everything below it; Ok when
// it is missing.
win::RegStatus deleteKeyTree(const win::RegKey& parent, const std::string& name);

}  // namespace com
