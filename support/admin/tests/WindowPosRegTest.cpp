#include "support/admin/WindowPosReg.h"

#include <gtest/gtest.h>

#include "platform/win/Desktop.h"
#include "support/admin/tests/AdminTestSupport.h"

using admin::WindowPosReg;

namespace {

using Path = std::vector<std::string>;

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << r.x << ":" << r.y << ":" << r.w << ":" << r.h;
}

// Screen 1600 x 1200; work area 0..1280 by 0..1024 unless a test says otherwise.
struct WindowPosTest : admintest::RegistryFixture {
    void SetUp() override
    {
        RegistryFixture::SetUp();
        setDesktop(1600, 1200, {0, 0, 1280, 1024});
    }
    void TearDown() override
    {
        win::setDesktopMetricsProvider({});
        RegistryFixture::TearDown();
    }
    static void setDesktop(int width, int height, win::DesktopRect area)
    {
        win::setDesktopMetricsProvider([=] {
            win::DesktopMetrics m;
            m.screenWidth = width;
            m.screenHeight = height;
            m.workArea = area;
            return m;
        });
    }
    static bool get(const WindowPosReg& store, const std::string& name, Rect& r)
    {
        return store.getProp(name, r.x, r.y, r.w, r.h);
    }
    static Path resolutionKey(const std::string& version, const std::string& resolution)
    {
        return {"SOFTWARE", "Tolvane 3D", "Viewer", version, "PARAMS", resolution};
    }
};

TEST_F(WindowPosTest, SetPropAddsOrOverwrites)
{
    WindowPosReg store("Viewer", "3.1.2");
    store.setProp("A", 1, 2, 300, 400);
    store.setProp("B", 5, 6, 700, 800);
    store.setProp("A", 10, 20, 310, 410);
    Rect a{}, b{};
    ASSERT_TRUE(get(store, "A", a));
    EXPECT_EQ((Rect{10, 20, 310, 410}), a);
    ASSERT_TRUE(get(store, "B", b));
    EXPECT_EQ((Rect{5, 6, 700, 800}), b);

    Rect untouched{-1, -2, -3, -4};
    EXPECT_FALSE(get(store, "C", untouched));
    EXPECT_EQ((Rect{-1, -2, -3, -4}), untouched);

    ASSERT_TRUE(store.saveWinPos());
    win::RegKeyInfo info;
    ASSERT_EQ(win::RegStatus::Ok,
              win::regQueryInfoKey(
                  find(win::RegRoot::CurrentUser, resolutionKey("3.1", "X1600Y1200")), info));
    EXPECT_EQ(2u, info.valueCount);
}

TEST_F(WindowPosTest, WindowsOutsideTheWorkAreaComeBackAtTheOrigin)
{
    struct Case {
        Rect stored;
        bool reset;
    };
    const Case cases[] = {
        {{5000, 40, 300, 200}, true},   // far right
        {{1285, 40, 300, 200}, false},  // 1285 - 10 is not beyond 1280
        {{1291, 40, 300, 200}, true},
        {{-300, 40, 305, 200}, true},  // right edge 5 pixels into the area: 5 - 10 < 0
        {{-300, 40, 310, 200}, false},
        {{40, 1035, 300, 200}, true},  // below
        {{40, 1034, 300, 200}, false},
        {{40, -195, 300, 204}, true},  // above
        {{40, -195, 300, 205}, false},
    };
    for (const Case& c : cases) {
        WindowPosReg store;
        store.setProp("W", c.stored.x, c.stored.y, c.stored.w, c.stored.h);
        Rect r{};
        ASSERT_TRUE(get(store, "W", r));
        const Rect expected = c.reset ? Rect{0, 0, c.stored.w, c.stored.h} : c.stored;
        EXPECT_EQ(expected, r) << "stored " << c.stored;
    }

    // A work area that does not start at 0.
    setDesktop(1600, 1200, {100, 50, 1380, 1074});
    WindowPosReg store;
    store.setProp("W", -200, 60, 305, 100);  // right edge at 105: 95 < 100
    Rect r{};
    ASSERT_TRUE(get(store, "W", r));
    EXPECT_EQ((Rect{0, 0, 305, 100}), r);
}

TEST_F(WindowPosTest, SavedTextsLiveUnderTheResolutionKey)
{
    WindowPosReg store("Viewer", "3.1.2");
    store.setProp("Main", 10, -4, 800, 600);
    ASSERT_TRUE(store.saveWinPos());
    const win::RegKey key = find(win::RegRoot::CurrentUser, resolutionKey("3.1", "X1600Y1200"));
    ASSERT_FALSE(key.isNull());
    EXPECT_EQ("10:-4:800:600", text(key, "Main"));

    // Other resolutions and versions are other keys.
    setDesktop(1280, 1024, {0, 0, 1280, 1024});
    store.SetProductVersion("3");  // one number only: version level 0.0
    ASSERT_TRUE(store.saveWinPos());
    EXPECT_FALSE(find(win::RegRoot::CurrentUser, resolutionKey("0.0", "X1280Y1024")).isNull());
    EXPECT_TRUE(find(win::RegRoot::CurrentUser, resolutionKey("3.1", "X1280Y1024")).isNull());
}

