/*
 * Checks the installer calls from registration to lookup, and the summary calls from opening a
 * package file to closing its handle. GoogleTest builds the fixture anew for every test, so a test
 * registers the products and writes the packages it needs itself. Results are compared with the
 * error codes, and also with the returned lengths and the buffer contents, since a call that
 * reports ERROR_MORE_DATA still has to leave a cut text and the full length behind.
 */
#include "platform/msi/Msi.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/RegistryTestSupport.h"

using namespace msi;

namespace {

struct MsiTest : ::testing::Test {
    testsupport::TempRegistryStore store;
    testsupport::TempDir files{"msi-test"};

    // Binary mode keeps "\r\n" in `text` as it is. The stream is a temporary, closed at the end of
    // its statement, so the file is complete when the path is returned. A name used twice
    // overwrites the earlier file.
    std::string package(const std::string& name, const std::string& text)
    {
        const std::string path = files / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

// Asks for index 0, 1, 2 and so on until a call does not succeed. The result that ended the loop
// is checked too, so a list cut short by another error fails the test instead of passing as a
// short list.
std::vector<std::string> enumerate()
{
    std::vector<std::string> codes;
    char buf[kProductCodeLength + 1];
    UINT r;
    for (DWORD i = 0; (r = MsiEnumProducts(i, buf)) == ERROR_SUCCESS; ++i) codes.push_back(buf);
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, r);
    EXPECT_EQ(259u, r);
    return codes;
}

TEST_F(MsiTest, ProductsEnumerateInRegistrationOrderUntilNoMoreItems)
{
    EXPECT_TRUE(enumerate().empty());  // no installer key at all
    for (const char* code : {"{B-2}", "{A-1}", "{C-3}"})
        ASSERT_EQ(ERROR_SUCCESS, registerProduct(code, "Name", "pkg", "/loc/"));
    // Registering a known code again must keep its place: {A-1} stays second in the list below,
    // and its new name is read back further down.
    ASSERT_EQ(ERROR_SUCCESS, registerProduct("{A-1}", "Renamed", "pkg", "/loc/"));  // replaces
    EXPECT_EQ((std::vector<std::string>{"{B-2}", "{A-1}", "{C-3}"}), enumerate());
    ASSERT_EQ(ERROR_SUCCESS, unregisterProduct("{B-2}"));
    EXPECT_EQ(ERROR_UNKNOWN_PRODUCT, unregisterProduct("{B-2}"));
    EXPECT_EQ((std::vector<std::string>{"{A-1}", "{C-3}"}), enumerate());

    char buf[64] = "";
    DWORD n = sizeof buf;
    // The code is given in lower case although it was registered as {A-1}: the lookup ignores
    // case.
    ASSERT_EQ(ERROR_SUCCESS, MsiGetProductInfo("{a-1}", "ProductName", buf, &n));
    EXPECT_STREQ("Renamed", buf);
    EXPECT_EQ(7u, n);
    EXPECT_EQ(ERROR_INVALID_PARAMETER, registerProduct("", "x", "y", "z"));
    // 39 characters is one more than kProductCodeLength allows.
    EXPECT_EQ(ERROR_INVALID_PARAMETER, registerProduct(std::string(39, 'x'), "x", "y", "z"));
}

TEST_F(MsiTest, ProductInfoFollowsTheBufferRule)
{
    ASSERT_EQ(ERROR_SUCCESS, registerProduct("{P}", "Inspect Suite A 2024", "/pkg/a.msi", "/opt/a/"));
    struct Case {
        DWORD size;
        UINT result;
        const char* text;
    };
    // "Inspect Suite A 2024" is 20 characters.
    for (const Case& c : {Case{21, ERROR_SUCCESS, "Inspect Suite A 2024"},
                          Case{20, ERROR_MORE_DATA, "Inspect Suite A 202"},
                          Case{5, ERROR_MORE_DATA, "Insp"},
                          Case{1, ERROR_MORE_DATA, ""}}) {
        // The buffer is larger than the largest size tried (21), so buf[c.size] is a valid element
        // just past the announced end. It must keep its '#', whatever the call writes before it.
        char buf[32];
        std::fill(std::begin(buf), std::end(buf), '#');
        DWORD n = c.size;
        EXPECT_EQ(c.result, MsiGetProductInfo("{P}", "ProductName", buf, &n)) << c.size;
        EXPECT_STREQ(c.text, buf) << c.size;
        EXPECT_EQ(20u, n) << c.size;
        EXPECT_EQ('#', buf[c.size]) << "wrote past the buffer of " << c.size;
    }
    char buf[4] = "abc";
    DWORD n = 0;
    // With size 0 there is no room even for the terminator, so the old text "abc" must survive
    // while n still gets the 10 characters of "/pkg/a.msi".
    EXPECT_EQ(ERROR_MORE_DATA, MsiGetProductInfo("{P}", "LocalPackage", buf, &n));
    EXPECT_STREQ("abc", buf);
    EXPECT_EQ(10u, n);
    n = 0;
    EXPECT_EQ(ERROR_SUCCESS, MsiGetProductInfo("{P}", "InstallLocation", nullptr, &n));
    EXPECT_EQ(7u, n);

    n = sizeof buf;
    EXPECT_EQ(ERROR_UNKNOWN_PRODUCT, MsiGetProductInfo("{Q}", "ProductName", buf, &n));
    EXPECT_EQ(ERROR_UNKNOWN_PROPERTY, MsiGetProductInfo("{P}", "Version", buf, &n));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, MsiGetProductInfo(nullptr, "ProductName", buf, &n));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, MsiGetProductInfo("{P}", nullptr, buf, &n));
}

