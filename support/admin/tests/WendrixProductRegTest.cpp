#include "support/admin/WendrixProductReg.h"

#include <gtest/gtest.h>

#include "support/admin/tests/AdminTestSupport.h"

using admin::WendrixProductReg;
using admintest::errorMessage;

namespace {

using Path = std::vector<std::string>;

struct ProductRegTest : admintest::RegistryFixture {
    static WendrixProductReg store(WendrixProductReg::Range range, bool readOnly,
                                   WendrixProductReg::DataDomain domain = WendrixProductReg::PARAMS)
    {
        WendrixProductReg s;
        s.setModeReadOnly(readOnly);
        s.setRange(range);
        s.setNature(WendrixProductReg::SOFTWARE);
        s.setDomain(domain);
        s.setProduct("P");
        s.setVersion(2, 1, 9);
        return s;
    }
};

TEST_F(ProductRegTest, DefaultsAndAccessors)
{
    WendrixProductReg s;
    EXPECT_TRUE(s.isModeReadOnly());
    EXPECT_EQ(WendrixProductReg::SOFTWARE, s.getNature());
    EXPECT_EQ("", s.getProduct());
    EXPECT_EQ("0.0", s.getVersion());
    EXPECT_TRUE(s.getOpenKey().isNull());

    s.setVersion(3, 1, 7);
    EXPECT_EQ("3.1", s.getVersion());
    EXPECT_EQ("3.1.7", s.getFullVersion());
    s.setVersion(4, 2);  // keeps the update number
    unsigned v = 0, r = 0, u = 0;
    s.getVRU(v, r, u);
    EXPECT_EQ(4u, v);
    EXPECT_EQ(2u, r);
    EXPECT_EQ(7u, u);
    s.setModeReadOnly(false);
    EXPECT_FALSE(s.isModeReadOnly());
}

TEST_F(ProductRegTest, WriteModeCreatesTheProductKey)
{
    WendrixProductReg s = store(WendrixProductReg::CURRENT_USER, false);
    s.open();
    const Path path{"SOFTWARE", "Tolvane 3D", "P", "2.1", "PARAMS"};
    EXPECT_EQ(path, s.getOpenKey().path());
    EXPECT_EQ(win::RegRoot::CurrentUser, s.getOpenKey().rootOf());
    EXPECT_FALSE(find(win::RegRoot::CurrentUser, path).isNull());
    EXPECT_TRUE(find(win::RegRoot::LocalMachine, {"SOFTWARE"}).isNull());

    WendrixProductReg hw =
        store(WendrixProductReg::LOCAL_MACHINE, false, WendrixProductReg::CONFIG);
    hw.setNature(WendrixProductReg::HARDWARE);
    hw.open();
    EXPECT_EQ((Path{"HARDWARE", "Tolvane 3D", "P", "2.1", "CONFIG"}), hw.getOpenKey().path());
    hw.close();
    EXPECT_TRUE(hw.getOpenKey().isNull());
}

// A read-only store whose product key is missing fails and stays read-only:
// it creates nothing, not even on a second try.
TEST_F(ProductRegTest, FailedReadOnlyOpenStaysReadOnly)
{
    make(win::RegRoot::LocalMachine, {"SOFTWARE", "Tolvane 3D"});
    WendrixProductReg s = store(WendrixProductReg::LOCAL_MACHINE, true);
    EXPECT_EQ("Cannot open Registery P", errorMessage([&] { s.open(); }));
    EXPECT_TRUE(s.isModeReadOnly());
    EXPECT_TRUE(s.getOpenKey().isNull());
    EXPECT_EQ("Cannot open Registery P", errorMessage([&] { s.open(); }));
    EXPECT_TRUE(find(win::RegRoot::LocalMachine, {"SOFTWARE", "Tolvane 3D", "P"}).isNull());

    s.setModeReadOnly(false);
    s.open();
    EXPECT_FALSE(find(win::RegRoot::LocalMachine, {"SOFTWARE", "Tolvane 3D", "P", "2.1", "PARAMS"})
                     .isNull());
}

TEST_F(ProductRegTest, ReadOnlyModeRefusesWrites)
{
    WendrixProductReg writer = store(WendrixProductReg::CURRENT_USER, false);
    writer.open();
    writer.setValue("Name", std::string("old"));
    writer.close();

    admintest::LogCapture log("Admin");
    WendrixProductReg reader = store(WendrixProductReg::CURRENT_USER, true);
    reader.open();
    EXPECT_EQ("old", reader.getValueStr("Name"));
    EXPECT_EQ("Cannot set Registery Name to new",
              errorMessage([&] { reader.setValue("Name", std::string("new")); }));
    EXPECT_TRUE(log.has(
        40000, "Cannot set Registery " + win::regStatusMessage(win::RegStatus::AccessDenied)));
    const int minus3 = -3;
    EXPECT_EQ("Cannot set Registery Count to -3",
              errorMessage([&] { reader.setValue("Count", minus3); }));
    EXPECT_EQ("Cannot open Registery Sub", errorMessage([&] { reader.openKey("Sub"); }));
    EXPECT_EQ(Path({"SOFTWARE", "Tolvane 3D", "P", "2.1", "PARAMS"}), reader.getOpenKey().path());
    EXPECT_EQ("old", reader.getValueStr("Name"));
}

TEST_F(ProductRegTest, StateErrors)
{
    WendrixProductReg s = store(WendrixProductReg::CURRENT_USER, false);
    EXPECT_NE("", errorMessage([&] { s.close(); }));
    EXPECT_NE("", errorMessage([&] { s.openKey("x"); }));
    EXPECT_NE("", errorMessage([&] { s.deleteKey("x"); }));
    EXPECT_NE("", errorMessage([&] { s.exist("x"); }));
    EXPECT_EQ("Cannot set Registery x to y",
              errorMessage([&] { s.setValue("x", std::string("y")); }));
    EXPECT_EQ("Cannot get Registery Key x", errorMessage([&] { s.getValueStr("x"); }));

    s.open();
    EXPECT_EQ("Registery key already Opened", errorMessage([&] { s.open(); }));
    s.close();
    s.open();  // a store opens again after close
    s.close();
}

TEST_F(ProductRegTest, ValuesReadBackWithTheirTypes)
{
    WendrixProductReg s = store(WendrixProductReg::CURRENT_USER, false);
    s.open();
    s.setValue("Text", std::string("hello world"));
    s.setValue("Empty", std::string());
    const int n = -123456;
    s.setValue("Number", n);
    EXPECT_EQ("hello world", s.getValueStr("Text"));
    EXPECT_EQ("", s.getValueStr("Empty"));
    EXPECT_EQ(-123456, s.getValueInt("Number"));
    EXPECT_EQ("Cannot get Registery Key Text", errorMessage([&] { s.getValueInt("Text"); }));
    EXPECT_EQ("Cannot get Registery Key Number", errorMessage([&] { s.getValueStr("Number"); }));
    EXPECT_EQ("Cannot get Registery Key Missing", errorMessage([&] { s.getValueInt("Missing"); }));

    // Text written by another program may hold a NUL: the text ends there.
    ASSERT_EQ(win::RegStatus::Ok,
              win::regSetString(s.getOpenKey(), "Raw", std::string("ab\0cd", 5)));
    EXPECT_EQ("ab", s.getValueStr("Raw"));
    ASSERT_EQ(win::RegStatus::Ok, win::regSetBinary(s.getOpenKey(), "Bin", {1, 2}));
    EXPECT_EQ("Cannot get Registery Key Bin", errorMessage([&] { s.getValueStr("Bin"); }));
}

TEST_F(ProductRegTest, CheckValueWritesOnlyWhatIsMissingByExactName)
{
    WendrixProductReg s = store(WendrixProductReg::CURRENT_USER, false);
    s.open();
    EXPECT_FALSE(s.exist("N"));  // no values at all
    s.checkValue("N", 5);
    EXPECT_EQ(5, s.getValueInt("N"));
    s.checkValue("N", 7);
    EXPECT_EQ(5, s.getValueInt("N"));
    s.checkValue("T", std::string("first"));
    s.checkValue("T", std::string("second"));
    EXPECT_EQ("first", s.getValueStr("T"));

    // "m" differs from "M" only in case: it does not count, and is overwritten.
    s.setValue("m", std::string("text"));
    EXPECT_TRUE(s.exist("m"));
    EXPECT_FALSE(s.exist("M"));
    s.checkValue("M", 9);
    EXPECT_EQ(9, s.getValueInt("m"));
}

TEST_F(ProductRegTest, SubKeysAndCopiesShareTheOpenKey)
{
    WendrixProductReg s = store(WendrixProductReg::CURRENT_USER, false);
    s.open();
    s.openKey("Window");
    EXPECT_EQ("Window", s.getOpenKey().path().back());
    s.openKey("Inner");
    const int one = 1;
    s.setValue("v", one);

    WendrixProductReg copy(s);
    EXPECT_EQ(s.getOpenKey().path(), copy.getOpenKey().path());
    EXPECT_EQ(1, copy.getValueInt("v"));
    WendrixProductReg assigned;
    assigned = s;
    EXPECT_EQ("P", assigned.getProduct());
    EXPECT_EQ(1, assigned.getValueInt("v"));
    copy.close();

    s.close();
    s.open();
    s.openKey("Window");
    s.deleteKey("Inner");
    EXPECT_TRUE(find(win::RegRoot::CurrentUser,
                     {"SOFTWARE", "Tolvane 3D", "P", "2.1", "PARAMS", "Window", "Inner"})
                    .isNull());
    EXPECT_EQ("Cannot delete Registery Key Inner", errorMessage([&] { s.deleteKey("Inner"); }));
}

TEST_F(ProductRegTest, CurrentVersionComesFromTheMachineConfigKey)
{
    WendrixProductReg setup =
        store(WendrixProductReg::LOCAL_MACHINE, false, WendrixProductReg::CONFIG);
    setup.open();
    setup.setValue("VR", std::string("2.1.9"));
    setup.close();

    WendrixProductReg s = store(WendrixProductReg::CURRENT_USER, true, WendrixProductReg::PARAMS);
    EXPECT_EQ("2.1.9", s.getCurrentVersion());
    EXPECT_EQ(WendrixProductReg::CURRENT_USER, s.getRange());
    EXPECT_EQ(WendrixProductReg::PARAMS, s.getDomain());
    EXPECT_TRUE(s.getOpenKey().isNull());

    s.setProduct("Other");
    EXPECT_EQ("Cannot open Registery Other", errorMessage([&] { s.getCurrentVersion(); }));
}

TEST(DecodeVersion, SplitsAtDotsAndBlanks)
{
    struct Case {
        const char* text;
        unsigned count, version, release, update;
    };
    // Outputs start at 7, 8, 9 so that untouched ones show.
    const Case cases[] = {
        {"3.1.2 45", 4, 3, 1, 2},
        {"3", 1, 3, 8, 9},
        {"", 0, 7, 8, 9},
        {" 3..1  ", 2, 3, 1, 9},
        {"V3.1", 0, 0, 0, 0},
        {"3.-1", 0, 0, 0, 0},
        {"3.1a", 0, 0, 0, 0},
        {"4294967296", 0, 0, 0, 0},
        {"4294967295.0", 2, 4294967295u, 0, 9},
    };
    for (const Case& c : cases) {
        admintest::LogCapture log("Admin");
        unsigned v = 7, r = 8, u = 9;
        EXPECT_EQ(c.count, admin::decodeVersion(c.text, v, r, u)) << c.text;
        EXPECT_EQ(c.version, v) << c.text;
        EXPECT_EQ(c.release, r) << c.text;
        EXPECT_EQ(c.update, u) << c.text;
        const bool bad = c.count == 0 && c.version == 0;
        EXPECT_EQ(bad, log.has(40000, std::string("Unable to decode version from ") + c.text))
            << c.text;
    }
}

TEST(BoolTexts, OnlyUpperCaseYesIsTrue)
{
    EXPECT_EQ("YES", admin::convertFromBool(true));
    EXPECT_EQ("no", admin::convertFromBool(false));
    EXPECT_TRUE(admin::convertToBool("YES"));
    for (const char* text : {"yes", "Yes", "YES ", "no", "", "1", "true"})
        EXPECT_FALSE(admin::convertToBool(text)) << text;
}

}  // namespace