TEST_F(WindowPosTest, SaveThenReadGivesBackTheRectangles)
{
    WindowPosReg first("Viewer", "3.1");
    first.setProp("Main", 10, 20, 800, 600);
    first.setProp("Tool", -4, 5, 200, 100);
    first.setProp("Log", 0, 900, 1280, 120);
    ASSERT_TRUE(first.saveWinPos());

    WindowPosReg second("Viewer", "3.1.8");
    ASSERT_TRUE(second.readWinPos());
    for (const char* name : {"Main", "Tool", "Log"}) {
        Rect a{}, b{};
        ASSERT_TRUE(get(first, name, a));
        ASSERT_TRUE(get(second, name, b)) << name;
        EXPECT_EQ(a, b) << name;
    }
    EXPECT_EQ("Viewer", second.GetProductName());
    EXPECT_EQ("3.1.8", second.GetProductVersion());
    WindowPosReg copy(second);
    Rect c{};
    EXPECT_TRUE(get(copy, "Tool", c));
    WindowPosReg assigned;
    assigned = copy;
    EXPECT_TRUE(get(assigned, "Tool", c));
    EXPECT_EQ("Viewer", assigned.GetProductName());
}

TEST_F(WindowPosTest, ReadKeepsKnownWindowsAndSkipsUnusableValues)
{
    const win::RegKey key = make(win::RegRoot::CurrentUser, resolutionKey("3.1", "X1600Y1200"));
    const std::string name79(79, 'n');
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"Known", "1:1:100:100"},
                                                          {"Good", "-7:8:90:60"},
                                                          {"Letters", "10:20:300:abc"},
                                                          {"Trailing", "1:2:3:4 "},
                                                          {"Huge", "99999999999:0:100:100"},
                                                          {name79, "3:3:30:30"}})
        ASSERT_EQ(win::RegStatus::Ok, win::regSetString(key, name, value));
    ASSERT_EQ(win::RegStatus::Ok, win::regSetDword(key, "Number", 5));
    // A name of 80 characters ends the reading: what follows it is not read.
    ASSERT_EQ(win::RegStatus::Ok, win::regSetString(key, std::string(80, 'l'), "4:4:40:40"));
    ASSERT_EQ(win::RegStatus::Ok, win::regSetString(key, "After", "5:5:50:50"));

    WindowPosReg store("Viewer", "3.1");
    store.setProp("Known", 2, 2, 200, 200);
    ASSERT_TRUE(store.readWinPos());
    Rect r{};
    ASSERT_TRUE(get(store, "Known", r));
    EXPECT_EQ((Rect{2, 2, 200, 200}), r);
    ASSERT_TRUE(get(store, "Good", r));
    EXPECT_EQ((Rect{-7, 8, 90, 60}), r);
    ASSERT_TRUE(get(store, name79, r));
    for (const std::string& skipped :
         {std::string("Letters"), std::string("Trailing"), std::string("Huge"),
          std::string("Number"), std::string(80, 'l'), std::string("After")})
        EXPECT_FALSE(get(store, skipped, r)) << skipped;
}

TEST_F(WindowPosTest, ReadWithNothingStoredCreatesTheKeyAndAddsNothing)
{
    WindowPosReg store("Viewer", "V3");  // not a version: level 0.0
    ASSERT_TRUE(store.readWinPos());
    Rect r{};
    EXPECT_FALSE(get(store, "Main", r));
    EXPECT_FALSE(find(win::RegRoot::CurrentUser, resolutionKey("0.0", "X1600Y1200")).isNull());
}

TEST_F(WindowPosTest, TracesEntryAndExit)
{
    admintest::LogCapture log("Admin");
    WindowPosReg store("Viewer", "1.0");
    store.setProp("A", 1, 1, 100, 100);
    Rect r{};
    get(store, "A", r);
    get(store, "B", r);
    store.saveWinPos();
    store.readWinPos();
    for (const char* message :
         {"WindowPosReg::setProp begin", "WindowPosReg::setProp end",
          "WindowPosReg::getProp end (bRet= 1)", "WindowPosReg::getProp end (bRet= 0)",
          "WindowPosReg::buildNameFromResolution end (res = X1600Y1200)",
          "WindowPosReg::saveWinPos begin", "WindowPosReg::saveWinPos end (bRet = 1)",
          "WindowPosReg::readWinPos begin", "WindowPosReg::readWinPos end (bRet = 1)"})
        EXPECT_TRUE(log.has(0, message)) << message;
    EXPECT_EQ(2, log.count("WindowPosReg::getProp begin"));
}

}  // namespace
