/*
 * Checks a rectangular image region from set-up through its getters, copies and text form. The
 * cases share a rule: a region is usable after a successful init or read, and a failed one leaves
 * it as if init had not been called. The text form is written from one region, read into another
 * and compared, then damaged in several ways.
 */
#include "vision/sightkit/ImageROI.h"

#include <sstream>

#include "vision/sightkit/tests/TestHelpers.h"

using vistest::expectError;

TEST(ImageROITest, GettersAndBounds)
{
    vis::ImageROI roi;
    expectError([&] { roi.getLeft(); }, "Call init before use");
    roi.init("S1", "C0", 10, 20, 100, 50);
    EXPECT_EQ("S1", roi.getSensorId());
    EXPECT_EQ("C0", roi.getCamId());
    EXPECT_EQ(10u, roi.getLeft());
    EXPECT_EQ(20u, roi.getTop());
    // Right and bottom are offset plus size, so they lie one past the last pixel: 10 + 100 = 110
    // and 20 + 50 = 70.
    EXPECT_EQ(110u, roi.getRight());
    EXPECT_EQ(70u, roi.getBottom());

    const vis::ImageROI copy(roi);
    EXPECT_TRUE(copy == roi);
    vis::ImageROI assigned;
    assigned = roi;
    EXPECT_EQ(50u, assigned.getHeight());

    expectError([&] { roi.init("", "C0", 0, 0, 1, 1); }, "Invalid sensorId, shoud not be empty");
    // The refused init also dropped the S1 region set above; the old values do not survive a
    // failed call.
    expectError([&] { roi.getWidth(); }, "Call init before use");
    expectError([&] { roi.init("S", "", 0, 0, 1, 1); }, "Invalid camId, shoud not be empty");
}

TEST(ImageROITest, TextFormRoundTrip)
{
    vis::ImageROI roi;
    roi.init("HEAD-01", "cam-B", 16, 8, 1024, 768);
    std::ostringstream out;
    out << roi;
    EXPECT_EQ(
        "BEGIN_ROI_FILE\nSensorId: HEAD-01\nCamId: cam-B\nXOffset: 16\nYOffset: 8\nWidth: 1024\n"
        "Height: 768\nEND_ROI_FILE\n",
        out.str());

    std::istringstream in(out.str());
    vis::ImageROI back;
    in >> back;
    EXPECT_TRUE(back == roi);

    expectError(
        [&] {
            std::ostringstream o;
            o << vis::ImageROI();
        },
        "Call init before use");
}

TEST(ImageROITest, DamagedTextIsRefused)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"BEGIN_ROI_FILE SensorId: S CamId: C XOffset: 1 YOffset: 2 Height: 3 Width: 4 "
         "END_ROI_FILE",
         "Invalid roi data stream, may be corrupted"},
        {"BEGIN_ROI SensorId: S", "Invalid roi data stream, may be corrupted"},
        {"BEGIN_ROI_FILE SensorId: S CamId: C XOffset: x YOffset: 2 Width: 3 Height: 4 "
         "END_ROI_FILE",
         "Invalid roi data stream, may be corrupted"},
        {"BEGIN_ROI_FILE SensorId: S CamId: C XOffset: 1 YOffset: 2 Width: 3 Height: 4",
         "Invalid roi data stream, may be corrupted"},
        {"BEGIN_ROI_FILE SensorId:", "Invalid sensorId, shoud not be empty"},
        {"BEGIN_ROI_FILE SensorId: S CamId:", "Invalid camId, shoud not be empty"},
    };
    for (const auto& c : cases) {
        vis::ImageROI roi;
        // Starts from a valid region, so that the getter error after the failed read proves the
        // read cleared it.
        roi.init("A", "B", 0, 0, 1, 1);
        std::istringstream in(c.text);
        // Labels are matched in order, so Height before Width is refused though both are present.
        // A stream that ends right after an id label gives the empty-id message of init instead of
        // the corruption message.
        expectError([&] { in >> roi; }, c.message);
        expectError([&] { roi.getSensorId(); }, "Call init before use");
    }
}
