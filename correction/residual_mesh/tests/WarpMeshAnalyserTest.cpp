/*
 * Checks WarpMeshAnalyser from input files to reported errors. Helper code writes meshes sampled
 * from two known linear fields into a temporary directory, and the tests then feed observations as
 * CSV text or as a saved bundle. An observation's error is the absolute difference between its
 * residual and the mesh value at its position, so expected results come straight from the fields.
 * Set 0 takes the U residuals and set 1 the V residuals. A set needs both a mesh and observations
 * before it can be queried, and the tests compare the returned maxima and the line counts of the
 * written tables.
 */
#include "correction/residual_mesh/WarpMeshAnalyser.h"

#include <cmath>

#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/ObsPoint3D.h"
#include "bundle/adjuststore/Point3D.h"
#include "bundle/adjuststore/SensorTx.h"
#include "correction/residual_mesh/RegularMesh.h"
#include "correction/residual_mesh/WarpMeshError.h"
#include "support/objstream/Persist.h"
#include "support/system/SystemError.h"
#include "testing/MathTestValues.h"
#include "testing/MeshTestValues.h"

using rc::WarpMeshAnalyser;
using testsupport::fieldMesh;
using testsupport::raises;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::vec;
using testsupport::writeFile;

namespace {

// Image observations of targets as the calibration tools store them: classes
// "Target" and "ObsTarget" (a 3D point and its image position).
class Target : public bdl::Point3D {
public:
    // Both getters return a reference, so the text must outlive the call; the function-local
    // statics behind them provide that.
    const std::string& getClassName() const override { return name(); }
    const std::string& getFullyQualifiedName() const override { return fqn(); }

private:
    static const std::string& name()
    {
        static const std::string n = "Target";
        return n;
    }
    static const std::string& fqn()
    {
        static const std::string n = "bdl::Target";
        return n;
    }
};

// Has to be a class apart from its base: the bundle test stores a "Point3D" observation next to
// these and expects it to be left out.
class ObsTarget : public bdl::ObsPoint3D {
public:
    const std::string& getClassName() const override { return name(); }
    const std::string& getFullyQualifiedName() const override { return fqn(); }

private:
    static const std::string& name()
    {
        static const std::string n = "ObsTarget";
        return n;
    }
    static const std::string& fqn()
    {
        static const std::string n = "bdl::ObsTarget";
        return n;
    }
};

// Hands back a raw new object, so whoever calls the factory owns it.
ost::BaseObject* createTarget() { return new Target; }
ost::BaseObject* createObsTarget() { return new ObsTarget; }
// Namespace-scope objects, so both classes are registered during static initialisation, before a
// test creates or loads one. The strings must stay equal to what fqn() returns above.
const ost::TypeManager::Registration targetRegistration("bdl::Target", &createTarget);
const ost::TypeManager::Registration obsTargetRegistration("bdl::ObsTarget", &createObsTarget);

// The U mesh's field and the V mesh's field, bilinear: reproduced exactly.
double fieldU(double u, double v) { return 0.5 + u / 1024.0 - v / 2048.0; }
// Dividing by powers of two keeps the values at the mesh nodes exact in binary, which is what
// allows tolerances as tight as 1e-12. For example fieldV(400, 300) = -0.25 + 0.29296875 +
// 0.09765625 = 0.140625.
double fieldV(double u, double v) { return -0.25 + v / 1024.0 + u / 4096.0; }

// Saves one mesh file per field, each with 3 x 3 nodes, so nodes lie 320 pixels apart in u and 240
// in v. Members initialise in declaration order, so dir has to stay ahead of u and v, which are
// built from it.
struct Meshes {
    TempDir dir;
    std::string u = dir / "u.rm", v = dir / "v.rm";
    Meshes()
    {
        fieldMesh(640, 480, 3, 3, fieldU)->save(u);
        fieldMesh(640, 480, 3, 3, fieldV)->save(v);
    }
};

// Splits on newlines. A final newline adds no empty entry, while an unterminated last line does
// count as one, so a complete table gives one entry for its header plus one per row.
std::vector<std::string> warpMeshAnalyserTestLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

}  // namespace

