#pragma once

#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>
#include <stdlib.h>

#include <boost/filesystem.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/mishap/Error.h"
#include "platform/win/Registry.h"
#include "testing/TestSupport.h"

namespace admintest {

using testsupport::errorMessage;
using testsupport::LogCapture;
using testsupport::messageOf;

// A temporary folder of its own, removed at the end.
struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("admin-test") {}
};

// Points the registry store at a temporary folder for one test.
struct RegistryFixture : ::testing::Test {
    TempDir dir;
    void SetUp() override { win::setRegistryStoreRoot(dir / "registry"); }
    void TearDown() override { win::setRegistryStoreRoot(""); }

    // The key at `path` under `root`, opened for reading; null when missing.
    static win::RegKey find(win::RegRoot root, const std::vector<std::string>& path)
    {
        win::RegKey key = win::RegKey::root(root);
        for (const auto& name : path)
            if (win::regOpenKey(key, name, win::RegAccess::Read, key) != win::RegStatus::Ok)
                return win::RegKey();
        return key;
    }
    static win::RegKey make(win::RegRoot root, const std::vector<std::string>& path)
    {
        win::RegKey key = win::RegKey::root(root);
        for (const auto& name : path)
            EXPECT_EQ(win::RegStatus::Ok,
                      win::regCreateKey(key, name, win::RegAccess::ReadWrite, key));
        return key;
    }
    static std::string text(const win::RegKey& key, const std::string& name)
    {
        win::RegValue v;
        if (win::regQueryValue(key, name, v) != win::RegStatus::Ok) return "<missing>";
        return std::string(v.data.begin(), v.data.end());
    }
};

}  // namespace admintest
