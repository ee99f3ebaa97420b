/*
 * Compares what the engine logs about a detection with lines built by a separate formatter from
 * the engine's state. Each test renders a scene, gives the engine bodies to search, opens captures
 * on the loggers and runs a detection, or calls the logging methods directly through Peek after
 * changing the stored status. Field positions, padding and verdict texts are also checked against
 * literal values, so that the formatter is not the only reference. The remaining tests cover log
 * levels, the frame stamp and a query that fails halfway through a log.
 */
#include <algorithm>

#include "detection/tests/DetectionLogTestSupport.h"
#include "testing/TestSupport.h"

namespace {

using dltest::Peek;
using odtest::Head;
using odtest::Samples;
using testsupport::LogCapture;

const int dltInfo = log4cplus::INFO_LOG_LEVEL;

// What the engine wrote on a logger at DEBUG and above (the localizer
// traces on the status logger too).
dltest::Lines dltWritten(const LogCapture& log)
{
    dltest::Lines out;
    // Keeps the level with the text, so that a line logged at the wrong level is noticed where the
    // pairs are compared.
    for (const auto& e : log.events())
        if (e.first >= log4cplus::DEBUG_LOG_LEVEL) out.push_back(e);
    return out;
}

std::vector<std::string> dltTexts(const LogCapture& log)
{
    std::vector<std::string> out;
    for (const auto& e : dltWritten(log)) out.push_back(e.second);
    return out;
}

// Splits a record at its semicolons. "a;b;" gives two fields and ends with start at 4, the full
// size; "a;b" would give one field and fail the check, since the rest after the last semicolon is
// not returned.
std::vector<std::string> dltFields(const std::string& record)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = record.find(';', start)) != std::string::npos; start = end + 1)
        out.push_back(record.substr(start, end - start));
    EXPECT_EQ(start, record.size()) << "every field ends with ';'";
    return out;
}

// 60 small bright squares: more blobs than the detector's limit.
void dltDazzle(IImage& image)
{
    // Six rows of ten squares, 3 pixels wide and 8 apart, so 5 pixels lie between neighbours and
    // they do not merge. The last square, k = 59, starts at (92, 60).
    for (int k = 0; k < 60; ++k)
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx)
                image.setPixel(20 + 8 * (k % 10) + dx, 20 + 8 * (k / 10) + dy, 250);
}

struct DltScene {
    probescene::Scene scene;
    // The frame is rendered on construction, so a scene can be used at once; the fixed default
    // seed is passed on to the rendering.
    explicit DltScene(const probescene::Settings& s = probescene::Settings(), unsigned seed = 4)
        : scene(s)
    {
        scene.render(0.5, seed);
    }
};

probescene::Settings dltSettings(int hidden = 1, const std::string& id = "probe")
{
    probescene::Settings s;
    // Number of targets kept out of sight: with 2, the long-name test finds two records without
    // data.
    s.hidden = hidden;
    s.id = id;
    s.reflections = 1;
    return s;
}

// All three loggers captured, everything on.
struct DltLogs {
    LogCapture status{"Ombrel.Processing.Detection.Status"};
    LogCapture data{"Ombrel.Processing.Detection.Data"};
    LogCapture positions{"Ombrel.rbTargetPosition"};
    LogCapture analyzer{"Analyzer"};

    // The expected lines are computed from the engine's present state, so this must be called
    // before the next detection or status change. Status lines are compared with their levels, the
    // other two loggers by text only.
    void expectOracle(odtest::Engine& engine, unsigned long frame, const std::string& what)
    {
        EXPECT_EQ(dltWritten(status), dltest::statusLines(engine, true)) << what;
        const dltest::DataLines d = dltest::dataLines(engine, frame);
        EXPECT_EQ(dltTexts(data), d.data) << what;
        EXPECT_EQ(dltTexts(positions), d.positions) << what;
        EXPECT_FALSE(analyzer.contains("Detection Log error")) << what;
    }
};

