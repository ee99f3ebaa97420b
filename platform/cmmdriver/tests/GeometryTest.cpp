#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "platform/cmmdriver/AveragePoint.h"
#include "platform/cmmdriver/CMMDriverLib.h"
#include "platform/cmmdriver/Geom.h"
#include "platform/cmmdriver/GeometryObjects.h"
#include "platform/cmmdriver/UIExtensionCommands.h"
#include "testing/ComTestSupport.h"
#include "testing/RegistryTestSupport.h"

using CMMDriverLib::CAveragePoint;
using geom::ERPmIsometrie3D;

// The isometry moves points as the homogeneous matrix it was built from,
// turns directions without the translation, and its inverse and products
// agree with the matrix's.
TEST(Isometry, AppliesAsTheMatrixItWasBuiltFrom)
{
    const MatrixTH m(0.3, -0.7, 1.1, 10.0, -5.0, 2.5);  // angles and translation
    const ERPmIsometrie3D iso(m);
    const double points[][3] = {{0, 0, 0}, {1, 0, 0}, {-3.5, 2, 7}, {1e3, -1e3, 12.25}};
    for (const auto& p : points) {
        const double h[4] = {p[0], p[1], p[2], 1.0};
        const Vector expected = m * Vector(h, 4);
        const auto got = iso.ApplyToPoint(p[0], p[1], p[2]);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(expected[c], got[static_cast<std::size_t>(c)], 1e-9);
        const auto dir = iso.ApplyToVector(p[0], p[1], p[2]);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(expected[c] - m[c][3], dir[static_cast<std::size_t>(c)], 1e-9);
        const auto back = iso.Inverse().ApplyToPoint(got[0], got[1], got[2]);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], back[static_cast<std::size_t>(c)], 1e-9);
    }
    const ERPmIsometrie3D twice = iso * iso;
    const Matrix mm = m * m;
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(mm[k / 4][k % 4], twice(k / 4, k % 4), 1e-9) << k;
    const MatrixTH round = iso.Matrix();
    for (int k = 0; k < 16; ++k) EXPECT_EQ(m[k / 4][k % 4], round[k / 4][k % 4]);
    // A quarter turn about z, then a shift: by hand.
    const double quarter[16] = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    const auto q = ERPmIsometrie3D(MatrixTH(quarter)).ApplyToPoint(1, 0, 0);
    EXPECT_DOUBLE_EQ(1.0, q[0]);
    EXPECT_DOUBLE_EQ(3.0, q[1]);
    EXPECT_DOUBLE_EQ(3.0, q[2]);
    EXPECT_EQ(1.0, ERPmIsometrie3D()(3, 3));
}

// The unit vector from the mean of the last `count` kept points; points
// closer than the distance to the last one are not kept; no vector within
// the tolerance, without points, or after Reset.
TEST(AveragePoint, GivesTheUnitVectorFromTheMeanOfTheLastPoints)
{
    CAveragePoint avg(0.5, 3, 0.01);
    double i = 9, j = 9, k = 9;
    EXPECT_FALSE(avg.GetVector(1, 1, 1, &i, &j, &k));
    avg.AddPoint(100, 100, 100);  // pushed out by the next three
    avg.AddPoint(0, 0, 0);
    avg.AddPoint(0.1, 0, 0);  // within 0.5 of the last: not kept
    avg.AddPoint(3, 0, 0);
    avg.AddPoint(0, 3, 0);
    EXPECT_EQ(3u, avg.Count());
    // Mean (1, 1, 0); to (1, 1, 5): straight up.
    ASSERT_TRUE(avg.GetVector(1, 1, 5, &i, &j, &k));
    EXPECT_DOUBLE_EQ(0.0, i);
    EXPECT_DOUBLE_EQ(0.0, j);
    EXPECT_DOUBLE_EQ(1.0, k);
    // To (4, 5, 0): (3, 4, 0) / 5.
    ASSERT_TRUE(avg.GetVector(4, 5, 0, &i, &j, &k));
    EXPECT_DOUBLE_EQ(0.6, i);
    EXPECT_DOUBLE_EQ(0.8, j);
    EXPECT_DOUBLE_EQ(0.0, k);
    i = 9;
    EXPECT_FALSE(avg.GetVector(1.005, 1, 0, &i, &j, &k));  // within the tolerance
    EXPECT_EQ(9, i);
    avg.Reset();
    EXPECT_EQ(0u, avg.Count());
    EXPECT_FALSE(avg.GetVector(1, 1, 5, &i, &j, &k));
    EXPECT_EQ(9, i);
}

