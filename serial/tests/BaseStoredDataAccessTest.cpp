// Typed access to the base unit's stored data: check orders, the item each
// setter fills, region-of-interest conversions, identifier bookkeeping.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "serial/BaseStoredData.h"
#include "serial/LineTalkError.h"
#include "serial/tests/StoredDataSamples.h"
#include "testing/ByteTestValues.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

using osc::BaseDataType;
using samples::ramp;
using samples::Rec;
using testsupport::hexText;
using testsupport::raises;
using testsupport::vec;

namespace {

// Valid cameras and modes are 0 and 1, so 2 is the first value outside the range. The casts are
// needed to pass it through the enum parameters.
const auto cam2 = Rec::CameraId(2);
const auto mode2 = Rec::CameraMode(2);

// Collects the items in enum order, starting at VersionId because None and AllData stand before it
// and are not single items. Comparing the whole list shows both that an item was filled and that
// no other was.
std::vector<BaseDataType> itemsHeld(const Rec& r)
{
    std::vector<BaseDataType> items;
    for (int t = osc::VersionId; t < osc::TypeSz; ++t)
        if (r.isInitialized(BaseDataType(t))) items.push_back(BaseDataType(t));
    return items;
}

Rec withVideoCfg()
{
    // Nothing but the video configuration is set, so the ROI calls get past their first check and
    // everything else is still without data.
    Rec r;
    r.setCamsVideoCfg(samples::videoCfg());  // roi 0 at (7, 9), roi 1 at (100, 50)
    return r;
}

}  // namespace

