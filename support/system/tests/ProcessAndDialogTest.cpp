#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <string>

#include "platform/win/FolderPicker.h"
#include "platform/win/Registry.h"
#include "support/system/PathDialog.h"
#include "support/system/ProcessCount.h"
#include "support/system/tests/TestFiles.h"

namespace {

// Name of this test program, as the process table knows it.
std::string ownProgramName()
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Registry redirected to a temporary store and a scripted dialog, for one test.
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        win::setRegistryStoreRoot(_dir.path().string());
        win::setFolderPicker([this](const std::string& title, const std::string& initial) {
            _titles.push_back(title);
            _initials.push_back(initial);
            return _answer;
        });
    }
    void TearDown() override
    {
        win::setFolderPicker({});
        win::setRegistryStoreRoot("");
    }

    systest::TempDir _dir;
    std::optional<std::string> _answer;
    std::vector<std::string> _titles, _initials;
};

}  // namespace

TEST(ProcessCountTest, CountsProgramsByNameIgnoringCase)
{
    const std::string own = ownProgramName();
    ASSERT_FALSE(own.empty());
    std::string upper = own;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_GE(sys::getNbProcByName(own.c_str()), 1);
    // Other runs of this test program may start or end between two counts
    // (tests run in parallel): the counts must agree once they hold still.
    bool agreed = false;
    for (int attempt = 0; attempt < 50 && !agreed; ++attempt) {
        const int before = sys::getNbProcByName(own.c_str());
        const int other = sys::getNbProcByName(upper.c_str());
        agreed = other == before && sys::getNbProcByName(own.c_str()) == before;
    }
    EXPECT_TRUE(agreed);
    EXPECT_EQ(sys::getNbProcByName("no-such-program-here.exe"), 0);
}

TEST(ProcessCountTest, InvalidNamesGiveTheErrorCode)
{
    EXPECT_EQ(sys::getNbProcByName(""), 632);
    EXPECT_EQ(sys::getNbProcByName(nullptr), 632);
    EXPECT_EQ(sys::getNbProcByName(std::string(261, 'a').c_str()), 632);
    EXPECT_EQ(sys::getNbProcByName(std::string(260, 'a').c_str()), 0);
}

TEST_F(DialogFixture, CancelLeavesThePathAlone)
{
    std::string path = "kept";
    EXPECT_FALSE(sys::pickPath(path, "Choose"));
    EXPECT_EQ(path, "kept");
    ASSERT_EQ(_titles.size(), 1u);
    EXPECT_EQ(_titles[0], "Choose");
    EXPECT_EQ(_initials[0], "");
}

TEST_F(DialogFixture, ConfirmedFolderEndsWithSeparatorAndIsRemembered)
{
    std::string path;
    _answer = "/data/measures";
    EXPECT_TRUE(sys::pickPath(path, "First"));
    EXPECT_EQ(path, "/data/measures/");

    _answer = "/data/other/";
    EXPECT_TRUE(sys::pickPath(path, "Second"));
    EXPECT_EQ(path, "/data/other/");
    ASSERT_EQ(_initials.size(), 2u);
    EXPECT_EQ(_initials[1], "/data/measures");

    // Kept in the current user's store under WENDRIX/SYSTEM.
    win::RegKey key = win::RegKey::root(win::RegRoot::CurrentUser);
    ASSERT_EQ(win::regOpenKey(key, "WENDRIX", win::RegAccess::Read, key), win::RegStatus::Ok);
    ASSERT_EQ(win::regOpenKey(key, "SYSTEM", win::RegAccess::Read, key), win::RegStatus::Ok);
    win::RegValue value;
    ASSERT_EQ(win::regQueryValue(key, "BROWSEINFO", value), win::RegStatus::Ok);
    EXPECT_EQ(value.type, win::RegValueType::Binary);
    EXPECT_EQ(std::string(value.data.begin(), value.data.end()), "/data/other/");

    _answer = std::string();
    path = "kept";
    EXPECT_FALSE(sys::pickPath(path, "Empty answer"));
    EXPECT_EQ(path, "kept");
}

TEST(PathDialogTest, WithoutADialogEveryRequestIsCancelled)
{
    systest::TempDir dir;
    win::setRegistryStoreRoot(dir.path().string());
    std::string path = "kept";
    EXPECT_FALSE(sys::pickPath(path, "Nobody answers"));
    EXPECT_EQ(path, "kept");
    win::setRegistryStoreRoot("");
}
