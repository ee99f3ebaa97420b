#include "frame/ProbeTipsDataBase.h"

using testsupport::raises;

namespace {

const std::string kStarLine(62, '*');
const std::string kHyphenLine(62, '-');

std::string tipsFileHead(const std::string& nbTips)
{
    return kStarLine + "\n* tips collection:\n" + kStarLine + "\nnb tips: " + nbTips + "\n";
}

std::string tipsFileHead(int nbTips)
{
    return tipsFileHead(std::to_string(nbTips));
}

std::string probesFileHead(int nbProbes)
{
    return "\n" + kStarLine + "\n* probes collection:\n" + kStarLine +
           "\nnb probes: " + std::to_string(nbProbes) + "\n";
}

std::string tipLines(const std::string& id, const std::string& diameter)
{
    return kHyphenLine + "\ntip id: " + id + "\ntip diameter: " + diameter + "\n";
}

std::string probeRecordLines(const std::string& id, const std::string& calibrated,
                             const std::string& values = "1 2 3 0 0 1")
{
    std::istringstream in(values);
    std::string text = "tip id: " + id + "\ntip calibrated: " + calibrated + "\n";
    for (const char* key : {"tip x", "tip y", "tip z", "tip i", "tip j", "tip k"}) {
        std::string v;
        in >> v;
        text += std::string(key) + ": " + v + "\n";
    }
    return text;
}

std::string probeLines(const std::string& address)
{
    return kHyphenLine + "\nprobe logical address: " + address + "\n";
}

struct ProbeTipsFile : ::testing::Test {
    testsupport::TempDir dir{"probetips"};
    std::string path = dir / "probeTips.txt";

