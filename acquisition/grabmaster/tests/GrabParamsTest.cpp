/*
 * Checks grab parameters from creation to storage: defaults, two separate camera configurations, a
 * time that is readable only once set, and XML and binary archives. Two builders supply
 * contrasting objects, which the storage tests write, read back and compare with the shared
 * helpers. The XML test also pins element names, order and enum numbers, because a round trip
 * alone would still succeed if saving and loading changed together.
 */
#include "acquisition/grabmaster/GrabParams.h"

#include "acquisition/grabmaster/GrabMasterArchive.h"
#include "acquisition/grabmaster/tests/GrabMasterTestValues.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/TestSupport.h"

using grabMaster::CamVideoCfg;
using grabMaster::GrabParams;

TEST(GrabParamsTest, NewRequestDefaults)
{
    const GrabParams p;
    EXPECT_EQ(p.getId(), "");
    EXPECT_EQ(p.getGrabStatus(), GrabParams::GS_Grab);
    EXPECT_EQ(p.getShotMode(), GrabParams::SM_Streaming);
    EXPECT_FALSE(p.isAcqTimeoutIgnored());
    EXPECT_EQ(p.getAcqTimeout(), 3000u);
    EXPECT_EQ(p.getNbImgForMean(), 1u);
    EXPECT_TRUE(p.isFlashPulseWidthIgnored());
    EXPECT_FALSE(p.isSensorIntrinsicTrigSignalUsed());
    EXPECT_FALSE(p.isElapsedTimeAvailable());
    // Asking for a time that was not set is an error and does not return a zero, so callers have
    // to test isElapsedTimeAvailable first.
    EXPECT_TRUE(testsupport::raises([&] { p.getElapsedTime(); }, "_bElapsedTimeAvailable"));
    // Comparing with a fresh CamVideoCfg keeps this test independent of what the configuration's
    // own defaults are.
    gmtest::expectSameCfg(p.camVideoCfg(su::Camera0), CamVideoCfg());
    gmtest::expectSameCfg(p.camVideoCfg(su::Camera1), CamVideoCfg());
}

TEST(GrabParamsTest, TwoIndependentCameraConfigurations)
{
    GrabParams p;
    p.camVideoCfg(su::Camera0).setShutter(10);
    p.camVideoCfg(su::Camera1).setShutter(20);
    // The const reference selects the const overload of camVideoCfg, so both the reading and the
    // modifying access are covered, including how they refuse a bad id.
    const GrabParams& constP = p;
    EXPECT_EQ(constP.camVideoCfg(su::Camera0).getShutter(), 10u);
    EXPECT_EQ(constP.camVideoCfg(su::Camera1).getShutter(), 20u);
    // 2 lies just past the last camera and -1 just before the first. The cast lets both through
    // the enum type, so only a check at run time can refuse them.
    for (const int id : {2, -1}) {
        EXPECT_TRUE(testsupport::raises([&] { p.camVideoCfg(su::StereoCamId(id)); },
                                        "camId==Camera0 || camId==Camera1"));
        EXPECT_TRUE(testsupport::raises([&] { constP.camVideoCfg(su::StereoCamId(id)); },
                                        "camId==Camera0 || camId==Camera1"));
    }
    // Copies are apart from their source.
    GrabParams copy = p;
    copy.camVideoCfg(su::Camera0).setShutter(11);
    EXPECT_EQ(p.camVideoCfg(su::Camera0).getShutter(), 10u);
}

TEST(GrabParamsTest, ElapsedTimeOnceSet)
{
    GrabParams p;
    p.setElapsedTime(12.5);
    EXPECT_TRUE(p.isElapsedTimeAvailable());
    EXPECT_EQ(p.getElapsedTime(), 12.5);
}

