// The hive files of the registry store: their size, their depth and the
// first form of the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win/Registry.h"
#include "platform/win/RegistryHive.h"
#include "testing/TestSupport.h"

namespace fs = std::filesystem;
using namespace win;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Points the registry store at a temporary folder, so a test can write a hive file by hand and
// then read it through the registry functions, or the other way round.
struct RegistryStoreTest : ::testing::Test {
    testsupport::TempDir dir{"registry-store"};
    // Uses dir, so it must stay declared after it: members are initialised in the order of their
    // declaration.
    std::string store = dir / "store";

    void SetUp() override
    {
        // The folder is made here because some tests write the hive file directly, before any
        // registry call could create it.
        fs::create_directories(store);
        setRegistryStoreRoot(store);
    }
    void TearDown() override { setRegistryStoreRoot(""); }
    std::string hiveFile() const { return store + "/current_user.reg"; }
};

// One chain of `depth` keys named "k", a value at its end.
void makeChain(hive::Key& root, std::size_t depth)
{
    // Walks down with a pointer instead of recursing, so that a depth of 50 000 costs no stack in
    // the test itself.
    hive::Key* key = &root;
    for (std::size_t i = 0; i < depth; ++i) {
        key->subKeys.push_back(std::make_unique<hive::Key>());
        key = key->subKeys.back().get();
        key->name = "k";
    }
    key->values.push_back(hive::Value{"end", RegValueType::Dword, {7, 0, 0, 0}});
}

// Follows the first subkey at each level, which is enough for a tree made by makeChain. A root
// without subkeys is its own end.
const hive::Key* chainEnd(const hive::Key& root)
{
    const hive::Key* key = &root;
    while (!key->subKeys.empty()) key = key->subKeys.front().get();
    return key;
}

// Counts the levels below root, so a root without subkeys has depth 0.
std::size_t chainDepth(const hive::Key& root)
{
    std::size_t depth = 0;
    for (const hive::Key* key = &root; !key->subKeys.empty(); key = key->subKeys.front().get())
        ++depth;
    return depth;
}

// A key 50 000 levels deep: the file grows with the number of keys, not
// with the square of the depth, and a change to another key reads, rewrites
// and frees the hive without running out of stack.
TEST_F(RegistryStoreTest, DeepKeyKeepsTheFileLinearAndTheStackShallow)
{
    constexpr std::size_t kDepth = 50000;
    {
        // The block frees this tree before the registry functions are used, which also runs the
        // destructor over the full depth.
        hive::Key root;
        makeChain(root, kDepth);
        writeFile(hiveFile(), hive::serialize(root));
    }
    // The longest line a key of the chain can need, 14 bytes, which allows 700 000 bytes for all
    // keys plus 100 for the header and the value. Writing whole paths at 4 bytes a level would
    // take about 5 000 000 000.
    const std::size_t lineBytes = std::string("key 50000 \"k\"\n").size();
    EXPECT_LE(fs::file_size(hiveFile()), kDepth * lineBytes + 100);

    RegKey top;
    ASSERT_EQ(RegStatus::Ok,
              regCreateKey(RegKey::root(RegRoot::CurrentUser), "Top", RegAccess::ReadWrite, top));
    ASSERT_EQ(RegStatus::Ok, regSetString(top, "name", "value"));
    // The allowance grows by 100 bytes only, for the new key and its value.
    EXPECT_LE(fs::file_size(hiveFile()), kDepth * lineBytes + 200);

    hive::Key back;
    ASSERT_EQ(RegStatus::Ok, hive::read(RegRoot::CurrentUser, back));
    EXPECT_EQ(kDepth, chainDepth(back));
    const hive::Value* end = chainEnd(back)->findValue("end");
    ASSERT_NE(nullptr, end);
    EXPECT_EQ((std::vector<std::uint8_t>{7, 0, 0, 0}), end->data);
    // The chain's first key was there before, so the new key comes second.
    ASSERT_EQ(2u, back.subKeys.size());
    EXPECT_EQ("Top", back.subKeys[1]->name);
}

