/*
 * Gives registry tests a store of their own in a temporary folder, with static helpers to build,
 * find and read keys in it. SetUp has to point the store at the folder before a helper runs,
 * because the helpers go through the same win:: calls as other registry code.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/Registry.h"
#include "settings/tests/TestSupport.h"

namespace prefstoretest {

// Points the registry store at a temporary folder and gives the product key
// of an application: <root> SOFTWARE "Tolvane 3D" <app> <version> <domain>.
struct RegistryFixture : ::testing::Test {
    TempDir dir;
    void SetUp() override { win::setRegistryStoreRoot(dir / "registry"); }
    // Runs before dir is destroyed, so the root is changed while the folder still exists.
    void TearDown() override { win::setRegistryStoreRoot(""); }

    static win::RegKey makeKey(win::RegRoot root, const std::vector<std::string>& path)
    {
        win::RegKey key = win::RegKey::root(root);
        // The key is both parent and result, so each turn goes one level down. EXPECT is used
        // because a gtest ASSERT cannot stand in a function that returns a value.
        for (const auto& name : path)
            EXPECT_EQ(win::regCreateKey(key, name, win::RegAccess::ReadWrite, key),
                      win::RegStatus::Ok);
        return key;
    }
    static win::RegKey findKey(win::RegRoot root, const std::vector<std::string>& path)
    {
        win::RegKey key = win::RegKey::root(root);
        // Opens without creating; a level that fails to open gives a default key.
        for (const auto& name : path)
            if (win::regOpenKey(key, name, win::RegAccess::Read, key) != win::RegStatus::Ok)
                return win::RegKey();
        return key;
    }
    // The product key "App" 2.1 CONFIG on the local machine, with its two values.
    static win::RegKey makeProductKey(const std::string& dataPath,
                                      const std::string& version = "2.1")
    {
        win::RegKey key = makeKey(win::RegRoot::LocalMachine,
                                  {"SOFTWARE", "Tolvane 3D", "App", version, "CONFIG"});
        win::regSetString(key, "ServerAppPath", "/opt/tracker/server");
        win::regSetString(key, "Data path", dataPath);
        return key;
    }
    static std::string text(const win::RegKey& key, const std::string& name)
    {
        win::RegValue v;
        // The marker tells a failed query from a value that is present but empty.
        if (win::regQueryValue(key, name, v) != win::RegStatus::Ok) return "<missing>";
        return std::string(v.data.begin(), v.data.end());
    }
    static bool hasValue(const win::RegKey& key, const std::string& name)
    {
        win::RegValue v;
        return win::regQueryValue(key, name, v) == win::RegStatus::Ok;
    }
};

}  // namespace prefstoretest