// Most calls carry several bad arguments at once, so the message raised reveals which check runs
// first. Swapping two checks in a setter would change the message and fail here.
TEST(BaseStoredDataAccessTest, SettersCheckInTheirOrderAndChangeNothingWhenRefused)
{
    struct Case {
        const char* what;
        bool video;  // on a record whose video configuration is set
        std::function<void(Rec&)> call;
        std::string message;
    };
    // A default date is enough, since each call that receives it is refused for its mode or vector
    // size.
    const osc::Date d;
    // The order differs between setters. Factory parameters check size, camera, mode: 14 values
    // with camera 2 and mode 2 report the size. User parameters check camera, mode, size: 3 values
    // with the same camera and mode report the camera. The ROI setters ask for the video
    // configuration before all of these, then for the size.
    const Case cases[] = {
        {"hardware 256", false, [](Rec& r) { r.setHdwVersion(1, 256); },
         "incorrect nHardwareVersion 256"},
        {"GUID camera before zeros", false, [](Rec& r) { r.setCamGUID(0, 0, cam2); },
         "incorrect CameraId 2"},
        {"GUID zeros", false, [](Rec& r) { r.setCamGUID(0, 0, Rec::Cam0); },
         "Bad GUID values (all 0) for 0"},
        {"temperature size", false, [](Rec& r) { r.setTemperatureCorrectionParams(Vector(5)); },
         "invalid vector size"},
        {"flag 1", false, [](Rec& r) { r.setFlag(Rec::FlagsSz, true); }, "incorrect FlagId 1"},
        {"factory size first", false,
         [](Rec& r) { r.setFactoryCamParams(Vector(14), cam2, mode2); }, "invalid vector size"},
        {"factory camera", false, [](Rec& r) { r.setFactoryCamParams(Vector(15), cam2, mode2); },
         "incorrect CameraId 2"},
        {"factory mode", false, [](Rec& r) { r.setFactoryCamParams(Vector(15), Rec::Cam1, mode2); },
         "incorrect Mode 2"},
        {"factory ROI video first", false,
         [](Rec& r) { r.setFactoryROICamParams(Vector(14), cam2, mode2); },
         "Video Configuration not initialized"},
        {"factory ROI size", true,
         [](Rec& r) { r.setFactoryROICamParams(Vector(14), cam2, mode2); }, "invalid vector size"},
        {"factory ROI camera", true,
         [](Rec& r) { r.setFactoryROICamParams(Vector(15), cam2, mode2); }, "incorrect CameraId 2"},
        {"factory ROI mode", true,
         [](Rec& r) { r.setFactoryROICamParams(Vector(15), Rec::Cam0, mode2); },
         "incorrect Mode 2"},
        {"user camera first", false, [](Rec& r) { r.setUserCamParams(Vector(3), cam2, mode2); },
         "incorrect CameraId 2"},
        {"user mode", false, [](Rec& r) { r.setUserCamParams(Vector(3), Rec::Cam1, mode2); },
         "incorrect Mode 2"},
        {"user size", false, [](Rec& r) { r.setUserCamParams(Vector(3), Rec::Cam1, Rec::Vis); },
         "invalid vector size"},
        {"user ROI video first", false,
         [](Rec& r) { r.setUserROICamParams(Vector(2), cam2, mode2); },
         "Video Configuration not initialized"},
        {"user ROI size", true, [](Rec& r) { r.setUserROICamParams(Vector(2), cam2, mode2); },
         "invalid vector size"},
        {"user ROI camera", true, [](Rec& r) { r.setUserROICamParams(Vector(15), cam2, mode2); },
         "incorrect CameraId 2"},
        {"user ROI mode", true, [](Rec& r) { r.setUserROICamParams(Vector(15), Rec::Cam1, mode2); },
         "incorrect Mode 2"},
        {"filter camera first", false, [](Rec& r) { r.setCamFilterParams(Vector(4), cam2); },
         "incorrect CameraId 2"},
        {"filter size", false, [](Rec& r) { r.setCamFilterParams(Vector(4), Rec::Cam1); },
         "invalid vector size"},
        {"CCD camera first", false,
         [](Rec& r) { r.setCamCCDTempCorrectionParams(Vector(9), cam2, mode2); },
         "incorrect CameraId 2"},
        {"CCD mode", false,
         [](Rec& r) { r.setCamCCDTempCorrectionParams(Vector(9), Rec::Cam0, mode2); },
         "incorrect Mode 2"},
        {"CCD size", false,
         [](Rec& r) { r.setCamCCDTempCorrectionParams(Vector(9), Rec::Cam0, Rec::Vis); },
         "invalid vector size"},
        {"factory tx mode first", false,
         [d](Rec& r) { r.setFactoryRigidTransfoParams(Vector(5), d, 0, 0, false, mode2); },
         "incorrect Mode 2"},
        {"factory tx size", false,
         [d](Rec& r) { r.setFactoryRigidTransfoParams(Vector(5), d, 0, 0, false, Rec::IR); },
         "invalid vector size"},
        {"user tx mode first", false,
         [d](Rec& r) { r.setUserRigidTransfoParams(Vector(7), d, 0, 0, false, mode2); },
         "incorrect Mode 2"},
        {"user tx size", false,
         [d](Rec& r) { r.setUserRigidTransfoParams(Vector(7), d, 0, 0, false, Rec::Vis); },
         "invalid vector size"},
        {"volume size", false, [](Rec& r) { r.setUserCalibVolumeParams(Vector(11)); },
         "invalid vector size"},
    };
    for (const auto& c : cases) {
        // Each case gets its own record, so a change made by one refused call cannot hide in the
        // next.
        Rec r = c.video ? withVideoCfg() : Rec();
        const Rec before = r;
        EXPECT_TRUE(raises<LineTalkError>([&] { c.call(r); }, c.message)) << c.what;
        // Compared twice, as a record and as stream bytes, so that a setter which altered anything
        // before raising would be noticed in either form.
        samples::expectSameRecord(r, before);
        EXPECT_EQ(samples::streamOf(r), samples::streamOf(before)) << c.what;
    }
}

