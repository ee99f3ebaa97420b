/*
 * Checks the semicolon-separated text form of scale bar observations and the functions that save,
 * read, count, filter and undistort collections of them. Small helpers build the expected text
 * field by field, so streamed records are compared with bytes laid out by hand. Single records go
 * through the stream operators first; the file and collection functions then run on a fixture of
 * three observations under two sorted keys. Expected failures are given by exception type and
 * message text, so both are part of what the tests hold fixed.
 */
#include "scalebar/RodGaugeUtils.h"

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>
#include <sstream>

#include "scalebar/RodGaugeError.h"
#include "testing/FileFaults.h"
#include "testing/TestSupport.h"

using sbc::ScaleBarObs;
using sbc::ScaleBarObsColl;
using sbc::ScaleBarPairId;
using testsupport::raises;

namespace {

Vector rodGaugeUtilsTestV2(double u, double v)
{
    Vector r(2);
    r[0] = u;
    r[1] = v;
    return r;
}

// Fills s with spaces up to width and closes the field, so pad("P0", 10) gives P0, eight spaces
// and a semicolon. The sizes are unsigned, so without the comparison a longer text would wrap to a
// huge count; such text is kept whole, not cut.
std::string pad(const std::string& s, size_t width)
{
    return s + std::string(width > s.size() ? width - s.size() : 0, ' ') + ";";
}

// Makes n empty numeric fields. A record keeps its columns even for values the observation does
// not have, so those are blank, not left out.
std::string blanks(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(15, ' ') + ";";
    return s;
}

std::string record(const ScaleBarObs& obs)
{
    std::ostringstream os;
    os << obs;
    return os.str();
}

// An observation with every part filled: real distance, both point sets,
// 3D points, epipolar and metric residuals, further values.
ScaleBarObs fullObs(const std::string& bar, const std::string& pose, double shift)
{
    ScaleBarObs obs;
    obs.setScaleBarPairId(ScaleBarPairId(bar, "T1", "T2"));
    obs.setPoseId(pose);
    obs.setRealDist(1000.0123456789 + shift);
    obs.set2DPoints(rodGaugeUtilsTestV2(100.125 + shift, 200.5),
                    rodGaugeUtilsTestV2(300.25, 400.75), rodGaugeUtilsTestV2(110.0, 210.0),
                    rodGaugeUtilsTestV2(310.0, 410.0));
    obs.setSP2DPoints(rodGaugeUtilsTestV2(100.1234567891, 200.0), rodGaugeUtilsTestV2(300.0, 400.0),
                      rodGaugeUtilsTestV2(111.0, 211.0), rodGaugeUtilsTestV2(311.0, -411.0));
    // Records keep two decimals of these values, so 1.234 and 6.006 come out as 1.23 and 6.01, the
    // texts that later tests search for.
    obs.setFurtherValues({1.234, -2.5, 3.0, 4.0, 5.0, 6.006});
    return obs;
}

// A record's text with its 3D, epipolar and metric parts as given.
std::string withResults(const std::string& tail3D, const std::string& epi,
                        const std::string& metric)
{
    // The 17 blanks are the real distance and the eight coordinates of each 2D point set, so none
    // of these counts as set after reading. With 13 fields for 3D, 5 for epipolar and 2 for
    // metric, the total is 4 + 17 + 13 + 5 + 2 + 1 = 42 fields, the shorter record length.
    return pad("bar", 30) + pad("A", 10) + pad("B", 10) + pad("p1", 10) + blanks(17) + tail3D +
           epi + metric + pad("Inlier", 20);
}

}  // namespace

