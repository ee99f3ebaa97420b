/*
 * Checks the text format for 3D points and the moving of a whole bundle by a rotation, translation
 * and scale. The file tests write points with save3DFile or by hand, read them back into a
 * Container with restore3DFile, and compare both the objects and the list of points read. They fix
 * the exact bytes written, how loosely a line may be laid out, and what remains after an error.
 * The applyMatrixTH tests work on a ready-made Bundle and compare it with copies taken before the
 * call, because the call changes the bundle in place.
 */
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <boost/lexical_cast.hpp>

#include "bundle/adjuststore/Utils.h"
#include "bundle/adjuststore/tests/TestClasses.h"
#include "bundle/adjuststore/tests/TestSupport.h"
#include "library/processing/math/MatrixTH.h"
#include "support/objstream/Persist.h"
#include "testing/TestSupport.h"

using bdltest::Bundle;
using bdltest::expectError;
using bdltest::vec;

namespace {

// GoogleTest builds a new fixture object for each test, so two tests can use the same file name
// without meeting each other's files.
class PointFile : public ::testing::Test {
protected:
    // Each test's files live in a folder of its own, removed with the fixture.
    std::string path(const std::string& name) { return _dir / name; }
    static std::string read(const std::string& file) { return testsupport::readFile(file); }
    static void write(const std::string& file, const std::string& text)
    {
        testsupport::writeFile(file, text);
    }

private:
    testsupport::TempDir _dir{"adjuststore"};
};

// Pads on the right and leaves longer text whole: "P1" at width 20 gets 18 spaces. The comparison
// comes before the subtraction because both sizes are unsigned and a negative difference would
// wrap to a huge count.
std::string utilsTestPadded(const std::string& text, std::size_t width)
{
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

}  // namespace

TEST_F(PointFile, WrittenByteExact)
{
    bdl::Container c;
    c.createObject3D("Point3D", "P1")->setParams(vec({1, 2, 3, 1}));
    c.createObject3D("Point3D", "a-long-identifier-of-more-than-20")
        ->setParams(vec({-0.5, 1234567.125, 1.0 / 3.0, 1}));
    bdl::ParamsColl points;
    c.getObject3DColl(points);
    const std::string file = path("points.txt");
    bdl::save3DFile(file, points, ';');
    // Names fill 20 columns and numbers 15, with ten decimals, and a separator follows the last
    // cell too. Wider content is written in full, not cut: the 33-character identifier and the 18
    // characters of 1234567.1250000000 push the rest of the line to the right.
    const std::string expected =
        utilsTestPadded("Point3D", 20) + ";" + utilsTestPadded("P1", 20) + ";" +
        utilsTestPadded("1.0000000000", 15) + ";" + utilsTestPadded("2.0000000000", 15) + ";" +
        utilsTestPadded("3.0000000000", 15) + ";" + utilsTestPadded("1.0000000000", 15) + ";\n" +
        utilsTestPadded("Point3D", 20) + ";" + "a-long-identifier-of-more-than-20;" +
        utilsTestPadded("-0.5000000000", 15) + ";" + "1234567.1250000000;" +
        utilsTestPadded("0.3333333333", 15) + ";" + utilsTestPadded("1.0000000000", 15) + ";\n";
    EXPECT_EQ(read(file), expected);

    // An empty list still opens the file and leaves it empty, so the earlier points are gone.
    bdl::save3DFile(file, {}, ';');
    EXPECT_EQ(read(file), "");
    expectError([&] { bdl::save3DFile("/no/such/dir/x.txt", points, ';'); },
                "Cant open file for write : /no/such/dir/x.txt");
    // On Linux /dev/full opens normally but fails on writing, which reaches the write error and
    // not the open error tested just above.
    expectError([&] { bdl::save3DFile("/dev/full", points, ';'); }, "Cant write file : /dev/full");
}

TEST_F(PointFile, ReadBackWithEitherSeparatorSet)
{
    bdl::Container c;
    // Ten decimals are kept in the file: 3.123456789012 comes back as 3.1234567890, and the 1e-11
    // of P2 as 0.
    c.createObject3D("Point3D", "P1")->setParams(vec({1.25, -2, 3.123456789012, 1}));
    c.createObject3D("Point3D", "P2")->setParams(vec({0, 0, 1e-11, 1}));
    bdl::ParamsColl points;
    c.getObject3DColl(points);
    const std::string file = path("points.txt");
    bdl::save3DFile(file, points, ';');
    // The cells are padded with spaces. With ";" alone the padding has to be trimmed from the
    // cells; with "; " it is a run of separators. Both must give the same points.
    for (const char* separators : {";", "; "}) {
        bdl::Container back;
        bdl::ParamsColl read;
        bdl::restore3DFile(file, back, read, separators, false);
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read.front()->getId(), "P1");
        EXPECT_TRUE(read.front()->getParams() == vec({1.25, -2, 3.1234567890, 1}));
        EXPECT_TRUE(read.back()->getParams() == vec({0, 0, 0, 1}));
        EXPECT_EQ(back.getNbObject3D(), 2u);
    }
}

