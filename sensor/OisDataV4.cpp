#include "sensor/OisDataV4.h"

#include <log4cplus/loggingmacros.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <istream>
#include <ostream>
#include <string>

#include "sensor/CamData.h"
#include "sensor/OisDataSupport.h"
#include "sensor/SensorDesc.h"
#include "sensor/SensorLogger.h"
#include "serial/StoredDataValues.h"

#define OIS4_THROW(message) \
    throw ::Error(__LINE__, "OisDataV4", (message), &::g_sensorLogger, 40000)

namespace osc {

namespace {

constexpr unsigned int kOis4Offsets[] = {0,   0,   0,   2,   122, 242, 250, 370, 490,
                                         498, 546, 550, 694, 734, 744, 832, 880};
constexpr unsigned int kOis4Sizes[] = {0,  928, 2,   120, 120, 8,  120, 120, 8,
                                       48, 4,   144, 40,  10,  88, 48,  48};
constexpr int kOis4CamParams = 15;

// Bit of the stream's flags word for each type, VersionId on.
constexpr int kOis4StreamBit[] = {-1, -1, 0, 1, 9, 10, 2, 11, 12, 3, 5, 8, 4, 6, 7, 13, 14};

bool ois4Valid(int type)
{
    return type >= OisDataV4::All && type <= OisDataV4::Cam1FilterParams;
}

void ois4DecodeGuid(const unsigned char* data, std::uint32_t guid[2])
{
    unsigned char* cursor = const_cast<unsigned char*>(data);
    ::fromRawData(cursor, guid[0]);
    ::fromRawData(cursor, guid[1]);
}

void ois4EncodeGuid(const std::uint32_t guid[2], unsigned char* data)
{
    ::toRawData(guid[0], data);
    ::toRawData(guid[1], data);
}

}  // namespace

OisDataV4::OisDataV4()
    : _vCam0IRParams(kOis4CamParams),
      _vCam0VisParams(kOis4CamParams),
      _vCam1IRParams(kOis4CamParams),
      _vCam1VisParams(kOis4CamParams),
      _vRigidTransfoParams(6),
      _vCalibVolumeParams(10),
      _vCam0FilterParams(5),
      _vCam1FilterParams(5),
      _vRigidTransfoCorrectionParams(18),
      _vTemperatureCorrectionParams(5)
{
}

unsigned int OisDataV4::getOffset(BaseDataType type)
{
    if (!ois4Valid(type)) OIS4_THROW("invalid base data type");
    return kOis4Offsets[type];
}

unsigned int OisDataV4::getPacketSize(BaseDataType type)
{
    if (!ois4Valid(type)) OIS4_THROW("invalid base data type");
    return kOis4Sizes[type];
}

bool OisDataV4::isInitialized(BaseDataType type) const
{
    if (!ois4Valid(type)) OIS4_THROW("invalid base data type");
    if (type != All) return flag(type);
    for (int t = VersionId; t <= Cam1FilterParams; ++t)
        if (t != RigidTransfoCorrectionParams && t != CamsVideoCfg && !_bInitialized[t])
            return false;
    return true;
}

void OisDataV4::decodeSummed(const unsigned char* data, Vector& values, int n, const char* badLine)
{
    unsigned char* cursor = const_cast<unsigned char*>(data);
    if (!detail::readSummed(cursor, n, values)) {
        values = Vector(n);
        LOG4CPLUS_ERROR(g_sensorLogger, badLine);
    }
}

void OisDataV4::set(BaseDataType type, const unsigned char* data)
{
    if (!ois4Valid(type)) OIS4_THROW("invalid base data type");
    if (type == All) {
        for (int t = VersionId; t <= Cam1FilterParams; ++t) {
            const BaseDataType single = static_cast<BaseDataType>(t);
            // The volume and the filters are read whatever the version.
            if (t == CalibVolumeParams)
                decodeSummed(data + kOis4Offsets[t], _vCalibVolumeParams, 10,
                             "Bad Calibration Volume retreived, reset to 0");
            else if (t == Cam0FilterParams)
                decodeSummed(data + kOis4Offsets[t], _vCam0FilterParams, 5,
                             "Bad Camera 0 filter retreived, reset to 0");
            else if (t == Cam1FilterParams)
                decodeSummed(data + kOis4Offsets[t], _vCam1FilterParams, 5,
                             "Bad Camera 1 filter retreived, reset to 0");
            else
                set(single, data + kOis4Offsets[t]);
            _bInitialized[t] = true;
        }
        return;
    }
    unsigned char* cursor = const_cast<unsigned char*>(data);
    switch (type) {
        case VersionId:
            ::fromRawData(cursor, _nVersionId);
            break;
        case Cam0IRParams:
            _vCam0IRParams = detail::readValues(cursor, kOis4CamParams);
            break;
        case Cam0VisParams:
            _vCam0VisParams = detail::readValues(cursor, kOis4CamParams);
            break;
        case Cam0GUID:
            ois4DecodeGuid(data, _cam0GUID);
            break;
        case Cam1IRParams:
            _vCam1IRParams = detail::readValues(cursor, kOis4CamParams);
            break;
        case Cam1VisParams:
            _vCam1VisParams = detail::readValues(cursor, kOis4CamParams);
            break;
        case Cam1GUID:
            ois4DecodeGuid(data, _cam1GUID);
            break;
        case RigidTransfoParams:
            _vRigidTransfoParams = detail::readValues(cursor, 6);
            break;
        case LastCalibRTDate:
            _lastCalibRTDate.fromRawData(cursor);
            break;
        case RigidTransfoCorrectionParams:
            _vRigidTransfoCorrectionParams = detail::readValues(cursor, 18);
            break;
        case TemperatureCorrectionParams:
            _vTemperatureCorrectionParams = detail::readValues(cursor, 5);
            break;
        case CamsVideoCfg:
            _videoCfg.fromRawData(cursor);
            break;
        case CalibVolumeParams:
            if (_nVersionId >= 2)
                decodeSummed(data, _vCalibVolumeParams, 10,
                             "Bad Calibration Volume retreived, reset to 0");
            else
                _vCalibVolumeParams = Vector(10);
            break;
        case Cam0FilterParams:
            if (_nVersionId >= 3)
                decodeSummed(data, _vCam0FilterParams, 5,
                             "Bad Camera 0 filter retreived, reset to 0");
            else
                _vCam0FilterParams = Vector(5);
            break;
        case Cam1FilterParams:
            if (_nVersionId >= 3)
                decodeSummed(data, _vCam1FilterParams, 5,
                             "Bad Camera 1 filter retreived, reset to 0");
            else
                _vCam1FilterParams = Vector(5);
            break;
        default:
            break;
    }
    _bInitialized[type] = true;
}

void OisDataV4::get(BaseDataType type, unsigned char* data) const
{
    if (!ois4Valid(type)) OIS4_THROW("invalid base data type");
    if (type == All) {
        for (int t = VersionId; t <= Cam1FilterParams; ++t)
            get(static_cast<BaseDataType>(t), data + kOis4Offsets[t]);
        return;
    }
    static const char* const missing[] = {nullptr,
                                          nullptr,
                                          nullptr,
                                          "camera 0 IR parameters not initialized",
                                          "camera 0 visible parameters not initialized",
                                          "camera 0 GUID not initialized",
                                          "camera 1 IR parameters not initialized",
                                          "camera 1 visible parameters not initialized",
                                          "camera 1 GUID not initialized",
                                          "rigid transformation parameters not initialized",
                                          "last RT calibration date not initialized",
                                          "rigid transfo correction params not initialized",
                                          "temperature correction params not initialized",
                                          "video cfg not initialized",
                                          "calibration volume parameters not initialized",
                                          "Camera 0 filter parameters not initialized",
                                          "Camera 1 filter parameters not initialized"};
    if (type != VersionId && !flag(type)) OIS4_THROW(missing[type]);
    unsigned char* cursor = data;
    switch (type) {
        case VersionId:
            ::toRawData(static_cast<unsigned short>(3), cursor);
            break;
        case Cam0IRParams:
            detail::writeValues(_vCam0IRParams, cursor);
            break;
        case Cam0VisParams:
            detail::writeValues(_vCam0VisParams, cursor);
            break;
        case Cam0GUID:
            ois4EncodeGuid(_cam0GUID, data);
            break;
        case Cam1IRParams:
            detail::writeValues(_vCam1IRParams, cursor);
            break;
        case Cam1VisParams:
            detail::writeValues(_vCam1VisParams, cursor);
            break;
        case Cam1GUID:
            ois4EncodeGuid(_cam1GUID, data);
            break;
        case RigidTransfoParams:
            detail::writeValues(_vRigidTransfoParams, cursor);
            break;
        case LastCalibRTDate:
            _lastCalibRTDate.toRawData(cursor);
            break;
        case RigidTransfoCorrectionParams:
            detail::writeValues(_vRigidTransfoCorrectionParams, cursor);
            break;
        case TemperatureCorrectionParams:
            detail::writeValues(_vTemperatureCorrectionParams, cursor);
            break;
        case CamsVideoCfg:
            _videoCfg.toRawData(data);
            data[9] = 0;
            break;
        case CalibVolumeParams:
            detail::writeSummed(_vCalibVolumeParams, cursor);
            break;
        case Cam0FilterParams:
            detail::writeSummed(_vCam0FilterParams, cursor);
            break;
        case Cam1FilterParams:
            detail::writeSummed(_vCam1FilterParams, cursor);
            break;
        default:
            break;
    }
}

unsigned short OisDataV4::getVersionId() const
{
    if (!flag(VersionId)) OIS4_THROW("version id not initialized");
    return _nVersionId;
}

const Vector& OisDataV4::getCam0IRParams() const
{
    if (!flag(Cam0IRParams)) OIS4_THROW("camera 0 IR params not initialized");
    return _vCam0IRParams;
}

const Vector& OisDataV4::getCam1IRParams() const
{
    if (!flag(Cam1IRParams)) OIS4_THROW("camera 1 IR params not initialized");
    return _vCam1IRParams;
}

const Vector& OisDataV4::getCam0VisParams() const
{
    if (!flag(Cam0VisParams)) OIS4_THROW("camera 0 Vis params not initialized");
    return _vCam0VisParams;
}

const Vector& OisDataV4::getCam1VisParams() const
{
    if (!flag(Cam1VisParams)) OIS4_THROW("camera 1 Vis params not initialized");
    return _vCam1VisParams;
}

void OisDataV4::getCam0GUID(std::uint32_t& first, std::uint32_t& second) const
{
    if (!flag(Cam0GUID)) OIS4_THROW("camera 0 GUID not initialized");
    first = _cam0GUID[0];
    second = _cam0GUID[1];
}

void OisDataV4::getCam1GUID(std::uint32_t& first, std::uint32_t& second) const
{
    if (!flag(Cam1GUID)) OIS4_THROW("camera 1 GUID not initialized");
    first = _cam1GUID[0];
    second = _cam1GUID[1];
}

const VideoCfgOld& OisDataV4::getCamsVideoCfg() const
{
    if (!flag(CamsVideoCfg)) OIS4_THROW("video cfg not initialized");
    return _videoCfg;
}

const Vector& OisDataV4::getRigidTransfoParams() const
{
    if (!flag(RigidTransfoParams)) OIS4_THROW("rigid transformation params not initialized");
    return _vRigidTransfoParams;
}

const Vector& OisDataV4::getCalibVolumeParams() const
{
    if (!flag(CalibVolumeParams)) OIS4_THROW("calibration volume params not initialized");
    return _vCalibVolumeParams;
}

const Vector& OisDataV4::getCam0FilterParams() const
{
    if (!flag(Cam0FilterParams)) OIS4_THROW("Camera 0 filter params not initialized");
    return _vCam0FilterParams;
}

const Vector& OisDataV4::getCam1FilterParams() const
{
    if (!flag(Cam1FilterParams)) OIS4_THROW("Camera 1 filter params not initialized");
    return _vCam1FilterParams;
}

const Date& OisDataV4::getLastCalibRTDate() const
{
    if (!flag(LastCalibRTDate)) OIS4_THROW("last RT calibration date not initialized");
    return _lastCalibRTDate;
}

const Vector& OisDataV4::getTemperatureCorrectionParams() const
{
    if (!flag(TemperatureCorrectionParams))
        OIS4_THROW("temperature correction params not initialized");
    return _vTemperatureCorrectionParams;
}

bool OisDataV4::set(unsigned int offset, unsigned int length, const unsigned char* data,
                    SensorDesc& desc, CamData& cam0, CamData& cam1)
{
    OisDataV4 record;
    desc.setProduct(97);
    desc.setHdwVersion(static_cast<unsigned char>(record._nHdwVersion & 0xFFu));
    int type = VersionId;
    while (getOffset(static_cast<BaseDataType>(type)) < offset) ++type;
    if (getOffset(static_cast<BaseDataType>(type)) != offset) {
        LOG4CPLUS_ERROR(g_sensorLogger, "OisDataV4::set(...) Incorrect data offset " << offset);
        return false;
    }
    unsigned int used = 0;
    for (; type <= Cam1FilterParams && used + kOis4Sizes[type] <= length; ++type) {
        const BaseDataType t = static_cast<BaseDataType>(type);
        record.set(t, data + used);
        record.toSensorData(t, desc, cam0, cam1);
        used += kOis4Sizes[type];
    }
    if (used != length)
        LOG4CPLUS_ERROR(g_sensorLogger, "OisDataV4::set(...) Incorrect data offset/length "
                                            << offset << " / " << length);
    return false;
}

void OisDataV4::toSensorData(BaseDataType type, SensorDesc& desc, CamData& cam0,
                             CamData& cam1) const
{
    switch (type) {
        case All:
            for (int t = VersionId; t <= Cam1FilterParams; ++t)
                toSensorData(static_cast<BaseDataType>(t), desc, cam0, cam1);
            break;
        case VersionId:
        case Cam0VisParams:
        case Cam1VisParams:
        case RigidTransfoCorrectionParams:
            break;
        case Cam0IRParams:
        case Cam1IRParams:
            // This layout's intrinsic parameters have no form in the data model.
            OIS4_THROW("NbIntrinsicParams == CamsParamsSz");
        case Cam0GUID:
            desc.setCamGuid(CamIdx0, SensorDesc::GuidPair(_cam0GUID[0], _cam0GUID[1]));
            break;
        case Cam1GUID:
            desc.setCamGuid(CamIdx1, SensorDesc::GuidPair(_cam1GUID[0], _cam1GUID[1]));
            break;
        case RigidTransfoParams: {
            const boost::array<double, 6> tx = oisArrayOf<6>(_vRigidTransfoParams);
            desc.setFactoryTx(tx);
            desc.setUserTx(tx);
            break;
        }
        case LastCalibRTDate: {
            const boost::posix_time::ptime time = oisTimeOf(_lastCalibRTDate);
            desc.setFactoryTxDate(time);
            desc.setUserTxDate(time);
            desc.setLastUserAccess(time);
            break;
        }
        case TemperatureCorrectionParams:
            desc.setTemperatureConversion(boost::tuples::tuple<double, double>(
                _vTemperatureCorrectionParams[1], _vTemperatureCorrectionParams[2]));
            break;
        case CamsVideoCfg: {
            VideoCamCfg cfg;
            cfg.setVersion(1);
            cfg.setPacketSizeSingle(_videoCfg.packetSize);
            cfg.setPacketSizeDual(_videoCfg.packetSize);
            cfg.setXResolution(_videoCfg.xResolution);
            cfg.setYResolution(_videoCfg.yResolution);
            cfg.setPixelWidth(0.00675);
            cfg.setPixelHeight(0.00675);
            cfg.setROIXStart(0);
            cfg.setROIYStart(0);
            cfg.setROIWidth(_videoCfg.xResolution);
            cfg.setROIHeight(_videoCfg.yResolution);
            cam0.setVideoCfg(cfg);
            cam1.setVideoCfg(cfg);
            break;
        }
        case CalibVolumeParams:
            desc.setCalibVolume(oisArrayOf<10>(_vCalibVolumeParams));
            break;
        case Cam0FilterParams:
            if (_vCam0FilterParams.size() != 5)
                OIS4_THROW("NbCamFilterParams == _vCam0FilterParams.size()");
            cam0.setFilter(oisArrayOf<5>(_vCam0FilterParams));
            break;
        case Cam1FilterParams:
            if (_vCam1FilterParams.size() != 5)
                OIS4_THROW("NbCamFilterParams == _vCam1FilterParams.size()");
            cam1.setFilter(oisArrayOf<5>(_vCam1FilterParams));
            break;
        default:
            OIS4_THROW("invalid base data type");
    }
}

void OisDataV4::fromSensorData(BaseDataType type, const SensorDesc& desc, const CamData& cam0,
                               const CamData& cam1)
{
    if (!ois4Valid(type)) OIS4_THROW("invalid base data type");
    _bInitialized[type] = true;
    switch (type) {
        case All:
            for (int t = VersionId; t <= Cam1FilterParams; ++t)
                fromSensorData(static_cast<BaseDataType>(t), desc, cam0, cam1);
            break;
        case VersionId:
            _nVersionId = 3;
            break;
        case Cam0IRParams:
        case Cam1IRParams:
            OIS4_THROW("NbIntrinsicParams == CamsParamsSz");
        case Cam0VisParams:
        case Cam1VisParams:
        case RigidTransfoCorrectionParams:
            break;
        case Cam0GUID:
            _cam0GUID[0] = boost::tuples::get<0>(desc.getCamGuid(CamIdx0));
            _cam0GUID[1] = boost::tuples::get<1>(desc.getCamGuid(CamIdx0));
            break;
        case Cam1GUID:
            _cam1GUID[0] = boost::tuples::get<0>(desc.getCamGuid(CamIdx1));
            _cam1GUID[1] = boost::tuples::get<1>(desc.getCamGuid(CamIdx1));
            break;
        case RigidTransfoParams:
            _vRigidTransfoParams = oisVectorOf<6>(desc.getFactoryTx());
            break;
        case LastCalibRTDate:
            _lastCalibRTDate = oisDateOf(desc.getFactoryTxDate(), "OisDataV4");
            break;
        case TemperatureCorrectionParams: {
            const boost::tuples::tuple<double, double> ab = desc.getTemperatureConversion();
            Vector v(5);
            v[0] =
                _vTemperatureCorrectionParams.size() > 0 ? _vTemperatureCorrectionParams[0] : 0.0;
            v[1] = v[3] = boost::tuples::get<0>(ab);
            v[2] = v[4] = boost::tuples::get<1>(ab);
            _vTemperatureCorrectionParams = v;
            break;
        }
        case CamsVideoCfg: {
            const VideoCamCfg cfg = cam0.getVideoCfg();
            _videoCfg.packetSize = cfg.getPacketSizeSingle();
            _videoCfg.xResolution = cfg.getXResolution();
            _videoCfg.yResolution = cfg.getYResolution();
            break;
        }
        case CalibVolumeParams:
            _vCalibVolumeParams = oisVectorOf<10>(desc.getCalibVolume());
            break;
        case Cam0FilterParams:
            _vCam0FilterParams = oisVectorOf<5>(cam0.getFilter());
            break;
        case Cam1FilterParams:
            _vCam1FilterParams = oisVectorOf<5>(cam1.getFilter());
            break;
    }
}

std::ostream& operator<<(std::ostream& out, const OisDataV4& data)
{
    // A stream without its version could not be read back.
    data.getVersionId();
    std::uint32_t word = 1u;
    for (int t = OisDataV4::Cam0IRParams; t <= OisDataV4::Cam1FilterParams; ++t)
        if (data._bInitialized[t]) word |= 1u << kOis4StreamBit[t];
    oisWriteWord(out, word);
    unsigned char packet[928];
    for (int t = OisDataV4::VersionId; t <= OisDataV4::Cam1FilterParams; ++t) {
        if (!data._bInitialized[t]) continue;
        const OisDataV4::BaseDataType type = static_cast<OisDataV4::BaseDataType>(t);
        data.get(type, packet);
        oisWrite(out, packet, kOis4Sizes[t]);
    }
    return out;
}

std::istream& operator>>(std::istream& in, OisDataV4& data)
{
    OisDataV4 read(data);
    const std::uint32_t word = oisReadWord(in, "OisDataV4");
    for (int t = OisDataV4::VersionId; t <= OisDataV4::Cam1FilterParams; ++t)
        read._bInitialized[t] = (word >> kOis4StreamBit[t]) & 1u;
    unsigned char packet[928];
    for (int t = OisDataV4::VersionId; t <= OisDataV4::Cam1FilterParams; ++t) {
        const OisDataV4::BaseDataType type = static_cast<OisDataV4::BaseDataType>(t);
        if (read._bInitialized[t]) {
            oisReadExact(in, packet, kOis4Sizes[t], "OisDataV4");
            read.set(type, packet);
        }
        if (t != OisDataV4::VersionId) continue;
        if (!read._bInitialized[t] || read._nVersionId > 10)
            OIS4_THROW("Ombrel sensor version too Old");
        if (read._nVersionId < 2) {
            // Version 1 marks each camera, and both corrections, with one bit.
            bool* f = read._bInitialized;
            f[OisDataV4::Cam0VisParams] = f[OisDataV4::Cam0GUID] = f[OisDataV4::Cam0IRParams];
            f[OisDataV4::Cam1VisParams] = f[OisDataV4::Cam1GUID] = f[OisDataV4::Cam1IRParams];
            f[OisDataV4::RigidTransfoCorrectionParams] = f[OisDataV4::TemperatureCorrectionParams];
        }
    }
    data = read;
    return in;
}

}  // namespace osc
