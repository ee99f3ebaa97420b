#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cameras/IIDCFormats.h"

namespace {

struct Row {
    unsigned long format, mode;
    std::string resolution, pixelFormat;
    unsigned long rates[3][2];  // getFpsFromIdx, isVideoCfgValid, getIdxFromFps
};

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    const auto e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The fixed-format table as the camera documentation lists it.
std::vector<Row> readTable()
{
    std::ifstream in("data/iidc_fixed_formats.txt");
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream cellsIn(line);
        std::string cell;
        std::getline(cellsIn, cell, '|');
        while (std::getline(cellsIn, cell, '|')) cells.push_back(trim(cell));
        if (cells.size() < 7 || cells[0].empty() || !isdigit(cells[0][0])) continue;
        Row r{std::stoul(cells[0]), std::stoul(cells[1]), cells[2], cells[3], {}};
        for (int k = 0; k < 3; ++k) {
            const std::string& range = cells[4 + k];
            r.rates[k][0] = std::stoul(range.substr(0, range.find('-')));
            r.rates[k][1] = std::stoul(range.substr(range.find('-') + 1));
        }
        rows.push_back(r);
    }
    return rows;
}

template <class E>
std::string textOf(bool (*text)(E, std::string&), E value)
{
    std::string s = "unchanged";
    return text(value, s) ? s : "";
}

const Row* find(const std::vector<Row>& rows, unsigned long format, unsigned long mode)
{
    for (const Row& r : rows)
        if (r.format == format && r.mode == mode) return &r;
    return nullptr;
}

bool inRange(const unsigned long (&range)[2], unsigned long v)
{
    return v >= range[0] && v <= range[1];
}

}  // namespace

TEST(IIDCFormats, FixedFormatsMatchTheDocumentedTable)
{
    const std::vector<Row> rows = readTable();
    ASSERT_EQ(rows.size(), 18u);
    for (unsigned long format = 0; format <= 8; ++format)
        for (unsigned long mode = 0; mode <= 7; ++mode) {
            SCOPED_TRACE(std::to_string(format) + "/" + std::to_string(mode));
            const Row* row = find(rows, format, mode);
            IEEECameraResolution res = res_none;
            IEEECameraPixelFormat pf = pf_none;
            ASSERT_EQ(getModeFromIdx(format, mode, res, pf), row != nullptr);
            if (!row) {
                EXPECT_EQ(res, res_none);
                continue;
            }
            EXPECT_EQ(textOf(getStringFromResolution, res), row->resolution);
            EXPECT_EQ(textOf(getStringFromPixelFormat, pf), row->pixelFormat);
            unsigned long f = 99, m = 99, r = 99;
            ASSERT_TRUE(getIdxFromMode(res, pf, f, m));
            EXPECT_EQ(f, format);
            EXPECT_EQ(m, mode);
            for (unsigned long rate = 0; rate <= 7; ++rate) {
                SCOPED_TRACE(rate);
                IEEECameraResolution res2 = res_none;
                IEEECameraPixelFormat pf2 = pf_none;
                IEEECameraFPS fps = fps_none;
                const bool fromIdx = getFpsFromIdx(format, mode, rate, res2, pf2, fps);
                EXPECT_EQ(fromIdx, inRange(row->rates[0], rate));
                if (fromIdx) {
                    EXPECT_EQ(res2, res);
                    EXPECT_EQ(pf2, pf);
                    EXPECT_EQ(static_cast<unsigned long>(fps), rate);
                } else {
                    EXPECT_EQ(fps, fps_none);
                }
                EXPECT_EQ(isVideoCfgValid(format, mode, rate), inRange(row->rates[1], rate));
                f = m = r = 99;
                const bool toIdx =
                    getIdxFromFps(res, pf, static_cast<IEEECameraFPS>(rate), f, m, r);
                EXPECT_EQ(toIdx, inRange(row->rates[2], rate));
                if (toIdx)
                    EXPECT_TRUE(f == format && m == mode && r == rate);
                else
                    EXPECT_EQ(r, 99u);
            }
            // One frame: width x height x bytes per pixel of the format.
            const struct {
                const char* text;
                double bytesPerPixel;
            } sizes[] = {
                {"Y mono", 1}, {"YUV 411", 1.5}, {"YUV 422", 2}, {"YUV 444", 3}, {"RGB 24", 3}};
            int w = 0, h = 0;
            ASSERT_TRUE(getImgSz(res, w, h));
            EXPECT_EQ(row->resolution, std::to_string(w) + "x" + std::to_string(h));
            unsigned long bytes = 0;
            ASSERT_TRUE(getNbBytesPerFrame(res, pf, bytes));
            for (const auto& s : sizes) {
                if (row->pixelFormat == s.text) {
                    EXPECT_EQ(static_cast<double>(bytes), w * h * s.bytesPerPixel);
                }
            }
        }
}