TEST_F(PointFile, ReaderIsLenient)
{
    const std::string file = path("loose.txt");
    // Blank lines, carriage returns, outer blanks and cells after the sixth are ignored. The empty
    // cell in ";;" is skipped, so A is still taken as the identifier.
    write(file,
          "\r\n"
          "  Point3D\t;; A ;1;2;3;1;extra;cells\r\n"
          "\n"
          "Point3D;B;4; 5 ;6;1;\n"
          "Point3D;C;7;8;9;1");  // no final line feed
    bdl::Container c;
    bdl::ParamsColl read;
    bdl::restore3DFile(file, c, read, ";", false);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_TRUE(c.getObject3D("Point3D", "A")->getParams() == vec({1, 2, 3, 1}));
    EXPECT_TRUE(c.getObject3D("Point3D", "B")->getParams() == vec({4, 5, 6, 1}));
    EXPECT_TRUE(c.getObject3D("Point3D", "C")->getParams() == vec({7, 8, 9, 1}));
}

TEST_F(PointFile, BadLinesCreateNothing)
{
    struct Case {
        const char* line;
        const char* message;  // null: a value that is not a number
    };
    // A missing cell or a blank identifier gives the file's own message. So do nan and inf, which
    // the conversion accepts as numbers. A cell such as "2x" or one of blanks fails in the
    // conversion itself; unlike an empty cell, a blank one is not skipped.
    const Case cases[] = {
        {"Point3D;P7;1;2", "Invalid 3D file, can't read data"},
        {"Point3D", "Invalid 3D file, can't read data"},
        {"Point3D;   ;1;2;3;1", "Invalid 3D file, can't read data"},
        {"Point3D;P7;1;nan;3;1", "Invalid 3D file, can't read data"},
        {"Point3D;P7;1;inf;3;1", "Invalid 3D file, can't read data"},
        {"Point3D;P7;1;2x;3;1", nullptr},
        {"Point3D;P7;1; \t;3;1", nullptr},
    };
    for (const Case& c : cases) {
        const std::string file = path("bad.txt");
        // The bad line stands between two good ones: P0 has been stored when the error comes, and
        // P9 is never reached, hence the counts of 1.
        write(file, std::string("Point3D;P0;0;0;0;1\n") + c.line + "\nPoint3D;P9;0;0;0;1\n");
        bdl::Container container;
        bdl::ParamsColl read;
        if (c.message)
            expectError([&] { bdl::restore3DFile(file, container, read, ";", false); }, c.message);
        else
            EXPECT_THROW(bdl::restore3DFile(file, container, read, ";", false),
                         boost::bad_lexical_cast)
                << c.line;
        EXPECT_EQ(read.size(), 1u) << c.line;  // the line before stays
        EXPECT_EQ(container.getNbObject3D(), 1u) << c.line;
        // The values have to be read before the object is created, or a half-read P7 would stay in
        // the container.
        EXPECT_EQ(container.getObject3D("Point3D", "P7"), nullptr) << c.line;
    }
    bdl::Container container;
    bdl::ParamsColl read;
    expectError([&] { bdl::restore3DFile("/no/such/file", container, read, ";", false); },
                "Cant open file for read : /no/such/file");
}