// As with the setters, calls combine a bad camera, a bad mode and absent data, and the message
// shows which is examined first: camera, then mode, then the data.
TEST(BaseStoredDataAccessTest, GettersRefuseItemsWithoutDataInTheirOrder)
{
    struct Case {
        const char* what;
        std::function<void(const Rec&)> call;
        std::string message;
    };
    // Output arguments shared by the lambdas through reference capture. Every call is expected to
    // raise, so their contents are not examined.
    Vector v;
    osc::Date d;
    double t0, t1;
    bool comp;
    uint32_t first, second;
    unsigned char product;
    unsigned short hardware;
    osc::VideoCfg cfg;
    // The ROI getters name the missing video configuration even when camera and mode are both 2,
    // because they cannot convert anything without the region's origin. Leading and trailing
    // spaces in the messages are part of the text compared.
    const Case cases[] = {
        {"version", [](const Rec& r) { r.getVersionId(); }, "version id not initialized"},
        {"hardware", [&](const Rec& r) { r.getHdwVersion(product, hardware); },
         "Hdw version id not initialized"},
        {"GUID camera", [&](const Rec& r) { r.getCamGUID(first, second, cam2); },
         "incorrect CameraId 2"},
        {"GUID", [&](const Rec& r) { r.getCamGUID(first, second, Rec::Cam1); },
         "camera GUID not initialized 1"},
        {"video", [&](const Rec& r) { r.getCamsVideoCfg(cfg); },
         "Video Configuration not initialized"},
        {"temperature", [&](const Rec& r) { r.getTemperatureCorrectionParams(v); },
         "temperature correction params not initialized"},
        {"flag", [](const Rec& r) { r.getFlag(Rec::Flag0); }, "Flag params not initialized"},
        {"factory camera", [&](const Rec& r) { r.getFactoryCamParams(v, cam2, mode2); },
         "incorrect CameraId 2"},
        {"factory mode", [&](const Rec& r) { r.getFactoryCamParams(v, Rec::Cam0, mode2); },
         "incorrect Mode 2"},
        {"factory", [&](const Rec& r) { r.getFactoryCamParams(v, Rec::Cam1, Rec::Vis); },
         " Factory camera params not initialized for camera 1 mode 1"},
        {"factory ROI", [&](const Rec& r) { r.getFactoryROICamParams(v, cam2, mode2); },
         "Video Configuration not initialized"},
        {"user camera", [&](const Rec& r) { r.getUserCamParams(v, cam2, Rec::IR); },
         "incorrect CameraId 2"},
        {"user mode", [&](const Rec& r) { r.getUserCamParams(v, Rec::Cam0, mode2); },
         "incorrect Mode 2"},
        {"user", [&](const Rec& r) { r.getUserCamParams(v, Rec::Cam0, Rec::Vis); },
         "User camera params not initialized for camera 0 mode 1"},
        {"user ROI", [&](const Rec& r) { r.getUserROICamParams(v, cam2, mode2); },
         "Video Configuration not initialized"},
        {"filter camera", [&](const Rec& r) { r.getCamFilterParams(v, cam2); },
         "incorrect CameraId 2"},
        {"filter", [&](const Rec& r) { r.getCamFilterParams(v, Rec::Cam1); },
         "Camera filter params not initialized : camera 1"},
        {"filter ROI", [&](const Rec& r) { r.getROICamFilterParams(v, cam2); },
         "Video Configuration not initialized"},
        {"CCD camera", [&](const Rec& r) { r.getCamCCDTempCorrectionParams(v, cam2, mode2); },
         "incorrect CameraId 2"},
        {"CCD mode", [&](const Rec& r) { r.getCamCCDTempCorrectionParams(v, Rec::Cam1, mode2); },
         "incorrect Mode 2"},
        {"CCD", [&](const Rec& r) { r.getCamCCDTempCorrectionParams(v, Rec::Cam1, Rec::IR); },
         "Camera Mode temperature correction params not initialized for camera 1 mode 0"},
        {"factory tx mode",
         [&](const Rec& r) { r.getFactoryRigidTransfoParams(v, d, t0, t1, comp, mode2); },
         "incorrect Mode 2"},
        {"factory tx",
         [&](const Rec& r) { r.getFactoryRigidTransfoParams(v, d, t0, t1, comp, Rec::Vis); },
         "Factory rigid transformation params not initialized "},
        {"user tx mode",
         [&](const Rec& r) { r.getUserRigidTransfoParams(v, d, t0, t1, comp, mode2); },
         "incorrect Mode 2"},
        {"user tx", [&](const Rec& r) { r.getUserRigidTransfoParams(v, d, t0, t1, comp, Rec::IR); },
         "User rigid transformation params not initialized "},
        {"volume", [&](const Rec& r) { r.getUserCalibVolumeParams(v); },
         "calibration volume params not initialized"},
    };
    // One constant record without data serves all cases, as getters cannot change it.
    const Rec r;
    for (const auto& c : cases)
        EXPECT_TRUE(raises<LineTalkError>([&] { c.call(r); }, c.message)) << c.what;

    // With a video configuration, the ROI getters go on to the item checks.
    const Rec video = withVideoCfg();
    EXPECT_TRUE(raises<LineTalkError>([&] { video.getFactoryROICamParams(v, cam2, Rec::IR); },
                                      "incorrect CameraId 2"));
    // The user view is built on the factory parameters, so it is their absence that is reported,
    // although user parameters were asked for.
    EXPECT_TRUE(
        raises<LineTalkError>([&] { video.getUserROICamParams(v, Rec::Cam1, Rec::Vis); },
                              " Factory camera params not initialized for camera 1 mode 1"));
    EXPECT_TRUE(raises<LineTalkError>([&] { video.getROICamFilterParams(v, Rec::Cam0); },
                                      "Camera filter params not initialized : camera 0"));
}