TEST(RodGaugeUtils, NewObservationRecordBytes)
{
    ScaleBarObs obs;
    obs.setScaleBarPairId(ScaleBarPairId("horiz", "P0", "P1"));
    obs.setPoseId("12");
    // Statuses are written even when nothing was computed, and the numbers that belong to them
    // stay blank: 12 for 3D points and parallaxes, 4 epipolar, 1 metric.
    std::string expected = pad("horiz", 30) + pad("P0", 10) + pad("P1", 10) +
                                 pad("12", 10) + blanks(17) + pad("NotDone", 10) + blanks(12) +
                                 pad("NotDone", 10) + blanks(4) + pad("NotDone", 10) + blanks(1) +
                                 pad("Inlier", 20);
    std::string further;
    // Further values have no unset state, so they are written as zeros and bring the record from
    // 42 to 48 fields.
    for (int i = 0; i < 6; ++i) further += "0.00      ;";
    expected += further;
    EXPECT_EQ(record(obs), expected);
}

TEST(RodGaugeUtils, FullRecordBytesDoNotDependOnEarlierRecords)
{
    const ScaleBarObs obs = fullObs("horiz", "7", 0.0);
    const std::string first = record(obs);
    std::ostringstream os;
    // Both records go through one stream because the writer mixes precisions, ten decimals for
    // coordinates and two for further values. Format state left behind by the first record would
    // change the second.
    os << obs << obs;
    EXPECT_EQ(os.str(), first + first);
    EXPECT_NE(first.find(pad("1000.0123456789", 15)), std::string::npos);
    EXPECT_NE(first.find(pad("100.1234567891", 15)), std::string::npos);
    EXPECT_NE(first.find(pad("-411.0000000000", 15)), std::string::npos);
    EXPECT_NE(first.find("1.23      ;-2.50     ;3.00      ;"), std::string::npos);
}

TEST(RodGaugeUtils, ReadsRecordsOfBothLengths)
{
    // 3D done with values, epipolar done, metric failed.
    std::string r3d = pad("Done", 10);
    // Writes 1.5 to 12.5 so that each value tells its place: 1.5 to 3.5 is the first 3D point, 4.5
    // to 6.5 the second, and the second parallax starts at 10.5.
    for (int i = 0; i < 12; ++i) r3d += pad(std::to_string(i + 1) + ".5", 15);
    const std::string epi = pad("Done", 10) + pad("0.1", 15) + pad("-0.2", 15) +
                            pad("0.3", 15) + pad("1e-3", 15);
    // The status decides, not the field: 99 is there, yet the getter below raises because the
    // status is Failed.
    const std::string met = pad("Failed", 10) + pad("99", 15);
    const std::string line42 = withResults(r3d, epi, met);

    ScaleBarObs obs;
    // The nines show that a 42-field record resets the further values to zero and does not leave
    // old ones in place.
    obs.setFurtherValues({9, 9, 9, 9, 9, 9});
    std::istringstream is(line42 + "\n");
    is >> obs;
    EXPECT_EQ(obs.getScaleBarPairId()._scaleBarId, "bar");
    EXPECT_EQ(obs.getScaleBarPairId()._ptId1, "B");
    EXPECT_EQ(obs.getPoseId(), "p1");
    EXPECT_FALSE(obs.getBoolInitRealDist() || obs.getBoolInitPts2D() || obs.getBoolInitSPPts2D());
    EXPECT_EQ(obs.getPt3DStatus(), ScaleBarObs::Done);
    EXPECT_EQ(obs.getPt3D1()[2], 6.5);
    EXPECT_EQ(obs.getParallax1()[0], 10.5);
    EXPECT_EQ(obs.getEpipolarResidualsPt1Img1ToImg0(), 1e-3);
    EXPECT_EQ(obs.getMetricStatus(), ScaleBarObs::Failed);
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { obs.getMetricResiduals(); },
                                           "Can't get Metric Residuals, check status"));
    for (double v : obs.getFurtherValues()) EXPECT_EQ(v, 0.0);

    // 3D status not done keeps the numbers out.
    std::string notDone = pad("NotDone", 10);
    for (int i = 0; i < 12; ++i) notDone += pad("5", 15);
    ScaleBarObs other;
    // The six added fields have no padding, so the reader must go by separators and not by column
    // widths.
    std::istringstream is2(withResults(notDone, pad("NotDone", 10) + blanks(4),
                                       pad("NotDone", 10) + blanks(1)) +
                           "1;2;3;4;5;6;");
    is2 >> other;
    EXPECT_EQ(other.getPt3DStatus(), ScaleBarObs::NotDone);
    EXPECT_EQ(other.getFurtherValues()[5], 6.0);
}

