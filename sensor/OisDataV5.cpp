#include "sensor/OisDataV5.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "sensor/OisDataSupport.h"
#include "sensor/SensorLogger.h"
#include "serial/StoredDataCrc.h"
#include "serial/StoredDataValues.h"

#define OIS5_THROW(message) \
    throw ::Error(__LINE__, "OisDataV5", (message), &::g_sensorLogger, 40000)

namespace osc {

namespace {

constexpr unsigned int kOis5Sizes[31] = {0,   0,  2,  2,  16, 58, 4,  32, 124, 124, 124,
                                         124, 48, 48, 74, 74, 16, 16, 16, 16,  74,  74,
                                         88,  88, 88, 88, 88, 4,  4,  16, 0};
// "Caméra" in the Latin-1 code page of the logs.
constexpr const char* kOis5Camera = "Cam\xE9ra";

unsigned int ois5Offset(int type)
{
    unsigned int offset = 0;
    for (int t = 0; t < type; ++t) offset += kOis5Sizes[t];
    return offset;
}

bool ois5Single(int type)
{
    return type > OisDataV5::All && type < OisDataV5::TypeSz;
}

// Camera and mode of the per-camera, per-mode types.
void ois5CamMode(int type, int first, int& camera, int& mode)
{
    const int k = type - first;  // cam0 mode0, cam0 mode1, cam1 mode0, cam1 mode1
    camera = k / 2;
    mode = k % 2;
}

void ois5CcdCamMode(int type, int& camera, int& mode)
{
    const int k = type - OisDataV5::CCDTempCorrCam0Mode0;  // c0m0, c1m0, c0m1, c1m1
    camera = k % 2;
    mode = k / 2;
}

void ois5CheckCamera(int camera)
{
    if (camera != 0 && camera != 1) OIS5_THROW("incorrect CameraId " + std::to_string(camera));
}

void ois5CheckMode(int mode)
{
    if (mode != 0 && mode != 1) OIS5_THROW("incorrect Mode " + std::to_string(mode));
}

void ois5CheckSize(const Vector& v, unsigned int n)
{
    if (v.size() != n) OIS5_THROW("invalid vector size");
}

}  // namespace

OisDataV5::OisDataV5() : _vTemperatureCorrectionParams(4), _vCalibVolume(10)
{
    for (int c = 0; c < 2; ++c) {
        _vCamFilter[c] = Vector(5);
        for (int m = 0; m < 2; ++m) {
            _vFactoryCamParams[c][m] = Vector(15);
            _vUserCamParams[c][m] = Vector(2);
            _vCCDTempCorr[c][m] = Vector(10);
        }
        _factoryTx[c].params = Vector(6);
        _userTx[c].params = Vector(6);
    }
}

unsigned int OisDataV5::getOffset(BaseDataType type)
{
    if (type < None || type >= TypeSz) OIS5_THROW("invalid getOffset() parameter");
    return ois5Offset(type);
}

unsigned int OisDataV5::getPacketSize(BaseDataType type)
{
    if (type < None || type >= TypeSz) OIS5_THROW("invalid getPacketSize() parameter");
    return type == All ? ois5Offset(TypeSz) : kOis5Sizes[type];
}

unsigned int OisDataV5::getIPacketSize(BaseDataType type) const
{
    if (type < None || type >= TypeSz) OIS5_THROW("invalid getIPacketSize() parameter");
    if (type == All) return _nVersionId < 6 ? 1506u : _nVersionId == 6 ? 1526u : 1530u;
    if (type == Residuals) return _residualSize[0] + _residualSize[1];
    return kOis5Sizes[type];
}

bool OisDataV5::isInitialized(BaseDataType type) const
{
    if (type == None) OIS5_THROW("invalid base data type : None cannot be initialized ! ");
    if (type < None || type >= TypeSz)
        OIS5_THROW("invalid base data type : TypeSz cannot be initialized ! ");
    if (type == All) return _initialized.all();
    return flag(type);
}

unsigned short OisDataV5::getVersionId() const
{
    if (!flag(VersionId)) OIS5_THROW("version id not initialized");
    return _nVersionId;
}

void OisDataV5::setVersionId(unsigned short version)
{
    _nVersionId = version;
    mark(VersionId);
}

void OisDataV5::setTemperatureCorrectionParams(const Vector& params)
{
    ois5CheckSize(params, 4);
    _vTemperatureCorrectionParams = params;
    mark(TemperatureCorrectionParams);
}

void OisDataV5::setFactoryCamParams(const Vector& params, CameraId camera, CameraMode mode)
{
    ois5CheckSize(params, 15);
    ois5CheckCamera(camera);
    ois5CheckMode(mode);
    _vFactoryCamParams[camera][mode] = params;
    mark(static_cast<BaseDataType>(FactoryCam0Mode0 + camera * 2 + mode));
}

void OisDataV5::setUserCamParams(const Vector& params, CameraId camera, CameraMode mode)
{
    ois5CheckCamera(camera);
    ois5CheckMode(mode);
    ois5CheckSize(params, 2);
    _vUserCamParams[camera][mode] = params;
    mark(static_cast<BaseDataType>(UserCam0Mode0 + camera * 2 + mode));
}

void OisDataV5::setCamFilterParams(const Vector& params, CameraId camera)
{
    ois5CheckCamera(camera);
    ois5CheckSize(params, 5);
    _vCamFilter[camera] = params;
    mark(camera == Cam0 ? Cam0Filter : Cam1Filter);
}

void OisDataV5::setCamCCDTempCorrectionParams(const Vector& params, CameraId camera,
                                              CameraMode mode)
{
    ois5CheckCamera(camera);
    ois5CheckMode(mode);
    ois5CheckSize(params, 10);
    _vCCDTempCorr[camera][mode] = params;
    mark(static_cast<BaseDataType>(CCDTempCorrCam0Mode0 + mode * 2 + camera));
}

void OisDataV5::setTx(bool factory, const Vector& params, const Date& date, double t0, double t1,
                      bool on, CameraMode mode)
{
    ois5CheckMode(mode);
    ois5CheckSize(params, 6);
    Tx& t = tx(factory, mode);
    t.params = params;
    t.date = date;
    t.temperature[0] = t0;
    t.temperature[1] = t1;
    setCompensated(factory, mode, on);
    mark(static_cast<BaseDataType>((factory ? FactoryTxMode0 : UserTxMode0) + mode));
}

void OisDataV5::setFactoryRigidTransfoParams(const Vector& params, const Date& date,
                                             double cam0Temperature, double cam1Temperature,
                                             bool compensated, CameraMode mode)
{
    setTx(true, params, date, cam0Temperature, cam1Temperature, compensated, mode);
}

void OisDataV5::setUserRigidTransfoParams(const Vector& params, const Date& date,
                                          double cam0Temperature, double cam1Temperature,
                                          bool compensated, CameraMode mode)
{
    setTx(false, params, date, cam0Temperature, cam1Temperature, compensated, mode);
}

void OisDataV5::setUserCalibVolumeParams(const Vector& params)
{
    ois5CheckSize(params, 10);
    _vCalibVolume = params;
    mark(CalibVolume);
}

void OisDataV5::decodeFactoryCam(const unsigned char* data, int camera, int mode)
{
    Vector& v = _vFactoryCamParams[camera][mode];
    unsigned char* cursor = const_cast<unsigned char*>(data);
    v = detail::readValues(cursor, 15);
    if (storedDataCrcMatches(data, 120)) return;
    v = Vector(15);
    _bDataCorrupted = true;
    LOG4CPLUS_ERROR(g_sensorLogger, "Bad "
                                        << "Factory"
                                        << " " << kOis5Camera << " " << camera
                                        << " checksum for mode " << mode << " , reset to 0");
}

void OisDataV5::decodeTx(const unsigned char* data, bool factory, int mode)
{
    Tx& t = tx(factory, mode);
    unsigned char* cursor = const_cast<unsigned char*>(data);
    t.params = detail::readValues(cursor, 6);
    t.date.fromRawData(cursor);
    ::fromRawData(cursor, t.temperature[0]);
    ::fromRawData(cursor, t.temperature[1]);
    unsigned short on = 0;
    ::fromRawData(cursor, on);
    setCompensated(factory, mode, (on & 1u) != 0);
    if (storedDataCrcMatches(data, 70)) return;
    t = Tx();
    t.params = Vector(6);
    setCompensated(factory, mode, false);
    _bDataCorrupted = true;
    LOG4CPLUS_ERROR(g_sensorLogger, "Bad " << (factory ? "Factory" : "User")
                                           << " Tx checksum for mode " << mode << " , reset to 0");
}

void OisDataV5::encodeTx(unsigned char* data, bool factory, int mode) const
{
    const Tx& t = tx(factory, mode);
    unsigned char* cursor = data;
    detail::writeValues(t.params, cursor);
    t.date.toRawData(cursor);
    ::toRawData(t.temperature[0], cursor);
    ::toRawData(t.temperature[1], cursor);
    ::toRawData(static_cast<unsigned short>(compensated(factory, mode) ? 1 : 0), cursor);
    ::toRawData(storedDataCrc(data, 70), cursor);
    ::toRawData(static_cast<unsigned short>(0), cursor);
}

void OisDataV5::decodeSummed(const unsigned char* data, Vector& values, int n, const char* badLine)
{
    unsigned char* cursor = const_cast<unsigned char*>(data);
    if (detail::readSummed(cursor, n, values)) return;
    values = Vector(n);
    _bDataCorrupted = true;
    LOG4CPLUS_ERROR(g_sensorLogger, badLine);
}

void OisDataV5::set(BaseDataType type, const unsigned char* data)
{
    if (!data) OIS5_THROW("Cannot write an empty array !");
    if (type == All) {
        _bDataCorrupted = false;
        for (int t = VersionId; t <= CCDTempCorrCam1Mode1; ++t)
            set(static_cast<BaseDataType>(t), data + ois5Offset(t));
        if (_nVersionId >= 6) set(LastUserAccess, data + ois5Offset(LastUserAccess));
        if (_nVersionId > 6) set(TrajChecksum, data + ois5Offset(TrajChecksum));
        if (_nVersionId >= 6) {
            set(ResidualChecksums, data + ois5Offset(ResidualChecksums));
            set(Residuals, data + ois5Offset(Residuals));
        }
        return;
    }
    if (!ois5Single(type)) OIS5_THROW("invalid base data type");
    unsigned char* cursor = const_cast<unsigned char*>(data);
    int camera = 0, mode = 0;
    mark(type);
    switch (type) {
        case VersionId:
            ::fromRawData(cursor, _nVersionId);
            break;
        case ProductHardwareId: {
            unsigned short word = 0;
            ::fromRawData(cursor, word);
            _nHdwVersion = static_cast<std::uint8_t>(word & 0xFFu);
            const unsigned int product = word >> 8;
            if (product <= 2) _nProduct = static_cast<std::uint8_t>(product);
            break;
        }
        case CamGUIDs:
            for (auto& guid : _camGUID) {
                ::fromRawData(cursor, guid[0]);
                ::fromRawData(cursor, guid[1]);
            }
            break;
        case CamsVideoCfg:
            _videoCfg.fromRawData(cursor);
            break;
        case Flags: {
            std::uint32_t word = 0;
            ::fromRawData(cursor, word);
            _flags = std::bitset<32>(word);
            break;
        }
        case TemperatureCorrectionParams:
            _vTemperatureCorrectionParams = detail::readValues(cursor, 4);
            break;
        case FactoryCam0Mode0:
        case FactoryCam0Mode1:
        case FactoryCam1Mode0:
        case FactoryCam1Mode1:
            ois5CamMode(type, FactoryCam0Mode0, camera, mode);
            decodeFactoryCam(data, camera, mode);
            break;
        case Cam0Filter:
        case Cam1Filter: {
            camera = type - Cam0Filter;
            const std::string line =
                "Bad Camera " + std::to_string(camera) + " filter retreived, reset to 0";
            decodeSummed(data, _vCamFilter[camera], 5, line.c_str());
            break;
        }
        case FactoryTxMode0:
        case FactoryTxMode1:
            decodeTx(data, true, type - FactoryTxMode0);
            break;
        case UserTxMode0:
        case UserTxMode1:
            decodeTx(data, false, type - UserTxMode0);
            break;
        case UserCam0Mode0:
        case UserCam0Mode1:
        case UserCam1Mode0:
        case UserCam1Mode1:
            ois5CamMode(type, UserCam0Mode0, camera, mode);
            _vUserCamParams[camera][mode] = detail::readValues(cursor, 2);
            break;
        case CalibVolume:
            decodeSummed(data, _vCalibVolume, 10, "Bad Calibration Volume retreived, reset to 0");
            break;
        case CCDTempCorrCam0Mode0:
        case CCDTempCorrCam1Mode0:
        case CCDTempCorrCam0Mode1:
        case CCDTempCorrCam1Mode1: {
            ois5CcdCamMode(type, camera, mode);
            const std::string line = "Bad Camera " + std::to_string(camera) + " Mode " +
                                     std::to_string(mode) +
                                     " temperature correction retreived, reset to 0";
            decodeSummed(data, _vCCDTempCorr[camera][mode], 10, line.c_str());
            break;
        }
        case LastUserAccess:
            _lastUserAccess.fromRawData(cursor);
            break;
        case TrajChecksum:
            ::fromRawData(cursor, _nTrajChecksum);
            break;
        case ResidualChecksums:
            ::fromRawData(cursor, _residualChecksum[0]);
            ::fromRawData(cursor, _residualChecksum[1]);
            ::fromRawData(cursor, _residualSize[0]);
            ::fromRawData(cursor, _residualSize[1]);
            break;
        case Residuals:
            _residuals[0].assign(data, data + _residualSize[0]);
            _residuals[1].assign(data + _residualSize[0],
                                 data + _residualSize[0] + _residualSize[1]);
            break;
        default:
            break;
    }
}

void OisDataV5::get(BaseDataType type, unsigned char* data) const
{
    if (!data) OIS5_THROW("Cannot read from an empty array !");
    if (type == All) {
        for (int t = VersionId; t <= Residuals; ++t)
            get(static_cast<BaseDataType>(t), data + ois5Offset(t));
        return;
    }
    if (!ois5Single(type)) OIS5_THROW("invalid base data type");
    int camera = 0, mode = 0;
    if (type != VersionId && !flag(type)) {
        std::ostringstream m;
        switch (type) {
            case ProductHardwareId:
                m << "productVersion not initialized";
                break;
            case CamGUIDs:
                m << "camera GUIDs parameter not initialized";
                break;
            case CamsVideoCfg:
                m << "video cfg not initialized";
                break;
            case Flags:
                m << "Flags not initialized";
                break;
            case TemperatureCorrectionParams:
                m << "temperature correction params not initialized";
                break;
            case FactoryCam0Mode0:
            case FactoryCam0Mode1:
            case FactoryCam1Mode0:
            case FactoryCam1Mode1:
                ois5CamMode(type, FactoryCam0Mode0, camera, mode);
                m << "camera " << camera << " Mode " << mode << " parameters not initialized";
                break;
            case UserCam0Mode0:
            case UserCam0Mode1:
            case UserCam1Mode0:
            case UserCam1Mode1:
                ois5CamMode(type, UserCam0Mode0, camera, mode);
                m << "camera " << camera << " Mode " << mode << " parameters not initialized";
                break;
            case Cam0Filter:
            case Cam1Filter:
                m << "Camera " << (type - Cam0Filter) << " filter parameters not initialized";
                break;
            case FactoryTxMode0:
            case FactoryTxMode1:
                m << "rigid transformation Mode " << (type - FactoryTxMode0)
                  << "Factory 1 parameters not initialized";
                break;
            case UserTxMode0:
            case UserTxMode1:
                m << "rigid transformation Mode " << (type - UserTxMode0)
                  << "Factory 0 parameters not initialized";
                break;
            case CalibVolume:
                m << "calibration volume parameters not initialized";
                break;
            case CCDTempCorrCam0Mode0:
            case CCDTempCorrCam1Mode0:
            case CCDTempCorrCam0Mode1:
            case CCDTempCorrCam1Mode1:
                ois5CcdCamMode(type, camera, mode);
                m << "Camera " << camera << " Mode " << mode
                  << " temperature correction parameters not initialized";
                break;
            case LastUserAccess:
                m << "Last User Access not initialized";
                break;
            case TrajChecksum:
                m << "Traj checksum not initialized";
                break;
            case ResidualChecksums:
                m << "Residual checksums not initialized";
                break;
            case Residuals:
                m << "Residuals not initialized";
                break;
            default:
                break;
        }
        OIS5_THROW(m.str());
    }
    unsigned char* cursor = data;
    switch (type) {
        case VersionId:
            ::toRawData(static_cast<unsigned short>(6), cursor);
            break;
        case ProductHardwareId:
            ::toRawData(static_cast<unsigned short>(_nProduct * 256 + _nHdwVersion), cursor);
            break;
        case CamGUIDs:
            for (const auto& guid : _camGUID) {
                ::toRawData(guid[0], cursor);
                ::toRawData(guid[1], cursor);
            }
            break;
        case CamsVideoCfg:
            _videoCfg.toRawData(data);
            for (int i = 41; i < 58; ++i) data[i] = 0;
            break;
        case Flags:
            ::toRawData(static_cast<std::uint32_t>(_flags.to_ulong()), cursor);
            break;
        case TemperatureCorrectionParams:
            detail::writeValues(_vTemperatureCorrectionParams, cursor);
            break;
        case FactoryCam0Mode0:
        case FactoryCam0Mode1:
        case FactoryCam1Mode0:
        case FactoryCam1Mode1:
            ois5CamMode(type, FactoryCam0Mode0, camera, mode);
            detail::writeValues(_vFactoryCamParams[camera][mode], cursor);
            ::toRawData(storedDataCrc(data, 120), cursor);
            ::toRawData(static_cast<unsigned short>(0), cursor);
            break;
        case Cam0Filter:
        case Cam1Filter:
        case CalibVolume:
        case CCDTempCorrCam0Mode0:
        case CCDTempCorrCam1Mode0:
        case CCDTempCorrCam0Mode1:
        case CCDTempCorrCam1Mode1: {
            const Vector* v = &_vCalibVolume;
            if (type == Cam0Filter || type == Cam1Filter) v = &_vCamFilter[type - Cam0Filter];
            if (type >= CCDTempCorrCam0Mode0) {
                ois5CcdCamMode(type, camera, mode);
                v = &_vCCDTempCorr[camera][mode];
            }
            detail::writeSummed(*v, cursor);
            break;
        }
        case FactoryTxMode0:
        case FactoryTxMode1:
            encodeTx(data, true, type - FactoryTxMode0);
            break;
        case UserTxMode0:
        case UserTxMode1:
            encodeTx(data, false, type - UserTxMode0);
            break;
        case UserCam0Mode0:
        case UserCam0Mode1:
        case UserCam1Mode0:
        case UserCam1Mode1:
            ois5CamMode(type, UserCam0Mode0, camera, mode);
            detail::writeValues(_vUserCamParams[camera][mode], cursor);
            break;
        case LastUserAccess:
            _lastUserAccess.toRawData(cursor);
            break;
        case TrajChecksum:
            ::toRawData(_nTrajChecksum, cursor);
            ::toRawData(static_cast<unsigned short>(0), cursor);
            break;
        case ResidualChecksums:
            ::toRawData(_residualChecksum[0], cursor);
            ::toRawData(_residualChecksum[1], cursor);
            ::toRawData(_residualSize[0], cursor);
            ::toRawData(_residualSize[1], cursor);
            ::toRawData(static_cast<std::uint32_t>(0), cursor);
            break;
        case Residuals:
            for (int c = 0; c < 2; ++c) {
                const std::size_t n = std::min<std::size_t>(_residualSize[c], _residuals[c].size());
                for (std::size_t i = 0; i < n; ++i) *cursor++ = _residuals[c][i];
                for (std::size_t i = n; i < _residualSize[c]; ++i) *cursor++ = 0;
            }
            break;
        default:
            break;
    }
}

std::ostream& operator<<(std::ostream& out, const OisDataV5& data)
{
    const unsigned short version = data.getVersionId();
    // get of VersionId writes 6, and a reader of version 6 drops TrajChecksum.
    if (version > 6) OIS5_THROW("stream form holds versions up to 6");
    // The reader of version 6 takes the flag of ResidualChecksums from the bit
    // of TrajChecksum and that of Residuals from the bit of
    // ResidualChecksums: the word is written so that it reads back as held.
    std::bitset<OisDataV5::kBits> bits = data._initialized;
    if (version >= 6) {
        bits[OisDataV5::TrajChecksum - 2] = data.flag(OisDataV5::ResidualChecksums);
        bits[OisDataV5::ResidualChecksums - 2] = data.flag(OisDataV5::Residuals);
    }
    oisWriteWord(out, static_cast<std::uint32_t>(bits.to_ulong()));
    std::vector<unsigned char> packet;
    for (int t = OisDataV5::VersionId; t < data.typeCount(); ++t) {
        const OisDataV5::BaseDataType type = static_cast<OisDataV5::BaseDataType>(t);
        if (!data.flag(type) || (type == OisDataV5::TrajChecksum && version <= 6)) continue;
        const unsigned int size = data.getIPacketSize(type);
        if (size == 0) continue;
        packet.assign(size, 0);
        data.get(type, packet.data());
        oisWrite(out, packet.data(), size);
    }
    return out;
}

std::istream& operator>>(std::istream& in, OisDataV5& data)
{
    OisDataV5 read(data);
    const std::uint32_t word = oisReadWord(in, "OisDataV5");
    read._initialized = std::bitset<OisDataV5::kBits>(word & ((1u << OisDataV5::kBits) - 1));
    unsigned char packet[128];
    for (int t = OisDataV5::VersionId; t <= OisDataV5::Residuals; ++t) {
        const OisDataV5::BaseDataType type = static_cast<OisDataV5::BaseDataType>(t);
        if (type == OisDataV5::LastUserAccess && read._nVersionId < 6) {
            for (int k = OisDataV5::LastUserAccess; k <= OisDataV5::Residuals; ++k)
                read._initialized[k - 2] = false;
            break;
        }
        if (type == OisDataV5::TrajChecksum && read._nVersionId < 7) {
            read._initialized[t - 2] = false;
            continue;
        }
        if (read.flag(type)) {
            if (type == OisDataV5::Residuals) {
                oisReadBytes(in, read._residualSize[0], read._residuals[0], "OisDataV5");
                oisReadBytes(in, read._residualSize[1], read._residuals[1], "OisDataV5");
            } else {
                oisReadExact(in, packet, kOis5Sizes[t], "OisDataV5");
                read.set(type, packet);
            }
        }
        if (type != OisDataV5::VersionId) continue;
        if (!read.flag(type) || read._nVersionId > 10) read.setVersionId(1);
        if (read._nVersionId <= 3) OIS5_THROW("Old Bvi Version red by new Format");
        if (read._nVersionId >= 6) {
            std::bitset<OisDataV5::kBits>& f = read._initialized;
            f[OisDataV5::Residuals - 2] = f[OisDataV5::ResidualChecksums - 2];
            f[OisDataV5::ResidualChecksums - 2] = f[OisDataV5::TrajChecksum - 2];
            f[OisDataV5::TrajChecksum - 2] = false;
        }
    }
    data = read;
    return in;
}

}  // namespace osc