TEST(IIDCFormats, ValidityTextsAndColourCodes)
{
    EXPECT_TRUE(isVideoFormatValid(0) && isVideoFormatValid(2) && isVideoFormatValid(7));
    EXPECT_FALSE(isVideoFormatValid(3) || isVideoFormatValid(6) || isVideoFormatValid(8));
    EXPECT_TRUE(isVideoModeValid(2, 5) && isVideoModeValid(7, 0));
    EXPECT_FALSE(isVideoModeValid(0, 6) || isVideoModeValid(7, 1) || isVideoModeValid(3, 0));
    EXPECT_FALSE(isVideoCfgValid(7, 0, 0));

    IEEECameraResolution res = res_none;
    IEEECameraPixelFormat pf = pf_none;
    EXPECT_FALSE(getModeFromIdx(0, 6, res, pf));
    EXPECT_FALSE(getModeFromIdx(7, 0, res, pf));
    unsigned long f = 9, m = 9, rate = 9;
    EXPECT_FALSE(getIdxFromMode(res_640x480, pf_yMono16, f, m));
    EXPECT_FALSE(getIdxFromFps(res_640x480, pf_yMono, fps_none, f, m, rate));
    EXPECT_EQ(f, 9u);

    int w = 0, h = 0;
    EXPECT_TRUE(getImgSz(res_1280x960, w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
    EXPECT_FALSE(getImgSz(res_none, w, h));
    EXPECT_FALSE(getImgSz(static_cast<IEEECameraResolution>(7), w, h));
    unsigned long bytes = 5;
    EXPECT_FALSE(getNbBytesPerFrame(res_640x480, pf_yMono16, bytes));
    EXPECT_FALSE(getNbBytesPerFrame(res_800x600, pf_yuv411, bytes));
    EXPECT_EQ(bytes, 5u);

    const struct {
        int value;
        const char *res, *pf, *fps;  // "" when there is no text
    } texts[] = {
        {-1, "none", "none", "none"},
        {0, "160x120", "Y mono", "1.875"},
        {5, "1280x960", "RGB 16 555", "60"},
        {6, "1600x1200", "RGB 16 565", "120"},
        {7, "", "RGB 32", ""},
        {8, "", "", ""},
        {-2, "", "", ""},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.value);
        EXPECT_EQ(textOf(getStringFromResolution, static_cast<IEEECameraResolution>(t.value)),
                  t.res);
        EXPECT_EQ(textOf(getStringFromPixelFormat, static_cast<IEEECameraPixelFormat>(t.value)),
                  t.pf);
        EXPECT_EQ(textOf(getStringFromFrameRate, static_cast<IEEECameraFPS>(t.value)), t.fps);
    }
    std::string kept = "kept";
    EXPECT_FALSE(getStringFromPixelFormat(pf_yMono16, kept));
    EXPECT_EQ(kept, "kept");

    const struct {
        unsigned long code;
        IEEECameraPixelFormat pf;
    } codes[] = {{0, pf_yMono}, {1, pf_yuv411}, {2, pf_yuv422}, {3, pf_yuv444}, {5, pf_yMono16}};
    for (const auto& c : codes) {
        IEEECameraPixelFormat got = pf_none;
        unsigned long back = 99;
        EXPECT_TRUE(isColorCodeValid(c.code));
        EXPECT_TRUE(getColorCodeFromIdx(c.code, got));
        EXPECT_EQ(got, c.pf);
        EXPECT_TRUE(getIdxFromColorCode(c.pf, back));
        EXPECT_EQ(back, c.code);
    }
    IEEECameraPixelFormat got = pf_none;
    unsigned long code = 99;
    EXPECT_FALSE(isColorCodeValid(4) || isColorCodeValid(6));
    EXPECT_FALSE(getColorCodeFromIdx(4, got));
    EXPECT_EQ(got, pf_none);
    EXPECT_FALSE(getIdxFromColorCode(pf_rgb24, code));
    EXPECT_EQ(code, 99u);
}