TEST(RodGaugeUtils, BadRecordsAreRefused)
{
    const std::string good = record(fullObs("bar", "1", 0.0));
    const std::string invalid = "Invalid scale bar obs description, can't read";
    std::string r43 = good.substr(0, good.find("1.23"));  // 42 fields
    r43 += "1;";
    // 6.006 was written as 6.01, so the cut drops the last further value and leaves 47 fields,
    // neither 42 nor 48.
    std::string r47 = good.substr(0, good.rfind("6.01"));
    const std::string r42 = r43.substr(0, r43.size() - 2);
    std::string lowerStatus = r42;
    lowerStatus.replace(lowerStatus.find("NotDone"), 7, "notdone");
    std::string spaced = r42;
    // Both texts have ten characters, so only the leading space differs. Padding after a status is
    // accepted, a space before it is not.
    spaced.replace(spaced.find("Inlier    "), 10, " Inlier   ");
    // A Done status makes the reader convert the four epipolar fields, and blanks are not numbers.
    // After NotDone the same blanks are accepted.
    std::string epiBlank = withResults(pad("NotDone", 10) + blanks(12),
                                       pad("Done", 10) + blanks(4), pad("NotDone", 10) + blanks(1));
    std::string badNumber = r42;
    badNumber.replace(badNumber.find("1000.0123456789"), 4, "1x00");

    const std::pair<std::string, std::string> refused[] = {
        {r43, invalid},
        {r47, invalid},
        {"", invalid},
        {lowerStatus, "Invalid ScaleBarObs Status"},
        {spaced, "Invalid ScaleBarObs ObsStatus"},
    };
    for (const auto& c : refused) {
        ScaleBarObs obs;
        std::istringstream is(c.first);
        EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { is >> obs; }, c.second)) << c.first;
    }
    // These lines fail when a field is converted to a number, so the error is Boost's own. The
    // header is among them: taken as an observation, it must not pass for a valid one.
    for (const std::string& line : {epiBlank, badNumber, sbc::obsCollHeader()}) {
        ScaleBarObs obs;
        std::istringstream is(line);
        EXPECT_THROW(is >> obs, boost::bad_lexical_cast) << line;
    }
    std::ostringstream os;
    ScaleBarObs obs;
    obs.setObsStatus(static_cast<ScaleBarObs::ObsStatus>(5));
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { os << obs; }, "Invalid ScaleBarObs ObsStatus"));
}

TEST(RodGaugeUtils, StatusTexts)
{
    EXPECT_EQ(sbc::toString(ScaleBarObs::Failed), "Failed");
    EXPECT_EQ(sbc::toString(ScaleBarObs::TxOutlier), "TxOutlier");
    EXPECT_EQ(sbc::toStatus("Done"), ScaleBarObs::Done);
    EXPECT_EQ(sbc::toObsStatus("FMOutlier"), ScaleBarObs::FMOutlier);
    // The match is exact, without trimming, so a padded field has to lose its trailing spaces
    // before it is passed in.
    for (const char* text : {"done", " Done", "Done ", ""})
        EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { sbc::toStatus(text); },
                                               "Invalid ScaleBarObs Status"));
    EXPECT_TRUE(raises<sbc::RodGaugeError>(
        [] { sbc::toString(static_cast<ScaleBarObs::Status>(3)); }, "Invalid ScaleBarObs Status"));
}

// Holds a horiz bar seen in poses 1 and 2, and a 45deg bar with one bare observation that has no
// distance and no points. Keys are sorted and the digit 4 comes before the letter h, so
// coll.begin() is the bare entry although it is added last. The tests below rely on this.
class ObsCollFile : public ::testing::Test {
protected:
    ObsCollFile()
    {
        add(fullObs("horiz", "1", 0.0));
        add(fullObs("horiz", "2", 1.0));
        ScaleBarObs bare;
        bare.setScaleBarPairId(ScaleBarPairId("45deg", "", "Q"));
        bare.setPoseId("3");
        bare.setObsStatus(ScaleBarObs::TxOutlier);
        add(bare);
    }
    void add(const ScaleBarObs& obs)
    {
        coll[obs.getScaleBarPairId()].push_back(boost::shared_ptr<ScaleBarObs>(new ScaleBarObs(obs)));
    }
    testsupport::TempDir dir;
    ScaleBarObsColl coll;
};

