/*
 * Runs detections on a rendered two-camera frame and reads back the image file that the engine
 * logs for it. The blob margins held by the localizer after a detection are turned into expected
 * rectangles by separate arithmetic, then compared with the regions and pixels of the reloaded
 * records. Further tests cover the file name derived from the frame time, spots cut by the image
 * border, and the conditions under which no file is written. The rendered scene is shared by the
 * tests, while each test has its own directory and engine.
 */
#include <boost/filesystem.hpp>

#include "acquisition/shotkit/ImageExt.h"
#include "acquisition/tilestore/PiecewiseImg.h"
#include "detection/DetectionImageLog.h"
#include "detection/tests/DetectionLogTestSupport.h"
#include "testing/TestSupport.h"

namespace {

using dltest::Peek;
using odtest::Head;
using odtest::Samples;

struct DilRect {
    int x, y, w, h;
    bool operator==(const DilRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    bool operator<(const DilRect& o) const
    {
        // Rows come first, then columns; width and height break the remaining ties, so the order
        // agrees with operator== and sorted lists can be compared whatever order the regions were
        // stored in.
        return std::tie(y, x, w, h) < std::tie(o.y, o.x, o.w, o.h);
    }
};

std::ostream& operator<<(std::ostream& os, const DilRect& r)
{
    return os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

DilRect dilOf(const RoiDims& r)
{
    return {r._xOrg, r._yOrg, r._xSz, r._ySz};
}

// The region of a blob's margins, in signed arithmetic: 15 pixels more on
// each side, moved inside at the near borders, cut at the far ones.
DilRect dilExpected(long c0, long c1, long r0, long r1, long width, long height)
{
    // Works on one axis. The margins 600 and 607 give size 7 + 30 = 37 and origin 603 - 18 = 585,
    // both halves being integer divisions.
    const auto axis = [](long lo, long hi, long extent, int& origin, int& size) {
        size = static_cast<int>(hi - lo + 30);
        // Near the low border the origin is raised to 0 but the size is kept: margins 3 and 7 give
        // size 34 and 5 - 17 = -12, so the region covers 0 to 33 instead of being cut.
        origin = static_cast<int>(std::max(0L, (lo + hi) / 2 - size / 2));
        // The cut needs the final origin, so it comes last. Margins 1279 and 1279 give size 30 and
        // origin 1264, and only 1280 - 1264 = 16 pixels remain.
        size = static_cast<int>(std::min<long>(size, extent - origin));
    };
    DilRect r{};
    axis(c0, c1, width, r.x, r.w);
    axis(r0, r1, height, r.y, r.h);
    return r;
}

TEST(DetectionImageLog, BlobRegions)
{
    const struct {
        unsigned long c0, c1, r0, r1;
        DilRect region;
    } cases[] = {
        {3, 7, 100, 104, {0, 85, 34, 34}},               // shifted at the left border
        {600, 607, 500, 507, {585, 485, 37, 37}},        // inside
        {0, 0, 0, 0, {0, 0, 30, 30}},                    // the first pixel
        {1279, 1279, 500, 502, {1264, 485, 16, 32}},     // cut at the right border
        {640, 644, 1020, 1023, {625, 1005, 34, 19}},     // cut at the bottom border
        {1270, 1279, 1015, 1023, {1255, 1000, 25, 24}},  // both
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dilOf(blobImageRegion(c.c0, c.c1, c.r0, c.r1, 1280, 1024)), c.region)
            << c.c0 << " " << c.c1 << " " << c.r0 << " " << c.r1;
        // Checks the helper against the same table, since the later tests rely on it for their
        // expected regions.
        EXPECT_EQ(c.region, dilExpected(c.c0, c.c1, c.r0, c.r1, 1280, 1024));
    }
}

// The rectangles kept of a record.
std::vector<DilRect> dilRects(const ImageExt& record)
{
    std::vector<DilRect> out;
    // A record without a piecewise image counts as having no regions, not as a failure.
    if (record.piecewiseImg)
        for (const auto& roi : record.piecewiseImg->getRoiColl()) out.push_back(dilOf(roi->dims()));
    std::sort(out.begin(), out.end());
    return out;
}

// The regions the localizer's blob margins give.
std::vector<DilRect> dilBlobRects(odtest::Engine& e, unsigned char camera, const IImage& image)
{
    std::vector<DilRect> out;
    rbL::PoseFinder& L = e.localizer();
    for (unsigned i = 0; i < L.getNbBlobs(camera); ++i) {
        unsigned long c0, c1, r0, r1;
        // The margins are those of the engine's latest detection, so this must run before the same
        // engine detects another frame.
        L.getMargeBlob(camera, i, c0, c1, r0, r1);
        out.push_back(dilExpected(c0, c1, r0, r1, image.getWidth(), image.getHeight()));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Every pixel inside a rectangle is the source's, every other one 0.
void dilExpectPixels(ImageExt& record, const IImage& source, const std::vector<DilRect>& rects)
{
    const std::shared_ptr<IImage> image = record.getImg();
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getWidth(), source.getWidth());
    ASSERT_EQ(image->getHeight(), source.getHeight());
    // Mismatches are counted rather than reported one by one: a 1280 x 1024 image has 1310720
    // pixels, and one figure is enough.
    int wrong = 0, inside = 0;
    for (int y = 0; y < source.getHeight(); ++y)
        for (int x = 0; x < source.getWidth(); ++x) {
            bool in = false;
            // Regions may overlap; a pixel counts once however many contain it.
            for (const auto& r : rects)
                in = in || (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h);
            inside += in;
            wrong += image->getPixel(x, y) != (in ? source.getPixel(x, y) : 0.0);
        }
    EXPECT_EQ(wrong, 0);
    // Guards against an empty check: rectangles that cover no pixel of the image would otherwise
    // let an all-zero picture pass.
    EXPECT_EQ(inside > 0, !rects.empty());
}

struct DilFrame {
    probescene::Scene scene;
    DilFrame() : scene(probescene::Settings()) { scene.render(0.5, 4); }
};

DilFrame& dilFrame()
{
    // Rendered at the first call and kept until the program ends, so the tests share one
    // rendering.
    static DilFrame* frame = new DilFrame;
    return *frame;
}

TEST(DetectionImageLog, FrameReadBackFromItsFile)
{
    testsupport::TempDir dir("dil-read");
    Head head;
    head.engine.setImageLogPath(dir.path.string());
    head.engine.setSearchList({dilFrame().scene.body}, {});
    // The time 42.75 gives frame number 42, and with it the file name and the pose id; the two
    // last values are the temperatures of cameras 0 and 1.
    Samples samples(*dilFrame().scene.frame, 42.75, 30.5, 31.25);
    samples.img[0]->setHWDate(1234.5);
    samples.img[0]->setShutter(321);
    samples.img[0]->setGain(-7);
    samples.img[1]->setGain(12);  // camera 1: no shutter nor hardware date
    samples.img[1]->resetShutter();
    grabMaster::GrabParams gp;
    gp.setId("grab-7");
    testsupport::LogCapture analyzer("Analyzer");
    EXPECT_FALSE(samples.detect(head.engine, gp));
    // A failing image log does not show in the result of detect, only as this text on the logger.
    EXPECT_FALSE(analyzer.contains("Detection Log error"));

    const std::string file = dir / "0000000042.img";
    ASSERT_TRUE(boost::filesystem::exists(file));
    ImgColl images;
    images.load(file);
    ASSERT_EQ(images.size(), 2u);
    // Fields that the log leaves alone are compared with a fresh record, so the test does not
    // repeat their default values.
    const ImageExt defaults;
    for (unsigned char c = 0; c < 2; ++c) {
        ImageExt& r = images[c];
        const ImageSample& s = *samples.img[c];
        EXPECT_TRUE(r.bPiecewise);
        EXPECT_TRUE(r.imgCompressed);
        EXPECT_TRUE(r.regulationDone);
        EXPECT_EQ(r.camStatus, c == 0 ? su::Camera0 : su::Camera1);
        EXPECT_EQ(r.swChrono, 42.75);
        EXPECT_EQ(r.temperature, c == 0 ? 30.5 : 31.25);
        EXPECT_EQ(r.lightMode, vis::FirstLightMode);
        EXPECT_EQ(r.grabRequestId, "grab-7");
        EXPECT_EQ(r.xOffset, 0u);
        EXPECT_EQ(r.yOffset, 0u);
        // The size is that of the full image, although only the regions hold pixels.
        EXPECT_EQ(r.xSz, 1280u);
        EXPECT_EQ(r.ySz, 1024u);
        EXPECT_EQ(r.poseId, "0000000042");
        EXPECT_EQ(r.guid, defaults.guid);
        const std::vector<DilRect> rects = dilBlobRects(head.engine, c, *s.getImage());
        // Rules out that the next comparison passes on two empty lists.
        EXPECT_EQ(rects.size(), 8u);
        EXPECT_EQ(dilRects(r), rects);
        dilExpectPixels(r, *s.getImage(), rects);
    }
    EXPECT_EQ(images[0].hwChrono, 1234.5);
    EXPECT_EQ(images[0].shutter, 321u);
    EXPECT_EQ(images[0].gain, -7);
    // What the sample lacks keeps the record's default, while the gain that was set on camera 1 is
    // still written.
    EXPECT_EQ(images[1].hwChrono, defaults.hwChrono);
    EXPECT_EQ(images[1].shutter, defaults.shutter);
    EXPECT_EQ(images[1].gain, 12);
}

TEST(DetectionImageLog, FileNamesFromTheFrameNumber)
{
    testsupport::TempDir dir("dil-names");
    Head head;
    head.engine.setImageLogPath(dir.path.string() + "/");
    Samples samples(*dilFrame().scene.frame, 5.0, 30.0, 30.0);
    grabMaster::GrabParams gp;
    samples.detect(head.engine, gp);
    // Names are padded to ten digits: 42 gets eight zeros, and 4294967295 fills the ten exactly.
    // These calls reuse the blobs of the detection above.
    for (unsigned long frame : {42ul, 4294967295ul, 0ul})
        Peek::writeImages(head.engine, frame, gp, *samples.img[0], *samples.img[1]);
    for (const char* name :
         {"0000000042.img", "4294967295.img", "0000000000.img", "0000000005.img"})
        EXPECT_TRUE(boost::filesystem::exists(dir / name)) << name;
    // Two frames with one number share one file: the second replaces the first.
    Samples later(*dilFrame().scene.frame, 5.9, 33.0, 33.0);
    // The time 5.9 is cut to 5, not rounded to 6, so this frame meets the file of the first
    // detection.
    later.detect(head.engine, gp);
    ImgColl images;
    images.load(dir / "0000000005.img");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].swChrono, 5.9);
    int files = 0;
    for (boost::filesystem::directory_iterator it(dir.path), end; it != end; ++it) ++files;
    // Frames 5, 42, 4294967295 and 0; the repeated 5 adds no file.
    EXPECT_EQ(files, 4);
}

TEST(DetectionImageLog, CameraWithoutBlobAndBlobAtTheFarBorder)
{
    testsupport::TempDir dir("dil-border");
    Head head;
    head.engine.setImageLogPath(dir.path.string());
    Samples samples(*dilFrame().scene.frame, 77.0, 30.0, 30.0);
    // Camera 1 sees only the background; camera 0 also a spot at its right
    // border and one at its bottom border.
    IImage& blank = *samples.img[1]->getImage();
    // A uniform grey leaves no edge to find. The images must be altered before detect, which reads
    // them.
    for (int y = 0; y < blank.getHeight(); ++y)
        for (int x = 0; x < blank.getWidth(); ++x) blank.setPixel(x, y, 20);
    IImage& image = *samples.img[0]->getImage();
    // Six columns ending at the last one. Margins 1274 and 1279 would give size 35 and origin 1276
    // - 17 = 1259, cut to 21 columns.
    for (int y = 600; y < 604; ++y)
        for (int x = 1274; x < 1280; ++x) image.setPixel(x, y, 230);
    for (int y = 1018; y < 1024; ++y)
        for (int x = 300; x < 304; ++x) image.setPixel(x, y, 230);
    grabMaster::GrabParams gp;
    testsupport::LogCapture analyzer("Analyzer");
    samples.detect(head.engine, gp);
    EXPECT_FALSE(analyzer.contains("Detection Log error"));
    EXPECT_EQ(head.engine.localizer().getNbBlobs(1), 0u);

    ImgColl images;
    images.load(dir / "0000000077.img");
    ASSERT_EQ(images.size(), 2u);
    // Without blobs the record is still there and still piecewise; it holds no region and reads
    // back as zeros.
    EXPECT_TRUE(images[1].bPiecewise);
    EXPECT_TRUE(dilRects(images[1]).empty());
    dilExpectPixels(images[1], blank, {});

    const std::vector<DilRect> rects = dilBlobRects(head.engine, 0, image);
    // The eight blobs of the plain frame and the two added spots.
    EXPECT_EQ(rects.size(), 10u);
    EXPECT_EQ(dilRects(images[0]), rects);
    int right = 0, bottom = 0;
    for (const auto& r : rects) {
        EXPECT_LE(r.x + r.w, 1280);
        EXPECT_LE(r.y + r.h, 1024);
        // Adds 1 when the region ends exactly at the border. Just one on each side is expected, so
        // the other regions stay clear of both.
        right += r.x + r.w == 1280;
        bottom += r.y + r.h == 1024;
    }
    EXPECT_EQ(right, 1);
    EXPECT_EQ(bottom, 1);
    dilExpectPixels(images[0], image, rects);
}

TEST(DetectionImageLog, NothingWrittenWithoutTemperatureOrWhenOff)
{
    testsupport::TempDir dir("dil-off");
    // Counts the directory anew at each call, so one lambda serves before and after every
    // detection.
    const auto files = [&] {
        int n = 0;
        for (boost::filesystem::directory_iterator it(dir.path), end; it != end; ++it) ++n;
        return n;
    };
    Head head;
    head.engine.setImageLogPath(dir.path.string());
    head.engine.setSearchList({dilFrame().scene.body}, {});
    grabMaster::GrabParams gp;
    {
        // Camera 1 has no temperature: the log fails, the frame stands.
        testsupport::LogCapture analyzer("Analyzer");
        Samples samples(*dilFrame().scene.frame, 10.0, 30.0, -1.0);
        EXPECT_FALSE(samples.detect(head.engine, gp));
        EXPECT_TRUE(analyzer.has(log4cplus::ERROR_LOG_LEVEL,
                                 "Detection Log error temperature is not available"));
        unsigned int count = 0;
        boost::array<double, 6> pose{};
        std::vector<std::bitset<7>> bits;
        // All four status bits are set and the pose can be queried, so the failed log has not
        // disturbed the detection result.
        EXPECT_EQ(head.engine.getRbDetection("probe", count, pose, bits), std::bitset<4>(0xF));
        EXPECT_EQ(files(), 0);
    }
    {
        // The logs switched off.
        head.engine.enableLogs(false);
        Samples samples(*dilFrame().scene.frame, 11.0, 30.0, 30.0);
        samples.detect(head.engine, gp);
        EXPECT_EQ(files(), 0);
        // Switched on again because the last check uses the same engine.
        head.engine.enableLogs(true);
    }
    {
        // No directory given.
        testsupport::LogCapture analyzer("Analyzer");
        Head other;
        Samples samples(*dilFrame().scene.frame, 12.0, 30.0, 30.0);
        samples.detect(other.engine, gp);
        EXPECT_FALSE(analyzer.contains("Detection Log error"));
        // An engine without a path must not fall back to the working directory either.
        EXPECT_FALSE(boost::filesystem::exists("0000000012.img"));
    }
    Samples samples(*dilFrame().scene.frame, 13.0, 30.0, 30.0);
    samples.detect(head.engine, gp);
    // The same engine writes again after the failed and the disabled log, which shows that the
    // zero counts above came from those conditions and not from the setup.
    EXPECT_EQ(files(), 1);
}

}  // namespace