TEST(BaseStoredDataAccessTest, EachSetterFillsItsOwnItem)
{
    // Pairs a setter call with the single item that must be held afterwards.
    struct Case {
        std::function<void(Rec&)> call;
        BaseDataType item;
    };
    const osc::Date d;
    // Zero-filled vectors and a false flag are valid data: an item becomes held because it was
    // set, whatever its value. The vector lengths used are the accepted ones, such as 15 for
    // factory parameters, 2 for a user position and 5 for a filter.
    const Case cases[] = {
        {[](Rec& r) { r.setVersionId(4); }, osc::VersionId},
        {[](Rec& r) { r.setHdwVersion(0, 255); }, osc::ProductHardwareId},
        {[](Rec& r) { r.setCamsVideoCfg(osc::VideoCfg()); }, osc::CamsVideoCfg},
        {[](Rec& r) { r.setFlag(Rec::Flag0, false); }, osc::BaseFlags},
        {[](Rec& r) { r.setTemperatureCorrectionParams(Vector(4)); }, osc::TemperatureCorrection},
        {[](Rec& r) { r.setFactoryCamParams(Vector(15), Rec::Cam0, Rec::Vis); },
         osc::FactoryCam0Vis},
        {[](Rec& r) { r.setFactoryCamParams(Vector(15), Rec::Cam1, Rec::IR); }, osc::FactoryCam1IR},
        {[](Rec& r) { r.setUserCamParams(Vector(2), Rec::Cam0, Rec::Vis); }, osc::UserCam0Vis},
        {[](Rec& r) { r.setUserCamParams(Vector(2), Rec::Cam1, Rec::IR); }, osc::UserCam1IR},
        {[](Rec& r) { r.setCamFilterParams(Vector(5), Rec::Cam1); }, osc::Cam1Filter},
        {[](Rec& r) { r.setCamCCDTempCorrectionParams(Vector(10), Rec::Cam1, Rec::IR); },
         osc::Cam1IRCCDTempCorrection},
        {[](Rec& r) { r.setCamCCDTempCorrectionParams(Vector(10), Rec::Cam0, Rec::Vis); },
         osc::Cam0VisCCDTempCorrection},
        {[d](Rec& r) { r.setFactoryRigidTransfoParams(Vector(6), d, 0, 0, false, Rec::Vis); },
         osc::FactoryRigidTransfoVis},
        {[d](Rec& r) { r.setUserRigidTransfoParams(Vector(6), d, 0, 0, false, Rec::IR); },
         osc::UserRigidTransfoIR},
        {[](Rec& r) { r.setUserCalibVolumeParams(Vector(10)); }, osc::CalibVolume},
    };
    for (const auto& c : cases) {
        // The record must be new for each case, since items stay held once set and the list is
        // expected to have one element.
        Rec r;
        c.call(r);
        EXPECT_EQ(itemsHeld(r), std::vector<BaseDataType>{c.item}) << c.item;
    }
    // The ROI setters need the video configuration, so that item appears in the result as well.
    // They fill the same items as the full-image setters, with no separate storage for ROI values.
    Rec r = withVideoCfg();
    r.setFactoryROICamParams(Vector(15), Rec::Cam1, Rec::Vis);
    r.setUserROICamParams(Vector(15), Rec::Cam0, Rec::IR);
    // The items come out in enum order, whatever the order of the setter calls.
    EXPECT_EQ(itemsHeld(r),
              (std::vector<BaseDataType>{osc::CamsVideoCfg, osc::FactoryCam1Vis, osc::UserCam0IR}));
}