TEST(DetectionLogs, MatchTheIndependentFormatterOnRenderedFrames)
{
    DltScene seen(dltSettings());
    probescene::Settings elsewhere = dltSettings(0, "absent");
    elsewhere.seed = 11;
    const probescene::Scene absent(elsewhere);  // searched, never rendered
    const struct {
        const char* what;
        bool subPixel;
        int bodies;   // 0 nothing searched, 1 the probe, 2 the probe and an absent body
        int dazzled;  // camera, or -1; -2: camera 1 sees nothing
        bool identificationDone;
        const char* verdict;  // the probe's line ends with this
    } cases[] = {
        {"identified, sub-pixel on", true, 1, -1, true, " - Identified"},
        {"identified, sub-pixel off", false, 1, -1, true, " - Identified"},
        {"nothing searched", true, 0, -1, false, nullptr},
        {"nothing searched, sub-pixel off", false, 0, -1, false, nullptr},
        {"an absent body too", true, 2, -1, true, " - Identified"},
        // The detailed log's queries run the identification.
        {"camera 1 dazzled", true, 2, 1, true, "Targets not all detected"},
        // No couple, no point: both means 0.000.
        {"camera 1 blank", true, 1, -2, true, "Targets not all detected"},
    };
    for (const auto& c : cases) {
        // A new engine for each case, so no search list, setting or result carries over.
        Head head;
        head.d2._useGaussModel = c.subPixel;
        // The sub-pixel switch is changed in a separate parameter set and has to be handed to the
        // engine before the detection.
        head.engine.setParams(head.d2);
        if (c.bodies == 1) head.engine.setSearchList({seen.scene.body}, {});
        if (c.bodies == 2) head.engine.setSearchList({seen.scene.body, absent.body}, {});
        DltLogs logs;
        // The time 7000.5 gives frame number 7000, which the expected data lines are built with.
        Samples samples(*seen.scene.frame, 7000.5, 30.25, 31.5);
        if (c.dazzled >= 0) dltDazzle(*samples.img[c.dazzled]->getImage());
        if (c.dazzled == -2) samples.img[1]->getImage()->zeroed();
        grabMaster::GrabParams gp;
        // A true result is expected only when a camera is dazzled; the blank camera and the absent
        // body still give false.
        EXPECT_EQ(samples.detect(head.engine, gp), c.dazzled >= 0) << c.what;
        EXPECT_EQ(head.engine.localizer().isIdentificationDone(), c.identificationDone) << c.what;
        logs.expectOracle(head.engine, 7000, c.what);

        const auto lines = dltTexts(logs.status);
        ASSERT_GE(lines.size(), 4u) << c.what;
        std::vector<std::string> bodyLines;
        for (const auto& l : lines)
            if (l.rfind("Ref   Id ", 0) == 0) bodyLines.push_back(l);
        ASSERT_EQ(bodyLines.size(), static_cast<std::size_t>(c.bodies)) << c.what;
        if (c.bodies > 0) {
            EXPECT_NE(bodyLines[0].find(c.verdict), std::string::npos) << bodyLines[0];
        }
        if (c.bodies == 2) {
            // A body that was not found keeps its full line, with "none" in place of the rms
            // figure.
            EXPECT_EQ(bodyLines[1],
                      "Ref   Id          absent    - Not identified  (rms:  none) "
                      " : Targets not all detected");
        }
        const bool localized = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("Nb localized targets", 0) == 0;
        });
        // The line is tied to the sub-pixel step: it appears whenever that is on, even with
        // nothing searched, and is left out otherwise.
        EXPECT_EQ(localized, c.subPixel) << c.what;
        if (c.dazzled == -2) {
            EXPECT_NE(std::find(lines.begin(), lines.end(),
                                "Nb paired targets        0        ( ep : 0.000)"),
                      lines.end());
            EXPECT_NE(std::find(lines.begin(), lines.end(),
                                "Nb triangltd targets     0        ( px : 0.000)"),
                      lines.end());
        }
        // A target record per probe target when identified, one summary per body.
        const std::size_t perBody = 8 + 1;
        const std::size_t records = dltTexts(logs.data).size();
        // Covers the dazzled camera 1 and the blank one (-2) alike: no body is identified, so each
        // leaves only its summary. With two bodies that is 2 records, against 9 + 1 = 10 when the
        // probe is found.
        if (c.dazzled != -1 || c.bodies == 0)
            EXPECT_EQ(records, static_cast<std::size_t>(c.bodies)) << c.what;
        else
            EXPECT_EQ(records, perBody + (c.bodies - 1)) << c.what;
    }
}

