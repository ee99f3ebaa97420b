#include "settings/BuzzParam.h"

#include <gtest/gtest.h>

#include "settings/DirectorySettings.h"
#include "settings/tests/RegistryFixture.h"

using namespace prefstoretest;

// Found by the vector comparison through the record's own (global) namespace.
static bool operator==(const BuzzPrms& a, const BuzzPrms& b)
{
    return a.frequency == b.frequency && a.intensity == b.intensity && a.duration == b.duration;
}

namespace {

// A layout whose store is set as the probe's callers set it: current user,
// SOFTWARE, PARAMS.
struct BuzzParamTest : RegistryFixture {
    std::unique_ptr<DirectorySettings> layout;
    void SetUp() override
    {
        RegistryFixture::SetUp();
        makeProductKey("/data");
        layout = std::make_unique<DirectorySettings>("App", "2.1", "");
        layout->setRange(admin::WendrixProductReg::CURRENT_USER);
        layout->setNature(admin::WendrixProductReg::SOFTWARE);
        layout->setDomain(admin::WendrixProductReg::PARAMS);
        layout->setModeReadOnly(false);
    }
    win::RegKey kindKey(const char* kind) const
    {
        return findKey(win::RegRoot::CurrentUser,
                       {"SOFTWARE", "Tolvane 3D", "App", "2.1", "PARAMS", "WandGen2", kind});
    }
    std::vector<BuzzPrms> read(BuzzParamTypes type)
    {
        std::vector<BuzzPrms> buzzes{{1, 1, 1}};
        readBuzzParam(*layout, type, buzzes);
        return buzzes;
    }
};

}  // namespace

TEST_F(BuzzParamTest, MissingCountIsCreatedEmpty)
{
    EXPECT_TRUE(read(BuzzFailed).empty());
    win::RegValue v;
    ASSERT_EQ(win::regQueryValue(kindKey("BuzzFailed"), "NbBuzz", v), win::RegStatus::Ok);
    EXPECT_EQ(v.type, win::RegValueType::Dword);
}

TEST_F(BuzzParamTest, SequencesRoundTripAndShorterOnesLeaveOldValues)
{
    const std::vector<BuzzPrms> three{{2000, 50, 100}, {1500, 40, 80}, {10, 0, 65535}};
    saveBuzzParam(*layout, BuzzVisible, three);
    EXPECT_EQ(read(BuzzVisible), three);
    const win::RegKey key = kindKey("BuzzVisible");
    EXPECT_EQ(text(key, "Buzz0"), "I50 F2000 D100");
    EXPECT_EQ(text(key, "Buzz2"), "I0 F10 D65535");

    saveBuzzParam(*layout, BuzzVisible, {{700, 7, 70}});
    EXPECT_EQ(read(BuzzVisible), (std::vector<BuzzPrms>{{700, 7, 70}}));
    EXPECT_EQ(text(key, "Buzz2"), "I0 F10 D65535");

    saveBuzzParam(*layout, BuzzSuccess, {});
    EXPECT_TRUE(read(BuzzSuccess).empty());
    EXPECT_FALSE(hasValue(kindKey("BuzzSuccess"), "Buzz0"));
    EXPECT_TRUE(read(BuzzNotVisible).empty());
}

TEST_F(BuzzParamTest, BuzzTexts)
{
    struct Case {
        const char* text;
        bool read;
    };
    const Case cases[] = {
        {"I50 F2000 D100", true},     {"I50F2000D100", true},    {"I 50 F 2000 D 100 x", true},
        {"I+50 F2000 D100", true},    {"F2000 I50 D100", false}, {" I50 F2000 D100", false},
        {"I70000 F2000 D100", false}, {"I-1 F2000 D100", false}, {"I50 F2000", false},
    };
    for (const Case& c : cases) {
        saveBuzzParam(*layout, BuzzFailed, {{1, 2, 3}, {4, 5, 6}});
        const win::RegKey key =
            makeKey(win::RegRoot::CurrentUser,
                    {"SOFTWARE", "Tolvane 3D", "App", "2.1", "PARAMS", "WandGen2", "BuzzFailed"});
        ASSERT_EQ(win::regSetString(key, "Buzz1", c.text), win::RegStatus::Ok);
        const std::vector<BuzzPrms> expected{{1, 2, 3}, {2000, 50, 100}};
        EXPECT_EQ(read(BuzzFailed), c.read ? expected : std::vector<BuzzPrms>{}) << c.text;
    }
}

TEST_F(BuzzParamTest, ReadOnlyStoreReportsAndKeepsTheSequence)
{
    const std::vector<BuzzPrms> stored{{2000, 50, 100}};
    saveBuzzParam(*layout, BuzzSuccess, stored);
    layout->setModeReadOnly(true);
    EXPECT_NE(errorMessage([&] {
                  saveBuzzParam(*layout, BuzzSuccess, {{1, 1, 1}, {2, 2, 2}});
              }),
              "");
    EXPECT_EQ(read(BuzzSuccess), stored);  // the key was closed again, nothing was written

    std::vector<BuzzPrms> untouched{{9, 9, 9}};
    EXPECT_NE(errorMessage([&] { readBuzzParam(*layout, BuzzFailed, untouched); }), "");
    EXPECT_EQ(untouched.size(), 1u);
    EXPECT_EQ(read(BuzzSuccess), stored);
}
