#include <gtest/gtest.h>

#include <vector>

#include "library/processing/math/MathError.h"
#include "targets/detection/TargetFilter.h"
#include "testing/TestSupport.h"

using testsupport::raises;

namespace {

tgt::Target at(double x, double y, const char* id = "")
{
    tgt::Target t;
    t.setMainFeature(Ipp::Point<double>(x, y));
    t.setIdentity(id);
    return t;
}

// Rejects the targets named "x".
struct RejectX : tgt::TargetFilter {
    bool isValid(const tgt::Target& t) override { return t.getIdentity() != "x"; }
};

std::vector<std::string> ids(const std::vector<tgt::Target>& targets)
{
    std::vector<std::string> out;
    for (const tgt::Target& t : targets) out.push_back(t.getIdentity());
    return out;
}

}  // namespace

TEST(TargetFilter, RemovesRejectedTargetsAndRecordsTheirIndices)
{
    std::vector<unsigned int> removed{9};
    tgt::TargetFilter all;
    std::vector<tgt::Target> none;
    all.filter(none);
    all.getFilteredTgtIdxColl(removed);
    EXPECT_TRUE(removed.empty());

    std::vector<tgt::Target> targets = {at(0, 0, "a"), at(1, 0, "x"), at(2, 0, "c"), at(3, 0, "x")};
    all.filter(targets);
    EXPECT_EQ(targets.size(), 4u);

    RejectX filter;
    std::vector<tgt::Target> sp = targets;
    filter.filter(targets, sp);
    EXPECT_EQ(ids(targets), std::vector<std::string>({"a", "c"}));
    EXPECT_EQ(ids(sp), std::vector<std::string>({"a", "c"}));
    filter.getFilteredTgtIdxColl(removed);
    EXPECT_EQ(removed, std::vector<unsigned int>({3, 1}));
    // A second call replaces the list.
    std::vector<tgt::Target> more = {at(0, 0, "x")};
    filter.filter(more);
    filter.getFilteredTgtIdxColl(removed);
    EXPECT_EQ(removed, std::vector<unsigned int>({0}));

    std::vector<tgt::Target> three = {at(0, 0), at(1, 0, "x"), at(2, 0)}, two = {at(0, 0), at(1, 0)};
    EXPECT_TRUE(raises<Error>([&] { filter.filter(three, two); }, "Targets & TargetsSP do not have same size !"));
    EXPECT_EQ(three.size(), 3u);
    filter.getFilteredTgtIdxColl(removed);
    EXPECT_EQ(removed, std::vector<unsigned int>({0}));
}

TEST(EllipseTargetFilter, KeepsTargetsStrictlyInside)
{
    for (auto [a, b] : {std::pair{10.0, 5.0}, {5.0, 10.0}}) {
        tgt::EllipseTargetFilter ellipse(100, 100, 0, a, b);
        EXPECT_TRUE(ellipse.isValid(at(109, 100)));
        EXPECT_TRUE(ellipse.isValid(at(100, 104)));
        EXPECT_FALSE(ellipse.isValid(at(110, 100)));  // on the ellipse
        EXPECT_FALSE(ellipse.isValid(at(100, 106)));
        EXPECT_FALSE(ellipse.isValid(at(NAN, 100)));
        tgt::EllipseTargetFilter copy(ellipse);
        EXPECT_TRUE(copy.isValid(at(109, 100)));
    }
    // Turned by 90 degrees the long axis runs along y.
    tgt::EllipseTargetFilter turned(100, 100, M_PI / 2, 10, 5);
    EXPECT_TRUE(turned.isValid(at(100, 109)));
    EXPECT_FALSE(turned.isValid(at(106, 100)));
    std::vector<tgt::Target> targets = {at(100, 100), at(200, 100), at(100, 108)};
    turned.filter(targets);
    EXPECT_EQ(targets.size(), 2u);
}