TEST_F(MsiTest, SummaryInformationOfAPackageFile)
{
    // The text mixes a "\r\n" ending, an empty line and a value with a semicolon; none of them may
    // keep the package from opening.
    const std::string path = package("a.msi", "2=Title\r\n\n7=x64;1033\n9={code}\n");
    MSIHANDLE h = 0;
    ASSERT_EQ(ERROR_SUCCESS, MsiGetSummaryInformation(0, path.c_str(), 0, &h));
    ASSERT_NE(0u, h);
    char buf[16];
    DWORD n = sizeof buf;
    UINT type = 99;
    EXPECT_EQ(ERROR_SUCCESS, MsiSummaryInfoGetProperty(h, PID_TEMPLATE, &type, nullptr, nullptr, buf, &n));
    EXPECT_STREQ("x64;1033", buf);
    EXPECT_EQ(VT_LPSTR, type);
    // Four characters hold "x64" and the terminator, while n reports the 8 of "x64;1033".
    n = 4;
    EXPECT_EQ(ERROR_MORE_DATA, MsiSummaryInfoGetProperty(h, 7, &type, nullptr, nullptr, buf, &n));
    EXPECT_STREQ("x64", buf);
    EXPECT_EQ(8u, n);
    n = sizeof buf;
    // `type` still holds VT_LPSTR from the call before, so VT_EMPTY shows that it is written for
    // an absent property too.
    EXPECT_EQ(ERROR_SUCCESS, MsiSummaryInfoGetProperty(h, 14, &type, nullptr, nullptr, buf, &n));
    EXPECT_EQ(VT_EMPTY, type);
    EXPECT_STREQ("", buf);
    EXPECT_EQ(ERROR_SUCCESS, MsiCloseHandle(h));
    EXPECT_EQ(ERROR_INVALID_HANDLE, MsiCloseHandle(h));
    EXPECT_EQ(ERROR_INVALID_HANDLE, MsiSummaryInfoGetProperty(h, 7, &type, nullptr, nullptr, buf, &n));
}

TEST_F(MsiTest, MissingOrMalformedPackagesOpenNoSummary)
{
    // Starts nonzero so that the check for 0 below proves that a failed open resets the handle.
    MSIHANDLE h = 77;
    EXPECT_EQ(ERROR_INSTALL_PACKAGE_OPEN_FAILED,
              MsiGetSummaryInformation(0, (files / "none.msi").c_str(), 0, &h));
    EXPECT_EQ(0u, h);
    // In turn: no '=', an empty id, an id that is not a number, and an id of ten digits.
    for (const char* text : {"7x64\n", "=x64\n", "seven=x64\n", "1234567890=x\n"}) {
        const std::string path = package("bad.msi", text);
        EXPECT_EQ(ERROR_INSTALL_PACKAGE_INVALID, MsiGetSummaryInformation(0, path.c_str(), 0, &h)) << text;
    }
    // A directory exists but cannot be read as a package, which counts as a failed open, not as an
    // invalid package.
    EXPECT_EQ(ERROR_INSTALL_PACKAGE_OPEN_FAILED, MsiGetSummaryInformation(0, files.path.c_str(), 0, &h));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, MsiGetSummaryInformation(0, nullptr, 0, &h));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, MsiGetSummaryInformation(0, "x", 0, nullptr));
}

}  // namespace