TEST_F(ObsCollFile, RoundTripKeepsKeysOrderFlagsAndStatuses)
{
    const std::string file = dir / "obs.txt";
    sbc::saveObsColl(file, coll);
    const std::string text = testsupport::readFile(file);
    EXPECT_EQ(text.substr(0, text.find('\n')), sbc::obsCollHeader());

    ScaleBarObsColl back;
    sbc::readObsColl(file, back);
    ASSERT_EQ(back.size(), 2u);
    auto a = coll.begin();
    // Both collections are sorted by the same key, so they can be walked in step; the size check
    // above keeps a from running past its end.
    for (auto b = back.begin(); b != back.end(); ++a, ++b) {
        EXPECT_EQ(b->first._scaleBarId, a->first._scaleBarId);
        EXPECT_EQ(b->first._ptId0, a->first._ptId0);
        ASSERT_EQ(b->second.size(), a->second.size());
        for (size_t i = 0; i < a->second.size(); ++i) {
            const ScaleBarObs& x = *a->second[i];
            const ScaleBarObs& y = *b->second[i];
            EXPECT_EQ(y.getPoseId(), x.getPoseId());
            EXPECT_EQ(y.getBoolInitRealDist(), x.getBoolInitRealDist());
            EXPECT_EQ(y.getBoolInitPts2D(), x.getBoolInitPts2D());
            // The record has no field for undistorted points, so after reading they have to be
            // computed again.
            EXPECT_FALSE(y.getBoolUnDistPtsComputed());
            EXPECT_EQ(y.getObsStatus(), x.getObsStatus());
            EXPECT_EQ(y.getPt3DStatus(), x.getPt3DStatus());
            EXPECT_EQ(record(y), record(x));
            if (x.getBoolInitRealDist()) {
                EXPECT_NEAR(y.getRealDist(), x.getRealDist(), 1e-10);
            }
        }
    }
    EXPECT_EQ(back.begin()->second[0]->getFurtherValues()[0], 0.0);  // the bare 45deg one
    EXPECT_EQ(sbc::countNbObs(back), 3u);
}

TEST_F(ObsCollFile, ReaderSkipsHeaderAndEmptyLinesAndKeepsCollectionOnError)
{
    const std::string file = dir / "obs.txt";
    const std::string r1 = record(*coll.begin()->second[0]);
    // The empty line is passed over without an error, whereas operator>> refuses an empty text.
    testsupport::writeFile(file, r1 + "\n" + r1 + "\n\n" + r1 + "\n");
    ScaleBarObsColl back;
    sbc::readObsColl(file, back);
    EXPECT_EQ(sbc::countNbObs(back), 2u);  // the first line is taken as header

    // The good record before the broken line must not reach back either; a count other than 2
    // would show that the collection changed before the whole file was accepted.
    testsupport::writeFile(file, sbc::obsCollHeader() + "\n" + r1 + "\nbroken;line\n");
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { sbc::readObsColl(file, back); },
                                           "Invalid scale bar obs description, can't read"));
    EXPECT_EQ(sbc::countNbObs(back), 2u);
    const std::string missing = dir / "none.txt";
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { sbc::readObsColl(missing, back); },
                                           "Can't read file " + missing));
}