TEST(BaseStoredDataAccessTest, HardwareVersionAndFlagBytes)
{
    Rec r;
    // 255 is the largest hardware version accepted, as the refusal of 256 in the setter test
    // shows; it has a single byte in the encoded item.
    r.setHdwVersion(0, 255);
    // Starts at 9, not at the expected 0, so that a getter which left the argument alone would be
    // caught.
    unsigned char product = 9;
    unsigned short hardware = 0;
    r.getHdwVersion(product, hardware);
    EXPECT_EQ(product, 0);
    EXPECT_EQ(hardware, 255);

    // Flag 0 is the lowest bit of a four-byte little-endian word, hence 01 in the first byte.
    r.setFlag(Rec::Flag0, true);
    std::vector<unsigned char> flags(4);
    r.get(osc::BaseFlags, flags.data());
    EXPECT_EQ(hexText(flags), "01 00 00 00");
    EXPECT_TRUE(r.getFlag(Rec::Flag0));

    // Decoding replaces all 32 flags.
    auto all = testsupport::hexBytes("FE FF FF FF");
    r.set(osc::BaseFlags, all.data());
    EXPECT_FALSE(r.getFlag(Rec::Flag0));
    // The other 31 bits survive the round trip, although the typed setter accepts no identifier
    // beyond flag 0.
    r.get(osc::BaseFlags, flags.data());
    EXPECT_EQ(hexText(flags), "FE FF FF FF");
}

TEST(BaseStoredDataAccessTest, RegionOfInterestConversions)
{
    Rec r = withVideoCfg();
    // Each element is 10.5 plus its index. Only elements 2 and 3, the position, are converted
    // between ROI and full image; the other 13 must pass unchanged.
    const Vector p = ramp(15, 10.5);  // elements 2, 3: 12.5, 13.5

    // Factory parameters given in camera 1's ROI are stored in full-image pixels.
    r.setFactoryROICamParams(p, Rec::Cam1, Rec::IR);
    Vector got;
    r.getFactoryCamParams(got, Rec::Cam1, Rec::IR);
    // Camera 1's region starts at (100, 50), so 12.5 + 100 gives 112.5 and 13.5 + 50 gives 63.5.
    Vector expected = ramp(15, 10.5);
    expected[2] = 112.5;
    expected[3] = 63.5;
    samples::expectSameValues(got, expected, "full-image factory parameters");
    // The conversion must work on a copy: the caller's vector still holds the ROI values.
    samples::expectSameValues(p, ramp(15, 10.5), "argument left alone");
    // Reading through the ROI getter subtracts the same origin, so the values given come back.
    r.getFactoryROICamParams(got, Rec::Cam1, Rec::IR);
    samples::expectSameValues(got, p, "factory parameters in the ROI");

    // Without user parameters the user view is the factory one.
    r.getUserROICamParams(got, Rec::Cam1, Rec::IR);
    samples::expectSameValues(got, p, "user view without user parameters");

    // User parameters keep only the shifted position.
    Vector q = ramp(15, -50.0);  // elements 2, 3: -48, -47
    // Fifteen values are accepted but two are stored: -48 + 100 = 52 and -47 + 50 = 3. The other
    // 13 elements of q are dropped.
    r.setUserROICamParams(q, Rec::Cam1, Rec::IR);
    r.getUserCamParams(got, Rec::Cam1, Rec::IR);
    samples::expectSameValues(got, vec({52.0, 3.0}), "user position in full-image pixels");
    // The result is a mixture: elements 2 and 3 come from the user position, converted back to -48
    // and -47, and the rest from the factory parameters, not from q.
    r.getUserROICamParams(got, Rec::Cam1, Rec::IR);
    expected = ramp(15, 10.5);
    expected[2] = -48.0;
    expected[3] = -47.0;
    samples::expectSameValues(got, expected, "factory parameters with the user position");

    // Camera 0's region starts at (7, 9).
    r.setFactoryCamParams(ramp(15, 0.0), Rec::Cam0, Rec::Vis);
    r.getFactoryROICamParams(got, Rec::Cam0, Rec::Vis);
    expected = ramp(15, 0.0);
    expected[2] = -5.0;
    expected[3] = -6.0;
    samples::expectSameValues(got, expected, "camera 0 ROI");

    // In a filter the position is in elements 0 and 1, not 2 and 3. Equal values for both cameras
    // let the two origins show: (300 - 100, 200 - 50) is (200, 150), and (300 - 7, 200 - 9) is
    // (293, 191).
    r.setCamFilterParams(vec({300, 200, 1, 2, 3}), Rec::Cam1);
    r.setCamFilterParams(vec({300, 200, 1, 2, 3}), Rec::Cam0);
    r.getROICamFilterParams(got, Rec::Cam1);
    samples::expectSameValues(got, vec({200, 150, 1, 2, 3}), "camera 1 filter in its ROI");
    r.getROICamFilterParams(got, Rec::Cam0);
    samples::expectSameValues(got, vec({293, 191, 1, 2, 3}), "camera 0 filter in its ROI");
}

