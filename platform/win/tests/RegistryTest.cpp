/*
 * Exercises the registry functions against real hive files in a temporary folder. The fixture sets
 * the process-wide store root before each of its tests and resets it afterwards, so tests share
 * that setting but no content. A RegKey acts as a root, a path and an access right, not as an open
 * object: operations go to the hive file, so a handle sees what another process wrote and answers
 * NotFound once its key is deleted. The last checks cover where the store lies and which file each
 * root uses.
 */
#include "platform/win/Registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace win;

namespace {

// A store root of its own for each test.
struct RegistryTest : ::testing::Test {
    fs::path root;

    void SetUp() override
    {
        // Must be a writable array, because mkdtemp replaces the X characters in place with the
        // name it chose.
        char templ[] = "/tmp/win-registry-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(templ));
        root = templ;
        // The store folder itself is not created here; ReadingAnEmptyStoreCreatesNothing depends
        // on that.
        setRegistryStoreRoot((root / "store").string());
    }
    void TearDown() override
    {
        // The root is reset before the folder goes, so later code does not work on a deleted
        // store.
        setRegistryStoreRoot("");
        fs::remove_all(root);
    }

    // Creates the key or opens an existing one. A failure is recorded but does not stop the test,
    // so the caller may get a null key back.
    static RegKey create(const RegKey& parent, const std::string& name,
                         RegAccess access = RegAccess::ReadWrite)
    {
        RegKey key;
        EXPECT_EQ(RegStatus::Ok, regCreateKey(parent, name, access, key)) << name;
        return key;
    }
    // Creates one level at a time, since a name holds a single key and no path: {"SOFTWARE",
    // "Maker"} takes two calls.
    static RegKey createPath(RegRoot r, std::initializer_list<const char*> names)
    {
        RegKey key = RegKey::root(r);
        for (const char* n : names) key = create(key, n);
        return key;
    }
    // The bytes exactly as stored. Strings set through regSetString carry no added terminating
    // zero, so nothing is cut off.
    static std::string text(const RegValue& v) { return std::string(v.data.begin(), v.data.end()); }

