#pragma once

// A sensor description and both cameras' data with a value of their own in
// every field of the base unit's newer record, and the memory block a base
// unit of version 5 or 6 holds for them.

#include <boost/date_time/posix_time/posix_time.hpp>
#include <vector>

#include "correction/residual_mesh/RegularMesh.h"
#include "sensor/CamData.h"
#include "sensor/OisDataV5.h"
#include "sensor/SensorDesc.h"
#include "testing/MeshTestValues.h"

namespace baseunit {

using boost::posix_time::time_from_string;
using Pair = boost::tuples::tuple<double, double>;

inline boost::shared_ptr<rc::RegularMesh> meshOf(double scale)
{
    const std::shared_ptr<rc::RegularMesh> m = testsupport::fieldMesh(
        64, 48, 3, 4, [scale](double u, double v) { return scale * (u - v); });
    return testsupport::boostMesh(m);
}

template <std::size_t N>
inline boost::array<double, N> arrayFrom(double start)
{
    boost::array<double, N> a;
    for (std::size_t i = 0; i < N; ++i) a[i] = start + 1.5 * i;
    return a;
}

// A description and both cameras' data with a value of their own in every
// field the newer record carries.
struct Model {
    SensorDesc desc;
    CamData cam[2];

    Model()
    {
        desc.setProduct(2);
        desc.setHdwVersion(0x21);
        desc.setCamGuid(CamIdx0, SensorDesc::GuidPair(0xA1, 0xA2));
        desc.setCamGuid(CamIdx1, SensorDesc::GuidPair(0xB1, 0xB2));
        std::bitset<32> flags;
        flags.set(0).set(5).set(31);
        desc.setFlags(flags);
        desc.setTemperatureConversion(Pair(0.125, -3.0));
        desc.setFactoryTx(arrayFrom<6>(1.0));
        desc.setFactoryTxDate(time_from_string("2021-06-07 08:09:00"));
        desc.setFactoryTxTemperatures(25.5, 26.5);
        desc.setFactoryTxTempCompensated(true);
        desc.setUserTx(arrayFrom<6>(-7.0));
        desc.setUserTxDate(time_from_string("2022-01-02 03:04:00"));
        desc.setUserTxTemperatures(30.25, 31.25);
        desc.setUserTxTempCompensated(false);
        desc.setCalibVolume(arrayFrom<10>(100.0));
        desc.setLastUserAccess(time_from_string("2023-05-06 07:08:00"));
        desc.setTrajectoryCheksum(77);
        for (int c = 0; c < 2; ++c) {
            VideoCamCfg v;
            v.setVersion(1);
            v.setPacketSizeSingle(2000);
            v.setPacketSizeDual(2000);
            v.setXResolution(1280);
            v.setYResolution(960);
            v.setPixelWidth(0.0052);
            v.setPixelHeight(0.0053);
            v.setROIXStart(static_cast<unsigned short>(10 + c));
            v.setROIYStart(static_cast<unsigned short>(20 + c));
            v.setROIWidth(static_cast<unsigned short>(640 + c));
            v.setROIHeight(static_cast<unsigned short>(480 + c));
            cam[c].setVideoCfg(v);
            cam[c].setFactoryCamCorr(arrayFrom<15>(10.0 * (c + 1)));
            cam[c].setFilter(arrayFrom<5>(3.0 + c));
            cam[c].setCCDTemperatureCorr(arrayFrom<10>(-1.0 - c));
            cam[c].setUserCamParam(Pair(640.5 + c, 480.5 + c));
            cam[c].setResidualMeshU(meshOf(0.01 * (c + 1)));
            cam[c].setResidualMeshV(meshOf(-0.02 * (c + 1)));
        }
    }
};

// The block of a base unit of the given version as the run decoder reads
// it: the packets in order, without TrajChecksum for version 6.
inline std::vector<unsigned char> baseUnitBlock(const Model& m, unsigned short version)
{
    osc::OisDataV5 r;
    r.fromSensorData(osc::OisDataV5::All, m.desc, m.cam[0], m.cam[1]);
    std::vector<unsigned char> out;
    const int last =
        version >= 6 ? osc::OisDataV5::ResidualChecksums : osc::OisDataV5::CCDTempCorrCam1Mode1;
    for (int t = osc::OisDataV5::VersionId; t <= last; ++t) {
        const auto type = static_cast<osc::OisDataV5::BaseDataType>(t);
        if (type == osc::OisDataV5::TrajChecksum) continue;
        std::vector<unsigned char> packet(osc::OisDataV5::getPacketSize(type));
        r.get(type, packet.data());
        out.insert(out.end(), packet.begin(), packet.end());
    }
    out[0] = static_cast<unsigned char>(version);
    return out;
}

}  // namespace baseunit