TEST(DetectionLogs, RigidBodyLineForms)
{
    // Real detections, each spoiled by one setting, to reach the verdicts that depend on the pose
    // computation.
    const struct {
        const char* what;
        double rmsThreshold;   // 0: the body's own
        unsigned short angle;  // largest target angle, 0: the default
        const char* verdict;
        const char* label;
    } real[] = {
        {"identified", 0, 0, " - Identified", "Identified"},
        {"pose refused", 1e-6, 0, " - Not identified", "Bad Rms"},
        {"orientation refused", 0, 1, " - Not identified", "Bad Orientation"},
    };
    // Line endings in the order of the cases above, picked by the counter n; a case added there
    // needs its ending here. The refusals add up: a bad orientation is followed by the rms and
    // volume remarks too.
    const char* tails[] = {")", " : Bad Rms  : Out Of Volume ",
                           " : Bad orientation : Bad Rms  : Out Of Volume "};
    int n = 0;
    for (const auto& c : real) {
        DltScene seen(dltSettings());
        // A limit of 1e-6 is below what the rendered frame can reach, so the pose is refused
        // although the targets are found.
        if (c.rmsThreshold > 0) seen.scene.body->setBestFitRmsThreshold(c.rmsThreshold);
        Head head;
        if (c.angle) head.engine.setMaxTargetAngle(c.angle);
        head.engine.setSearchList({seen.scene.body}, {});
        DltLogs logs;
        Samples samples(*seen.scene.frame, 1000.0, 30.0, 31.0);
        grabMaster::GrabParams gp;
        samples.detect(head.engine, gp);
        logs.expectOracle(head.engine, 1000, c.what);
        const std::string line = dltTexts(logs.status).back();
        // The name is right-aligned in 15 characters and the verdict in 20, so the prefix checks
        // the padding as well as the words.
        EXPECT_EQ(line.rfind(dltest::f("Ref   Id %15s%20s%7s", "probe", c.verdict, "(rms:"), 0), 0u)
            << line;
        const std::string tail = tails[n++];
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
        // The summary is the last record of the body, and its field 5 holds the label, padded to
        // 16 characters.
        EXPECT_EQ(dltFields(dltTexts(logs.data).back())[5], dltest::f("%-16s", c.label));
    }

    // The volume and plane verdicts of an identified body, as the status
    // store holds them.
    DltScene seen(dltSettings());
    Head head;
    head.engine.setSearchList({seen.scene.body}, {});
    Samples samples(*seen.scene.frame, 1000.0, 30.0, 31.0);
    grabMaster::GrabParams gp;
    samples.detect(head.engine, gp);
    // Bit 3 cleared (0x7) gives the Z verdict and bit 2 cleared (0xB) the volume remark. With both
    // cleared (0x3) the status line shows both, while the data label names Z only. Bit 1 cleared
    // (0xD) changes the data label to "Bad Rms" but leaves "Identified" on the status line.
    const struct {
        unsigned long bits;
        const char* verdict;
        bool outOfVolume;
        const char* label;
    } stored[] = {
        {0xF, " - Identified", false, "Identified"},
        {0x7, " - Out Of Z ", false, "Out Of Z Limits"},
        {0xB, " - Identified", true, "Out Of Volume"},
        {0x3, " - Out Of Z ", true, "Out Of Z Limits"},
        {0xD, " - Identified", false, "Bad Rms"},
    };
    for (const auto& c : stored) {
        // Overwrites the stored verdict of the finished detection; the pose stays as it was, so
        // one detection serves all five cases.
        Peek::status(head.engine)["probe"] = std::bitset<4>(c.bits);
        DltLogs logs;
        // The two logs are called directly because another detection would replace the status just
        // stored.
        Peek::logStatus(head.engine, 1000);
        Peek::logData(head.engine, 1000);
        logs.expectOracle(head.engine, 1000, c.label);
        const std::string line = dltTexts(logs.status).back();
        EXPECT_EQ(line.rfind(dltest::f("Ref   Id %15s%20s%7s", "probe", c.verdict, "(rms:"), 0), 0u)
            << line;
        const std::string volume = " : Out Of Volume ";
        // Tests for a suffix. The size is compared first, since the unsigned difference would wrap
        // around on a shorter line.
        EXPECT_EQ(line.size() > volume.size() &&
                      line.compare(line.size() - volume.size(), volume.size(), volume) == 0,
                  c.outOfVolume)
            << line;
        EXPECT_EQ(dltFields(dltTexts(logs.data).back())[5], dltest::f("%-16s", c.label));
    }
}