TEST(BaseStoredDataAccessTest, GuidItemNeedsBothCameras)
{
    Rec r;
    // One zero half is accepted; only an identifier with both halves zero is refused.
    r.setCamGUID(0x11223344u, 0, Rec::Cam0);
    EXPECT_FALSE(r.isInitialized(osc::CamGUIDs));
    uint32_t first = 0, second = 0;
    // The getter works for camera 0 before the item as a whole is held, because it looks at that
    // camera's halves alone.
    r.getCamGUID(first, second, Rec::Cam0);
    EXPECT_EQ(first, 0x11223344u);
    EXPECT_EQ(second, 0u);
    // This time the zero is in the first half, so either half alone is enough to count as an
    // identifier.
    r.setCamGUID(0, 0x55667788u, Rec::Cam1);
    EXPECT_TRUE(r.isInitialized(osc::CamGUIDs));
    // Four 32-bit little-endian words: camera 0 first and second half, then camera 1 first and
    // second half.
    std::vector<unsigned char> bytes(16);
    r.get(osc::CamGUIDs, bytes.data());
    EXPECT_EQ(hexText(bytes), "44 33 22 11 00 00 00 00 00 00 00 00 88 77 66 55");

    // Decoding marks the item whatever the values; the getter asks the halves.
    Rec decoded;
    // Camera 0 gets the halves 1 and 2, and camera 1 gets zeros, a state the typed setter would
    // refuse to create.
    auto raw = testsupport::hexBytes("01 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00");
    decoded.set(osc::CamGUIDs, raw.data());
    EXPECT_TRUE(decoded.isInitialized(osc::CamGUIDs));
    decoded.getCamGUID(first, second, Rec::Cam0);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    // A held item is therefore no promise that both cameras can be read: code that uses the
    // identifiers must expect this error for either camera.
    EXPECT_TRUE(raises<LineTalkError>([&] { decoded.getCamGUID(first, second, Rec::Cam1); },
                                      "camera GUID not initialized 1"));
}

TEST(BaseStoredDataAccessTest, RigidTransformationsByModeAndKindStayApart)
{
    // The sample record gives each of the four transformations its own values, so a mix-up of mode
    // or of factory and user data cannot go unnoticed.
    const Rec r = samples::fullRecord();
    struct Case {
        bool factory;
        Rec::CameraMode mode;
        double first;
        osc::Date date;
        double t0, t1;
        bool compensated;
    };
    const Case cases[] = {
        {true, Rec::IR, 0.1, samples::date(25, 12, 2009, 14, 37), 21.5, 22.5, true},
        {true, Rec::Vis, 1.1, samples::date(2, 3, 2010, 4, 5), 23.5, 24.5, false},
        {false, Rec::IR, 2.1, samples::date(6, 7, 2011, 8, 9), 25.5, 26.5, false},
        {false, Rec::Vis, 3.1, samples::date(10, 11, 2012, 12, 13), 27.5, 28.5, true},
    };
    for (const auto& c : cases) {
        Vector tx;
        osc::Date date;
        double t0 = 0, t1 = 0;
        // Begins as the opposite of the expected value, so the check passes only if the getter
        // really writes the argument.
        bool compensated = !c.compensated;
        if (c.factory)
            r.getFactoryRigidTransfoParams(tx, date, t0, t1, compensated, c.mode);
        else
            r.getUserRigidTransfoParams(tx, date, t0, t1, compensated, c.mode);
        const std::string what =
            std::string(c.factory ? "factory " : "user ") + std::to_string(c.mode);
        // Six values rising by 0.1 from the case's first one, for example 2.1 to 2.6 for the user
        // infrared transformation.
        samples::expectSameValues(tx, ramp(6, c.first, 0.1), what);
        samples::expectSameDate(date, c.date, what);
        // Exact comparison is fine: values such as 21.5 have an exact binary form and are stored
        // without conversion.
        EXPECT_EQ(t0, c.t0) << what;
        EXPECT_EQ(t1, c.t1) << what;
        EXPECT_EQ(compensated, c.compensated) << what;
    }
}
