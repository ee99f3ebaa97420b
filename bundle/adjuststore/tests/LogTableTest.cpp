/*
 * Runs the table loggers on small containers and checks the exact text they send. Each test
 * attaches a LogCapture to a logger, calls bdl::log functions and reads the captured lines by
 * index, where a table's header comes before its rows. Cells are compared after padding, so a
 * match covers column, text and width together.
 */
#include "bundle/adjuststore/Utils.h"
#include "bundle/adjuststore/tests/TestSupport.h"

using bdltest::Bundle;
using bdltest::cellsOf;
using bdltest::expectError;
using bdltest::LogCapture;
using bdltest::vec;

namespace {

const int kInfo = log4cplus::INFO_LOG_LEVEL;

// Text longer than width comes back uncut. The size test precedes the subtraction because both are
// unsigned and a negative difference would wrap to a huge count.
std::string padded(const std::string& text, std::size_t width)
{
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string cell(const std::string& text, std::size_t width)
{
    return padded(text, width) + ";";
}

}  // namespace

TEST(LogTables, PointRowsAreFixedWidthCells)
{
    bdl::Container c;
    c.createCameraAndRigidTx("C", "S");
    c.createSensorTx("P", "S");
    c.createFrameTx("P", "C", "S");
    bdl::Object3D* p = c.createObject3D("Point3D", "Q");
    p->setParams(vec({1.5, -2, 1234567, 1}));
    p->setCovMatrix(bdltest::mat(4, 4, {4, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 1}));
    p->setEstimFlag(1, false);
    c.createObservation("P", "C", "S", "Point3D", "Q")->setBoolUsable(false);

    LogCapture log("AdjustStoreTest.Point3D");
    bdl::logPoint3DData(c, log.logger(), kInfo);
    ASSERT_EQ(log.messages().size(), 2u);
    EXPECT_EQ(cellsOf(log.messages()[0]).size(), 15u);
    EXPECT_EQ(log.messages()[0].substr(0, 21), cell("ClassName", 20));
    // Sigmas are square roots of the covariance diagonal: 4, 9 and 0.25 give 2, 3 and 0.5.
    // Clearing estimation flag 1 gives the 0 among the last three cells, and the fourth coordinate
    // has no cell.
    const std::string expected =
        cell("Point3D", 20) + cell("Q", 30) + cell("1", 10) + cell("1", 15) + cell("1", 15) +
        cell("0", 15) + cell("1.5", 15) + cell("-2", 15) + cell("1.23457e+06", 15) + cell("2", 15) +
        cell("3", 15) + cell("0.5", 15) + cell("1", 10) + cell("0", 10) + cell("1", 10);
    EXPECT_EQ(log.messages()[1], expected);
}

TEST(LogTables, CameraTableHas66ColumnsInTableOrder)
{
    bdl::Container c;
    bdl::Camera* cam = c.createCameraAndRigidTx("C", "S");
    cam->setParams(vis::FirstLightMode, vec({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    LogCapture log("AdjustStoreTest.Camera");
    bdl::logCameraData(c, log.logger(), kInfo);
    ASSERT_EQ(log.messages().size(), 2u);
    const auto head = cellsOf(log.messages()[0]);
    const auto row = cellsOf(log.messages()[1]);
    ASSERT_EQ(head.size(), 66u);
    ASSERT_EQ(row.size(), 66u);
    // Six leading columns and six blocks of ten make 66: IR and visible values from 6 and 16,
    // sigmas from 26 and 36, estimation flags from 46 and 56. Af closes its block although it is
    // the fifth parameter, so column 10 shows 6 and column 15 shows 5.
    const struct {
        std::size_t column;
        const char* head;
        std::size_t width;
        const char* value;
    } expected[] = {
        {0, "SensorId", 20, "S"},     {1, "CamId", 20, "C"},        {2, "Estimable", 10, "1"},
        {3, "Nb Obs", 15, "0"},       {6, "Au IR", 15, "1"},        {10, "K1 IR", 15, "6"},
        {15, "Af IR", 15, "5"},       {16, "Au Vis", 15, "0"},      {26, "SigmaAu IR", 15, "1"},
        {45, "SigmaAf Vis", 15, "1"}, {46, "AuEstim IR", 12, "1"},  {55, "AfEstim IR", 12, "1"},
        {56, "AuEstim Vis", 12, "0"}, {65, "AfEstim Vis", 12, "0"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(head[e.column], padded(e.head, e.width)) << e.column;
        EXPECT_EQ(row[e.column], padded(e.value, e.width)) << e.column;
    }
}

TEST(LogTables, TransformationTablesLeadWithTheirIdentifiers)
{
    Bundle b;
    LogCapture log("AdjustStoreTest.Tx");
    bdl::logRigidTxData(b.c, log.logger(), kInfo);
    bdl::logSensorTxData(b.c, log.logger(), kInfo);
    bdl::logFrameTxData(b.c, log.logger(), kInfo);
    ASSERT_EQ(log.messages().size(), 3u + 2 + 2 + 4);
    const auto rigidHead = cellsOf(log.messages()[0]);
    ASSERT_EQ(rigidHead.size(), 24u);
    EXPECT_EQ(rigidHead[0], padded("SensorId", 20));
    EXPECT_EQ(rigidHead[1], padded("CamId", 20));
    EXPECT_EQ(rigidHead[6], padded("Chi", 15));
    EXPECT_EQ(rigidHead[12], padded("SigmaChi", 15));
    EXPECT_EQ(rigidHead[23], padded("TzEstim", 10));
    const auto rigidRow = cellsOf(log.messages()[2]);
    EXPECT_EQ(rigidRow[1], padded("1", 20));
    EXPECT_EQ(rigidRow[3], padded("8", 15));  // observations of camera 1
    EXPECT_EQ(rigidRow[6], padded("0.02", 15));
    EXPECT_EQ(cellsOf(log.messages()[3])[1], padded("PoseId", 20));
    EXPECT_EQ(cellsOf(log.messages()[5])[1], padded("P2", 20));
    const auto frameHead = cellsOf(log.messages()[6]);
    ASSERT_EQ(frameHead.size(), 25u);
    EXPECT_EQ(frameHead[0], padded("PoseId", 20));
    EXPECT_EQ(frameHead[2], padded("SensorId", 20));
    const auto frameRow = cellsOf(log.messages()[7]);
    EXPECT_EQ(frameRow[0], padded("P1", 20));
    EXPECT_EQ(frameRow[4], padded("4", 15));
}

TEST(LogTables, ObservationResidualsWith17DigitsOrNotDef)
{
    Bundle b;
    b.obs[1]->setBoolUsable(false);
    b.obs[2]->setBoolOutlier(true);
    // A camera without scale factors: residuals not defined, never computed.
    bdl::Camera* blind = b.c.createCameraAndRigidTx("blind", "S");
    b.c.createFrameTx("P1", "blind", "S");
    auto* noScale =
        static_cast<bdl::ObsPoint3D*>(b.c.createObservation("P1", "blind", "S", "Point3D", "P0"));
    // Method 1 makes a residual computation throw, so the log call below could not finish if it
    // tried to compute this row.
    noScale->setMethodId(1);
    ASSERT_EQ(blind->getParams()[0], 0.0);

    LogCapture log("AdjustStoreTest.Obs");
    bdl::logObsData(b.c, log.logger(), kInfo);
    // One header, the 16 observations of the bundle in creation order and the added one, so obs[n]
    // is found in message n + 1.
    ASSERT_EQ(log.messages().size(), 18u);
    const auto head = cellsOf(log.messages()[0]);
    ASSERT_EQ(head.size(), 15u);
    EXPECT_EQ(head[4], padded("Object3D Id", 30));
    const auto first = cellsOf(log.messages()[1]);
    EXPECT_EQ(first[0], padded("P1", 20));
    EXPECT_EQ(first[3], padded("Point3D", 20));
    EXPECT_EQ(first[5], padded("IR", 10));
    // Residuals of the first observation (1 pixel off in u before distortion)
    // and their norm, with the 17 digits that give the value back.
    EXPECT_EQ(first[12], "1.0523821030465115");
    EXPECT_EQ(first[13], "-0.0010130180321255011");
    EXPECT_EQ(first[14], "1.0523825906095805");
    EXPECT_EQ(cellsOf(log.messages()[2])[7], padded("NotDef", 10));  // not usable
    // obs[2] is in visible light because Bundle uses the second mode where n % 3 == 2.
    EXPECT_EQ(cellsOf(log.messages()[3])[5], padded("Visible", 10));
    EXPECT_EQ(cellsOf(log.messages()[3])[7], padded("1", 10));  // outlier
    const auto last = cellsOf(log.messages()[17]);
    EXPECT_EQ(last[12], padded("NotDef", 15));
    EXPECT_EQ(last[14], padded("NotDef", 15));
}

TEST(LogTables, RowsAreComputedEvenWhenTheLevelIsOff)
{
    Bundle b;
    b.obs[3]->setMethodId(1);
    LogCapture log("AdjustStoreTest.Off", log4cplus::OFF_LOG_LEVEL);
    // No message passes this level, yet the unknown method id still throws: rows are built
    // whatever the level, so errors in the data surface with logging off.
    expectError([&] { bdl::logObsData(b.c, log.logger(), kInfo); },
                "Invalid method type for residuals computation");
    EXPECT_TRUE(log.messages().empty());
    b.cam[0]->setSensorId("");
    expectError([&] { bdl::logCameraData(b.c, log.logger(), kInfo); }, "Invalid Camera sensorId");
}

TEST(LogTables, WholeContainerLog)
{
    {
        bdl::Container empty;
        // The enclosing block ends this capture before the name is used again. Its destructor
        // removes every appender of the logger, which would also cut off a second capture alive at
        // that time.
        LogCapture log("AdjustStoreTest.All");
        bdl::logAllData(empty, log.logger(), kInfo);
        ASSERT_EQ(log.messages().size(), 8u);
        EXPECT_EQ(log.messages().front(), "Starting Container log...");
        EXPECT_EQ(cellsOf(log.messages()[1]).size(), 66u);
        EXPECT_EQ(cellsOf(log.messages()[4]).size(), 25u);
        EXPECT_EQ(cellsOf(log.messages()[6]).size(), 15u);
        EXPECT_EQ(log.messages().back(), "End of Container log.");
    }
    Bundle b;
    b.c.createObject3D("TestObject", "t");
    LogCapture log("AdjustStoreTest.All");
    bdl::logAllData(b.c, log.logger(), kInfo);
    // Each table adds a header to its rows, such as 1 + 16 = 17 for the observations. The warning
    // for the TestObject comes after the frame table and 1 + 3 + 3 + 3 + 5 = 15 lines, hence index
    // 15 below.
    ASSERT_EQ(log.messages().size(), 1u + 3 + 3 + 3 + 5 + 1 + 5 + 17 + 1);
    EXPECT_EQ(log.messages()[15], "Don't know how to log Object3D different of Point3D");
    EXPECT_EQ(log.levels()[15], log4cplus::WARN_LOG_LEVEL);
}