TEST_F(PointFile, ReuseUpdatesInPlace)
{
    const std::string file = path("reuse.txt");
    write(file, "Point3D;A;1;2;3;1\nPoint3D;B;4;5;6;1\n");
    bdl::Container c;
    bdl::ParamsColl read;
    bdl::restore3DFile(file, c, read, ";", true);
    bdl::Object3D* a = c.getObject3D("Point3D", "A");
    write(file, "Point3D;A;7;8;9;1\nPoint3D;B;4;5;6;1\n");
    bdl::restore3DFile(file, c, read, ";", true);
    // The list is appended to, not cleared: two reads of two lines give four entries that point to
    // two objects.
    EXPECT_EQ(read, (bdl::ParamsColl{a, c.getObject3D("Point3D", "B"), a,
                                     c.getObject3D("Point3D", "B")}));
    EXPECT_TRUE(a->getParams() == vec({7, 8, 9, 1}));
    EXPECT_EQ(c.getNbObject3D(), 2u);
    expectError([&] { bdl::restore3DFile(file, c, read, ";", false); },
                "An object of type Point3D to be inserted already presents in container, can't "
                "insert");
    EXPECT_TRUE(a->getParams() == vec({7, 8, 9, 1}));
}

// Moving and scaling cameras and points together leaves the projections unchanged, so the
// residuals may differ by rounding alone.
TEST(ApplyMatrixTH, EveryResidualStaysAsItWas)
{
    Bundle b;
    std::vector<Vector> before;
    // Copies, since the residuals are read again from the same observations after the move.
    for (const auto* o : b.obs) before.push_back(Vector().initVector(o->getResiduals()));
    const MatrixTH m(0.4, -0.7, 1.1, 120.0, -45.0, 800.0);
    bdl::applyMatrixTH(b.c, m, 2.5);
    for (std::size_t i = 0; i < b.obs.size(); ++i) {
        const Vector& r = b.obs[i]->getResiduals();
        EXPECT_NEAR(r[0], before[i][0], 1e-8) << i;
        EXPECT_NEAR(r[1], before[i][1], 1e-8) << i;
    }
    // Points moved as m (s p).
    const Vector expected = m * vec({80 * 2.5, -40 * 2.5, 20 * 2.5, 1});
    // Point 1 starts at (80, -40, 20). The scale is applied first, giving (200, -100, 50), and m
    // then moves the result; the fourth coordinate stays 1.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(b.points[1]->getParams()[k], expected[k], 1e-9);
    // Temperature coefficients untouched.
    EXPECT_EQ(b.rigid[1]->getParams()[6], 1e-4);
}

TEST(ApplyMatrixTH, IdentityWithScaleDoublesTranslationsOnly)
{
    Bundle b;
    const Vector pose = Vector().initVector(b.pose[0]->getParams());
    const Vector rigid = Vector().initVector(b.rigid[1]->getParams());
    bdl::applyMatrixTH(b.c, MatrixTH(), 2.0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(b.pose[0]->getParams()[k], pose[k], 1e-14);
        EXPECT_NEAR(b.rigid[1]->getParams()[k], rigid[k], 1e-14);
        EXPECT_NEAR(b.pose[0]->getParams()[3 + k], 2 * pose[3 + k], 1e-9);
        EXPECT_NEAR(b.rigid[1]->getParams()[3 + k], 2 * rigid[3 + k], 1e-9);
    }
    // Doubling is exact in binary floating point, so this comparison needs no tolerance.
    EXPECT_TRUE(b.points[2]->getParams() == vec({-120, 140, -60, 1}));
}

TEST(ApplyMatrixTH, RefusalsChangeNothing)
{
    Bundle b;
    const Vector point = Vector().initVector(b.points[1]->getParams());
    // Zero is refused as well as negative values: it would collapse the scene into one point.
    for (double scale : {0.0, -1.0})
        expectError([&] { bdl::applyMatrixTH(b.c, MatrixTH(), scale); },
                    "Invalid scale, should be > 0");
    // One object of another type is enough to refuse the call. The type test must come before the
    // first change, otherwise some points would already be scaled when the error is raised.
    b.c.createObject3D("TestObject", "t");
    expectError([&] { bdl::applyMatrixTH(b.c, MatrixTH(), 2.0); },
                "This function can only apply rigid transformation to Point3D");
    EXPECT_TRUE(b.points[1]->getParams() == point);
}