TEST(DetectionDataLog, TargetWithoutNormalAndLongName)
{
    // At 42 characters the name exceeds the 30 of its data field and the 15 of the status line.
    // Both widths are minimums, so the name pushes the rest along instead of being cut.
    const std::string name = "a-probe-name-longer-than-thirty-characters";
    DltScene seen(dltSettings(2, name));
    std::list<int> ids;
    seen.scene.body->getTargetsList(ids);
    // The first target loses its normal, and its record is the first one, k == 0 below.
    seen.scene.body->clearNormal(ids.front());
    Head head;
    head.engine.setSearchList({seen.scene.body}, {});
    DltLogs logs;
    Samples samples(*seen.scene.frame, 1000.0, 30.0, 31.0);
    grabMaster::GrabParams gp;
    samples.detect(head.engine, gp);
    logs.expectOracle(head.engine, 1000, "long name");

    EXPECT_EQ(dltTexts(logs.status)
                  .back()
                  .rfind("Ref   Id " + name + dltest::f("%20s", " - Identified"), 0),
              0u);
    const auto records = dltTexts(logs.data);
    ASSERT_EQ(records.size(), ids.size() + 1);
    int empty = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const auto fields = dltFields(records[k]);
        // Target records have 43 fields, and the summary at the end has 49.
        ASSERT_EQ(fields.size(), k + 1 < records.size() ? 43u : 49u) << records[k];
        EXPECT_EQ(fields[3], name);  // written whole
        if (k == 0) {
            // No normal: both angles stay at 180.
            EXPECT_EQ(fields[40], dltest::f("%-15s", "180.000"));
            EXPECT_EQ(fields[41], dltest::f("%-15s", "180.000"));
        }
        // A blank label marks a target without data. The fields after it keep their widths, 6
        // characters for numbers 30 and 31 and 15 for the others, so the columns stay aligned.
        if (k + 1 < records.size() && fields[5] == dltest::f("%-16s", "")) {
            ++empty;
            for (std::size_t i = 6; i < fields.size(); ++i)
                EXPECT_EQ(fields[i], std::string(i == 30 || i == 31 ? 6 : 15, ' '));
        }
        if (k + 1 == records.size()) {
            EXPECT_EQ(fields[40], dltest::f("%-15s", "180.000"));
            EXPECT_EQ(fields[41], dltest::f("%-15s", "180.000"));
        }
    }
    // The two hidden targets asked for in the settings.
    EXPECT_EQ(empty, 2);
    const auto positions = dltTexts(logs.positions);
    // The position log also has a line for each target, seen or not.
    ASSERT_EQ(positions.size(), ids.size());
    // The last target is one of those without a position: its line keeps the name and id, followed
    // by three blank columns of 15.
    EXPECT_EQ(positions.back(), ";" + name + ";" + dltest::f("%-15d;", ids.back()) +
                                    std::string(15, ' ') + ";" + std::string(15, ' ') + ";" +
                                    std::string(15, ' ') + ";");
}

