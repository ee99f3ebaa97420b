/*
 * Checks the sub-pixel refinement of blob centres on drawn Gaussian spots whose true centres are
 * known. The tests draw spots into images, hand both images to a finder with setImages and then
 * read refined centres, covariances and index maps by image and blob number. Others cover argument
 * checks, the stage flags that settings clear, and a blob that cannot be fitted. The last test
 * splits the fits between callers, in the order openFits, takeFits, closeFits, and requires the
 * same bits as a finder used the plain way.
 */
#include <gtest/gtest.h>

#include <thread>

#include "bodies/posefinder/PoseFinder.h"
#include "bodies/posefinder/PoseFinderError.h"
#include "platform/pixops/IImage.h"
#include "testing/SpotImages.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::raises;
using PFE = rbL::PoseFinderError;

// Opens the index maps and stage flags to the tests. A rough index numbers the detected blobs of
// an image, a sub-pixel index only those whose fit succeeded, so the two drift apart after the
// first failed blob.
class PoseFinderSubPixelTestProbe : public rbL::PoseFinder {
public:
    using PoseFinder::fromRoughToSubPixel;
    using PoseFinder::fromSubPixelToRough;
    using PoseFinder::_mInd2DRoughToSubPixel;
    using PoseFinder::_mInd2DSubPixelToRough;
    using PoseFinder::_statusGaussModel;
    using PoseFinder::_statusPairing2D2D;
};

// Spots gather in values over a flat background of 10 and reach the image only in done(), so every
// spot must be added before done() is called.
struct Spots {
    static constexpr int W = 120, H = 60;
    IImage image{ISize(W, H), IDataType::UShort};
    std::vector<double> values = std::vector<double>(W * H, 10.0);
    void spot(double x, double y, double sigma = 1.6) { spotimages::addGaussSpot(values, W, H, x, y, sigma, 3000.0, 8); }
    IImage* done()
    {
        spotimages::fill(image, values);
        return &image;
    }
};

TEST(PoseFinderSubPixel, ModelsRefineBlobCentres)
{
    // Each coordinate lies at least 0.2 from a whole number, so a centre merely rounded to a pixel
    // would miss the 0.05 tolerance. The rising y values also let blob k be matched with spot k.
    const double xs[] = {20.3, 60.7, 95.45}, ys[] = {20.2, 30.6, 40.35};
    for (int model : {0, 1, 2}) {
        // Declared before the finder, the images outlive it.
        Spots s0, s1;
        for (int k = 0; k < 3; ++k) s0.spot(xs[k], ys[k]);
        PoseFinderSubPixelTestProbe pf;
        pf.setImages(s0.done(), s1.done());
        pf.setGaussModel(model);
        EXPECT_EQ(pf.isStdGaussModel(), model == 0);
        ASSERT_EQ(pf.getNbValidTargetsGauss(0), 3u) << model;
        for (unsigned int k = 0; k < 3; ++k) {
            EXPECT_TRUE(pf.isValidTargetAfterGaussModel(0, k));
            Vector c;
            pf.get2DTargetAfterGaussModelSP(0, k, c);
            EXPECT_NEAR(c[0], xs[k], 0.05) << model << " " << k;
            EXPECT_NEAR(c[1], ys[k], 0.05) << model << " " << k;
            Matrix cov;
            pf.getTargetMatrixCov(0, k, cov);
            EXPECT_EQ(cov.getNbRow(), 2);
            // All three blobs are fitted here, so both index maps are the identity.
            EXPECT_EQ(pf.fromRoughToSubPixel(0, k), k);
            EXPECT_EQ(pf.fromSubPixelToRough(0, k), k);
        }
        EXPECT_TRUE(raises<PFE>([&] { pf.isValidTargetAfterGaussModel(0, 3); },
                                "Id. target not valid!"));
    }
}