TEST(WarpMeshAnalyserTest, SetIndexAndReadiness)
{
    Meshes m;
    WarpMeshAnalyser analyser;
    // An index other than 0 or 1 is refused before readiness is looked at: index 2 gives the index
    // error even though nothing is loaded yet.
    EXPECT_TRUE(raises<WarpMeshError>([&] { analyser.setRegularMesh(2, m.u); },
                                      "idResidue is not good!"));
    EXPECT_TRUE(raises<WarpMeshError>([&] { analyser.getMaxResError(2); },
                                      "idResidue is not good!"));
    EXPECT_TRUE(raises<WarpMeshError>([&] { analyser.getMaxResError(0); },
                                      "All set are not done!"));
    // A mesh alone does not make the set ready, since there are still no observations.
    analyser.setRegularMesh(0, m.u);
    EXPECT_TRUE(raises<WarpMeshError>([&] { analyser.getMaxResErrorBucket(0, 0, 0); },
                                      "All set are not done!"));
    EXPECT_TRUE(raises<WarpMeshError>([&] { analyser.logResError(m.dir / "t", 0); },
                                      "All set are not done!"));
}

// CSV input: (U, V, RESU) into set 0 and (U, V, RESV) into set 1; a value
// that is not a number ends its line there.
TEST(WarpMeshAnalyserTest, CsvObservations)
{
    Meshes m;
    const std::string csv = m.dir / "obs.csv";
    writeFile(csv,
              "U;V;RESU;RESV\r\n"
              "100;50;0.75;0.5\r\n"
              "300;200;x;1\r\n"
              "200;100;0.5;bad\r\n"
              "400;300;0.125;-0.25\r\n");
    WarpMeshAnalyser analyser;
    analyser.setRegularMesh(0, m.u);
    analyser.setRegularMesh(1, m.v);
    analyser.loadFileBdl("S", csv);
    // Errors against the fields: set 0 lines 1, 3, 4; set 1 lines 1, 4.
    const double e0 = std::max({std::fabs(0.75 - fieldU(100, 50)), std::fabs(0.5 - fieldU(200, 100)),
                                std::fabs(0.125 - fieldU(400, 300))});
    // By hand, set 0 gives 0.1768, 0.1465 and 0.6191, so e0 is 0.6191 from the last line. Set 1
    // gives 0.6768 and 0.3906, so e1 is 0.6768 from the first.
    const double e1 = std::max(std::fabs(0.5 - fieldV(100, 50)), std::fabs(-0.25 - fieldV(400, 300)));
    EXPECT_NEAR(analyser.getMaxResError(0), e0, 1e-12);
    EXPECT_NEAR(analyser.getMaxResError(1), e1, 1e-12);
    analyser.logResError(m.dir / "set1.rmc", 1);
    // A header and the two observations of set 1.
    EXPECT_EQ(warpMeshAnalyserTestLines(readFile(m.dir / "set1.rmc")).size(), 3u);

    // Loading again appends: the same observations twice.
    analyser.loadFileBdl("S", csv);
    analyser.logResError(m.dir / "set0.rmc", 0);
    // A header and 2 x 3 observations. The second load comes after errors were already computed,
    // so this also shows that the table takes in observations added later.
    EXPECT_EQ(warpMeshAnalyserTestLines(readFile(m.dir / "set0.rmc")).size(), 7u);

    // A file without a column of the four is the reader's error; an upper-case
    // extension is still CSV.
    writeFile(m.dir / "short.BDL", "U;V;RESU\r\n1;2;3\r\n");
    EXPECT_THROW(analyser.loadFileBdl("S", m.dir / "short.BDL"), sys::SystemError);
}