// A store written in the first form, every key named by its whole path and
// listed in any order, loads as it did; the next change writes the current
// form with the same content.
TEST_F(RegistryStoreTest, FilesOfTheFirstFormStillLoad)
{
    // The lines end in CR LF, and the second key is listed without an entry for its parent. The
    // parent has to be made on the way, which also puts it before the key listed after it.
    writeFile(hiveFile(),
              "tracker-registry 1\r\n"
              "key 0\r\n"
              "value dword \"top\" x01000000\r\n"
              "key 2 \"Soft%20Ware\" \"Maker\"\r\n"
              "value sz \"Data%20path\" x2F6461746100\r\n"
              "key 1 \"Other\"\r\n"
              "key 3 \"Soft%20Ware\" \"Maker\" \"Deeper\"\r\n"
              "value binary \"blob\" x\r\n");
    // Run on the old file and again after the rewrite, so both forms have to give the same
    // answers.
    const auto check = [] {
        RegKey maker;
        ASSERT_EQ(RegStatus::Ok, regOpenKey(RegKey::root(RegRoot::CurrentUser), "soft ware",
                                            RegAccess::ReadWrite, maker));
        // The same object is parent and result, so the parent must have been used before the
        // result is written.
        ASSERT_EQ(RegStatus::Ok, regOpenKey(maker, "MAKER", RegAccess::ReadWrite, maker));
        RegValue value;
        ASSERT_EQ(RegStatus::Ok, regQueryValue(maker, "data path", value));
        // The stored bytes include a terminating zero, which is left out of the comparison.
        EXPECT_EQ("/data", std::string(value.data.begin(), value.data.end() - 1));
        RegKeyInfo info;
        ASSERT_EQ(RegStatus::Ok, regQueryInfoKey(maker, info));
        EXPECT_EQ(1u, info.subKeyCount);
        ASSERT_EQ(RegStatus::Ok, regQueryValue(RegKey::root(RegRoot::CurrentUser), "top", value));
        EXPECT_EQ((std::vector<std::uint8_t>{1, 0, 0, 0}), value.data);
    };
    check();
    ASSERT_EQ(RegStatus::Ok, regSetDword(RegKey::root(RegRoot::CurrentUser), "second", 2));
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(0u, readFile(hiveFile()).rfind("tracker-registry 2\n", 0));
    check();
    hive::Key root;
    ASSERT_EQ(RegStatus::Ok, hive::read(RegRoot::CurrentUser, root));
    ASSERT_EQ(2u, root.subKeys.size());
    EXPECT_EQ("Soft Ware", root.subKeys[0]->name);
    EXPECT_EQ("Other", root.subKeys[1]->name);
    // The value from the old file and the one just added.
    EXPECT_EQ(2u, root.values.size());
}

// Covers siblings on two levels, names that need escaping and a deeper chain under the last key.
// Comparing the second serialisation with the first also covers content that is not checked one by
// one.
TEST_F(RegistryStoreTest, TreesReadBackAsWritten)
{
    hive::Key root;
    root.values.push_back(hive::Value{"r", RegValueType::String, {'x'}});
    for (const char* a : {"A", "B"}) {
        root.subKeys.push_back(std::make_unique<hive::Key>());
        hive::Key& sub = *root.subKeys.back();
        sub.name = a;
        for (const char* b : {"one two", "%\"", "three"}) {
            sub.subKeys.push_back(std::make_unique<hive::Key>());
            sub.subKeys.back()->name = b;
            sub.subKeys.back()->values.push_back(hive::Value{b, RegValueType::Binary, {1, 2}});
        }
    }
    // Hangs five more levels below "three" of "B", so the reader must take levels relative to the
    // right parent.
    makeChain(*root.subKeys[1]->subKeys[2], 5);
    const std::string text = hive::serialize(root);
    hive::Key back;
    ASSERT_TRUE(hive::parse(text, back));
    EXPECT_EQ(text, hive::serialize(back));
    ASSERT_EQ(2u, back.subKeys.size());
    ASSERT_EQ(3u, back.subKeys[1]->subKeys.size());
    EXPECT_EQ("%\"", back.subKeys[1]->subKeys[1]->name);
    EXPECT_EQ(5u, chainDepth(*back.subKeys[1]->subKeys[2]));
}

TEST_F(RegistryStoreTest, MalformedTextsAreRefused)
{
    const std::string header = "tracker-registry 2\n";
    // Each body breaks one rule: a level may exceed the one before by at most one, a key line
    // carries one non-empty name, siblings and values of a key differ by more than case, a dword
    // has four bytes, and hex digits come in pairs.
    const char* const cases[] = {
        "key 2 \"skips a level\"\n",
        "key 0 \"root again\"\n",
        "key 1 \"A\"\nkey 1 \"a\"\n",  // one name twice, any case
        "key 1\n",
        "key 1 \"A\" \"B\"\n",
        "key -1 \"A\"\n",
        "key 1x \"A\"\n",
        "key 1 \"\"\n",
        "key 1 \"A\"\nvalue dword \"v\" x01\n",
        "key 1 \"A\"\nvalue sz \"v\" x0\n",
        "key 1 \"A\"\nvalue sz \"v\" x00\nvalue sz \"V\" x00\n",
        "keys 1 \"A\"\n",
    };
    for (const char* body : cases) {
        hive::Key root;
        EXPECT_FALSE(hive::parse(header + body, root)) << body;
    }
    hive::Key root;
    EXPECT_FALSE(hive::parse("tracker-registry 3\n", root));
    EXPECT_TRUE(hive::parse("", root));
    // "B" and "b" are allowed here because they have different parents: the first lies below "A",
    // the second beside it.
    EXPECT_TRUE(hive::parse(header + "key 1 \"A\"\nkey 2 \"B\"\nkey 1 \"b\"\n", root));
    // The same root object went through the earlier parse calls, so two subkeys also show that
    // nothing from them was added.
    EXPECT_EQ(2u, root.subKeys.size());
}

}  // namespace