TEST(PoseFinderSubPixel, ChecksAndSettings)
{
    PoseFinderSubPixelTestProbe pf;
    EXPECT_TRUE(raises<Error>([&] { pf.setGaussModel(3); },
                              "PoseFinder::setGaussModel( 3 ) incorrect value"));
    EXPECT_TRUE(raises<Error>([&] { pf.setGaussModel(-1); },
                              "PoseFinder::setGaussModel( -1 ) incorrect value"));
    // The two rejected values have left the model at its default, 1.
    EXPECT_EQ(pf.getGaussModel(), 1);
    // The image number is checked before the images themselves: 2 is refused as a number although
    // none are set, while 0 gets as far as the complaint about setImages.
    EXPECT_TRUE(raises<PFE>([&] { pf.getNbValidTargetsGauss(2); }, " Id. image not valid!"));
    EXPECT_TRUE(raises<PFE>([&] { pf.getGaussNbMaxIter(2); }, "Id image is not valid!"));
    EXPECT_TRUE(raises<PFE>([&] { pf.getNbValidTargetsGauss(0); }, " setImages is not done !"));

    const double initial = pf.getGaussBlurringFactor(1);
    pf.setGaussBlurringFactor(0, 3.5);
    EXPECT_EQ(pf.getGaussBlurringFactor(0), 3.5);
    EXPECT_EQ(pf.getGaussBlurringFactor(1), initial);
    pf.setGaussNbMaxIter(1, 17);
    EXPECT_EQ(pf.getGaussNbMaxIter(1), 17u);

    // An iteration setting clears the image's own flag and the later stages.
    pf._statusGaussModel[0].set();
    pf._statusGaussModel[1].set();
    pf._statusPairing2D2D.set();
    pf.setGaussNbMaxIter(1, 20);
    // Image 0 keeps its flag and image 1, whose setting changed, loses its own. In the pairing
    // flags below, only the highest of the four bits is cleared.
    EXPECT_EQ(pf._statusGaussModel[0].to_string() + pf._statusGaussModel[1].to_string(), "10");
    EXPECT_EQ(pf._statusPairing2D2D.to_string(), "0111");

    pf.setStatusGaussModel(false);
    EXPECT_FALSE(pf.getStatusGaussModel());
    Vector v;
    EXPECT_TRUE(raises<PFE>([&] { pf.getNbValidTargetsGauss(0); }, "Gauss model not used!"));
    // The model switch is tested before the image number, so even image 5 gives this message.
    EXPECT_TRUE(raises<PFE>([&] { pf.get2DTargetAfterGaussModelSP(5, 0, v); }, "Gauss model not used!"));
    // With the model off, both index conversions return their argument unchanged and need neither
    // images nor maps.
    EXPECT_EQ(pf.fromRoughToSubPixel(0, 7), 7u);
    EXPECT_EQ(pf.fromSubPixelToRough(1, 9), 9u);
}

