#pragma once

#include <string>

#include "platform/com/ComObject.h"
#include "platform/com/OAIdl.h"

// The plug-in's COM class, its type library "TolvaneTrovixLib" and its
// registry script.

// The plug-in's own interface: dual, without members.
struct ITolvaneTrovixPlugin : IDispatch {
protected:
    ~ITolvaneTrovixPlugin() = default;
};
constexpr IID IID_ITolvaneTrovixPlugin{0x3FFFAAD1, 0xE976, 0x4B2E,
                                       {0x9B, 0x5C, 0x6E, 0x26, 0xA3, 0x42, 0x55, 0x04}};
constexpr CLSID CLSID_TolvaneTrovixPlugin{0xF72F7C11, 0x175A, 0x4F8B,
                                          {0xB2, 0x9F, 0x6C, 0x45, 0x64, 0xC7, 0xAD, 0xE2}};
constexpr GUID LIBID_TolvaneTrovixLib{0x4EE80968, 0x06A6, 0x4160,
                                      {0xB4, 0x48, 0x09, 0x50, 0xA5, 0x6A, 0x62, 0x8F}};

namespace tvp {

constexpr const char* kProgId = "TolvaneTrovix.TolvaneTrovixPlugin.1";
constexpr const char* kVersionIndependentProgId = "TolvaneTrovix.TolvaneTrovixPlugin";

// The plug-in library's module: its lock count and its one class.
com::ServerModule& pluginModule();
// The library of 64-bit Windows: ITolvaneTrovixPlugin, the host interfaces
// the class implements, and the class.
const com::tlb::Library& typeLibrary();
// The class's keys, and the Interface keys of its dual interface.
const com::RegistryScript& registryScript();
// ITolvaneTrovixPlugin's type information, from the registered library.
com::TypeInfoHolder& pluginTypeInfo();

// Registration of the class and of the type library embedded in the file
// at `modulePath` (HKEY_CLASSES_ROOT of the registry store), and its removal.
HRESULT registerServer(const std::string& modulePath);
HRESULT unregisterServer();

}  // namespace tvp