TEST(DetectionDataLog, FrameStampIsSigned32Bits)
{
    DltScene seen(dltSettings());
    Head head;
    head.engine.setSearchList({seen.scene.body}, {});
    Samples samples(*seen.scene.frame);
    grabMaster::GrabParams gp;
    samples.detect(head.engine, gp);
    // The stamp wraps at 32 bits: 2147483647 is the largest value printed as it is, the next one
    // becomes -2147483648, and 4294967295 becomes -1.
    const struct {
        unsigned long frame;
        const char* stamp;
    } cases[] = {{42, "42"},
                 {2147483647ul, "2147483647"},
                 {2147483648ul, "-2147483648"},
                 {4294967295ul, "-1"}};
    for (const auto& c : cases) {
        DltLogs logs;
        // Only the frame number differs between the cases, so the log is repeated on the result of
        // one detection.
        Peek::logData(head.engine, c.frame);
        const auto records = dltTexts(logs.data);
        EXPECT_EQ(records, dltest::dataLines(head.engine, c.frame).data);
        ASSERT_FALSE(records.empty());
        for (const auto& r : records) EXPECT_EQ(dltFields(r)[0], dltest::f("%-15s", c.stamp));
    }
}

TEST(DetectionLogs, LevelGating)
{
    DltScene seen(dltSettings());
    testsupport::TempDir dir("dlt-gating");
    const struct {
        const char* what;
        log4cplus::LogLevel status, data, positions;
    } cases[] = {
        {"status off", log4cplus::WARN_LOG_LEVEL, log4cplus::INFO_LOG_LEVEL,
         log4cplus::INFO_LOG_LEVEL},
        {"status without tables", log4cplus::INFO_LOG_LEVEL, log4cplus::INFO_LOG_LEVEL,
         log4cplus::INFO_LOG_LEVEL},
        {"data off", log4cplus::DEBUG_LOG_LEVEL, log4cplus::WARN_LOG_LEVEL,
         log4cplus::INFO_LOG_LEVEL},
        {"positions off", log4cplus::DEBUG_LOG_LEVEL, log4cplus::INFO_LOG_LEVEL,
         log4cplus::OFF_LOG_LEVEL},
    };
    unsigned long frame = 100;
    for (const auto& c : cases) {
        Head head;
        head.engine.setImageLogPath(dir.path.string());
        head.engine.setSearchList({seen.scene.body}, {});
        DltLogs logs;
        // The levels are set after the captures are opened, because DltLogs starts with everything
        // on.
        log4cplus::Logger::getInstance("Ombrel.Processing.Detection.Status").setLogLevel(c.status);
        log4cplus::Logger::getInstance("Ombrel.Processing.Detection.Data").setLogLevel(c.data);
        log4cplus::Logger::getInstance("Ombrel.rbTargetPosition").setLogLevel(c.positions);
        Samples samples(*seen.scene.frame, frame + 0.5, 30.0, 31.0);
        grabMaster::GrabParams gp;
        EXPECT_FALSE(samples.detect(head.engine, gp));
        // The directory is shared by the cases; each has its own frame number, so a file found
        // here was written by this case.
        const std::string file = dltest::f("%s/%010lu.img", dir.path.c_str(), frame);
        // The scope traces are written whatever the log levels.
        EXPECT_TRUE(
            logs.analyzer.contains(dltest::f("OmbrelDetection::logDetectionStatus(%lu)", frame)))
            << c.what;
        EXPECT_TRUE(logs.analyzer.contains(
            dltest::f("OmbrelDetection::logDetailledDetectionInfo(%lu)", frame)))
            << c.what;

        // Stays empty when the status logger is at WARN, where no line is expected.
        dltest::Lines expectedStatus;
        if (c.status == log4cplus::INFO_LOG_LEVEL)
            expectedStatus = dltest::statusLines(head.engine, false);
        else if (c.status == log4cplus::DEBUG_LOG_LEVEL)
            expectedStatus = dltest::statusLines(head.engine, true);
        EXPECT_EQ(dltWritten(logs.status), expectedStatus) << c.what;
        if (c.status == log4cplus::INFO_LOG_LEVEL) {
            // Without the tables six lines remain, all at INFO; the tables need DEBUG.
            ASSERT_EQ(expectedStatus.size(), 6u);
            for (const auto& l : expectedStatus) EXPECT_EQ(l.first, dltInfo);
        }

        // The data logger decides for more than its own lines: at WARN the positions and the image
        // file are missing too, although the position logger is at INFO in this case.
        if (c.data == log4cplus::WARN_LOG_LEVEL) {
            EXPECT_TRUE(dltWritten(logs.data).empty());
            EXPECT_TRUE(dltWritten(logs.positions).empty());
            EXPECT_FALSE(boost::filesystem::exists(file)) << c.what;
        } else {
            const dltest::DataLines d =
                dltest::dataLines(head.engine, frame, c.positions == log4cplus::INFO_LOG_LEVEL);
            EXPECT_EQ(dltTexts(logs.data), d.data) << c.what;
            EXPECT_EQ(dltTexts(logs.positions), d.positions) << c.what;
            // The position logger gates only its own lines; with it off, the data records and the
            // image file are still written.
            EXPECT_EQ(d.positions.empty(), c.positions != log4cplus::INFO_LOG_LEVEL);
            EXPECT_TRUE(boost::filesystem::exists(file)) << c.what;
        }
        ++frame;
    }
}

