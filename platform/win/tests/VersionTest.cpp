/*
 * Checks the version-information calls against resources registered in memory under a file name.
 * Each test fills a VersionResource and holds it in a VersionResourceRegistration, whose lifetime
 * decides what a lookup finds. A helper then fetches the block by size and content, and
 * VerQueryValueA hands out pointers into that block, so the block must outlive the values read
 * from it.
 */
#include "platform/win/Version.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/LastError.h"

namespace {

// Asks for the size first, since the second call needs a buffer that large; an unknown file gives
// size 0 and so an empty block.
std::vector<unsigned char> versionBlockOf(const char* file)
{
    const win::DWORD size = win::GetFileVersionInfoSizeA(file, nullptr);
    std::vector<unsigned char> block(size);
    if (size != 0) {
        EXPECT_TRUE(win::GetFileVersionInfoA(file, 0, size, block.data()));
    }
    return block;
}

TEST(VersionBlocks, QueriesOfABlock)
{
    win::VersionResource r;
    // The four parts are packed as 16-bit halves, high half first: part 0 = 3 gives 0x00030000 in
    // the MS word, part 3 = 9 gives 0x00000009 in the LS word.
    r.fileVersion[0] = 3;
    r.fileVersion[3] = 9;
    r.translations = {{0x040c, 0x04b0}};
    // The table's key is the translation pair in hex, language then code page: 0x040c and 0x04b0
    // give 040c04b0.
    r.stringTables["040c04b0"] = {{"ProductName", "Tracker"}, {"Comments", ""}};
    const win::VersionResourceRegistration registration("Queried.exe", r);

    std::vector<unsigned char> block = versionBlockOf("Queried.exe");
    ASSERT_FALSE(block.empty());
    void* value = nullptr;
    win::UINT length = 0;
    ASSERT_TRUE(win::VerQueryValueA(block.data(), "\\", &value, &length));
    EXPECT_EQ(sizeof(win::VS_FIXEDFILEINFO), length);
    const auto* fixed = static_cast<const win::VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(0xFEEF04BDu, fixed->dwSignature);
    EXPECT_EQ(0x00030000u, fixed->dwFileVersionMS);
    EXPECT_EQ(0x00000009u, fixed->dwFileVersionLS);

    ASSERT_TRUE(win::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    // One translation is two 16-bit words, hence 4 bytes.
    EXPECT_EQ(4u, length);
    EXPECT_EQ(0x040c, static_cast<const win::LANGANDCODEPAGE*>(value)->wLanguage);
    EXPECT_EQ(0x04b0, static_cast<const win::LANGANDCODEPAGE*>(value)->wCodePage);

    ASSERT_TRUE(win::VerQueryValueA(block.data(), "\\stringfileinfo\\040C04B0\\productname", &value,
                                    &length));
    EXPECT_STREQ("Tracker", static_cast<const char*>(value));
    // The length counts the terminating null: 7 letters and 1.
    EXPECT_EQ(8u, length);
    ASSERT_TRUE(
        win::VerQueryValueA(block.data(), "\\StringFileInfo\\040c04b0\\Comments", &value, &length));
    // An empty value is still found, unlike the absent name queried next.
    EXPECT_STREQ("", static_cast<const char*>(value));
    EXPECT_FALSE(win::VerQueryValueA(block.data(), "\\StringFileInfo\\040c04b0\\PrivateBuild",
                                     &value, &length));
    EXPECT_FALSE(win::VerQueryValueA(block.data(), "\\StringFileInfo\\040904e4\\ProductName",
                                     &value, &length));
}

TEST(VersionBlocks, SizesNamesAndErrors)
{
    win::SetLastError(0);
    EXPECT_EQ(0u, win::GetFileVersionInfoSizeA("Missing.exe", nullptr));
    EXPECT_EQ(win::ERROR_RESOURCE_TYPE_NOT_FOUND, win::GetLastError());
    unsigned char small[8];
    EXPECT_FALSE(win::GetFileVersionInfoA("Missing.exe", 0, sizeof small, small));
    EXPECT_EQ(win::ERROR_RESOURCE_TYPE_NOT_FOUND, win::GetLastError());

    win::VersionResource first, second;
    first.fileVersion[0] = 1;
    second.fileVersion[0] = 2;
    const win::VersionResourceRegistration one("Twice.exe", first);
    {
        // The newer registration of a name hides the older one until this scope ends.
        const win::VersionResourceRegistration two("Twice.exe", second);
        // Registered without a directory, yet found by a full path.
        std::vector<unsigned char> block = versionBlockOf("/usr/bin/Twice.exe");
        void* value = nullptr;
        ASSERT_TRUE(win::VerQueryValueA(block.data(), "\\", &value, nullptr));
        EXPECT_EQ(0x00020000u, static_cast<const win::VS_FIXEDFILEINFO*>(value)->dwFileVersionMS);
        EXPECT_FALSE(
            win::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, nullptr));
        // One byte less than the block needs is refused.
        EXPECT_FALSE(win::GetFileVersionInfoA(
            "Twice.exe", 0, static_cast<win::DWORD>(block.size() - 1), block.data()));
        EXPECT_EQ(win::ERROR_INSUFFICIENT_BUFFER, win::GetLastError());
    }
    std::vector<unsigned char> block = versionBlockOf("Twice.exe");
    void* value = nullptr;
    ASSERT_TRUE(win::VerQueryValueA(block.data(), "\\", &value, nullptr));
    EXPECT_EQ(0x00010000u, static_cast<const win::VS_FIXEDFILEINFO*>(value)->dwFileVersionMS);
    EXPECT_EQ(0u,
              win::GetFileVersionInfoSizeA("twice.exe", nullptr));  // file names keep their case
}

}  // namespace
