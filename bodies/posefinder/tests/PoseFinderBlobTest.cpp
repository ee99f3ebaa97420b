/*
 * Checks the blob stage of the pose finder on small synthetic grey images. A test paints
 * rectangles into two pictures, hands both to setImages and reads counts, centres, sizes and
 * margins back through getters. The first read of an image runs its detection and later reads
 * reuse the result, until setImages or a setting such as the threshold clears it. Blobs above the
 * maximum area go to a separate invalid list, while a target filter drops blobs altogether.
 */
#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include <thread>

#include "bodies/posefinder/PoseFinder.h"
#include "bodies/posefinder/PoseFinderError.h"
#include "platform/pixops/IImage.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::raises;
using PFE = rbL::PoseFinderError;

// Republishes two status fields of the finder, so a test can tell a cached stage from a cleared
// one and mark a stage as done.
class Probe : public rbL::PoseFinder {
public:
    using PoseFinder::_statusBinLabel;
    using PoseFinder::_statusGaussModel;
};

// A dark image with filled rectangles of a given grey level.
struct Picture {
    IImage image;
    Picture(int w, int h) : image(ISize(w, h), IDataType::UChar)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.setPixel(x, y, 0);
    }
    // Fills columns x to x + w - 1 and rows y to y + h - 1 without clipping, so the caller keeps
    // the rectangle inside the image.
    void rect(int x, int y, int w, int h, double grey = 200)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) image.setPixel(i, j, grey);
    }
};

// Refuses blobs whose centre lies left of a column; optionally raises.
class ColumnFilter : public tgt::TargetFilter {
public:
    explicit ColumnFilter(double x, bool raise = false) : _x(x), _raise(raise) {}
    bool isValid(const tgt::Target& t) override
    {
        if (_raise) throw Error(__LINE__, __FILE__, "filter broke", nullptr, 40000);
        // A centre exactly on the column is kept.
        return t.getMainFeature().x >= _x;
    }

private:
    double _x;
    bool _raise;
};

TEST(PoseFinderBlobs, BadIdsAndMissingImages)
{
    Probe pf;
    EXPECT_TRUE(raises<PFE>([&] { pf.getNbBlobs(0); }, " setImages is not done !"));
    Vector v;
    unsigned long a, b, c, d;
    int i;
    // The finder has no images here, so each row also shows that arguments are checked before
    // detection is needed. Two rows lean on the defaults: a maximum of 1 is below the minimum of
    // 2, and a minimum of 501 is above the maximum of 500.
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { pf.setAreaInterest(2, 0, 0, 1, 1); }, "Id image is not valid!"},
        {[&] { pf.getAreaInterest(2, i, i, i, i); }, "Id image is not valid!"},
        {[&] { pf.setBlobMaxArea(2, 9); }, "Id image is not valid!"},
        {[&] { pf.getBinLabelEncodingSize(2); }, "Id image is not valid!"},
        {[&] { pf.setBinLabelAspectRatio(2, 0.1); }, "Id image is not valid!"},
        {[&] { pf.setImageFilter2D(2, {}); }, "Id image is not valid!"},
        {[&] { pf.get2DTargetSize(2, 0, v); }, " Id image is not valid!"},
        {[&] { pf.getMargeInvalidBlob(2, 0, a, b, c, d); }, " Id image is not valid!"},
        {[&] { pf.getNbInvalidBlobs(2); }, "Id. image not valid!"},
        {[&] { pf.isCameraDazzled(2); }, "Id. camera not valid!"},
        {[&] { pf.setBlobMaxArea(0, 1); }, " Area max < Area min !"},
        {[&] { pf.setBlobMinArea(1, 501); }, " Area min > Area max !"},
        {[&] { pf.setBinLabelEncodingSize(0, static_cast<rbL::BinLabelEncodingSize>(2)); },
         "invalid binLabel encoding size!"},
    };
    for (const auto& c : cases) EXPECT_TRUE(raises<PFE>(c.call, c.message)) << c.message;
}