// A blob that the model cannot fit loses its sub-pixel index only.
TEST(PoseFinderSubPixel, FailedBlobHasNoSubPixelIndex)
{
    Spots s0, s1;
    s0.spot(20.3, 20.2);
    s0.spot(0.6, 30.5);  // on the image border: no fit
    s0.spot(95.45, 40.35);
    PoseFinderSubPixelTestProbe pf;
    pf.setGaussModel(0);
    pf.setImages(s0.done(), s1.done());
    const unsigned int blobs = pf.getNbBlobs(0);
    const unsigned int refined = pf.getNbValidTargetsGauss(0);
    ASSERT_EQ(blobs, 3u);
    ASSERT_EQ(refined, 2u);
    // Blob 1 has no entry and the numbering closes up behind it: blob 2 becomes sub-pixel index 1,
    // and the reverse map leads from 1 back to 2.
    EXPECT_EQ(pf._mInd2DRoughToSubPixel[0], (rbL::IndexMap{{0, 0}, {2, 1}}));
    EXPECT_EQ(pf._mInd2DSubPixelToRough[0], (rbL::IndexMap{{0, 0}, {1, 2}}));
    EXPECT_FALSE(pf.isValidTargetAfterGaussModel(0, 1));
    testsupport::LogCapture log("PoseFinder");
    Vector c;
    EXPECT_TRUE(raises<Error>([&] { pf.get2DTargetAfterGaussModelSP(0, 1, c); },
                              "PoseFinder::fromRoughToSubPixel(imgId= 0, index= 1)"));
    // The failed lookup also dumps the finder's state at ERROR level; image 1 holds no spots,
    // hence its 0.
    EXPECT_TRUE(log.has(40000, " _nbValidGaussTargets[0]= 2 _nbValidGaussTargets[1]= 0"));
    EXPECT_TRUE(raises<Error>([&] { pf.fromSubPixelToRough(0, 2); },
                              "PoseFinder::fromSubPixelToRough(imgId= 0, index= 2)"));
    // The argument is the blob's rough index, 2, not its sub-pixel index, 1.
    pf.get2DTargetAfterGaussModelSP(0, 2, c);
    EXPECT_NEAR(c[0], 95.45, 0.05);
}

// Two images of spots of several sizes, one on the border (no fit); each
// render() draws the next frame, every spot moved, so that a detector's
// later fits follow other ones.
struct SpotPair {
    static constexpr int W = 260, H = 90;
    IImage image[2] = {IImage(ISize(W, H), IDataType::UShort), IImage(ISize(W, H), IDataType::UShort)};
    int frame = 0;
    void render()
    {
        for (int i = 0; i < 2; ++i) {
            std::vector<double> values(W * H, 12.0);
            // In image 0 of frame 0 the centres run from (18.3, 22.6) to (216.9, 64.0). The last
            // factor cycles through five widths, 1.1 to 2.02, and depends on the frame, so a given
            // blob changes size as well as place.
            for (int k = 0; k < 7; ++k)
                spotimages::addGaussSpot(values, W, H, 18.3 + 33.1 * k + 0.37 * frame + 5.0 * i,
                                         22.6 + 6.9 * k + 0.21 * frame * (i + 1),
                                         1.1 + 0.23 * ((k + frame + i) % 5), 2500.0, 9);
            spotimages::addGaussSpot(values, W, H, 0.6, 70.5, 1.4, 2500.0, 6);
            spotimages::fill(image[i], values);
        }
        // Advanced after drawing, so a new pair's first render is always frame 0; the comparison
        // with an untuned finder relies on this.
        ++frame;
    }
};

// Every blob's outcome and the maps of both images, to the bit.
struct FitState {
    unsigned int valid[2] = {0, 0};
    std::vector<double> values;
    // First index the image, second the direction: 0 from rough to sub-pixel, 1 back.
    rbL::IndexMap maps[2][2];
    bool operator==(const FitState& o) const
    {
        return valid[0] == o.valid[0] && valid[1] == o.valid[1] && values == o.values &&
               maps[0][0] == o.maps[0][0] && maps[0][1] == o.maps[0][1] &&
               maps[1][0] == o.maps[1][0] && maps[1][1] == o.maps[1][1];
    }
};

FitState stateOf(PoseFinderSubPixelTestProbe& pf)
{
    FitState st;
    for (unsigned char i = 0; i < 2; ++i) {
        st.valid[i] = pf.getNbValidTargetsGauss(i);
        st.maps[i][0] = pf._mInd2DRoughToSubPixel[i];
        st.maps[i][1] = pf._mInd2DSubPixelToRough[i];
        for (unsigned int k = 0; k < pf.getNbBlobs(i); ++k) {
            // Asking for the centre of a blob without a fit raises an error, so such blobs are
            // skipped; the maps still record which ones they were.
            if (!pf.isValidTargetAfterGaussModel(i, k)) continue;
            Vector c;
            Matrix cov;
            pf.get2DTargetAfterGaussModelSP(i, k, c);
            pf.getTargetMatrixCov(i, k, cov);
            st.values.insert(st.values.end(), {c[0], c[1], cov.at(0, 0), cov.at(0, 1), cov.at(1, 1)});
        }
    }
    return st;
}