    // What restore leaves: its answer, then both counts.
    std::tuple<bool, int, int> restoreText(ProbeTipsDataBase& db, const std::string& text)
    {
        testsupport::writeFile(path, text);
        const bool ok = db.restore(path);
        return {ok, db.getNbTips(), db.getNbProbes()};
    }
};

TEST_F(ProbeTipsFile, EmptyDatabaseFile)
{
    ProbeTipsDataBase db;
    db.save(path);
    EXPECT_EQ(tipsFileHead(0) + probesFileHead(0), testsupport::readFile(path));
    ProbeTipsDataBase back;
    back.insertTip("stale", 1.0);
    EXPECT_EQ(std::make_tuple(true, 0, 0), restoreText(back, testsupport::readFile(path)));
}

TEST_F(ProbeTipsFile, RoundTripRoundsToFiveDecimals)
{
    ProbeTipsDataBase db;
    db.insertProbe(2);
    db.insertTip("ruby 2 mm", 2.0);
    db.insertTip("A", 1.234567);
    db.insertProbe(9);
    db.setTipCenterCoords(9, "ruby 2 mm", 10.123456, -0.000004, 3.0);
    db.setTipDir(9, "ruby 2 mm", 0.0, -1.0, 0.5);
    db.setTipCalibrated(9, "ruby 2 mm", true);
    db.setTipCalibrated(2, "A", true);
    db.save(path);

    const std::string expected = tipsFileHead(2) + tipLines("A", "1.23457") +
                                 tipLines("ruby 2 mm", "2.00000") + probesFileHead(2) +
                                 probeLines("2") +
                                 probeRecordLines("A", "true",
                                                  "0.00000 0.00000 0.00000 0.00000 "
                                                  "0.00000 0.00000") +
                                 probeRecordLines("ruby 2 mm", "false",
                                                  "0.00000 0.00000 0.00000 0.00000 0.00000 "
                                                  "0.00000") +
                                 probeLines("9") +
                                 probeRecordLines("A", "false",
                                                  "0.00000 0.00000 0.00000 "
                                                  "0.00000 0.00000 0.00000") +
                                 probeRecordLines("ruby 2 mm", "true",
                                                  "10.12346 -0.00000 3.00000 0.00000 -1.00000 "
                                                  "0.50000");
    EXPECT_EQ(expected, testsupport::readFile(path));

    ProbeTipsDataBase back;
    ASSERT_TRUE(back.restore(path));
    std::list<std::string> tips;
    back.getListTips(tips);
    EXPECT_EQ((std::list<std::string>{"A", "ruby 2 mm"}), tips);
    std::list<unsigned char> probes;
    back.getListProbes(probes);
    EXPECT_EQ((std::list<unsigned char>{2, 9}), probes);
    EXPECT_EQ(1.23457, back.getTipDiameter("A"));
    double x, y, z, i, j, k;
    EXPECT_TRUE(back.getCenterTipCoords(9, "ruby 2 mm", x, y, z));
    EXPECT_TRUE(back.getTipDir(9, "ruby 2 mm", i, j, k));
    EXPECT_EQ((std::vector<double>{10.12346, -0.0, 3.0, 0.0, -1.0, 0.5}),
              (std::vector<double>{x, y, z, i, j, k}));
    EXPECT_TRUE(back.getCenterTipCoords(2, "A", x, y, z));
    EXPECT_FALSE(back.getCenterTipCoords(9, "A", x, y, z));

    // Windows line breaks read the same.
    std::string crlf;
    for (const char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(std::make_tuple(true, 2, 2), restoreText(back, crlf));
    EXPECT_EQ(1.23457, back.getTipDiameter("A"));
}

TEST_F(ProbeTipsFile, ReadingIsPositional)
{
    const std::string oneTip = tipsFileHead(1) + tipLines("T", "1");
    struct Case {
        const char* what;
        std::string text;
        std::tuple<bool, int, int> result;
    };
    const Case cases[] = {
        {"keys are not compared",
         tipsFileHead(1) + kHyphenLine + "\nTIP ID: T\nTIP DIAMETER: 1\n" + probesFileHead(1) +
             probeLines("3") + probeRecordLines("T", "yes"),
         {true, 1, 1}},
        {"True is not true",
         oneTip + probesFileHead(1) + probeLines("1") + probeRecordLines("T", "True"),
         {true, 1, 1}},
        {"address 257 is probe 1",
         oneTip + probesFileHead(1) + probeLines("257") + probeRecordLines("T", "true"),
         {true, 1, 1}},
        {"repeated address",
         oneTip + probesFileHead(2) + probeLines("1") + probeRecordLines("T", "true") +
             probeLines("1") + probeRecordLines("T", "true"),
         {false, 0, 0}},
        {"repeated tip id",
         tipsFileHead(2) + tipLines("T", "1") + tipLines("T", "2") + probesFileHead(0),
         {false, 0, 0}},
        {"blank tip id", tipsFileHead(1) + tipLines("  ", "1") + probesFileHead(0), {false, 0, 0}},
        {"count not a number", tipsFileHead("x") + probesFileHead(0), {false, 0, 0}},
        {"negative count", tipsFileHead(-1) + probesFileHead(0), {false, 0, 0}},
        {"diameter not a number",
         tipsFileHead(1) + tipLines("T", "one") + probesFileHead(0),
         {false, 0, 0}},
        {"value not a number",
         oneTip + probesFileHead(1) + probeLines("1") +
             probeRecordLines("T", "true", "1 2 3 0 zero 1"),
         {false, 0, 0}},
        {"cut after the tips", oneTip, {false, 0, 0}},
        {"cut in a probe",
         oneTip + probesFileHead(1) + probeLines("1") + "tip id: T\n",
         {false, 0, 0}},
        {"line of 512 characters",
         tipsFileHead(1) + tipLines(std::string(504, 'a'), "1") + probesFileHead(0),
         {false, 0, 0}},
        {"line of 511 characters",
         tipsFileHead(1) + tipLines(std::string(503, 'a'), "1") + probesFileHead(0),
         {true, 1, 0}},
    };
    for (const Case& c : cases) {
        ProbeTipsDataBase db;
        db.insertTip("stale", 1.0);
        db.insertProbe(7);
        EXPECT_EQ(c.result, restoreText(db, c.text)) << c.what;
    }

    ProbeTipsDataBase db;
    db.insertTip("stale", 1.0);
    EXPECT_FALSE(db.restore(dir / "missing.txt"));
    EXPECT_EQ(0, db.getNbTips());

    restoreText(db, oneTip + probesFileHead(1) + probeLines("257") + probeRecordLines("T", "True"));
    EXPECT_TRUE(db.isProbeValid(1));
    double x, y, z;
    EXPECT_FALSE(db.getCenterTipCoords(1, "T", x, y, z));
    EXPECT_TRUE(db.isTipCalibrated(1, "T"));  // from the numbers
    EXPECT_EQ(3.0, z);

    // A probe record of a tip the tips section does not hold.
    testsupport::writeFile(
        path, oneTip + probesFileHead(1) + probeLines("4") + probeRecordLines("U", "true"));
    EXPECT_TRUE(raises([&] { db.restore(path); }, "invalid tip id"));
    EXPECT_EQ(1, db.getNbTips());
    EXPECT_TRUE(db.isProbeValid(4));
}

TEST(ProbeTipsDataBase, EveryProbeHoldsARecordPerTip)
{
    ProbeTipsDataBase db;
    db.insertProbe(1);
    db.insertProbe(2);
    db.insertTip("T", 1.0);
    for (unsigned char probe : {1, 2}) {
        const ProbeTipsDataBase::StProbeTip& r = db.getProbeTip(probe, "T");
        EXPECT_EQ((std::vector<double>(6, 0.0)),
                  (std::vector<double>{r.x, r.y, r.z, r.i, r.j, r.k}));
        EXPECT_FALSE(r.calibrated);
    }
    db.setTipCenterCoords(1, "T", 1, 2, 3);
    db.setTipDir(1, "T", 0, 0, 1);
    db.setTipCalibrated(1, "T", true);
    db.setTipCalibrated(2, "T", true);
    EXPECT_TRUE(db.isTipCalibrated(1, "T"));
    EXPECT_FALSE(db.isTipCalibrated(2, "T"));  // flag set, numbers all zero

    db.setTipDiameter("T", 2.0);
    EXPECT_EQ(2.0, db.getTipDiameter("T"));
    EXPECT_FALSE(db.getProbeTip(1, "T").calibrated);
    EXPECT_EQ(0.0, db.getProbeTip(1, "T").x);

    db.setTipCenterCoords(2, "T", 1, 2, 3);
    db.setTipDir(2, "T", 0, 1, 0);
    EXPECT_TRUE(db.isTipCalibrated(2, "T"));  // flag clear, numbers set
    db.setTipDir(2, "T", 0, 0, 0);
    EXPECT_FALSE(db.isTipCalibrated(2, "T"));

    db.insertProbe(3);
    EXPECT_FALSE(db.getProbeTip(3, "T").calibrated);
    db.delTip("T");
    EXPECT_TRUE(raises([&] { db.getProbeTip(3, "T"); }, "invalid tip id"));
    EXPECT_EQ(3, db.getNbProbes());
}

TEST(ProbeTipsDataBase, RefusalsChangeNothing)
{
    ProbeTipsDataBase db;
    db.insertTip("T", 1.0);
    db.insertProbe(1);
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    double v;
    const Case cases[] = {
        {"insert an existing tip", [&] { db.insertTip("T", 2.0); },
         "tip already exists in database"},
        {"delete an unknown tip", [&] { db.delTip("U"); }, "tip does not exists in database"},
        {"diameter of an unknown tip", [&] { db.setTipDiameter("U", 2.0); }, "invalid tip id"},
        {"read the diameter", [&] { db.getTipDiameter("U"); }, "invalid tip id"},
        {"insert an existing probe", [&] { db.insertProbe(1); },
         "probe already exists in database"},
        {"record of an unknown probe", [&] { db.getProbeTip(2, "T"); },
         "invalid probe logical address"},
        {"centre of an unknown tip", [&] { db.setTipCenterCoords(1, "U", 1, 2, 3); },
         "invalid tip id"},
        {"direction of an unknown probe", [&] { db.setTipDir(2, "T", 1, 2, 3); },
         "invalid probe logical address"},
        {"flag of an unknown tip", [&] { db.setTipCalibrated(1, "U", true); }, "invalid tip id"},
        {"calibrated of an unknown tip", [&] { db.isTipCalibrated(1, "U"); }, "invalid tip id"},
        {"centre read", [&] { db.getCenterTipCoords(2, "T", v, v, v); },
         "invalid probe logical address"},
        {"direction read", [&] { db.getTipDir(1, "U", v, v, v); }, "invalid tip id"},
        // Ids that the file could not give back.
        {"id of 504 characters", [&] { db.insertTip(std::string(504, 'x'), 1.0); },
         "invalid tip id"},
        {"id with a line feed", [&] { db.insertTip("a\nb", 1.0); }, "invalid tip id"},
        {"id with a carriage return", [&] { db.insertTip("ab\r", 1.0); }, "invalid tip id"},
        {"id with NUL", [&] { db.insertTip(std::string("a\0b", 3), 1.0); }, "invalid tip id"},
        {"empty id", [&] { db.insertTip("", 1.0); }, "invalid tip id"},
        {"blank id", [&] { db.insertTip(" \t ", 1.0); }, "invalid tip id"},
    };
    for (const Case& c : cases) EXPECT_TRUE(raises(c.call, c.message)) << c.what;
    EXPECT_EQ(1, db.getNbTips());
    EXPECT_EQ(1, db.getNbProbes());
    EXPECT_EQ(1.0, db.getTipDiameter("T"));
    EXPECT_TRUE(db.isTipValid("T"));
    EXPECT_FALSE(db.isTipValid("U"));
}

TEST(ProbeTipsDataBase, CopyingMovesTheCollections)
{
    ProbeTipsDataBase source;
    source.insertTip("T", 1.0);
    source.insertProbe(5);
    ProbeTipsDataBase copy(source);
    EXPECT_EQ(1, copy.getNbTips());
    EXPECT_TRUE(copy.isProbeValid(5));

    ProbeTipsDataBase assigned;
    assigned.insertTip("old", 1.0);
    assigned = copy;
    EXPECT_TRUE(assigned.isTipValid("T"));
    EXPECT_FALSE(assigned.isTipValid("old"));
    assigned = assigned;
    EXPECT_EQ(1, assigned.getNbTips());

    std::list<std::string> tips;
    for (ProbeTipsDataBase* emptied : {&source, &copy}) {
        const std::vector<std::function<void()>> calls = {
            [&] { emptied->getNbTips(); },
            [&] { emptied->insertTip("U", 1.0); },
            [&] { emptied->getListTips(tips); },
            [&] { emptied->clear(); },
            [&] { emptied->save("unused"); },
            [&] { emptied->restore("unused"); },
            [&] { ProbeTipsDataBase again(*emptied); },
        };
        for (const auto& call : calls)
            EXPECT_TRUE(raises(call, "ProbeTipsDataBase has no collections"));
    }
}

}  // namespace