TEST(PoseFinderBlobs, ParametersRoundTrip)
{
    Probe pf;
    pf.setBlobMaxArea(0, 2);  // equal to the minimum is accepted
    EXPECT_EQ(pf.getBlobMaxArea(0), 2u);
    EXPECT_EQ(pf.getBlobMaxArea(1), 500u);
    EXPECT_EQ(pf.getBinLabelEncodingSize(1), rbL::BinLabelEncoding0);
    pf.setBinLabelEncodingSize(1, rbL::BinLabelEncoding1);
    EXPECT_EQ(pf.getBinLabelEncodingSize(1), rbL::BinLabelEncoding1);
    EXPECT_EQ(pf.getBinLabelBlackWhiteRatio(0), 0.4);
    pf.setBinLabelBlackWhiteRatio(0, 0.7);
    EXPECT_EQ(pf.getBinLabelBlackWhiteRatio(0), 0.7);
    EXPECT_EQ(pf.getBinLabelAspectRatio(1), 0.4);
    pf.setNbMaxBlobsToDetect(70000);
    // The count is kept modulo 65536: 70000 - 65536 = 4464.
    EXPECT_EQ(pf.getNbMaxBlobsToDetect(), 4464);
}

TEST(PoseFinderBlobs, ValidAndRejectedBlobs)
{
    Picture p0(80, 60), p1(80, 60);
    p0.rect(10, 10, 2, 1);            // 2 pixels: valid
    p0.rect(30, 20, 4, 3, 120);       // valid
    p0.rect(50, 0, 25, 21);           // 525 pixels: rejected
    // Must follow the rectangle, which would overwrite it with 120. A centre weighted by grey
    // level moves by only 0.5 * 130 / 1570, about 0.04 column, inside the 0.15 allowed below.
    p0.image.setPixel(31, 21, 250);   // brightest pixel of the second blob
    Probe pf;
    pf.setImages(&p0.image, &p1.image);
    testsupport::LogCapture log("PoseFinder");
    ASSERT_EQ(pf.getNbBlobs(0), 2u);
    // The second read must come from the cache; the log count of 1 below proves it.
    EXPECT_EQ(pf.getNbBlobs(0), 2u);
    EXPECT_EQ(log.count("nb. blobs detectes dans img 0: 2"), 1);
    // The bitset prints its highest bit first, so the right-hand digit is image 0.
    EXPECT_EQ(pf._statusBinLabel[1].to_string(), "01");  // image 1 untouched
    EXPECT_EQ(pf.getNbInvalidBlobs(0), 1u);
    EXPECT_FALSE(pf.isCameraDazzled(0));

    Vector c, s;
    unsigned long x0, x1, y0, y1;
    for (unsigned int k = 0; k < 2; ++k) {
        pf.get2DTargetAfterBinDetection(0, k, c);
        pf.get2DTargetSize(0, k, s);
        pf.getMargeBlob(0, k, x0, x1, y0, y1);
        // Blob numbering is not assumed: the column of the centre tells which rectangle this is.
        const bool small = c[0] < 20;
        EXPECT_NEAR(c[0], small ? 10.5 : 31.5, 0.15) << k;
        EXPECT_NEAR(c[1], small ? 10.0 : 21.0, 0.15) << k;
        EXPECT_EQ(s[0], small ? 2.0 : 4.0);
        EXPECT_EQ(s[1], small ? 1.0 : 3.0);
        EXPECT_EQ(x0, small ? 10u : 30u);
        // Margins are inclusive: a width of 2 from column 10 ends at 11.
        EXPECT_EQ(x1, small ? 11u : 33u);
        EXPECT_EQ(y1, small ? 10u : 22u);
        EXPECT_EQ(pf.getBlobMaxGreyLevel(0, k), small ? 200.0 : 250.0);
    }
    pf.getInvalid2DTargetSize(0, 0, s);
    EXPECT_EQ(s[0], 25.0);
    pf.getMargeInvalidBlob(0, 0, x0, x1, y0, y1);
    EXPECT_EQ(x0, 50u);
    EXPECT_EQ(y1, 20u);
    EXPECT_TRUE(raises<PFE>([&] { pf.get2DTargetSize(0, 2, s); }, " Id. Blob not valid!"));
    EXPECT_TRUE(raises<PFE>([&] { pf.getInvalidBlobMaxGreyLevel(0, 1); }, " Id. Blob not valid!"));

    // A setting of image 1 re-runs only image 1 and every later stage.
    pf.getNbBlobs(1);
    // Marks the later stage as done without running it, so that the clearing by setBinThreshold
    // shows.
    pf._statusGaussModel[0].set();
    pf.setBinThreshold(1, 20.0);
    EXPECT_EQ(pf._statusBinLabel[0].to_string(), "11");
    EXPECT_EQ(pf._statusBinLabel[1].to_string(), "01");
    EXPECT_EQ(pf._statusGaussModel[0].to_string(), "0");
}