// The automation transformation agrees with its isometry, its parts write
// through, and its axes stay unit vectors.
TEST(GeometryObjects, TransformationPartsWriteThroughAndAnswerByName)
{
    testsupport::TempRegistryStore store;
    ASSERT_EQ(S_OK, CMMDriverLib::RegisterHostPackage());
    const ERPmIsometrie3D iso(MatrixTH(0.2, 0.4, -0.6, 1, 2, 3));
    ITransform2* t = nullptr;
    ASSERT_EQ(S_OK, pwiCOMGeometry::createTransform(iso, &t));
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(S_OK, t->TransformPoint(4, -5, 6, &x, &y, &z));
    const auto expected = iso.ApplyToPoint(4, -5, 6);
    EXPECT_NEAR(expected[0], x, 1e-12);
    EXPECT_NEAR(expected[1], y, 1e-12);
    EXPECT_NEAR(expected[2], z, 1e-12);

    // Moving the origin and turning an axis change the transformation.
    IPoint3D* origin = nullptr;
    ASSERT_EQ(S_OK, t->get_Origin(&origin));
    origin->put_X(10);
    IUnitVector3D* axis = nullptr;
    EXPECT_EQ(E_INVALIDARG, t->get_Axis(3, &axis));
    ASSERT_EQ(S_OK, t->get_Axis(0, &axis));
    ASSERT_EQ(S_OK, axis->SetDirection(0, 0, 2));
    EXPECT_EQ(E_INVALIDARG, axis->SetDirection(0, 0, 0));
    double length = 0;
    axis->get_Length(&length);
    EXPECT_DOUBLE_EQ(1.0, length);
    ASSERT_EQ(S_OK, t->TransformVector(1, 0, 0, &x, &y, &z));
    EXPECT_EQ(0.0, x);
    EXPECT_EQ(0.0, y);
    EXPECT_EQ(1.0, z);
    ASSERT_EQ(S_OK, t->TransformPoint(0, 0, 0, &x, &y, &z));
    EXPECT_EQ(10.0, x);
    // A script reaches the members by name.
    EXPECT_NE(DISPID_UNKNOWN, testsupport::dispIdOf(origin, "X"));
    EXPECT_NE(DISPID_UNKNOWN, testsupport::dispIdOf(t, "TransformPoint"));
    axis->Release();
    origin->Release();
    EXPECT_EQ(0u, t->Release());
    CMMDriverLib::UnregisterHostPackage();
}

TEST(UIExtensionCommands, KeepCommandsInOrderWithTheirStates)
{
    CMMDriverLib::CUIExtensionCommands commands;
    auto& first = commands.AddCommand(std::make_unique<CMMDriverLib::CUIExtensionCommandImpl>());
    first.SetText("Re&start Script");
    first.SetEnabled(false);
    commands.AddCommand(std::make_unique<CMMDriverLib::CUIExtensionCommandImpl>()).SetChecked(true);
    ASSERT_EQ(2u, commands.CommandCount());
    EXPECT_EQ("Re&start Script", commands.Command(0)->GetText());
    EXPECT_FALSE(commands.Command(0)->GetEnabled());
    EXPECT_TRUE(commands.Command(1)->GetEnabled());
    EXPECT_TRUE(commands.Command(1)->GetChecked());
    EXPECT_EQ(nullptr, commands.Command(2));
    EXPECT_EQ(E_NOTIMPL, commands.Command(0)->Execute());
}
