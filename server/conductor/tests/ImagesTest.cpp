#include <tiffio.h>

#include <vector>

#include "cameras/ImageSample.h"
#include "platform/pixops/IImage.h"
#include "server/conductor/tests/SurveyFixture.h"

using namespace surveytest;
using testsupport::LogCapture;

namespace {

// A sample holding a 16-bit image of width x height with distinct pixels.
std::unique_ptr<ImageSample> sampleOf(double temperature, double hwDate, int seed)
{
    auto sample = std::make_unique<ImageSample>();
    auto* image = new IImage(ISize{5, 3}, IDataType::UShort);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image->row<std::uint16_t>(y)[x] = static_cast<std::uint16_t>(seed * 1000 + y * 300 + x);
    sample->setImage(image);
    sample->setTemperature(temperature);
    sample->setHWDate(hwDate);
    return sample;
}

std::vector<std::uint16_t> readTiff16(const std::string& path, int& width, int& height)
{
    std::vector<std::uint16_t> pixels;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) return pixels;
    std::uint32_t w = 0, h = 0;
    std::uint16_t bits = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    std::vector<std::uint16_t> line(w);
    for (std::uint32_t y = 0; bits == 16 && y < h; ++y) {
        TIFFReadScanline(tiff, line.data(), y, 0);
        pixels.insert(pixels.end(), line.begin(), line.end());
    }
    TIFFClose(tiff);
    return pixels;
}

}  // namespace

TEST_F(SurveyTest, ImagePairsAreNamedAndReadBack)
{
    TestSurvey& survey = start();
    EXPECT_EQ(survey.getImageCount(), -1);
    survey.startItemLog(OmbrelSurvey::IMAGES);
    EXPECT_EQ(survey.getImageCount(), 0);
    const fs::path images = root.path / "session_20100208T143005" / "image_20100208T143005";
    std::string p0, p1;
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(survey.getNextImagePath(p0, p1, "", ""));

    const auto s0 = sampleOf(31.25, 4052.7, 1);
    const auto s1 = sampleOf(-2.5, 99, 2);
    survey.setImageCompressionMode(ICM_Lzw);
    survey.addAcqData(*s0, *s1, 0);
    EXPECT_EQ(survey.getImageCount(), 8);
    // The negative temperature keeps its width as 0; both carry camera 0's date.
    const fs::path f0 = images / "camera_0" / "_007_31250_T4052.tiff";
    const fs::path f1 = images / "camera_1" / "_007_00000_T4052.tiff";
    for (const auto& [file, sample] :
         {std::pair{f0, s0.get()}, std::pair{f1, s1.get()}}) {
        int width = 0, height = 0;
        const std::vector<std::uint16_t> pixels = readTiff16(file.string(), width, height);
        ASSERT_EQ(width, 5) << file;
        ASSERT_EQ(height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(pixels[y * 5 + x], sample->getImage()->row<std::uint16_t>(y)[x]);
    }
    survey.stopItemLog(OmbrelSurvey::IMAGES);
    EXPECT_EQ(survey.getImageCount(), -1);
    EXPECT_FALSE(survey.getNextImagePath(p0, p1, "", ""));
}

TEST_F(SurveyTest, ImagesNumbersAndRestartInTheSameSecond)
{
    TestSurvey& survey = start();
    survey.startItemLog(OmbrelSurvey::IMAGES);
    std::string p0, p1;
    for (int i = 0; i < 1000; ++i) survey.getNextImagePath(p0, p1, "", "");
    survey.getNextImagePath(p0, p1, "_a", "_b");
    EXPECT_EQ(fs::path(p0).filename(), "_1000_a");
    EXPECT_EQ(fs::path(p1).filename(), "_1000_b");
    survey.stopItemLog(OmbrelSurvey::IMAGES);

    LogCapture log("Conductor");
    survey.startItemLog(OmbrelSurvey::IMAGES);
    EXPECT_TRUE(survey.isItemLogStarted(OmbrelSurvey::IMAGES));
    EXPECT_TRUE(log.contains("Cannot create log path "));
    EXPECT_FALSE(survey.getNextImagePath(p0, p1, "", ""));
}

// A pair without temperature is skipped, noted once, and nothing leaves.
TEST_F(SurveyTest, ImageWithoutTemperatureIsSkipped)
{
    TestSurvey& survey = start();
    survey.startItemLog(OmbrelSurvey::IMAGES);
    const auto s0 = sampleOf(30, 1, 1);
    const auto s1 = sampleOf(30, 1, 2);
    s1->resetTemperature();
    LogCapture log("Conductor");
    EXPECT_NO_THROW(survey.addAcqData(*s0, *s1, 0));
    EXPECT_NO_THROW(survey.addAcqData(*s0, *s1, 0));
    EXPECT_EQ(survey.getImageCount(), 0);
    EXPECT_EQ(log.count("image without temperature"), 1);
    const fs::path camera0 =
        root.path / "session_20100208T143005" / "image_20100208T143005" / "camera_0";
    EXPECT_TRUE(fs::is_empty(camera0));
}