    // Read in binary, so a comparison before and after a call notices any changed byte. A missing
    // file gives an empty text.
    std::string hiveText(const char* file) const
    {
        std::ifstream in(root / "store" / file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(RegistryTest, TypedValuesPersistInTheHiveFile)
{
    RegKey key = createPath(RegRoot::CurrentUser, {"SOFTWARE", "Maker", "Product"});
    EXPECT_EQ((std::vector<std::string>{"SOFTWARE", "Maker", "Product"}), key.path());
    EXPECT_TRUE(fs::exists(root / "store" / "current_user.reg"));
    // Writing to one root must not create the file of another.
    EXPECT_FALSE(fs::exists(root / "store" / "local_machine.reg"));

    // Includes a zero and bytes above 0x7F, which a text format could lose or change.
    const std::vector<std::uint8_t> blob{0, 1, 0x7F, 0x80, 0xFF};
    ASSERT_EQ(RegStatus::Ok, regSetString(key, "Name", "two words"));
    ASSERT_EQ(RegStatus::Ok, regSetDword(key, "Count", 0xA1B2C3D4u));
    ASSERT_EQ(RegStatus::Ok, regSetBinary(key, "Blob", blob));

    // A handle opened afresh from the root reads what the file holds.
    RegKey again = RegKey::root(RegRoot::CurrentUser);
    // The handle is parent and result at once, so it steps down one level with each call.
    for (const char* n : {"SOFTWARE", "Maker", "Product"})
        ASSERT_EQ(RegStatus::Ok, regOpenKey(again, n, RegAccess::Read, again));
    RegValue v;
    ASSERT_EQ(RegStatus::Ok, regQueryValue(again, "Name", v));
    EXPECT_EQ(RegValueType::String, v.type);
    EXPECT_EQ("two words", text(v));
    ASSERT_EQ(RegStatus::Ok, regQueryValue(again, "Count", v));
    EXPECT_EQ(RegValueType::Dword, v.type);
    EXPECT_EQ((std::vector<std::uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}), v.data);  // little-endian
    ASSERT_EQ(RegStatus::Ok, regQueryValue(again, "Blob", v));
    EXPECT_EQ(RegValueType::Binary, v.type);
    EXPECT_EQ(blob, v.data);
    EXPECT_EQ(RegStatus::NotFound, regQueryValue(again, "Missing", v));

    // The failed query for "Missing" above must not have added a value, so the count stays at
    // three.
    RegKeyInfo info;
    ASSERT_EQ(RegStatus::Ok, regQueryInfoKey(again, info));
    EXPECT_EQ(0u, info.subKeyCount);
    EXPECT_EQ(3u, info.valueCount);
    EXPECT_EQ(5u, info.maxValueNameLength);  // "Count"
}

// The spelling of the first creation is kept: a later open or write in another case finds the same
// entry and does not rename it.
TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirSpelling)
{
    RegKey key = createPath(RegRoot::CurrentUser, {"Software", "Tools"});
    RegKey opened;
    ASSERT_EQ(RegStatus::Ok,
              regOpenKey(RegKey::root(RegRoot::CurrentUser), "SOFTWARE", RegAccess::Read, opened));
    EXPECT_EQ(std::vector<std::string>{"Software"}, opened.path());
    // Creating "software" opens the existing "Software"; the count of one subkey, "Tools", shows
    // that it is not a new, empty key.
    RegKey same = create(RegKey::root(RegRoot::CurrentUser), "software");  // no second key
    RegKeyInfo info;
    ASSERT_EQ(RegStatus::Ok, regQueryInfoKey(same, info));
    EXPECT_EQ(1u, info.subKeyCount);

    ASSERT_EQ(RegStatus::Ok, regSetString(key, "Width", "1"));
    ASSERT_EQ(RegStatus::Ok, regSetDword(key, "WIDTH", 2));  // replaces, type too
    ASSERT_EQ(RegStatus::Ok, regQueryInfoKey(key, info));
    EXPECT_EQ(1u, info.valueCount);
    RegValue v;
    // Only the type and data were replaced by the second write; the name is still "Width".
    ASSERT_EQ(RegStatus::Ok, regEnumValue(key, 0, v));
    EXPECT_EQ("Width", v.name);
    EXPECT_EQ(RegValueType::Dword, v.type);
}

// Access belongs to the handle, not to the key, so the same key can be changed through writable
// and refused through readOnly.
TEST_F(RegistryTest, ReadOnlyHandlesRefuseEveryChange)
{
    RegKey writable = createPath(RegRoot::LocalMachine, {"SOFTWARE", "Existing"});
    ASSERT_EQ(RegStatus::Ok, regSetString(writable, "Kept", "old"));
    // Taken after the setup writes; comparing with it later shows that refused calls did not touch
    // the file at all.
    const std::string before = hiveText("local_machine.reg");

    RegKey software;
    ASSERT_EQ(RegStatus::Ok, regOpenKey(RegKey::root(RegRoot::LocalMachine), "SOFTWARE",
                                        RegAccess::Read, software));
    RegKey readOnly;
    ASSERT_EQ(RegStatus::Ok, regOpenKey(software, "Existing", RegAccess::Read, readOnly));
    EXPECT_EQ(RegAccess::Read, readOnly.access());

    RegKey result;
    EXPECT_EQ(RegStatus::AccessDenied, regSetString(readOnly, "Kept", "new"));
    EXPECT_EQ(RegStatus::AccessDenied, regSetDword(readOnly, "N", 1));
    EXPECT_EQ(RegStatus::AccessDenied, regSetBinary(readOnly, "B", {}));
    EXPECT_EQ(RegStatus::AccessDenied, regCreateKey(software, "New", RegAccess::ReadWrite, result));
    // A refused creation must not leave a usable handle in the result.
    EXPECT_TRUE(result.isNull());
    // Deleting needs write access on the parent, because it is the parent's list of keys that
    // changes.
    EXPECT_EQ(RegStatus::AccessDenied, regDeleteKey(software, "Existing"));
    EXPECT_EQ(before, hiveText("local_machine.reg"));

    // Creating what exists only opens it, with the access asked for.
    ASSERT_EQ(RegStatus::Ok, regCreateKey(software, "EXISTING", RegAccess::ReadWrite, result));
    // The parent is read-only, yet this handle may write, since nothing had to be created in the
    // parent.
    EXPECT_EQ(RegAccess::ReadWrite, result.access());
    EXPECT_EQ(before, hiveText("local_machine.reg"));
}

// The store folder appears with the first write, so a program that only reads leaves no trace on
// disk.
TEST_F(RegistryTest, ReadingAnEmptyStoreCreatesNothing)
{
    RegKey key;
    EXPECT_EQ(RegStatus::NotFound,
              regOpenKey(RegKey::root(RegRoot::CurrentUser), "SOFTWARE", RegAccess::Read, key));
    EXPECT_TRUE(key.isNull());
    EXPECT_FALSE(fs::exists(root / "store"));
}

TEST_F(RegistryTest, BadHandlesAndNames)
{
    // A default-constructed RegKey is the null handle, which each function must refuse before it
    // looks at the other arguments.
    RegKey null;
    RegKey result;
    RegValue v;
    RegKeyInfo info;
    EXPECT_EQ(RegStatus::InvalidHandle, regOpenKey(null, "a", RegAccess::Read, result));
    EXPECT_EQ(RegStatus::InvalidHandle, regCreateKey(null, "a", RegAccess::Read, result));
    EXPECT_EQ(RegStatus::InvalidHandle, regSetString(null, "a", "b"));
    EXPECT_EQ(RegStatus::InvalidHandle, regQueryValue(null, "a", v));
    EXPECT_EQ(RegStatus::InvalidHandle, regQueryInfoKey(null, info));
    EXPECT_EQ(RegStatus::InvalidHandle, regCloseKey(null));

    const RegKey top = RegKey::root(RegRoot::CurrentUser);
    // An empty name, one with a backslash (the separator of registry paths) and one of 256
    // characters, which is too long.
    for (const std::string& bad : {std::string(), std::string("a\\b"), std::string(256, 'k')})
        EXPECT_EQ(RegStatus::InvalidName, regCreateKey(top, bad, RegAccess::ReadWrite, result));
    // A forward slash is an ordinary character of a key name.
    RegKey slash = create(top, "WENDRIX/SYSTEM");
    EXPECT_EQ(std::vector<std::string>{"WENDRIX/SYSTEM"}, slash.path());

    // Closing a copy sets only that copy to null; the handle it was copied from stays usable.
    RegKey copy = slash;
    EXPECT_EQ(RegStatus::Ok, regCloseKey(copy));
    EXPECT_TRUE(copy.isNull());
    EXPECT_FALSE(slash.isNull());
}

// Values are listed in the order in which they were first written, not sorted. Writing "ALPHA"
// replaces "alpha" in its place, so it neither moves to the end nor changes its spelling.
TEST_F(RegistryTest, EnumerationKeepsFirstWriteOrder)
{
    RegKey key = createPath(RegRoot::CurrentUser, {"K"});
    for (const char* n : {"zeta", "alpha", "mid"})
        ASSERT_EQ(RegStatus::Ok, regSetString(key, n, n));
    ASSERT_EQ(RegStatus::Ok, regSetString(key, "ALPHA", "again"));
    std::vector<std::string> names;
    RegValue v;
    // Indexes start at 0 and rise by one until NoMoreItems, which is the normal end of an
    // enumeration and is checked apart from real errors.
    std::uint32_t i = 0;
    RegStatus s;
    while ((s = regEnumValue(key, i++, v)) == RegStatus::Ok) names.push_back(v.name);
    EXPECT_EQ(RegStatus::NoMoreItems, s);
    EXPECT_EQ((std::vector<std::string>{"zeta", "alpha", "mid"}), names);
}

// Deleting a key closes the gap, so later keys move up: after "alpha" is gone "Mid" has index 1,
// and "Last" is added at the end. A loop that deletes while it counts upwards would skip keys.
TEST_F(RegistryTest, SubKeyEnumerationKeepsCreationOrderAcrossDeletes)
{
    RegKey parent = createPath(RegRoot::LocalMachine, {"P"});
    for (const char* n : {"Zed", "alpha", "Mid"}) create(parent, n);
    create(parent, "ZED");  // opens the existing key
    ASSERT_EQ(RegStatus::Ok, regDeleteKey(parent, "alpha"));
    create(parent, "Last");
    auto names = [&] {
        std::vector<std::string> out;
        std::string name;
        std::uint32_t i = 0;
        RegStatus s;
        while ((s = regEnumKey(parent, i++, name)) == RegStatus::Ok) out.push_back(name);
        EXPECT_EQ(RegStatus::NoMoreItems, s);
        return out;
    };
    EXPECT_EQ((std::vector<std::string>{"Zed", "Mid", "Last"}), names());
    // An index past the end must leave the caller's string as it was.
    std::string name = "kept";
    EXPECT_EQ(RegStatus::NoMoreItems, regEnumKey(parent, 99, name));
    EXPECT_EQ("kept", name);
    EXPECT_EQ(RegStatus::InvalidHandle, regEnumKey(RegKey(), 0, name));
}

TEST_F(RegistryTest, DeleteKeyNeedsALeafAndStalesItsHandles)
{
    RegKey parent = createPath(RegRoot::CurrentUser, {"P"});
    RegKey child = create(parent, "Child");
    create(child, "Grandchild");
    ASSERT_EQ(RegStatus::Ok, regSetString(child, "v", "x"));

    // A key with subkeys is not deleted, so a tree has to be removed from its leaves upwards, as
    // the next two calls do.
    EXPECT_EQ(RegStatus::HasSubkeys, regDeleteKey(parent, "child"));
    ASSERT_EQ(RegStatus::Ok, regDeleteKey(child, "GRANDCHILD"));
    ASSERT_EQ(RegStatus::Ok, regDeleteKey(parent, "CHILD"));
    EXPECT_EQ(RegStatus::NotFound, regDeleteKey(parent, "Child"));

    RegValue v;
    // The handle child still exists but its key does not. Writing through it must fail too, and
    // must not bring the key back.
    EXPECT_EQ(RegStatus::NotFound, regQueryValue(child, "v", v));
    EXPECT_EQ(RegStatus::NotFound, regSetString(child, "v", "y"));
    // A new key of the same name starts empty.
    RegKey reborn = create(parent, "Child");
    // The deleted key held a value "v"; finding it here would mean that the old content had
    // survived the deletion.
    EXPECT_EQ(RegStatus::NotFound, regQueryValue(reborn, "v", v));
}

// The same path and value name are used under two roots, so a mix-up of the hives would show as
// the wrong text.
TEST_F(RegistryTest, RootsAreSeparateHives)
{
    RegKey machine = createPath(RegRoot::LocalMachine, {"SOFTWARE"});
    RegKey user = createPath(RegRoot::CurrentUser, {"SOFTWARE"});
    ASSERT_EQ(RegStatus::Ok, regSetString(machine, "who", "machine"));
    ASSERT_EQ(RegStatus::Ok, regSetString(user, "who", "user"));
    RegValue v;
    ASSERT_EQ(RegStatus::Ok, regQueryValue(machine, "who", v));
    EXPECT_EQ("machine", text(v));
    ASSERT_EQ(RegStatus::Ok, regQueryValue(user, "who", v));
    EXPECT_EQ("user", text(v));
}

TEST_F(RegistryTest, AnyBytesRoundTripInNamesAndValues)
{
    std::string odd = "a b%c\"d\\e";
    // Appended on its own, because a string built from a literal ends at the first zero byte.
    odd += '\0';
    odd += "\r\n\t\x80\xff";
    std::vector<std::uint8_t> all;
    // All 256 byte values in order, so one comparison covers the whole range.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));

    // Quotes, a percent sign, blanks and the two UTF-8 bytes of an accented letter test the
    // escaping of key names as well as of value names.
    RegKey key = createPath(RegRoot::CurrentUser, {"key with %\"spaces\" and \xc3\xa9"});
    ASSERT_EQ(RegStatus::Ok, regSetString(key, odd, odd));
    ASSERT_EQ(RegStatus::Ok, regSetString(key, "", ""));  // the default value, empty
    ASSERT_EQ(RegStatus::Ok, regSetBinary(key, "all", all));

    RegKey again;
    // Uses the name that the handle reports, so path() has to return it unescaped.
    ASSERT_EQ(RegStatus::Ok, regOpenKey(RegKey::root(RegRoot::CurrentUser), key.path()[0],
                                        RegAccess::Read, again));
    RegValue v;
    ASSERT_EQ(RegStatus::Ok, regQueryValue(again, odd, v));
    EXPECT_EQ(odd, text(v));
    ASSERT_EQ(RegStatus::Ok, regQueryValue(again, "", v));
    EXPECT_TRUE(v.data.empty());
    ASSERT_EQ(RegStatus::Ok, regQueryValue(again, "all", v));
    EXPECT_EQ(all, v.data);
}

// A hive that cannot be read is an error, not an empty hive. If creating a key treated it as
// empty, the rewrite would destroy what is left of the file.
TEST_F(RegistryTest, DamagedHiveIsReportedAndLeftAlone)
{
    createPath(RegRoot::CurrentUser, {"K"});
    const fs::path file = root / "store" / "current_user.reg";
    {
        // The block closes the stream, so the damaged text is on disk before it is read back.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "tracker-registry 1\nkey 1 \"K\"\nvalue sz \"v\" x4\n";  // odd hex digits
    }
    const std::string damaged = hiveText("current_user.reg");
    RegKey key;
    EXPECT_EQ(RegStatus::StoreError,
              regOpenKey(RegKey::root(RegRoot::CurrentUser), "K", RegAccess::Read, key));
    // The key asked for is a different one, so this shows that the whole hive is refused and not
    // just the damaged entry.
    EXPECT_EQ(RegStatus::StoreError,
              regCreateKey(RegKey::root(RegRoot::CurrentUser), "L", RegAccess::ReadWrite, key));
    EXPECT_EQ(damaged, hiveText("current_user.reg"));
}

// Each write changes the whole hive file, so two processes that read the same state would
// overwrite each other's value unless the reading and writing are done as one step.
TEST_F(RegistryTest, ConcurrentWritersLoseNoUpdate)
{
    RegKey key = createPath(RegRoot::CurrentUser, {"Shared"});
    constexpr int kWriters = 4;
    constexpr int kWrites = 10;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        // The child works with its copy of key, which still names the same place in the same file.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            // Names run from "w0_0" to "w3_9" and never repeat, so each successful write adds one
            // value and each lost one lowers the final count.
            for (int i = 0; i < kWrites; ++i)
                if (regSetDword(key, "w" + std::to_string(w) + "_" + std::to_string(i),
                                static_cast<std::uint32_t>(i)) != RegStatus::Ok)
                    ++failures;
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    // All writers must have ended before the count is taken; exit status 0 also confirms that no
    // write reported an error.
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RegKeyInfo info;
    ASSERT_EQ(RegStatus::Ok, regQueryInfoKey(key, info));
    // Four writers with ten writes each give 40.
    EXPECT_EQ(static_cast<std::uint32_t>(kWriters * kWrites), info.valueCount);
    // No temporary file may remain beside the hive once the writers are done.
    EXPECT_FALSE(fs::exists(root / "store" / "current_user.reg.tmp"));
}

// Works without the fixture because it tests the default location itself. It changes the
// environment and the store root, and puts both back at the end for the tests that follow.
TEST(RegistryStoreRoot, DefaultLiesInTheUsersHome)
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Copied, because the pointer from getenv may no longer be valid after the environment is
    // changed.
    const std::string savedXdg = xdg ? xdg : "";
    ::unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    setRegistryStoreRoot("");
    // The path in the home folder can be predicted only when HOME is set and not empty.
    if (home && *home) {
        EXPECT_EQ(std::string(home) + "/.local/share/tracker/registry", registryStoreRoot());
    }
    ::setenv("XDG_DATA_HOME", "/data", 1);
    // The root was not set again after XDG_DATA_HOME changed, so the default must be worked out
    // when it is asked for and not stored earlier.
    EXPECT_EQ("/data/tracker/registry", registryStoreRoot());
    // A root that was set explicitly goes before the environment, although XDG_DATA_HOME is still
    // set here.
    setRegistryStoreRoot("/elsewhere");
    EXPECT_EQ("/elsewhere", registryStoreRoot());
    setRegistryStoreRoot("");
    if (xdg)
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

}  // namespace

// ClassesRoot is stored in a file of its own, so its keys cannot be reached through CurrentUser.
TEST_F(RegistryTest, ClassesRootIsAHiveOfItsOwnUnderTheStoreRoot)
{
    RegKey key = createPath(RegRoot::ClassesRoot, {"CLSID", "{0}"});
    ASSERT_EQ(RegStatus::Ok, regSetString(key, "", "A Class"));
    EXPECT_TRUE(fs::exists(root / "store" / "classes_root.reg"));
    EXPECT_FALSE(fs::exists(root / "store" / "current_user.reg"));
    RegKey other;
    EXPECT_EQ(RegStatus::NotFound,
              regOpenKey(RegKey::root(RegRoot::CurrentUser), "CLSID", RegAccess::Read, other));
    RegKey again;
    ASSERT_EQ(RegStatus::Ok,
              regOpenKey(RegKey::root(RegRoot::ClassesRoot), "clsid", RegAccess::Read, again));
    // The opened handle must remember its root, since the same path can exist in another hive.
    EXPECT_EQ(RegRoot::ClassesRoot, again.rootOf());
}