TEST(DetectionLogs, FailingQueryEndsTheLogAndKeepsWhatWasWritten)
{
    DltScene seen(dltSettings());
    probescene::Settings elsewhere = dltSettings(0, "absent");
    elsewhere.seed = 11;
    const probescene::Scene absent(elsewhere);
    Head head;
    head.engine.setSearchList({seen.scene.body, absent.body}, {});
    Samples samples(*seen.scene.frame, 1000.0, 30.0, 31.0);
    grabMaster::GrabParams gp;
    // The detection has to come first, since it fills the status store that is falsified next.
    samples.detect(head.engine, gp);
    // The store claims the absent body identified: the localizer refuses
    // its queries.
    Peek::status(head.engine)["absent"] = std::bitset<4>(0x1);

    DltLogs logs;
    // Called directly, the log lets the exception out to the caller, so it can be checked here.
    EXPECT_THROW(Peek::logStatus(head.engine, 1000), Error);
    auto lines = dltTexts(logs.status);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind(dltest::f("Ref   Id %15s%20s", "probe", " - Identified"), 0), 0u);
    // The probe's line directly follows the triangulation summary and is the last one, so the
    // failing body leaves not even a partial line.
    EXPECT_EQ(lines[lines.size() - 2].rfind("Nb triangltd targets", 0), 0u);

    EXPECT_THROW(Peek::logData(head.engine, 1000), Error);
    const auto records = dltTexts(logs.data);
    // Eight targets and one summary. The probe comes first in the search list, so its records are
    // complete when the second body fails.
    ASSERT_EQ(records.size(), 9u);  // the probe's records, nothing of the absent body
    // "All" stands in the target column of a summary, which shows that the last record closes the
    // probe.
    EXPECT_EQ(dltFields(records.back())[4], dltest::f("%-15s", "All"));
    EXPECT_EQ(dltFields(records.back())[3], dltest::f("%-30s", "probe"));
}

}  // namespace