TEST(PoseFinderBlobs, AreaOfInterest)
{
    Picture p0(300, 200), p1(300, 200);
    p0.rect(120, 70, 3, 3);
    p0.rect(20, 20, 3, 3);  // outside the area
    Probe pf;
    pf.setImages(&p0.image, &p1.image);
    pf.setAreaInterest(0, 100, 50, 400, 250);  // beyond the image: labelled inside it
    ASSERT_EQ(pf.getNbBlobs(0), 1u);
    unsigned long x0, x1, y0, y1;
    pf.getMargeBlob(0, 0, x0, x1, y0, y1);
    EXPECT_EQ(x0, 120u);
    EXPECT_EQ(x1, 122u);
    EXPECT_EQ(y0, 70u);
    Vector c;
    pf.get2DTargetAfterBinDetection(0, 0, c);
    EXPECT_NEAR(c[0], 121.0, 1e-9);
    EXPECT_NEAR(c[1], 71.0, 1e-9);

    // Left and right columns are equal, so the area is empty. The setter accepts it and the error
    // comes from the detection.
    pf.setAreaInterest(0, 100, 50, 100, 250);
    EXPECT_TRUE(raises<Error>([&] { pf.getNbBlobs(0); }, "Invalid ROI"));
    // setImages gives the whole width back.
    pf.setImages(&p0.image, &p1.image);
    // One blob and not two: the rows still start at 50, which keeps out the blob at rows 20 to 22.
    EXPECT_EQ(pf.getNbBlobs(0), 1u);
}

TEST(PoseFinderBlobs, DazzleLimit)
{
    for (int n : {256, 257}) {
        Picture p0(400, 200), p1(10, 10);
        // Lays 64 blobs of 4 pixels to a row, 6 pixels apart so that they never touch. Blob 256
        // opens the fifth row, at column 3 and row 27.
        for (int k = 0; k < n; ++k) p0.rect(3 + (k % 64) * 6, 3 + (k / 64) * 6, 2, 2);
        p0.rect(300, 100, 30, 30);  // one rejected blob
        Probe pf;
        pf.setBinLabelEncodingSize(0, rbL::BinLabelEncoding1);  // more than 255 labels
        pf.setImages(&p0.image, &p1.image);
        const bool dazzled = n > 256;
        // With 256 valid blobs and one rejected, the frame still passes: rejected blobs do not
        // count towards the limit. One valid blob more empties the list.
        EXPECT_EQ(pf.getNbBlobs(0), dazzled ? 0u : 256u) << n;
        EXPECT_EQ(pf.isCameraDazzled(0), dazzled) << n;
        EXPECT_EQ(pf.getNbInvalidBlobs(0), 1u) << n;
        Vector v;
        if (dazzled) {
            EXPECT_TRUE(raises<PFE>([&] { pf.get2DTargetSize(0, 0, v); }, " Id. Blob not valid!"));
        }
    }
}

