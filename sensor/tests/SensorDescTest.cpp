#include "sensor/SensorDesc.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <functional>
#include <vector>

#include "sensor/VideoCamCfg.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::raises;

TEST(SensorDesc, DefaultsAndDates)
{
    const SensorDesc d;
    const auto y2k = boost::posix_time::time_from_string("2000-01-01 00:00:00");
    EXPECT_EQ(SensorDesc::_defaultDate, y2k);
    EXPECT_EQ(d.getProduct(), 3);
    EXPECT_EQ(d.getHdwGeneration(), 0);
    EXPECT_EQ(d.getHdwRevision(), 0);
    EXPECT_EQ(d.getTemperatureConversion().get<0>(), 1.0);
    EXPECT_EQ(d.getTemperatureConversion().get<1>(), 0.0);
    EXPECT_EQ(d.getFactoryTxDate(), y2k);
    EXPECT_EQ(d.getUserTxDate(), y2k);
    EXPECT_EQ(d.getLastUserAccess(), y2k);
    EXPECT_EQ(d.getCalibVolume()[9], 0.0);
    EXPECT_EQ(d.getUserTxCamTemperature(CamIdx1), 0.0);
    EXPECT_FALSE(d.isFactoryTxTempCompensated() || d.isUserTxTempCompensated());
}

TEST(SensorDesc, TemperaturesAndVolumeStartAtZero)
{
    const SensorDesc d;
    for (CamIdx c : {CamIdx0, CamIdx1}) {
        EXPECT_EQ(d.getFactoryTxCamTemperature(c), 0.0);
        EXPECT_EQ(d.getUserTxCamTemperature(c), 0.0);
    }
    for (double v : d.getCalibVolume()) EXPECT_EQ(v, 0.0);
}

TEST(SensorDesc, HardwareVersionKeepsFourBitsEach)
{
    SensorDesc d;
    EXPECT_EQ(d.buildHdwVersion(0x12, 0x34), 0x24);
    d.setHdwVersion(0xA7);
    EXPECT_EQ(d.getHdwGeneration(), 0xA);
    EXPECT_EQ(d.getHdwRevision(), 0x7);
}

TEST(SensorDesc, CompensationBitsAndGuidsAreIndependent)
{
    SensorDesc d;
    d.setFlags(std::bitset<32>(0x5));
    d.setFactoryTxTempCompensated(true);
    d.setUserTxTempCompensated(true);
    d.setUserTxTempCompensated(false);
    EXPECT_TRUE(d.isFactoryTxTempCompensated());
    EXPECT_FALSE(d.isUserTxTempCompensated());
    EXPECT_EQ(d.getFlags().to_ulong(), 0x5u);
    d.setCamGuid(CamIdx1, SensorDesc::GuidPair(0x11, 0x22));
    EXPECT_EQ(d.getCamGuid(CamIdx1).get<0>(), 0x11u);
    EXPECT_EQ(d.getCamGuid(CamIdx1).get<1>(), 0x22u);
    EXPECT_EQ(d.getCamGuid(CamIdx0).get<0>(), 0u);
}

TEST(SensorDesc, CopiesEveryField)
{
    SensorDesc d;
    boost::array<double, 11> model;
    for (int i = 0; i < 11; ++i) model[i] = i + 0.5;
    d.set3DTemperatureCorr(model);
    d.setLastUserAccess(boost::posix_time::time_from_string("2021-05-06 07:08:00"));
    d.setFactoryTxTemperatures(20.5, 21.5);
    d.setTrajectoryCheksum(0xBEEF);
    SensorDesc copy(d);
    SensorDesc assigned;
    assigned = d;
    for (const SensorDesc* c : {&copy, &assigned}) {
        EXPECT_EQ(c->getTemperature3DModel(), model);
        EXPECT_EQ(c->getLastUserAccess(), d.getLastUserAccess());
        EXPECT_EQ(c->getFactoryTxCamTemperature(CamIdx1), 21.5);
        EXPECT_EQ(c->getTrajectoryChecksum(), 0xBEEF);
    }
}

TEST(VideoCamCfg, StartsAtZero)
{
    const VideoCamCfg c;
    EXPECT_EQ(VideoCamCfg::_nClassVersion, 2u);
    EXPECT_EQ(c.getVersion() + c.getPacketSizeSingle() + c.getPacketSizeDual() +
                  c.getXResolution() + c.getYResolution() + c.getROIXStart() + c.getROIYStart() +
                  c.getROIWidth() + c.getROIHeight(),
              0u);
    EXPECT_EQ(c.getPixelWidth(), 0.0);
    EXPECT_EQ(c.getPixelHeight(), 0.0);
}

}  // namespace

TEST(SensorDesc, CameraAccessorsRefuseOtherIndices)
{
    SensorDesc d;
    d.setCamGuid(CamIdx0, SensorDesc::GuidPair(1, 2));
    d.setCamGuid(CamIdx1, SensorDesc::GuidPair(3, 4));
    d.setFactoryTxTemperatures(20.0, 21.0);
    d.setUserTxTemperatures(22.0, 23.0);
    for (unsigned bad : {2u, 3u, 0xFFFFFFFFu}) {
        const auto idx = static_cast<CamIdx>(bad);
        const std::vector<std::function<void()>> calls = {
            [&] { d.getCamGuid(idx); },
            [&] { d.setCamGuid(idx, SensorDesc::GuidPair(9, 9)); },
            [&] { d.getFactoryTxCamTemperature(idx); },
            [&] { d.getUserTxCamTemperature(idx); },
            [&] { camGuidOf(d, idx); },
        };
        for (const auto& call : calls) EXPECT_TRUE(raises(call, "Bad CamIdx")) << bad;
    }
    // Nothing was written by a refused call.
    EXPECT_EQ(d.getCamGuid(CamIdx0).get<0>(), 1u);
    EXPECT_EQ(d.getCamGuid(CamIdx1).get<1>(), 4u);
    EXPECT_EQ(d.getFactoryTxCamTemperature(CamIdx1), 21.0);
    EXPECT_EQ(d.getUserTxCamTemperature(CamIdx0), 22.0);
}