// Per cell: the count of observations that fall in it and the largest error;
// an observation whose cell has a non-significant corner counts and adds no
// error; an empty error field in the observation table.
TEST(WarpMeshAnalyserTest, CellResultsAndTables)
{
    Meshes m;
    auto partial = fieldMesh(640, 480, 3, 3, fieldU);
    // Node (0, 2) is the upper right corner of cell (0, 1), which spans u from 320 to 640 and v
    // from 0 to 240. Of the four observations just (500, 100) falls there.
    partial->setNodeResidual(0, 2, 0.0f, rc::NoSignificant, {}, false);  // cell (0, 1)
    partial->save(m.dir / "partial.rm");
    // Each residual is the field value plus a chosen offset, so the expected error is the size of
    // that offset. std::to_string keeps six decimals, hence the 1e-5 tolerance below. The residual
    // 9 at (500, 100) would give an error of about 8.06 and become the maximum if its cell were
    // not skipped.
    writeFile(m.dir / "obs.csv",
              "U;V;RESU;RESV\n"
              "100;100;" + std::to_string(fieldU(100, 100) + 0.25) + ";0\n" +
              "200;60;" + std::to_string(fieldU(200, 60) - 0.5) + ";0\n" +
              "500;100;9;0\n" +
              "500;300;" + std::to_string(fieldU(500, 300) + 0.125) + ";0\n");
    WarpMeshAnalyser analyser;
    analyser.setRegularMesh(0, m.dir / "partial.rm");
    analyser.loadFileBdl("S", m.dir / "obs.csv");
    EXPECT_NEAR(analyser.getMaxResError(0), 0.5, 1e-5);
    // Cell (0, 0) holds two observations with errors 0.25 and 0.5, and the larger is reported. The
    // sign of the offset does not matter.
    EXPECT_NEAR(analyser.getMaxResErrorBucket(0, 0, 0), 0.5, 1e-5);
    EXPECT_EQ(analyser.getMaxResErrorBucket(0, 0, 1), 0.0);
    EXPECT_NEAR(analyser.getMaxResErrorBucket(0, 1, 1), 0.125, 1e-5);
    // Results are laid out per node, 3 x 3, so index 2 is accepted although no cell starts at the
    // last row or column; index 3 is the first one refused.
    EXPECT_EQ(analyser.getMaxResErrorBucket(0, 2, 2), 0.0);
    EXPECT_TRUE(raises<WarpMeshError>([&] { analyser.getMaxResErrorBucket(0, 3, 0); },
                                      "indexIBucket out of range!"));
    EXPECT_TRUE(raises<WarpMeshError>([&] { analyser.getMaxResErrorBucket(0, 0, 3); },
                                      "indexJBucket out of range!"));

    analyser.logMaxResError(m.dir / "cells.rmc", 0);
    const std::vector<std::string> cells = warpMeshAnalyserTestLines(readFile(m.dir / "cells.rmc"));
    // A header and nine cells in row order, so cell (i, j) is at entry 1 + 3 * i + j; cell (1, 1)
    // is entry 5.
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_EQ(cells[0], "i;j;Nb. Obs;Error Max Bucket;");
    EXPECT_EQ(cells[1].substr(0, 6), "0;0;2;");
    EXPECT_EQ(cells[2], "0;1;1;0;");
    EXPECT_EQ(cells[3], "0;2;0;0;");
    EXPECT_EQ(cells[5].substr(0, 6), "1;1;1;");
    analyser.logResError(m.dir / "obs.rmc", 0);
    const std::vector<std::string> table = warpMeshAnalyserTestLines(readFile(m.dir / "obs.rmc"));
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[0], "u;v;i;j;Residue Error;");
    // Two semicolons in a row are the empty error field, unlike the cell table, which writes 0 for
    // the same cell.
    EXPECT_EQ(table[3], "500;100;0;1;;");
    EXPECT_EQ(table[2].substr(0, 11), "200;60;0;0;");
    EXPECT_EQ(table[2].back(), ';');
    // The parent directory does not exist, so the file cannot be opened for writing.
    EXPECT_TRUE(raises<WarpMeshError>(
        [&] { analyser.logMaxResError(m.dir / "no/such/file", 0); },
        "Cant open file for write : " + (m.dir / "no/such/file")));

    // The free forms write into the working directory.
    const boost::filesystem::path before = boost::filesystem::current_path();
    boost::filesystem::current_path(m.dir.path);
    rc::logMaxResError(0, analyser);
    rc::logResError(0, analyser);
    boost::filesystem::current_path(before);
    EXPECT_EQ(readFile(m.dir / "logMaxResError.rmc"), readFile(m.dir / "cells.rmc"));
    EXPECT_EQ(readFile(m.dir / "logResError.rmc"), readFile(m.dir / "obs.rmc"));
}

