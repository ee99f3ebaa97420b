#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "devices/eyemock/TempGrabSimu.h"
#include "platform/mfc/Gui.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Window.h"
#include "testing/TestSupport.h"

namespace {

struct TemperatureReads : TemperatureGrabberCB {
    std::vector<bool> reads;
    void onTemperatureRead(bool ok) override { reads.push_back(ok); }
};

// Message boxes asked while alive.
struct MessageBoxes {
    std::vector<mfc::MessageBoxRequest> asked;
    MessageBoxes()
    {
        mfc::setMessageBoxResponder([this](const mfc::MessageBoxRequest& r) {
            asked.push_back(r);
            return 1;
        });
    }
    ~MessageBoxes() { mfc::setMessageBoxResponder(nullptr); }
};

// A replay file: the header, then each line with a fixed-width lead.
std::string replayFile(const testsupport::TempDir& dir, const std::string& body)
{
    const std::string path = dir / "temps.csv";
    testsupport::writeFile(path, "stamp;cam;ms;degrees;\n" + body);
    return path;
}

// The 250 ms example: camera 0 from 20.0 to 21.0 in a second.
const char kExample[] =
    "00:00:00;0;0;20.0;\n"
    "00:00:00;1;0;30.0;\n"
    "00:00:01;0;1000;21.0;\n"
    "00:00:01;1;1000;32.0;\n";

struct Replay {
    timekeep::ManualClock clock;
    TempGrabSimu grabber;
    boost::shared_ptr<TemperatureReads> heard = boost::make_shared<TemperatureReads>();
    Replay() { grabber.setCB(heard); }
    // Starts at `periodMs`; the first tick runs on the start message.
    void start(unsigned long periodMs)
    {
        grabber.startGrab(periodMs);
        win::pumpMessages();
    }
    void tick(unsigned long periodMs)
    {
        clock.advance(periodMs);
        win::pumpMessages();
    }
};

}  // namespace

using testsupport::raises;

TEST(TempGrabSimu, ReplaysTheExampleInterpolatingOnThePeriod)
{
    testsupport::TempDir dir;
    Replay r;
    r.grabber.setFile(replayFile(dir, kExample));
    EXPECT_FALSE(r.grabber.isTemperatureAvailable(0));
    r.start(250);
    std::vector<double> cam0{r.grabber.getTemperature(0)}, cam1{r.grabber.getTemperature(1)};
    for (int i = 0; i < 5; ++i) {
        r.tick(250);
        cam0.push_back(r.grabber.getTemperature(0));
        cam1.push_back(r.grabber.getTemperature(1));
    }
    EXPECT_EQ(cam0, std::vector<double>({20.0, 20.25, 20.5, 20.75, 21.0, 21.0}));
    EXPECT_EQ(cam1, std::vector<double>({30.0, 30.5, 31.0, 31.5, 32.0, 32.0}));
    EXPECT_EQ(r.heard->reads, std::vector<bool>(6, true));
    EXPECT_EQ(r.grabber.getReadStatus(), 0u);
}

TEST(TempGrabSimu, SampleTimesAndEnds)
{
    testsupport::TempDir dir;
    Replay r;
    // Camera 1 starts late and ends early; 300 ms ticks land on its samples.
    r.grabber.setFile(replayFile(dir,
                                 "a;0;0;10.0;\n"
                                 "a;1;300;5.0;\n"
                                 "a;0;900;19.0;\n"
                                 "a;1;600;7.5;\n"
                                 "a;0;1000;40.0;\n"));
    ASSERT_EQ(r.grabber.getSamples(0).size(), 3u);
    ASSERT_EQ(r.grabber.getSamples(1).size(), 2u);
    r.start(300);
    struct Tick {
        double cam0, cam1;
    };
    std::vector<Tick> ticks{{r.grabber.getTemperature(0), r.grabber.getTemperature(1)}};
    for (int i = 0; i < 4; ++i) {
        r.tick(300);
        ticks.push_back({r.grabber.getTemperature(0), r.grabber.getTemperature(1)});
    }
    const std::vector<Tick> expected = {{10.0, 5.0}, {13.0, 5.0}, {16.0, 7.5}, {19.0, 7.5}, {40.0, 7.5}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(ticks[i].cam0, expected[i].cam0);
        EXPECT_DOUBLE_EQ(ticks[i].cam1, expected[i].cam1);
    }
}

