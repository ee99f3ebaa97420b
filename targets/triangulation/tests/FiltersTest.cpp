/*
 * Checks the rules that accept, flag or drop 2D blobs and 3D targets: first the ellipse, box and
 * depth filters alone, then the validators that count blobs and targets, then the merging of blob
 * lists. Two helpers build blobs and targets that carry just the values those rules read. Many
 * cases sit on a limit or just beside it, so that swapping a strict comparison for an inclusive
 * one fails a test. Output arguments start with a stale value, which shows whether a call writes,
 * clears or leaves them.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>

#include "targets/triangulation/Validation.h"
#include "testing/TestSupport.h"

using testsupport::raises;

namespace {

// Only the position and the valid flag vary between cases; the other rough data is the same filler
// for every blob.
boost::shared_ptr<ocip::Blob2D> blobAt(double x, double y, bool valid = true)
{
    auto b = boost::make_shared<ocip::Blob2D>("b");
    b->setRoughData(x, y, 3, 3, 100);
    if (valid) b->setValid();
    return b;
}

// The target is already valid, so a later invalid state comes from the validator under test. The
// accessors return references, which is how the coordinates are written.
boost::shared_ptr<ocip::Target3DHistory> targetAt(double x, double y, double z, double error)
{
    auto t = boost::make_shared<ocip::Target3DHistory>();
    t->x() = x;
    t->y() = y;
    t->z() = z;
    t->setError(error);
    t->setValid();
    return t;
}

}  // namespace

TEST(Filter2DEllipse, InsideExcludesTheBorder)
{
    // Centre (320, 240), semi-axes 100 along x and 50 along y. x = 419 gives (99/100)^2 = 0.98 and
    // is inside; x = 420 gives exactly 1 and is refused, so the comparison is strict. NaN is
    // refused too.
    ocip::Filter2DEllipse f(320, 240, 0, 100, 50);
    struct Case {
        double x, y;
        bool inside;
    };
    const Case cases[] = {{419, 240, true},  {320, 289, true}, {420, 240, false},
                          {320, 291, false}, {320, 240, true}, {std::nan(""), 240, false}};
    for (const auto& c : cases) {
        Ipp::Point<double> p(c.x, c.y);
        // Acceptance must clear this old text. The box filter further down behaves differently and
        // leaves the cause alone when it accepts.
        std::string cause = "old";
        EXPECT_EQ(f.valid(p, cause), c.inside) << c.x << ", " << c.y;
        EXPECT_EQ(cause, c.inside ? "" : "Out Of Ellipse");
    }
    // Larger semi-axis along theta whichever argument holds it.
    ocip::Filter2DEllipse g(0, 0, M_PI / 2, 10, 50);
    // With the long axis turned onto y, 49 is within 50 there, but along x it is far beyond the
    // short semi-axis of 10.
    Ipp::Point<double> up(0, 49), side(49, 0);
    std::string cause;
    EXPECT_TRUE(g.valid(up, cause));
    EXPECT_FALSE(g.valid(side, cause));
    // A zero semi-axis would mean a division by zero in the ellipse equation, so construction
    // itself throws.
    EXPECT_TRUE(raises([] { ocip::Filter2DEllipse(0, 0, 0, 0, 10); },
                       "Wrong quadParams (Q=0), check fonction definition"));
}

TEST(Filter3D, BoxAndDepthRange)
{
    // Sizes are full edge lengths: an edge of 2 reaches 1 from the centre, so 0.99 is inside and
    // 1, on the face, is not.
    double pos[3] = {0, 0, 0}, size[3] = {2, 2, 2}, rot[3] = {0, 0, 0};
    ocip::Box3DFilter box(pos, size, rot);
    std::string cause = "kept";
    EXPECT_TRUE(box.valid(ocip::Dot3D(0.99, 0, 0), cause));
    EXPECT_EQ(cause, "kept");
    EXPECT_FALSE(box.valid(ocip::Dot3D(1, 0, 0), cause));
    EXPECT_EQ(cause, "Out of Calibration volume");
    EXPECT_FALSE(box.valid(ocip::Dot3D(0, 0, std::nan("")), cause));

    // A box 100 x 10 x 10 centred at (0, 0, 1000), turned a quarter around z:
    // its long side lies along y of the sensor.
    double pos2[3] = {0, 0, 1000}, size2[3] = {100, 10, 10}, rot2[3] = {M_PI / 2, 0, 0};
    ocip::Box3DFilter turned(pos2, size2, rot2);
    // Turned back by a quarter, y = 45 falls on the long side (half-length 50); x = 45 falls on a
    // short side (half-length 5).
    EXPECT_TRUE(turned.valid(ocip::Dot3D(0, 45, 1000), cause));
    EXPECT_FALSE(turned.valid(ocip::Dot3D(45, 0, 1000), cause));

    double flat[3] = {0, 2, 2};
    // With the faces excluded, a zero edge leaves no interior, and even the centre is refused.
    ocip::Box3DFilter empty(pos, flat, rot);
    EXPECT_FALSE(empty.valid(ocip::Dot3D(0, 0, 0), cause));

    // Unlike the box, the depth limits themselves are accepted. nextafter supplies the closest
    // double beyond each, so no tolerance can hide in the comparison.
    ocip::Ombrel3DFilter depth(500, 3000);
    struct Case {
        double z;
        const char* cause;
    };
    const Case cases[] = {{500, ""},
                          {3000, ""},
                          {std::nextafter(500.0, 0.0), "Too near from sensor"},
                          {std::nextafter(3000.0, 4000.0), "Too far from sensor"},
                          {std::nan(""), ""}};
    for (const auto& c : cases) {
        cause = "x";
        // An empty expected cause stands for acceptance. NaN is neither below the minimum nor
        // above the maximum, so this filter lets it through, where the box refuses it.
        EXPECT_EQ(depth.valid(ocip::Dot3D(0, 0, c.z), cause), std::string(c.cause).empty());
        EXPECT_EQ(cause, c.cause);
    }
    EXPECT_TRUE(
        raises([&] { depth.setLimits(3000, 500); }, "Bas Ombrel3DFilter params min 3000 max 500"));
    // NaN makes every ordered comparison false, so a check written as min > max would miss this
    // pair.
    EXPECT_TRUE(raises([&] { depth.setLimits(std::nan(""), 500); },
                       "Bas Ombrel3DFilter params min nan max 500"));
    // Both refused calls must leave 500 to 3000 in force: with either bad pair stored, 600 would
    // be rejected.
    EXPECT_TRUE(depth.valid(ocip::Dot3D(0, 0, 600), cause));
}

TEST(Blob2DListValidate, CountsValidBlobsAgainstBothLimits)
{
    ocip::Blob2DListValidate v;
    v.setLimits(4, 50);
    // setLimits throws on a crossed pair, whereas the single setters return false. In both cases
    // the limits stay 4 and 50.
    EXPECT_TRUE(raises([&] { v.setLimits(5, 4); }, "nMinBC <= nMaxDC"));
    EXPECT_FALSE(v.setMinLimit(51));
    EXPECT_FALSE(v.setMaxLimit(3));
    EXPECT_EQ(v.getMinLimit(), 4u);
    EXPECT_EQ(v.getMaxLimit(), 50u);

    // The trailing null is there for each case, so the count has to skip null entries as well as
    // invalid blobs.
    auto list = [](int valid, int invalid) {
        std::vector<boost::shared_ptr<ocip::Blob2D>> out;
        for (int i = 0; i < valid; ++i) out.push_back(blobAt(i, 0));
        for (int i = 0; i < invalid; ++i) out.push_back(blobAt(i, 1, false));
        out.push_back(nullptr);
        return out;
    };
    struct Case {
        int valid, invalid;
        bool ok, dazzled;
    };
    // Both limits are inclusive. The first case has 13 blobs but 3 valid ones, which is too few
    // and not dazzled; 51 valid ones exceed the maximum and are dazzled.
    const Case cases[] = {
        {3, 10, false, false}, {4, 0, true, false}, {50, 5, true, false}, {51, 0, false, true}};
    for (const auto& c : cases) {
        // Starting from the opposite of the expected value proves that validate writes the flag in
        // both directions.
        bool dazzled = !c.dazzled;
        EXPECT_EQ(v.validate(list(c.valid, c.invalid), dazzled), c.ok) << c.valid;
        EXPECT_EQ(dazzled, c.dazzled) << c.valid;
    }
    // Unconfigured: any valid blob dazzles.
    bool dazzled = false;
    EXPECT_FALSE(ocip::Blob2DListValidate().validate(list(1, 0), dazzled));
    EXPECT_TRUE(dazzled);
    EXPECT_TRUE(v.checkTargetCount(4));
    EXPECT_FALSE(v.checkTargetCount(3));
}

TEST(Blob3DValidate, ErrorThresholdFiltersAndCount)
{
    double pos[3] = {0, 0, 1000}, size[3] = {200, 200, 200}, rot[3] = {0, 0, 0};
    ocip::Blob3DValidate v;
    v.setErrorThreshold(0.5);
    // The box spans z from 900 to 1100 and the quality filter 950 to 1050, so a depth of 1060
    // fails the second alone.
    v.set3DFilter(boost::make_shared<ocip::Box3DFilter>(pos, size, rot));
    v.set3DQualityFilter(boost::make_shared<ocip::Ombrel3DFilter>(950, 1050));
    v.setMinCount(2);

    auto atThreshold = targetAt(0, 0, 1000, 0.5);
    auto tooBig = targetAt(500, 0, 1000, 0.51);
    auto outsideBox = targetAt(150, 0, 1000, 0.1);
    auto tooDeep = targetAt(0, 0, 1060, std::nan(""));
    EXPECT_TRUE(v.validate(*atThreshold));
    // to_string prints the highest bit first, so just bit 0 is set here.
    EXPECT_EQ(atThreshold->getTargetStatus().to_string(), "000001");

    // The error test comes first and ends the validation: x = 500 is also outside the box, yet
    // neither the box flag nor its warning appears.
    EXPECT_FALSE(v.validate(*tooBig));
    EXPECT_EQ(tooBig->getCause(), "Bad parallax threshold");
    EXPECT_EQ(tooBig->getWarn(), "");
    EXPECT_FALSE(tooBig->getTargetStatus()[ocip::Rejected3DFilter]);

    // The 3D filters flag a target without refusing it. The box adds its cause to the warning
    // after a semicolon.
    EXPECT_TRUE(v.validate(*outsideBox));
    EXPECT_TRUE(outsideBox->getTargetStatus()[ocip::Rejected3DFilter]);
    EXPECT_EQ(outsideBox->getWarn(), ";Out of Calibration volume");

    // The quality filter sets its flag but adds no warning. A NaN error does not count as above
    // the threshold.
    EXPECT_TRUE(v.validate(*tooDeep));
    EXPECT_TRUE(tooDeep->getTargetStatus()[ocip::Rejected3DQualityFilter]);
    EXPECT_FALSE(tooDeep->getTargetStatus()[ocip::Rejected3DFilter]);
    EXPECT_EQ(tooDeep->getWarn(), "");

    // Two valid of three (and a null element).
    EXPECT_TRUE(v.validate({targetAt(0, 0, 1000, 0.1), nullptr, targetAt(0, 0, 1000, 1.0),
                            targetAt(0, 0, 1000, 0.2)}));
    EXPECT_FALSE(v.validate({targetAt(0, 0, 1000, 0.1), targetAt(0, 0, 1000, 1.0)}));
    EXPECT_TRUE(v.checkTargetCount(2));
}

TEST(Blob3DValidate, LargeListsAreCountedInFull)
{
    // 65 537 valid targets: a 16-bit count would read 1 and refuse.
    ocip::Blob3DValidate v;
    v.setErrorThreshold(1);
    v.setMinCount(2);
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> list;
    auto t = targetAt(0, 0, 1000, 0.1);
    // The same target is repeated, so duplicates count one by one.
    list.assign(65537, t);
    EXPECT_TRUE(v.validate(list));
}

TEST(FuseBlob2DLists, AddedBlobsAreComparedWithTheListAndOptionallyEachOther)
{
    for (bool flag : {false, true}) {
        std::vector<boost::shared_ptr<ocip::Blob2D>> list{blobAt(10, 10), nullptr};
        const std::vector<boost::shared_ptr<ocip::Blob2D>> added{
            blobAt(11, 10), blobAt(20, 20), nullptr, blobAt(20.5, 20), blobAt(12, 10)};
        // At distance 2, 11 is dropped for being 1 away from 10. 20.5 is only 0.5 from 20, which
        // was itself added, so it is dropped when the flag is false and kept when it is true.
        ocip::fuseBlob2DLists(list, added, 2, flag);
        std::vector<double> xs;
        for (const auto& b : list)
            if (b) xs.push_back(b->getAsVector()[0]);
        // 12 lies at exactly the distance: the border rejects.
        EXPECT_EQ(xs, flag ? (std::vector<double>{10, 20, 20.5}) : (std::vector<double>{10, 20}));
    }
}