namespace {

// The cameras get different settings, shutter and strobe on Camera0, trigger and packet size on
// Camera1, so a load that swapped them could not pass.
GrabParams everythingSet()
{
    GrabParams p;
    p.setId("pose 3");
    p.camVideoCfg(su::Camera0).setShutter(1234);
    p.camVideoCfg(su::Camera0).setStrobeStatus(1, CamVideoCfg::SS_On);
    p.camVideoCfg(su::Camera1).setTrigStatus(CamVideoCfg::TS_FreeRun);
    p.camVideoCfg(su::Camera1).setPacketSz(512);
    p.useSensorIntrinsicTrigSignal(true);
    // Larger than 2147483647, the highest signed 32-bit value, so a width that went through a
    // signed int on the way would not come back.
    p.setFlashPulseWidth(4000000000u);
    p.setGrabStatus(GrabParams::GS_Streaming);
    p.setShotMode(GrabParams::SM_Oneshot);
    p.setElapsedTime(250.25);
    p.setAcqTimeout(700);
    p.setNbImgForMean(5);
    return p;
}

// Only the timeout needs a call: a new request already ignores the flash pulse width and has no
// elapsed time, but applies a timeout of 3000.
GrabParams nothingSet()
{
    GrabParams p;
    p.ignoreAcqTimeout();
    return p;
}

}  // namespace

TEST(GrabParamsTest, RoundTripsInBothArchives)
{
    for (const GrabParams& p : {everythingSet(), nothingSet(), GrabParams()}) {
        // The target starts filled rather than new, so a load that leaves a field untouched is
        // noticed. For example, the elapsed time 250.25 must be gone after reading a request that
        // has none.
        GrabParams fromXml = everythingSet();
        testsupport::fromXml(testsupport::toXml(p), fromXml);
        gmtest::expectSameParams(fromXml, p);
        GrabParams fromBinary = everythingSet();
        testsupport::fromBinary(testsupport::toBinary(p), fromBinary);
        gmtest::expectSameParams(fromBinary, p);
    }
}

TEST(GrabParamsTest, XmlElementsInTheirOrder)
{
    const auto tree = testsupport::parseXml(testsupport::toXml(everythingSet()));
    const auto& object = tree.get_child("boost_serialization.object");
    EXPECT_EQ(object.get<int>("<xmlattr>.version"), 0);
    // The archive reads its elements in sequence, so this order is part of the file format and not
    // just a matter of layout.
    EXPECT_EQ(testsupport::childNames(object),
              (std::vector<std::string>{"strId", "camCfg", "bUseSensorIntrinsicTrigSig",
                                        "nFlashPulseWidth", "grabStatus", "shotMode",
                                        "bElapsedTimeAvailable", "fElapsedTime", "nAcqTimeout",
                                        "nbImagesForMean"}));
    EXPECT_EQ(object.get<std::string>("strId"), "pose 3");
    const auto& cams = object.get_child("camCfg");
    EXPECT_EQ(testsupport::childNames(cams), (std::vector<std::string>{"count", "item", "item"}));
    EXPECT_EQ(cams.get<int>("count"), 2);
    std::vector<std::string> shutters;
    for (const auto& item : cams)
        if (item.first == "item")
            shutters.push_back(item.second.get<std::string>("CamVideoCfgOnTheFly.nShutter.initialized"));
    // Only Camera0 had its shutter set, and the items follow camera order, hence 1 and then 0.
    EXPECT_EQ(shutters, (std::vector<std::string>{"1", "0"}));
    // Read as text because 4000000000 does not fit the int used for the other numbers.
    EXPECT_EQ(object.get<std::string>("nFlashPulseWidth.value"), "4000000000");
    // The enums are stored as numbers, GS_Streaming as 1 and SM_Oneshot as 0. Renumbering them
    // would change the meaning of files already saved.
    EXPECT_EQ(object.get<int>("grabStatus"), 1);
    EXPECT_EQ(object.get<int>("shotMode"), 0);
    EXPECT_EQ(object.get<int>("nAcqTimeout.value"), 700);
    EXPECT_EQ(object.get<int>("nbImagesForMean"), 5);
}

TEST(GrabParamsTest, DamagedArchiveRaisesTheArchiveError)
{
    const std::string bytes = testsupport::toBinary(everythingSet());
    GrabParams p;
    // Without its last 3 bytes the stream ends before the object is complete, and the loader has
    // to report that by exception.
    EXPECT_THROW(testsupport::fromBinary(bytes.substr(0, bytes.size() - 3), p),
                 boost::archive::archive_exception);
    std::string text = testsupport::toXml(everythingSet());
    // Cuts just before the shot mode element: the elements ahead of it stay intact, so loading
    // fails in the middle of the object.
    text.resize(text.find("<shotMode"));
    EXPECT_THROW(testsupport::fromXml(text, p), boost::archive::archive_exception);
}