TEST(PoseFinderBlobs, FilterRemovesBlobsFromTheNextRun)
{
    Picture p0(80, 60), p1(80, 60);
    p0.rect(10, 10, 3, 3);
    p0.rect(50, 10, 3, 3);
    Probe pf;
    pf.setImages(&p0.image, &p1.image);
    EXPECT_EQ(pf.getNbBlobs(0), 2u);
    pf.setImageFilter2D(0, boost::shared_ptr<tgt::TargetFilter>(new ColumnFilter(30)));
    EXPECT_EQ(pf.getNbBlobs(0), 2u);  // no re-run
    // Setting the images again clears the result, and the new run applies the filter: the centre
    // at column 11 is refused, the one at 51 kept.
    pf.setImages(&p0.image, &p1.image);
    EXPECT_EQ(pf.getNbBlobs(0), 1u);
    // A blob refused by the filter is not listed as invalid either.
    EXPECT_EQ(pf.getNbInvalidBlobs(0), 0u);
    Vector c;
    pf.get2DTargetAfterBinDetection(0, 0, c);
    EXPECT_NEAR(c[0], 51.0, 1e-9);

    // A failing filter leaves no blobs and the camera dazzled.
    pf.setImageFilter2D(0, boost::shared_ptr<tgt::TargetFilter>(new ColumnFilter(0, true)));
    // Changing the threshold forces the run that meets the failing filter. The filter's error does
    // not leave getNbBlobs.
    pf.setBinThreshold(0, 40.0);
    EXPECT_EQ(pf.getNbBlobs(0), 0u);
    EXPECT_TRUE(pf.isCameraDazzled(0));
    EXPECT_TRUE(raises<PFE>([&] { pf.get2DTargetSize(0, 0, c); }, " Id. Blob not valid!"));
}

TEST(PoseFinderBlobs, StatusTraceLines)
{
    Picture p0(40, 40), p1(40, 40);
    p1.rect(10, 20, 3, 3);
    Probe pf;
    pf.setImages(&p0.image, &p1.image);
    testsupport::LogCapture log("Ombrel.Processing.Detection.Status");
    pf.getNbBlobs(1);
    // The number in the first line is the image. Columns 10 to 12 and rows 20 to 22 have their
    // centre at 11, 21.
    EXPECT_EQ(log.messages(0), (std::vector<std::string>{
                                   "Detection Grossi\xc3\xa8re 1 ***************************",
                                   "  Blob 0 11 21"}));
}

TEST(PoseFinderBlobs, TwoThreadsGiveTheSerialCounts)
{
    Picture p0(200, 100), p1(200, 100);
    for (int k = 0; k < 40; ++k) p0.rect(4 + (k % 20) * 9, 5 + (k / 20) * 40, 3, 3);
    for (int k = 0; k < 25; ++k) p1.rect(6 + (k % 20) * 9, 10 + (k / 20) * 30, 4, 2);
    Probe serial, parallel;
    serial.setImages(&p0.image, &p1.image);
    parallel.setImages(&p0.image, &p1.image);
    parallel.setImageFilter2D(0, boost::shared_ptr<tgt::TargetFilter>(new tgt::TargetFilter));
    parallel.setImageFilter2D(1, boost::shared_ptr<tgt::TargetFilter>(new tgt::TargetFilter));
    unsigned int n0 = 0, n1 = 0;
    // Each thread works on its own image and writes its own counter, and the counters are read
    // only after both joins.
    std::thread t0([&] { n0 = parallel.getNbBlobs(0); });
    std::thread t1([&] { n1 = parallel.getNbBlobs(1); });
    t0.join();
    t1.join();
    EXPECT_EQ(n0, serial.getNbBlobs(0));
    EXPECT_EQ(n1, serial.getNbBlobs(1));
    EXPECT_EQ(n0, 40u);
    EXPECT_EQ(n1, 25u);
}

}  // namespace
