#pragma once

// The stored data of the simulated stereo head (the two Flea2 cameras
// 7340001 and 7340002 of camsim's default bus) and its calibration files: the
// simulation stream ".bvi" and the camera memory images ".ic0"/".ic1" that a
// simulated sensor reads. Tests that include this link Sensor.

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/tuple/tuple_comparison.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "correction/residual_mesh/RegularMesh.h"
#include "sensor/CamData.h"
#include "sensor/SensorDataSaver.h"
#include "sensor/SensorDesc.h"
#include "testing/MeshTestValues.h"

namespace simhead {

constexpr std::uint32_t kSerial[2] = {7340001, 7340002};
constexpr unsigned short kWidth = 1624;
constexpr unsigned short kHeight = 1224;

inline boost::shared_ptr<rc::RegularMesh> residualMesh(double scale)
{
    const std::shared_ptr<rc::RegularMesh> m = testsupport::fieldMesh(
        kWidth, kHeight, 4, 3,
        [scale](double u, double v) { return scale * (u - 0.5 * v) / kWidth; });
    return testsupport::boostMesh(m);
}

// Camera 1 300 mm to the right of camera 0, turned 0.1 rad toward it.
inline SensorDesc description()
{
    SensorDesc d;
    d.setId(5001);
    d.setProduct(1);
    d.setHdwVersion(d.buildHdwVersion(2, 1));
    for (int k = 0; k < 2; ++k)
        d.setCamGuid(k == 0 ? CamIdx0 : CamIdx1, SensorDesc::GuidPair(kSerial[k], 0));
    const boost::array<double, 6> tx = {{0.0, 0.1, 0.0, -298.5, 0.0, 29.95}};
    d.setFactoryTx(tx);
    d.setUserTx(tx);
    d.setFactoryTxDate(boost::posix_time::time_from_string("2024-05-06 07:08:00"));
    d.setUserTxDate(boost::posix_time::time_from_string("2024-05-06 07:08:00"));
    d.setFactoryTxTemperatures(24.5, 24.75);
    d.setUserTxTemperatures(24.5, 24.75);
    d.setLastUserAccess(boost::posix_time::time_from_string("2025-01-02 03:04:00"));
    d.setCalibVolume({{-600, -500, 1200, 600, 500, 3000, 0, 0, 0, 0}});
    d.setTemperatureConversion(boost::tuples::make_tuple(1.0, 0.0));
    return d;
}

// Full-image data of camera k (0 or 1): focal lengths, image centre and
// distortion as the triangulation tests use them, and residual meshes.
inline CamData cameraData(int k)
{
    CamData c;
    VideoCamCfg v;
    v.setVersion(2);
    v.setPacketSizeSingle(4096);
    v.setPacketSizeDual(2048);
    v.setXResolution(kWidth);
    v.setYResolution(kHeight);
    v.setPixelWidth(0.0044);
    v.setPixelHeight(0.0044);
    v.setROIWidth(kWidth);
    v.setROIHeight(kHeight);
    c.setVideoCfg(v);
    const double p0[15] = {1500, 1500, 812, 612, 0, -0.08, 0.02, 0, 0.0005, -0.0003, 0, 0, 0, 0, 0};
    const double p1[15] = {1480,    1482,   820, 605, 0, -0.07, 0.015, 0,
                           -0.0004, 0.0002, 0,   0,   0, 0,     0};
    CamData::Params p;
    for (int i = 0; i < 15; ++i) p[i] = k == 0 ? p0[i] : p1[i];
    c.setFactoryCamCorr(p);
    c.setUserCamParam(CamData::Pair(p[2] + 0.5, p[3] - 0.25));
    c.setFilter({{812.0 + k, 612.0, 2.5, 40.0, 0.8}});
    c.setStrobeFlashDuration(static_cast<unsigned short>(250 + 10 * k));
    c.setResidualMeshU(residualMesh(0.2 * (k + 1)));
    c.setResidualMeshV(residualMesh(-0.1 * (k + 1)));
    return c;
}

struct Files {
    std::string bvi, ic0, ic1;
};

// Writes "<stem>.bvi", "<stem>.ic0" and "<stem>.ic1" in folder.
inline Files writeFiles(const std::string& folder, const std::string& stem = "simhead")
{
    const Files f{folder + "/" + stem + ".bvi", folder + "/" + stem + ".ic0",
                  folder + "/" + stem + ".ic1"};
    SensorDataSaver saver;
    const SensorDesc d = description();
    const CamData c0 = cameraData(0), c1 = cameraData(1);
    EXPECT_TRUE(saver.saveTo(f.bvi, d, c0, c1));
    EXPECT_TRUE(saver.saveTo(f.ic0, f.ic1, d, c0, c1));
    return f;
}

// The fields both file forms keep: identity, transformations with their
// dates and temperatures, calibration volume, and each camera's video
// configuration, parameters, filter and residual meshes.
inline ::testing::AssertionResult sameRecords(const SensorDesc& a, const CamData* ca,
                                              const SensorDesc& b, const CamData* cb)
{
    auto fail = [](const char* what, int k = -1) {
        auto r = ::testing::AssertionFailure() << what << " differs";
        if (k >= 0) r << " (camera " << k << ")";
        return r;
    };
    if (a.getProduct() != b.getProduct()) return fail("product");
    if (a.getCamGuid(CamIdx0) != b.getCamGuid(CamIdx0)) return fail("camera 0 GUID");
    if (a.getCamGuid(CamIdx1) != b.getCamGuid(CamIdx1)) return fail("camera 1 GUID");
    if (a.getFactoryTx() != b.getFactoryTx()) return fail("factory transformation");
    if (a.getUserTx() != b.getUserTx()) return fail("user transformation");
    if (a.getFactoryTxDate() != b.getFactoryTxDate()) return fail("factory date");
    if (a.getUserTxDate() != b.getUserTxDate()) return fail("user date");
    if (a.getUserTxCamTemperature(CamIdx1) != b.getUserTxCamTemperature(CamIdx1))
        return fail("user temperature");
    if (a.getCalibVolume() != b.getCalibVolume()) return fail("calibration volume");
    if (a.getLastUserAccess() != b.getLastUserAccess()) return fail("last user access");
    for (int k = 0; k < 2; ++k) {
        const VideoCamCfg va = ca[k].getVideoCfg(), vb = cb[k].getVideoCfg();
        if (va.getXResolution() != vb.getXResolution() || va.getROIHeight() != vb.getROIHeight() ||
            va.getPixelWidth() != vb.getPixelWidth() ||
            va.getPacketSizeSingle() != vb.getPacketSizeSingle())
            return fail("video configuration", k);
        if (ca[k].getFactoryCamCorr() != cb[k].getFactoryCamCorr()) return fail("parameters", k);
        if (ca[k].getUserCamParam() != cb[k].getUserCamParam()) return fail("user parameters", k);
        if (ca[k].getFilter() != cb[k].getFilter()) return fail("filter", k);
        if (!ca[k].getResidualMeshU() != !cb[k].getResidualMeshU() ||
            ca[k].getResidualsChecksum() != cb[k].getResidualsChecksum())
            return fail("residual meshes", k);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace simhead