// An observation on the last node column ends the computation with the
// mesh's index error; it stays not computed.
TEST(WarpMeshAnalyserTest, ObservationOnTheFarBorderEndsTheComputation)
{
    Meshes m;
    // With nodes at u = 0, 320 and 640, the position u = 640 has no further column to its right to
    // interpolate with. The first observation is an ordinary one, so the failure comes midway
    // through the set.
    writeFile(m.dir / "obs.csv", "U;V;RESU;RESV\n10;10;0;0\n640;10;0;0\n");
    WarpMeshAnalyser analyser;
    analyser.setRegularMesh(0, m.u);
    analyser.loadFileBdl("S", m.dir / "obs.csv");
    // The second attempt must fail in the same way: a computation that was broken off may not pass
    // for a finished one.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_TRUE(raises<WarpMeshError>([&] { analyser.getMaxResError(0); },
                                          " Index Col is not corrrect!"));
    // The table stops at that observation, keeping the lines before it.
    EXPECT_ANY_THROW(analyser.logResError(m.dir / "obs.rmc", 0));
    EXPECT_EQ(warpMeshAnalyserTestLines(readFile(m.dir / "obs.rmc")).size(), 3u);
}

// A mesh file that fails to load leaves the set as it was; a new mesh of the
// same grid keeps the results computed before, one of another grid does not
// read beyond them.
TEST(WarpMeshAnalyserTest, MeshReplacement)
{
    Meshes m;
    writeFile(m.dir / "obs.csv", "U;V;RESU;RESV\n100;100;0;0\n");
    WarpMeshAnalyser analyser;
    analyser.setRegularMesh(0, m.u);
    analyser.loadFileBdl("S", m.dir / "obs.csv");
    const double first = analyser.getMaxResError(0);
    EXPECT_NEAR(first, fieldU(100, 100), 1e-12);
    // After the failed load the set must still answer with the earlier value, so neither its mesh
    // nor its results may be dropped before the new file has been read.
    writeFile(m.dir / "bad.rm", "damaged");
    EXPECT_ANY_THROW(analyser.setRegularMesh(0, m.dir / "bad.rm"));
    EXPECT_EQ(analyser.getMaxResError(0), first);
    // Taken before the mesh changes, so the end of the test can show that the copy keeps its own
    // results.
    const WarpMeshAnalyser copy(analyser);

    fieldMesh(640, 480, 3, 3, [](double, double) { return 0.0; })->save(m.dir / "zero.rm");
    analyser.setRegularMesh(0, m.dir / "zero.rm");
    // A recomputation against the zero mesh would give 0 for this observation, whereas the kept
    // result is fieldU(100, 100) = 0.548828125.
    EXPECT_EQ(analyser.getMaxResError(0), first);  // not recomputed
    fieldMesh(640, 480, 5, 4, [](double, double) { return 0.0; })->save(m.dir / "fine.rm");
    analyser.setRegularMesh(0, m.dir / "fine.rm");
    // Cell (3, 4) exists in the new grid of 4 rows by 5 columns but lies outside the 3 x 3 results
    // computed earlier.
    EXPECT_EQ(analyser.getMaxResErrorBucket(0, 3, 4), 0.0);
    EXPECT_EQ(analyser.getMaxResError(0), 0.0);

    WarpMeshAnalyser assigned;
    assigned = copy;
    EXPECT_EQ(assigned.getMaxResError(0), first);
}

