// Saves of bundle archives and 3D point files that fail on a full disk leave
// the previous file as it was and nothing beside it.
#include "bundle/adjuststore/Utils.h"
#include "bundle/adjuststore/tests/TestSupport.h"
#include "testing/FileFaults.h"

using bdltest::Bundle;
using bdltest::expectError;
using testsupport::FileSizeLimit;
using testsupport::folderEntries;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Starts each test with an existing file in a folder of its own. The 300 bytes need not be a valid
// archive, since they are only compared. The folder member must stay declared before the path
// built from it, as members are initialised in declaration order.
struct FailedBundleSaves : ::testing::Test {
    testsupport::TempDir dir{"adjuststore-saves"};
    std::string file = dir / "bundle.bdl";
    const std::string previous = std::string(300, 'p');

    void SetUp() override { writeFile(file, previous); }
    void expectPreviousFileAlone() const
    {
        EXPECT_EQ(previous, readFile(file));
        EXPECT_EQ(folderEntries(dir.path), std::set<std::string>{"bundle.bdl"});
    }
};

TEST_F(FailedBundleSaves, FullDiskKeepsThePreviousArchive)
{
    Bundle b;
    {
        // The limit lasts until the end of this block, so the checks and the second save run
        // without it.
        const FileSizeLimit full(100);
        expectError([&] { b.c.save(file); }, "Can't write archive file " + file);
    }
    expectPreviousFileAlone();
    // The same container can be saved again after the failure, this time replacing the old file.
    b.c.save(file);
    bdl::Container back;
    back.restore(file);
    bdl::ParamsColl points;
    back.getObject3DColl(points);
    EXPECT_EQ(b.points.size(), points.size());
}

TEST_F(FailedBundleSaves, FullDiskKeepsThePrevious3DFile)
{
    Bundle b;
    bdl::ParamsColl points;
    b.c.getObject3DColl(points);
    {
        const FileSizeLimit full(100);
        expectError([&] { bdl::save3DFile(file, points, ';'); }, "Cant write file : " + file);
    }
    expectPreviousFileAlone();
}

}  // namespace
