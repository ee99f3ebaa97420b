/*
 * Pins down the text a target prints, how a features target stores and guards its features, and
 * how a detector hands out its results. Printing and assignment are also exercised through a base
 * reference to a derived object, so those checks depend on virtual dispatch. The detector case
 * uses a stub whose scan fills the inherited vector without needing an image.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <vector>

#include "targets/detection/Target.h"
#include "targets/detection/TargetDetector.h"

namespace {

std::string printed(tgt::Target& t)
{
    std::ostringstream os;
    t.print(os);
    return os.str();
}

// A detector whose scan yields two fixed targets.
struct TwoTargets : tgt::TargetDetector {
    void setImage(IImage*) override {}
    void setROI(int, int, int, int) override {}
    void resetROI() override {}
    void scan() override
    {
        // Replaces whatever an earlier scan left, so repeated scans still yield two targets.
        _targets.assign(2, tgt::Target());
        _targets[1].setIdentity("b");
    }
};

}  // namespace

TEST(Target, PrintsItsClassAndLines)
{
    tgt::Target plain;
    EXPECT_EQ(printed(plain), "Target\nIdentity : \nMain Feature(x,y) : -1, -1\n\n");
    EXPECT_EQ(plain.width, -1.0);
    EXPECT_EQ(plain.height, tgt::Target::nsize);

    tgt::FeaturesTarget coded;
    coded.setIdentity("7");
    coded.setMainFeature(Ipp::Point<double>(10.5, 20.25));
    tgt::Target a;
    a.setIdentity("A");
    a.setMainFeature(Ipp::Point<double>(11.5, 21.25));
    coded.addFeature(a);
    tgt::Target& asTarget = coded;
    // Id, x and y are each padded on the left to 15 columns, so 11.5 follows eleven blanks.
    EXPECT_EQ(printed(asTarget),
              "FeaturesTarget\n"
              "Identity : 7\n"
              "Main Feature(x,y) : 10.5, 20.25\n"
              "  Nugget(Id, x, y) :              A           11.5          21.25\n"
              "\n");
}

TEST(FeaturesTarget, FeaturesGrowByDoublingAndRefuseBadIndices)
{
    tgt::FeaturesTarget coded(7);
    EXPECT_THROW(coded.getFeatureRef(0), std::out_of_range);
    for (int i = 0; i < 7; ++i) coded.addFeature(tgt::Target());
    // Seven additions fit the initial capacity of 7 exactly; the eighth must double it to 14.
    EXPECT_EQ(coded.getFeatures()->capacity(), 7u);
    coded.addFeature(tgt::Target());
    EXPECT_EQ(coded.getFeatures()->capacity(), 14u);
    try {
        // Eight features have indices 0 to 7, so 8 is the first one refused.
        coded.getFeature(8);
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    // Copies carry the features; assignment through the base keeps the type.
    tgt::FeaturesTarget copy(coded);
    EXPECT_EQ(copy.getFeatures()->size(), 8u);
    tgt::Target& base = copy;
    base = tgt::Target();
    EXPECT_STREQ(base.getClassName(), "FeaturesTarget");
}

TEST(TargetDetector, GetTargetsAppends)
{
    TwoTargets d;
    d.scan();
    std::vector<tgt::Target> out;
    d.getTargets(out);
    d.getTargets(out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[3].getIdentity(), "b");
    // Source and destination are the same vector here, so appending must cope with its own growth:
    // 2 targets become 4.
    d.getTargets(d.getTargets());  // into its own vector
    EXPECT_EQ(d.getTargets().size(), 4u);
}
