#pragma once

#include <string>

#include "platform/win/Registry.h"
#include "testing/TestSupport.h"

namespace testsupport {

// The registry store of platform/win in a temporary folder while this lives.
// It is the default store for a data home of `dataHome()`, so a child process
// started with XDG_DATA_HOME set to it uses the same store.
struct TempRegistryStore {
    TempDir dir{"registry-store"};
    TempRegistryStore() { win::setRegistryStoreRoot(path()); }
    ~TempRegistryStore() { win::setRegistryStoreRoot(""); }
    TempRegistryStore(const TempRegistryStore&) = delete;
    TempRegistryStore& operator=(const TempRegistryStore&) = delete;
    std::string dataHome() const { return dir.path.string(); }
    std::string path() const { return (dir.path / "tracker" / "registry").string(); }
};

}  // namespace testsupport