TEST_F(ObsCollFile, SaveRefusesUnreadableIdentifiersAndKeepsOldFile)
{
    const std::string file = dir / "obs.txt";
    testsupport::writeFile(file, "old");
    // A semicolon would split the identifier into two fields and a line break would split the
    // record into two lines, so neither could be read back.
    for (const char* bad : {"a;b", "a\nb"}) {
        ScaleBarObsColl c = coll;
        ScaleBarObs obs;
        obs.setScaleBarPairId(ScaleBarPairId("horiz", bad, "x"));
        c[obs.getScaleBarPairId()].push_back(boost::shared_ptr<ScaleBarObs>(new ScaleBarObs(obs)));
        EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { sbc::saveObsColl(file, c); },
                                               "Invalid scale bar obs identifier, can't write"));
    }
    EXPECT_EQ(testsupport::readFile(file), "old");
    {
        // One record alone is longer than 100 characters, so the save fails while writing, and the
        // old content has to survive that too. The inner block ends the limit before the file is
        // checked.
        testsupport::FileSizeLimit limit(100);
        EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { sbc::saveObsColl(file, coll); },
                                               "Can't write file " + file));
    }
    EXPECT_EQ(testsupport::readFile(file), "old");
    const std::string noDir = dir / "missing/obs.txt";
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { sbc::saveObsColl(noDir, coll); },
                                           "Can't write file " + noDir));
}

TEST_F(ObsCollFile, CountsAndValidResiduals)
{
    EXPECT_EQ(sbc::countNbObs(ScaleBarObsColl()), 0u);
    EXPECT_EQ(sbc::countNbObs(coll, "horiz"), 2u);
    EXPECT_EQ(sbc::countNbObs(coll, "nobar"), 0u);
    EXPECT_EQ(sbc::countNbObsByStatus(coll, ScaleBarObs::TxOutlier), 1u);
    EXPECT_EQ(sbc::countNbObsByStatus(coll, "horiz", ScaleBarObs::Inlier), 2u);
    EXPECT_EQ(sbc::countNbObsByStatus(coll, "horiz", ScaleBarObs::TxOutlier), 0u);

    // Residuals: read records with epipolar and metric done.
    const std::string epi = pad("Done", 10) + pad("1", 15) + pad("2", 15) + pad("3", 15) +
                            pad("4", 15);
    const std::string met = pad("Done", 10) + pad("0.5", 15);
    const std::string line = withResults(pad("NotDone", 10) + blanks(12), epi, met);
    sbc::ScaleBarObsVect obs;
    for (int i = 0; i < 3; ++i) {
        obs.push_back(boost::shared_ptr<ScaleBarObs>(new ScaleBarObs));
        std::istringstream is(line);
        is >> *obs.back();
    }
    obs[1]->setObsStatus(ScaleBarObs::FMOutlier);
    Vector epiRes, metRes;
    sbc::getValidEpipolarResiduals(obs, epiRes);
    sbc::getValidMetricResiduals(obs, metRes);
    ASSERT_EQ(epiRes.size(), 8u);
    // The outlier in the middle is left out, so two observations give 2 * 4 = 8 values. Index 4 is
    // the first value of the third observation and index 7 its last.
    EXPECT_EQ(epiRes[4], 1.0);
    EXPECT_EQ(epiRes[7], 4.0);
    ASSERT_EQ(metRes.size(), 2u);
    EXPECT_EQ(metRes[1], 0.5);
    // epiRes still holds eight values from the call above. The bare observation is an outlier with
    // nothing computed, so the vector has to come back empty.
    sbc::getValidEpipolarResiduals(coll.begin()->second, epiRes);
    EXPECT_EQ(epiRes.size(), 0u);
}

TEST_F(ObsCollFile, UnDistortionStopsAtTheFirstError)
{
    Vector cam(10);
    cam[0] = cam[1] = 1000.0;
    // The 45deg entry comes first and has no 2D points.
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { sbc::unDistObs(cam, cam, coll); },
                                           "Init 2D points before use"));
    // The last key is horiz, whose points are set. Its flag being down shows that the loop ended
    // at the failing entry.
    EXPECT_FALSE(coll.rbegin()->second[0]->getBoolUnDistPtsComputed());
    coll.erase(coll.begin());
    sbc::unDistObs(cam, cam, coll);
    for (const auto& obs : coll.begin()->second) EXPECT_TRUE(obs->getBoolUnDistPtsComputed());
}
