// Saves of the vision files that fail, on a full disk or on a refused
// argument, leave the previous file as it was and nothing beside it.
#include <functional>
#include <string>

#include "testing/FileFaults.h"
#include "vision/sightkit/Serializer.h"
#include "vision/sightkit/tests/TestHelpers.h"

using testsupport::FileSizeLimit;
using testsupport::folderEntries;
using testsupport::readFile;
using testsupport::writeFile;
using vistest::expectError;

namespace {

std::vector<vis::AcquiCond> twoConditions()
{
    vis::AcquiCond a;
    a.sensorId = "S1";
    a.camId = "C0";
    a.poseId = "P1";
    vis::AcquiCond b = a;
    b.camId = "C1";
    return {a, b};
}

struct FailedVisionSaves : ::testing::Test {
    testsupport::TempDir dir{"sightkit-saves"};
    std::string file = dir / "calibration.bin";
    const std::string previous = std::string(300, 'p');

    void SetUp() override { writeFile(file, previous); }
    void expectPreviousFileAlone() const
    {
        EXPECT_EQ(previous, readFile(file));
        EXPECT_EQ(folderEntries(dir.path), std::set<std::string>{"calibration.bin"});
    }
};

TEST_F(FailedVisionSaves, FullDiskKeepsThePreviousFile)
{
    const Vector v30(30, Vector::ZERO), v24(24, Vector::ZERO), v10(10, Vector::ZERO),
        v6(6, Vector::ZERO);
    const std::function<void()> saves[] = {
        [&] { vis::saveSensor(file, "S1", v30, v30, v24); },
        [&] { vis::savePose(file, "P1", "S1", v6); },
        [&] { vis::saveCamera(file, "S1", "C0", vis::FirstLightMode, v10); },
        [&] { vis::saveRigidTx(file, "S1", v6); },
        [&] { vis::saveAcquiCondColl(file, twoConditions()); },
    };
    for (const auto& save : saves) {
        const FileSizeLimit full(20);
        expectError(save, "Can't write file " + file);
    }
    expectPreviousFileAlone();
}

// The collection is checked while it is written: a refused collection leaves
// the previous file, not an emptied or a partly written one.
TEST_F(FailedVisionSaves, RefusedCollectionKeepsThePreviousFile)
{
    expectError([&] { vis::saveAcquiCondColl(file, {}); },
                "Empty Acquisition Condition Collection");
    auto conds = twoConditions();
    conds[1].poseId.clear();
    expectError([&] { vis::saveAcquiCondColl(file, conds); }, "Invalid pose id, must not be empty");
    expectPreviousFileAlone();
}

}  // namespace