// The fits shared by two threads, or taken in a fixed order by one, give what
// one thread's fits give: with every model, after the settings that change
// the fits, and frame after frame (a detector's results owe nothing to the
// blobs it fitted before).
TEST(PoseFinderSubPixel, SharedFitsGiveTheFitsOfOneThread)
{
    // Threads splits the work between two threads; the other two leave it all to the calling
    // thread, with the second argument of takeFits true for SpareOnly and false for OwnerOnly.
    enum Order { Threads, SpareOnly, OwnerOnly };
    for (int model : {0, 1, 2})
        for (bool tuned : {false, true}) {
            SpotPair spots;
            PoseFinderSubPixelTestProbe one, shared;
            for (PoseFinderSubPixelTestProbe* pf : {&one, &shared}) {
                pf->setGaussModel(model);
                if (!tuned) continue;
                for (unsigned char i = 0; i < 2; ++i) {
                    pf->setGaussNbMaxIter(i, 3);
                    pf->setGaussBlurringFactor(i, 1.7);
                }
            }
            FitState first;
            for (Order order : {Threads, SpareOnly, OwnerOnly, Threads}) {
                spots.render();
                one.setImages(&spots.image[0], &spots.image[1]);
                const FitState expected = stateOf(one);
                // Keeps the result of frame 0 for the check of the settings at the end.
                if (first.values.empty()) first = expected;
                // Of the 14 spots away from the border at least 12 must be fitted, so that the
                // comparison is not between nearly empty results.
                ASSERT_GE(expected.valid[0] + expected.valid[1], 12u) << model;

                shared.setImages(&spots.image[0], &spots.image[1]);
                // Opened after the reference finder has been read, so that the lines counted below
                // come from the shared one alone.
                testsupport::LogCapture log("PoseFinder");
                if (order == Threads) {
                    // Each thread opens and takes its own image, then helps with the other's.
                    // Nothing makes it wait for the other openFits, so takeFits may reach an image
                    // before it is opened.
                    std::thread other([&] {
                        shared.openFits(1);
                        shared.takeFits(1, false);
                        shared.takeFits(0, true);
                    });
                    shared.openFits(0);
                    shared.takeFits(0, false);
                    shared.takeFits(1, true);
                    // Joined before closeFits, so the other thread can no longer be taking fits
                    // when the images are closed.
                    other.join();
                } else {
                    shared.openFits(0);
                    shared.openFits(1);
                    const bool spare = order == SpareOnly;
                    shared.takeFits(1, spare);
                    shared.takeFits(0, spare);
                }
                shared.closeFits(0);
                shared.closeFits(1);
                // Closed: the fits are not run again.
                EXPECT_EQ(shared._statusGaussModel[0].to_string() +
                              shared._statusGaussModel[1].to_string(),
                          "11");
                // Each image's count of valid targets must be logged exactly once, however its
                // fits were divided.
                for (unsigned i = 0; i < 2; ++i)
                    EXPECT_EQ(log.count("nb. marqueurs valides apres detection SP dans img " +
                                        std::to_string(i) + ": " +
                                        std::to_string(expected.valid[i])),
                              1);
                EXPECT_TRUE(stateOf(shared) == expected) << model << " " << tuned << " " << order;
            }
            // The settings do change the fits.
            if (tuned) {
                // A fresh pair draws frame 0 again, the images first was taken from, so only the
                // settings can make the results differ.
                SpotPair plain;
                plain.render();
                PoseFinderSubPixelTestProbe untuned;
                untuned.setGaussModel(model);
                untuned.setImages(&plain.image[0], &plain.image[1]);
                EXPECT_FALSE(stateOf(untuned) == first) << model;
            }
        }
}

}  // namespace