TEST(TempGrabSimu, StopAndRestartContinueTheReplay)
{
    testsupport::TempDir dir;
    Replay r;
    r.grabber.setFile(replayFile(dir, kExample));
    r.start(250);
    r.tick(250);
    EXPECT_EQ(r.grabber.getTemperature(0), 20.25);
    r.grabber.stopGrab();
    EXPECT_FALSE(r.grabber.isGrabbing());
    r.tick(5000);
    EXPECT_EQ(r.heard->reads.size(), 2u);
    r.start(250);  // one tick at once, on from where it stopped
    EXPECT_EQ(r.grabber.getTemperature(0), 20.5);
    r.tick(250);
    EXPECT_EQ(r.grabber.getTemperature(0), 20.75);
    // A new file starts the clock again; the values stay until the next tick.
    r.grabber.setFile(replayFile(dir, kExample));
    EXPECT_EQ(r.grabber.getTemperature(0), 20.75);
    r.tick(250);
    EXPECT_EQ(r.grabber.getTemperature(0), 20.0);
}

TEST(TempGrabSimu, OneCameraOnlyReportsFailureAndKeepsTheValues)
{
    testsupport::TempDir dir;
    Replay r;
    r.grabber.setFile(replayFile(dir, "a;0;0;20.0;\na;0;100;21.0;\n"));
    r.start(100);
    r.tick(100);
    EXPECT_EQ(r.heard->reads, std::vector<bool>({false, false}));
    EXPECT_FALSE(r.grabber.isTemperatureAvailable(0));
    EXPECT_TRUE(raises([&] { r.grabber.getTemperature(0); }, "temperature not available for sensor idx0"));

    r.grabber.setFile(replayFile(dir, kExample));
    r.tick(100);
    r.grabber.setFile(replayFile(dir, "a;1;0;20.0;\n"));
    r.tick(100);
    EXPECT_EQ(r.heard->reads.back(), false);
    EXPECT_EQ(r.grabber.getTemperature(0), 20.0);
    EXPECT_EQ(r.grabber.getTemperature(1), 30.0);
}

TEST(TempGrabSimu, BadIndexRaises)
{
    TempGrabSimu grabber;
    EXPECT_TRUE(raises([&] { grabber.isTemperatureAvailable(2); }, "Bad temperature sensor idx2"));
    EXPECT_TRUE(raises([&] { grabber.getTemperature(2); }, "Bad temperature sensor idx2"));
}

TEST(TempGrabSimu, BadFiles)
{
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        std::string body;
        std::size_t cam0, cam1;
        std::string logged;  // after the file name; empty: nothing
    };
    const std::vector<Case> cases = {
        {"header only", "", 0, 0, ""},
        {"no separator", "a 0 0 20\n", 0, 0, ""},
        {"malformed", "a;0;0;20.0;\na;1;x;2;\na;1;5;3;\n", 1, 0, " on line a;1;x;2;"},
        {"bad camera skipped", "a;0;0;20.0;\na;2;0;1.0;\na;1;0;3.0;\n", 1, 1, " bad cam 2"},
        {"out of time order", "a;0;10;20.0;\na;1;0;1;\na;0;10;21.0;\na;1;5;2;\n", 1, 1,
         " on line a;0;10;21.0;"},
        // The values' position lies past a shorter line's end.
        {"short line", "abcdef;0;0;20.0;\nabcdef;1;0;1.0;\nab;1;9;\nabcdef;1;20;2.0;\n", 1, 1,
         " on line ab;1;9;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBoxes boxes;
        testsupport::LogCapture log("EyeMock");
        TempGrabSimu grabber;
        const std::string path = replayFile(dir, c.body);
        grabber.setFile(path);
        EXPECT_EQ(grabber.getFile(), path);
        EXPECT_EQ(grabber.getSamples(0).size(), c.cam0);
        EXPECT_EQ(grabber.getSamples(1).size(), c.cam1);
        EXPECT_TRUE(boxes.asked.empty());
        if (c.logged.empty())
            EXPECT_TRUE(log.messages(40000).empty());
        else
            EXPECT_TRUE(log.has(40000, "TempGrabSimu::setFile() Error reading " + path + c.logged));
    }
}

TEST(TempGrabSimu, MissingFileAsksAndEmptiesTheName)
{
    testsupport::TempDir dir;
    MessageBoxes boxes;
    testsupport::LogCapture log("EyeMock");
    TempGrabSimu grabber;
    const std::string path = dir / "none.csv";
    grabber.setFile(path);
    EXPECT_EQ(grabber.getFile(), "");
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "Error reading input file");
    EXPECT_EQ(boxes.asked[0].caption, "");
    EXPECT_EQ(boxes.asked[0].owner, nullptr);
    EXPECT_EQ(boxes.asked[0].type, win::MB_OK);
    EXPECT_TRUE(log.has(40000, "TempGrabSimu::setFile() Error opening " + path));
}