// Bundle input: the usable, not outlying "ObsTarget" observations of camera
// "0" of the sensor, with their residuals.
TEST(WarpMeshAnalyserTest, BundleObservations)
{
    Meshes m;
    const std::string file = m.dir / "calib.bdl";
    double expected0 = 0.0, expected1 = 0.0;
    {
        bdl::Container c;
        c.createCameraAndRigidTx("0", "S")->setParams(
            vis::FirstLightMode, vec({1000, 1000, 320, 240, 0, 0, 0, 0, 0, 0}));
        c.createCameraAndRigidTx("1", "S")->setParams(
            vis::FirstLightMode, vec({1000, 1000, 320, 240, 0, 0, 0, 0, 0, 0}));
        c.createSensorTx("P", "S");
        c.createFrameTx("P", "0", "S")->updateParams();
        c.createFrameTx("P", "1", "S")->updateParams();
        const double positions[][2] = {{100, 80}, {300, 200}, {500, 400}, {250, 50}, {600, 100}};
        // Targets 0 to 2 should be used; 3 is marked an outlier and 4 not usable. The observations
        // of camera "1", all at (1, 1), must not be picked up.
        for (int k = 0; k < 5; ++k) {
            const std::string id = "T" + std::to_string(k);
            c.createObject3D("Target", id)->setParams(
                vec({-0.2 + 0.1 * k, 0.05 * k - 0.1, 2.0, 1.0}));
            bdl::Observation* obs = c.createObservation("P", "0", "S", "Target", id);
            obs->setParams(vec({positions[k][0], positions[k][1]}));
            c.createObservation("P", "1", "S", "Target", id)->setParams(vec({1, 1}));
            if (k == 3) obs->setBoolOutlier(true);
            if (k == 4) obs->setBoolUsable(false);
            if (k < 3) {
                // The expected errors come from the bundle's own residuals, read before saving,
                // with component 0 compared to the U field and component 1 to the V field.
                const Vector& e = obs->getResiduals();
                const Vector p = obs->getParams();
                expected0 = std::max(expected0, std::fabs(e[0] - fieldU(p[0], p[1])));
                expected1 = std::max(expected1, std::fabs(e[1] - fieldV(p[0], p[1])));
            }
        }
        c.createObject3D("Point3D", "Q")->setParams(vec({0, 0, 2, 1}));
        c.createObservation("P", "0", "S", "Point3D", "Q")->setParams(vec({320, 240}));
        c.save(file);
    }
    WarpMeshAnalyser analyser;
    analyser.setRegularMesh(0, m.u);
    analyser.setRegularMesh(1, m.v);
    analyser.loadFileBdl("S", file);
    // Guards the comparison below: with residuals near zero, a loader that lost them could go
    // unnoticed.
    EXPECT_GT(expected0, 1.0);
    EXPECT_NEAR(analyser.getMaxResError(0), expected0, 1e-9);
    EXPECT_NEAR(analyser.getMaxResError(1), expected1, 1e-9);
    analyser.logResError(m.dir / "obs.rmc", 0);
    // A header and three observations; one more row would mean that a filter let something
    // through.
    EXPECT_EQ(warpMeshAnalyserTestLines(readFile(m.dir / "obs.rmc")).size(), 4u);

    EXPECT_TRUE(raises<WarpMeshError>([&] { analyser.loadFileBdl("Other", file); },
                                      "No camera 0 of sensor Other in the bundle"));
}
