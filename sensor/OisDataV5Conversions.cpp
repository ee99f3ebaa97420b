// Conversions of the newer base record to and from the data model, the
// take-over of an oldest-layout record and the run decoder.
#include <log4cplus/loggingmacros.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "correction/residual_mesh/RegularMesh.h"
#include "sensor/CamData.h"
#include "sensor/OisDataSupport.h"
#include "sensor/OisDataV4.h"
#include "sensor/OisDataV5.h"
#include "sensor/RawDataEncoding.h"
#include "sensor/SensorDesc.h"
#include "sensor/SensorLogger.h"

#define OIS5C_THROW(message) \
    throw ::Error(__LINE__, "OisDataV5", (message), &::g_sensorLogger, 40000)

namespace osc {

namespace {

VideoCamCfg ois5cVideoCfg(const VideoCfg& cfg, int camera)
{
    VideoCamCfg out;
    out.setVersion(1);
    out.setPacketSizeSingle(cfg.packetSize);
    out.setPacketSizeDual(cfg.packetSize);
    out.setXResolution(cfg.xResolution);
    out.setYResolution(cfg.yResolution);
    out.setPixelWidth(cfg.pixelWidth);
    out.setPixelHeight(cfg.pixelHeight);
    out.setROIXStart(cfg.roi[camera].xStart);
    out.setROIYStart(cfg.roi[camera].yStart);
    out.setROIWidth(cfg.roi[camera].width);
    out.setROIHeight(cfg.roi[camera].height);
    return out;
}

boost::tuples::tuple<double, double> ois5cPair(const Vector& v)
{
    return boost::tuples::tuple<double, double>(v[0], v[1]);
}

Vector ois5cVector(const boost::tuples::tuple<double, double>& p)
{
    Vector v(2);
    v[0] = boost::tuples::get<0>(p);
    v[1] = boost::tuples::get<1>(p);
    return v;
}

CamData& ois5cCam(int camera, CamData& cam0, CamData& cam1)
{
    return camera == 0 ? cam0 : cam1;
}

}  // namespace

bool OisDataV5::set(unsigned int offset, unsigned int length, const unsigned char* data,
                    SensorDesc& desc, CamData& cam0, CamData& cam1, unsigned short version)
{
    OisDataV5 record;
    record.setVersionId(version);
    const int count = version > 5 ? 31 : 27;
    int type = VersionId;
    while (type < count - 1 && getOffset(static_cast<BaseDataType>(type)) < offset) ++type;
    if (getOffset(static_cast<BaseDataType>(type)) != offset) {
        LOG4CPLUS_ERROR(g_sensorLogger, "OisDataV5::set(...) Incorrect data offset " << offset);
        return false;
    }
    unsigned int used = 0;
    for (; type < count; ++type) {
        const BaseDataType t = static_cast<BaseDataType>(type);
        const unsigned int size = getPacketSize(t);
        if ((t == TrajChecksum && version <= 6) || size == 0) continue;
        if (used + size > length) break;
        record.set(t, data + used);
        record.toSensorData(t, desc, cam0, cam1);
        used += size;
    }
    if (used != length)
        LOG4CPLUS_ERROR(g_sensorLogger, "OisDataV5::set(...) Incorrect data offset/length "
                                            << offset << " / " << length);
    return false;
}

void OisDataV5::toSensorData(BaseDataType type, SensorDesc& desc, CamData& cam0, CamData& cam1)
{
    switch (type) {
        case All:
            for (int t = VersionId; t < typeCount(); ++t)
                if (t != TrajChecksum || _nVersionId > 6)
                    toSensorData(static_cast<BaseDataType>(t), desc, cam0, cam1);
            break;
        case VersionId:
        case FactoryCam0Mode1:
        case FactoryCam1Mode1:
        case FactoryTxMode1:
        case UserCam0Mode1:
        case UserCam1Mode1:
        case UserTxMode1:
        case CCDTempCorrCam0Mode1:
        case CCDTempCorrCam1Mode1:
        case ResidualChecksums:
            break;
        case ProductHardwareId:
            desc.setProduct(_nProduct);
            desc.setHdwVersion(_nHdwVersion);
            break;
        case CamGUIDs:
            desc.setCamGuid(CamIdx0, SensorDesc::GuidPair(_camGUID[0][0], _camGUID[0][1]));
            desc.setCamGuid(CamIdx1, SensorDesc::GuidPair(_camGUID[1][0], _camGUID[1][1]));
            break;
        case CamsVideoCfg:
            cam0.setVideoCfg(ois5cVideoCfg(_videoCfg, 0));
            cam1.setVideoCfg(ois5cVideoCfg(_videoCfg, 1));
            break;
        case Flags:
            desc.setFlags(_flags);
            break;
        case TemperatureCorrectionParams:
            desc.setTemperatureConversion(ois5cPair(_vTemperatureCorrectionParams));
            break;
        case FactoryCam0Mode0:
            cam0.setFactoryCamCorr(oisArrayOf<15>(_vFactoryCamParams[0][0]));
            break;
        case FactoryCam1Mode0:
            cam1.setFactoryCamCorr(oisArrayOf<15>(_vFactoryCamParams[1][0]));
            break;
        case Cam0Filter:
            if (_vCamFilter[0].size() != 5)
                OIS5C_THROW("NbCamFilterParams == _vCamFilter[Cam0].size()");
            cam0.setFilter(oisArrayOf<5>(_vCamFilter[0]));
            break;
        case Cam1Filter:
            if (_vCamFilter[1].size() != 5)
                OIS5C_THROW("NbCamFilterParams == _vCamFilter[Cam1].size()");
            cam1.setFilter(oisArrayOf<5>(_vCamFilter[1]));
            break;
        case FactoryTxMode0: {
            const Tx& t = _factoryTx[0];
            desc.setFactoryTx(oisArrayOf<6>(t.params));
            desc.setFactoryTxTempCompensated(compensated(true, 0));
            desc.setFactoryTxDate(oisTimeOf(t.date));
            desc.setFactoryTxTemperatures(t.temperature[0], t.temperature[1]);
            break;
        }
        case UserCam0Mode0:
            cam0.setUserCamParam(ois5cPair(_vUserCamParams[0][0]));
            break;
        case UserCam1Mode0:
            cam1.setUserCamParam(ois5cPair(_vUserCamParams[1][0]));
            break;
        case UserTxMode0: {
            const Tx& t = _userTx[0];
            desc.setUserTx(oisArrayOf<6>(t.params));
            desc.setUserTxTempCompensated(compensated(false, 0));
            const boost::posix_time::ptime time = oisTimeOf(t.date);
            desc.setUserTxDate(time);
            if (_nVersionId < 6) desc.setLastUserAccess(time);
            desc.setUserTxTemperatures(t.temperature[0], t.temperature[1]);
            break;
        }
        case CalibVolume:
            desc.setCalibVolume(oisArrayOf<10>(_vCalibVolume));
            break;
        case CCDTempCorrCam0Mode0:
            cam0.setCCDTemperatureCorr(oisArrayOf<10>(_vCCDTempCorr[0][0]));
            break;
        case CCDTempCorrCam1Mode0:
            cam1.setCCDTemperatureCorr(oisArrayOf<10>(_vCCDTempCorr[1][0]));
            break;
        case LastUserAccess:
            desc.setLastUserAccess(oisTimeOf(_lastUserAccess));
            break;
        case TrajChecksum:
            desc.setTrajectoryCheksum(_nTrajChecksum);
            break;
        case Residuals:
            for (int c = 0; c < 2; ++c) {
                CamData& cam = ois5cCam(c, cam0, cam1);
                boost::shared_ptr<rc::RegularMesh> u, v;
                if (_residualSize[c] != 0) talvik::fromRawData(_residuals[c], u, v);
                cam.setResidualMeshU(u);
                cam.setResidualMeshV(v);
                _residualChecksum[c] = cam.getResidualsChecksum();
            }
            break;
        default:
            OIS5C_THROW("invalid base data type");
    }
}

void OisDataV5::fromSensorData(BaseDataType type, const SensorDesc& desc, const CamData& cam0,
                               const CamData& cam1)
{
    if (type < All || type >= TypeSz) OIS5C_THROW("invalid base data type");
    if (type != All) mark(type);
    switch (type) {
        case All:
            for (int t = VersionId; t <= Residuals; ++t)
                fromSensorData(static_cast<BaseDataType>(t), desc, cam0, cam1);
            break;
        case VersionId:
            _nVersionId = 6;
            break;
        case FactoryCam0Mode1:
        case FactoryCam1Mode1:
        case FactoryTxMode1:
        case UserCam0Mode1:
        case UserCam1Mode1:
        case UserTxMode1:
        case CCDTempCorrCam0Mode1:
        case CCDTempCorrCam1Mode1:
            break;
        case ProductHardwareId:
            _nProduct = desc.getProduct();
            _nHdwVersion = desc.getHdwVersion();
            break;
        case CamGUIDs:
            for (int c = 0; c < 2; ++c) {
                const SensorDesc::GuidPair g = desc.getCamGuid(c == 0 ? CamIdx0 : CamIdx1);
                _camGUID[c][0] = boost::tuples::get<0>(g);
                _camGUID[c][1] = boost::tuples::get<1>(g);
            }
            break;
        case CamsVideoCfg: {
            const VideoCamCfg c0 = cam0.getVideoCfg();
            const VideoCamCfg c1 = cam1.getVideoCfg();
            _videoCfg.videoCode0 = 7;
            _videoCfg.videoCode1 = 0;
            _videoCfg.videoCode2 = 0;
            _videoCfg.packetSize = c0.getPacketSizeSingle();
            _videoCfg.xResolution = c0.getXResolution();
            _videoCfg.yResolution = c0.getYResolution();
            _videoCfg.pixelWidth = c0.getPixelWidth();
            _videoCfg.pixelHeight = c0.getPixelHeight();
            const VideoCamCfg* cfgs[2] = {&c0, &c1};
            for (int c = 0; c < 2; ++c) {
                _videoCfg.roi[c].xStart = cfgs[c]->getROIXStart();
                _videoCfg.roi[c].yStart = cfgs[c]->getROIYStart();
                _videoCfg.roi[c].width = cfgs[c]->getROIWidth();
                _videoCfg.roi[c].height = cfgs[c]->getROIHeight();
            }
            break;
        }
        case Flags:
            _flags = desc.getFlags();
            break;
        case TemperatureCorrectionParams: {
            const boost::tuples::tuple<double, double> ab = desc.getTemperatureConversion();
            Vector v(4);
            v[0] = v[2] = boost::tuples::get<0>(ab);
            v[1] = v[3] = boost::tuples::get<1>(ab);
            _vTemperatureCorrectionParams = v;
            break;
        }
        case FactoryCam0Mode0:
            _vFactoryCamParams[0][0] = oisVectorOf<15>(cam0.getFactoryCamCorr());
            break;
        case FactoryCam1Mode0:
            _vFactoryCamParams[1][0] = oisVectorOf<15>(cam1.getFactoryCamCorr());
            break;
        case Cam0Filter:
            _vCamFilter[0] = oisVectorOf<5>(cam0.getFilter());
            break;
        case Cam1Filter:
            _vCamFilter[1] = oisVectorOf<5>(cam1.getFilter());
            break;
        case FactoryTxMode0: {
            Tx& t = _factoryTx[0];
            t.params = oisVectorOf<6>(desc.getFactoryTx());
            setCompensated(true, 0, desc.isFactoryTxTempCompensated());
            t.temperature[0] = desc.getFactoryTxCamTemperature(CamIdx0);
            t.temperature[1] = desc.getFactoryTxCamTemperature(CamIdx1);
            t.date = oisDateOf(desc.getFactoryTxDate(), "OisDataV5");
            break;
        }
        case UserCam0Mode0:
            _vUserCamParams[0][0] = ois5cVector(cam0.getUserCamParam());
            break;
        case UserCam1Mode0:
            _vUserCamParams[1][0] = ois5cVector(cam1.getUserCamParam());
            break;
        case UserTxMode0: {
            Tx& t = _userTx[0];
            t.params = oisVectorOf<6>(desc.getUserTx());
            setCompensated(false, 0, desc.isUserTxTempCompensated());
            t.temperature[0] = desc.getUserTxCamTemperature(CamIdx0);
            t.temperature[1] = desc.getUserTxCamTemperature(CamIdx1);
            t.date = oisDateOf(desc.getUserTxDate(), "OisDataV5");
            break;
        }
        case CalibVolume:
            _vCalibVolume = oisVectorOf<10>(desc.getCalibVolume());
            break;
        case CCDTempCorrCam0Mode0:
            _vCCDTempCorr[0][0] = oisVectorOf<10>(cam0.getCCDTemperatureCorr());
            break;
        case CCDTempCorrCam1Mode0:
            _vCCDTempCorr[1][0] = oisVectorOf<10>(cam1.getCCDTemperatureCorr());
            break;
        case LastUserAccess: {
            boost::posix_time::ptime time = desc.getLastUserAccess();
            if (time.is_not_a_date_time()) time = oisLocalNow();
            const Date date = oisDateOf(time, "OisDataV5");
            // The stored date never goes back.
            if (!oisEarlier(date, _lastUserAccess)) _lastUserAccess = date;
            break;
        }
        case TrajChecksum:
            _nTrajChecksum = desc.getTrajectoryChecksum();
            break;
        case ResidualChecksums:
            _residualChecksum[0] = cam0.getResidualsChecksum();
            _residualChecksum[1] = cam1.getResidualsChecksum();
            break;
        case Residuals:
            for (int c = 0; c < 2; ++c) {
                const CamData& cam = c == 0 ? cam0 : cam1;
                std::vector<unsigned char> bytes;
                talvik::toRawData(cam.getResidualMeshU(), cam.getResidualMeshV(), bytes);
                _residuals[c] = bytes;
                _residualSize[c] = static_cast<std::uint32_t>(bytes.size());
            }
            break;
        default:
            OIS5C_THROW("invalid base data type");
    }
}

void OisDataV5::initFrom(const OisDataV4* old)
{
    if (!old) return;
    _nProduct = 0;
    _nHdwVersion = 0;
    mark(ProductHardwareId);
    _flags.reset(0);
    mark(Flags);
    for (int c = 0; c < 2; ++c)
        for (int m = 0; m < 2; ++m)
            setCamCCDTempCorrectionParams(Vector(10), static_cast<CameraId>(c),
                                          static_cast<CameraMode>(m));

    using Type4 = OisDataV4::BaseDataType;
    const Type4 ir[2] = {OisDataV4::Cam0IRParams, OisDataV4::Cam1IRParams};
    const Type4 vis[2] = {OisDataV4::Cam0VisParams, OisDataV4::Cam1VisParams};
    const Type4 guid[2] = {OisDataV4::Cam0GUID, OisDataV4::Cam1GUID};
    bool guids = true;
    for (int c = 0; c < 2; ++c) {
        const CameraId camera = static_cast<CameraId>(c);
        for (int m = 0; m < 2; ++m) {
            const Type4 t = m == 0 ? ir[c] : vis[c];
            Vector params(15);
            if (old->isInitialized(t)) {
                params = m == 0 ? (c == 0 ? old->getCam0IRParams() : old->getCam1IRParams())
                                : (c == 0 ? old->getCam0VisParams() : old->getCam1VisParams());
            }
            Vector user(2);
            if (params.size() >= 4) {
                user[0] = params[2];
                user[1] = params[3];
            }
            setFactoryCamParams(params, camera, static_cast<CameraMode>(m));
            setUserCamParams(user, camera, static_cast<CameraMode>(m));
        }
        if (old->isInitialized(guid[c])) {
            std::uint32_t first = 0, second = 0;
            if (c == 0)
                old->getCam0GUID(first, second);
            else
                old->getCam1GUID(first, second);
            if (first == 0 && second == 0) first = 1;
            _camGUID[c][0] = first;
            _camGUID[c][1] = second;
        } else {
            guids = false;
        }
    }
    if (guids) mark(CamGUIDs);

    Vector correction(4);
    double temperature = 0.0;
    if (old->isInitialized(OisDataV4::TemperatureCorrectionParams)) {
        const Vector& oldCorrection = old->getTemperatureCorrectionParams();
        for (int i = 0; i < 4 && i + 1 < static_cast<int>(oldCorrection.size()); ++i)
            correction[i] = oldCorrection[i + 1];
        if (oldCorrection.size() > 0) temperature = oldCorrection[0];
    }
    setTemperatureCorrectionParams(correction);

    Vector tx(6);
    Date date;
    double t = 0.0;
    if (old->isInitialized(OisDataV4::RigidTransfoParams)) {
        tx = old->getRigidTransfoParams();
        t = temperature;
        if (old->isInitialized(OisDataV4::LastCalibRTDate))
            date = old->getLastCalibRTDate();
        else
            date = oisDateOf(boost::posix_time::ptime(oisUniversalNow().date()), "OisDataV5");
    }
    for (int m = 0; m < 2; ++m) {
        setFactoryRigidTransfoParams(tx, date, t, t, false, static_cast<CameraMode>(m));
        setUserRigidTransfoParams(tx, date, t, t, false, static_cast<CameraMode>(m));
    }

    if (old->isInitialized(OisDataV4::CamsVideoCfg)) {
        _videoCfg = old->getCamsVideoCfg().toVideoCfg();
        mark(CamsVideoCfg);
    }

    setUserCalibVolumeParams(old->isInitialized(OisDataV4::CalibVolumeParams)
                                 ? old->getCalibVolumeParams()
                                 : Vector(10));
    setCamFilterParams(
        old->isInitialized(OisDataV4::Cam0FilterParams) ? old->getCam0FilterParams() : Vector(5),
        Cam0);
    setCamFilterParams(
        old->isInitialized(OisDataV4::Cam1FilterParams) ? old->getCam1FilterParams() : Vector(5),
        Cam1);
}

}  // namespace osc
