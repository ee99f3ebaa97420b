#include "serial/BaseStoredDataOld.h"

#include <log4cplus/loggingmacros.h>

#include <istream>
#include <ostream>

#include "serial/LineTalkError.h"
#include "serial/RawData.h"
#include "serial/StoredDataValues.h"

namespace osc {

namespace {

using detail::readBytes;
using detail::readValues;
using detail::sumOf;
using detail::writeValues;

constexpr int kBaseStoredDataOldFirstItem = VersionIdOld;
constexpr int kBaseStoredDataOldLastItem = Cam1FilterOld;
constexpr unsigned int kBaseStoredDataOldLargestItem = 144;
constexpr int kItemValues = Cam1FilterOld + 1;

// By item value (index 0 unused).
const unsigned int kOffset[kItemValues] = {0,   0,   0,   2,   122, 242, 250, 370, 490,
                                           498, 546, 550, 694, 734, 744, 832, 880};
const unsigned int kSize[kItemValues] = {0,  928, 2,   120, 120, 8,  120, 120, 8,
                                         48, 4,   144, 40,  10,  88, 48,  48};

bool validItem(BaseDataTypeOld type)
{
    return type >= AllDataOld && type <= Cam1FilterOld;
}

void checkItem(BaseDataTypeOld type)
{
    if (!validItem(type)) LINETALK_THROW("invalid base data type");
}

void writeSummedOld(const Vector& values, unsigned char* data)
{
    writeValues(values, data);
    toRawData(sumOf(values), data);
}

void baseStoredDataOldCheckSize(const Vector& params, int size)
{
    if (params.getSize() != size) LINETALK_THROW("invalid vector size");
}

}  // namespace

// ---- old camera block

Camera::Camera() : params(30), first(0), second(0) {}

Camera::Camera(const Camera& other) = default;

Camera& Camera::operator=(const Camera& other) = default;

Camera::~Camera() = default;

void Camera::fromRawData(unsigned char* data)
{
    params = readValues(data, 30);
    ::fromRawData(data, first);
    ::fromRawData(data, second);
}

void Camera::toRawData(unsigned char* data) const
{
    writeValues(params, data);
    ::toRawData(first, data);
    ::toRawData(second, data);
}

// ---- record

const unsigned short BaseStoredDataOld::_classVersionId = 3;

BaseStoredDataOld::BaseStoredDataOld()
    : _nVersionId(3),
      _nProductCode(0x61),
      _nHardwareVersion(436),
      _irParams{Vector(15), Vector(15)},
      _visParams{Vector(15), Vector(15)},
      _nGUIDFirst{0, 0},
      _nGUIDSecond{0, 0},
      _rigidTransfo(6),
      _calibVolume(10),
      _filterParams{Vector(5), Vector(5)},
      _rigidTransfoCorrection(18),
      _temperatureCorrection(5)
{
}

BaseStoredDataOld::BaseStoredDataOld(const BaseStoredDataOld& other) = default;

BaseStoredDataOld& BaseStoredDataOld::operator=(const BaseStoredDataOld& other) = default;

BaseStoredDataOld::~BaseStoredDataOld() = default;

unsigned int BaseStoredDataOld::getOffset(BaseDataTypeOld type)
{
    checkItem(type);
    return kOffset[type];
}

unsigned int BaseStoredDataOld::getPacketSize(BaseDataTypeOld type)
{
    checkItem(type);
    return kSize[type];
}

unsigned short BaseStoredDataOld::getClassVersionId()
{
    return _classVersionId;
}

BaseStoredDataOld::Flag BaseStoredDataOld::flagOf(BaseDataTypeOld type)
{
    switch (type) {
        case Cam0IROld:
            return FCam0IR;
        case Cam0VisOld:
            return FCam0Vis;
        case Cam0GUIDOld:
            return FCam0GUID;
        case Cam1IROld:
            return FCam1IR;
        case Cam1VisOld:
            return FCam1Vis;
        case Cam1GUIDOld:
            return FCam1GUID;
        case RigidTransfoOld:
            return FRigidTransfo;
        case LastCalibRTDateOld:
            return FDate;
        case RigidTransfoCorrectionOld:
            return FRigidTransfoCorrection;
        case TemperatureCorrectionOld:
            return FTemperatureCorrection;
        case CamsVideoCfgOld:
            return FVideoCfg;
        case CalibVolumeOld:
            return FCalibVolume;
        case Cam0FilterOld:
            return FCam0Filter;
        case Cam1FilterOld:
            return FCam1Filter;
        default:
            return FVersion;
    }
}

bool BaseStoredDataOld::isInitialized(BaseDataTypeOld type) const
{
    checkItem(type);
    if (type != AllDataOld) return _flags.test(flagOf(type));
    std::bitset<FlagCount> needed;
    needed.set();
    needed.reset(FHardware).reset(FRigidTransfoCorrection).reset(FVideoCfg);
    return (_flags & needed) == needed;
}

void BaseStoredDataOld::set(BaseDataTypeOld type, unsigned char* buffer)
{
    if (buffer == nullptr) LINETALK_THROW("Cannot write an empty array !");
    checkItem(type);
    setItem(type, buffer);
}

void BaseStoredDataOld::get(BaseDataTypeOld type, unsigned char* buffer) const
{
    if (buffer == nullptr) LINETALK_THROW("Cannot read from an empty array !");
    checkItem(type);
    getItem(type, buffer);
}

void BaseStoredDataOld::readCamera(int camera, unsigned char* data)
{
    Camera block;
    block.fromRawData(data);
    _irParams[camera] = block.params(0, 15);
    _visParams[camera] = block.params(15, 15);
    _nGUIDFirst[camera] = block.first;
    _nGUIDSecond[camera] = block.second;
    _flags.set(camera == 0 ? FCam0IR : FCam1IR);
    _flags.set(camera == 0 ? FCam0Vis : FCam1Vis);
    _flags.set(camera == 0 ? FCam0GUID : FCam1GUID);
}

void BaseStoredDataOld::writeCamera(int camera, unsigned char* data) const
{
    const bool complete =
        camera == 0 ? _flags.test(FCam0IR) && _flags.test(FCam0Vis) && _flags.test(FCam0GUID)
                    : _flags.test(FCam1IR) && _flags.test(FCam1Vis) && _flags.test(FCam1GUID);
    if (!complete)
        LINETALK_THROW(camera == 0 ? "camera 0 parameters not initialized"
                                   : "camera 1 parameters not initialized");
    Camera block;
    block.params(0, _irParams[camera]);
    block.params(15, _visParams[camera]);
    block.first = _nGUIDFirst[camera];
    block.second = _nGUIDSecond[camera];
    block.toRawData(data);
}

void BaseStoredDataOld::readSummed(Vector& values, int count, unsigned char* data,
                                   const char* badSumLog)
{
    values = readValues(data, count);
    double stored = 0.0;
    fromRawData(data, stored);
    if (sumOf(values) != stored) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, badSumLog);
        values = Vector(count);
    }
}

void BaseStoredDataOld::setItem(BaseDataTypeOld type, unsigned char* data)
{
    switch (type) {
        case AllDataOld:
            // Volume and filters are read whatever the version.
            setItem(VersionIdOld, data + kOffset[VersionIdOld]);
            readCamera(0, data + kOffset[Cam0IROld]);
            readCamera(1, data + kOffset[Cam1IROld]);
            for (BaseDataTypeOld item :
                 {RigidTransfoOld, LastCalibRTDateOld, RigidTransfoCorrectionOld,
                  TemperatureCorrectionOld, CamsVideoCfgOld})
                setItem(item, data + kOffset[item]);
            readSummed(_calibVolume, 10, data + kOffset[CalibVolumeOld],
                       "Bad Calibration Volume retreived, reset to 0");
            readSummed(_filterParams[0], 5, data + kOffset[Cam0FilterOld],
                       "Bad Camera 0 filter retreived, reset to 0");
            readSummed(_filterParams[1], 5, data + kOffset[Cam1FilterOld],
                       "Bad Camera 1 filter retreived, reset to 0");
            _flags.set(FCalibVolume).set(FCam0Filter).set(FCam1Filter);
            return;
        case VersionIdOld:
            fromRawData(data, _nVersionId);
            break;
        case Cam0IROld:
            _irParams[0] = readValues(data, 15);
            break;
        case Cam0VisOld:
            _visParams[0] = readValues(data, 15);
            break;
        case Cam0GUIDOld:
            fromRawData(data, _nGUIDFirst[0]);
            fromRawData(data, _nGUIDSecond[0]);
            break;
        case Cam1IROld:
            _irParams[1] = readValues(data, 15);
            break;
        case Cam1VisOld:
            _visParams[1] = readValues(data, 15);
            break;
        case Cam1GUIDOld:
            fromRawData(data, _nGUIDFirst[1]);
            fromRawData(data, _nGUIDSecond[1]);
            break;
        case RigidTransfoOld:
            _rigidTransfo = readValues(data, 6);
            break;
        case LastCalibRTDateOld:
            _lastCalibRTDate.fromRawData(data);
            break;
        case RigidTransfoCorrectionOld:
            _rigidTransfoCorrection = readValues(data, 18);
            break;
        case TemperatureCorrectionOld:
            _temperatureCorrection = readValues(data, 5);
            break;
        case CamsVideoCfgOld:
            _videoCfg.fromRawData(data);
            break;
        case CalibVolumeOld:
            if (_nVersionId >= 2)
                readSummed(_calibVolume, 10, data, "Bad Calibration Volume retreived, reset to 0");
            else
                _calibVolume = Vector(10);
            break;
        case Cam0FilterOld:
        case Cam1FilterOld: {
            const int camera = type == Cam0FilterOld ? 0 : 1;
            if (_nVersionId >= 3)
                readSummed(_filterParams[camera], 5, data,
                           camera == 0 ? "Bad Camera 0 filter retreived, reset to 0"
                                       : "Bad Camera 1 filter retreived, reset to 0");
            else
                _filterParams[camera] = Vector(5);
            break;
        }
    }
    _flags.set(flagOf(type));
}

void BaseStoredDataOld::getItem(BaseDataTypeOld type, unsigned char* data) const
{
    const auto need = [this](Flag flag, const char* message) {
        if (!_flags.test(flag)) LINETALK_THROW(message);
    };
    switch (type) {
        case AllDataOld:
            getItem(VersionIdOld, data + kOffset[VersionIdOld]);
            writeCamera(0, data + kOffset[Cam0IROld]);
            writeCamera(1, data + kOffset[Cam1IROld]);
            for (BaseDataTypeOld item :
                 {RigidTransfoOld, LastCalibRTDateOld, RigidTransfoCorrectionOld,
                  TemperatureCorrectionOld, CamsVideoCfgOld, CalibVolumeOld, Cam0FilterOld,
                  Cam1FilterOld})
                getItem(item, data + kOffset[item]);
            break;
        case VersionIdOld:
            toRawData(_classVersionId, data);
            break;
        case Cam0IROld:
            need(FCam0IR, "camera 0 IR parameters not initialized");
            writeValues(_irParams[0], data);
            break;
        case Cam0VisOld:
            need(FCam0Vis, "camera 0 visible parameters not initialized");
            writeValues(_visParams[0], data);
            break;
        case Cam0GUIDOld:
            need(FCam0GUID, "camera 0 GUID not initialized");
            toRawData(_nGUIDFirst[0], data);
            toRawData(_nGUIDSecond[0], data);
            break;
        case Cam1IROld:
            need(FCam1IR, "camera 1 IR parameters not initialized");
            writeValues(_irParams[1], data);
            break;
        case Cam1VisOld:
            need(FCam1Vis, "camera 1 visible parameters not initialized");
            writeValues(_visParams[1], data);
            break;
        case Cam1GUIDOld:
            need(FCam1GUID, "camera 1 GUID not initialized");
            toRawData(_nGUIDFirst[1], data);
            toRawData(_nGUIDSecond[1], data);
            break;
        case RigidTransfoOld:
            need(FRigidTransfo, "rigid transformation parameters not initialized");
            writeValues(_rigidTransfo, data);
            break;
        case LastCalibRTDateOld:
            need(FDate, "last RT calibration date not initialized");
            _lastCalibRTDate.toRawData(data);
            break;
        case RigidTransfoCorrectionOld:
            need(FRigidTransfoCorrection, "rigid transfo correction params not initialized");
            writeValues(_rigidTransfoCorrection, data);
            break;
        case TemperatureCorrectionOld:
            need(FTemperatureCorrection, "temperature correction params not initialized");
            writeValues(_temperatureCorrection, data);
            break;
        case CamsVideoCfgOld:
            need(FVideoCfg, "video cfg not initialized");
            _videoCfg.toRawData(data);
            break;
        case CalibVolumeOld:
            need(FCalibVolume, "calibration volume parameters not initialized");
            writeSummedOld(_calibVolume, data);
            break;
        case Cam0FilterOld:
            need(FCam0Filter, "Camera 0 filter parameters not initialized");
            writeSummedOld(_filterParams[0], data);
            break;
        case Cam1FilterOld:
            need(FCam1Filter, "Camera 1 filter parameters not initialized");
            writeSummedOld(_filterParams[1], data);
            break;
    }
}

// ---- typed access

void BaseStoredDataOld::setParams(Vector& target, const Vector& params, int size, Flag flag)
{
    baseStoredDataOldCheckSize(params, size);
    target = params;
    _flags.set(flag);
}

void BaseStoredDataOld::getParams(Vector& target, const Vector& source, Flag flag,
                                  const char* message) const
{
    if (!_flags.test(flag)) LINETALK_THROW(message);
    target = source;
}

void BaseStoredDataOld::setVersionId(unsigned short versionId)
{
    _nVersionId = versionId;
    _flags.set(FVersion);
}

unsigned short BaseStoredDataOld::getVersionId() const
{
    if (!_flags.test(FVersion)) LINETALK_THROW("version id not initialized");
    return _nVersionId;
}

void BaseStoredDataOld::setHdwVersion(unsigned char productCode, unsigned short hardwareVersion)
{
    _nProductCode = productCode;
    _nHardwareVersion = hardwareVersion;
    _flags.set(FHardware);
}

void BaseStoredDataOld::getHdwVersion(unsigned char& productCode, unsigned short& hardwareVersion)
{
    productCode = _nProductCode;
    hardwareVersion = _nHardwareVersion;
}

void BaseStoredDataOld::setCam0Params(const Vector& params, uint32_t first, uint32_t second)
{
    baseStoredDataOldCheckSize(params, 30);
    _irParams[0] = params(0, 15);
    _visParams[0] = params(15, 15);
    _nGUIDFirst[0] = first;
    _nGUIDSecond[0] = second;
    _flags.set(FCam0IR).set(FCam0Vis).set(FCam0GUID);
}

void BaseStoredDataOld::setCam1Params(const Vector& params, uint32_t first, uint32_t second)
{
    baseStoredDataOldCheckSize(params, 30);
    _irParams[1] = params(0, 15);
    _visParams[1] = params(15, 15);
    _nGUIDFirst[1] = first;
    _nGUIDSecond[1] = second;
    _flags.set(FCam1IR).set(FCam1Vis).set(FCam1GUID);
}

void BaseStoredDataOld::getCam0Params(Vector& params, uint32_t& first, uint32_t& second)
{
    if (!(_flags.test(FCam0IR) && _flags.test(FCam0Vis) && _flags.test(FCam0GUID)))
        LINETALK_THROW("camera 0 params not initialized");
    Vector all(30);
    all(0, _irParams[0]);
    all(15, _visParams[0]);
    params = all;
    first = _nGUIDFirst[0];
    second = _nGUIDSecond[0];
}

void BaseStoredDataOld::getCam1Params(Vector& params, uint32_t& first, uint32_t& second)
{
    if (!(_flags.test(FCam1IR) && _flags.test(FCam1Vis) && _flags.test(FCam1GUID)))
        LINETALK_THROW("camera 1 params not initialized");
    Vector all(30);
    all(0, _irParams[1]);
    all(15, _visParams[1]);
    params = all;
    first = _nGUIDFirst[1];
    second = _nGUIDSecond[1];
}

void BaseStoredDataOld::setCam0IRParams(const Vector& params)
{
    setParams(_irParams[0], params, 15, FCam0IR);
}

void BaseStoredDataOld::setCam1IRParams(const Vector& params)
{
    setParams(_irParams[1], params, 15, FCam1IR);
}

void BaseStoredDataOld::setCam0VisParams(const Vector& params)
{
    setParams(_visParams[0], params, 15, FCam0Vis);
}

void BaseStoredDataOld::setCam1VisParams(const Vector& params)
{
    setParams(_visParams[1], params, 15, FCam1Vis);
}

void BaseStoredDataOld::getCam0IRParams(Vector& params)
{
    getParams(params, _irParams[0], FCam0IR, "camera 0 IR params not initialized");
}

void BaseStoredDataOld::getCam1IRParams(Vector& params)
{
    getParams(params, _irParams[1], FCam1IR, "camera 1 IR params not initialized");
}

void BaseStoredDataOld::getCam0VisParams(Vector& params)
{
    getParams(params, _visParams[0], FCam0Vis, "camera 0 Vis params not initialized");
}

void BaseStoredDataOld::getCam1VisParams(Vector& params)
{
    getParams(params, _visParams[1], FCam1Vis, "camera 1 Vis params not initialized");
}

void BaseStoredDataOld::setROI0IRParams(const Vector& params)
{
    setCam0IRParams(params);
}
void BaseStoredDataOld::setROI1IRParams(const Vector& params)
{
    setCam1IRParams(params);
}
void BaseStoredDataOld::setROI0VisParams(const Vector& params)
{
    setCam0VisParams(params);
}
void BaseStoredDataOld::setROI1VisParams(const Vector& params)
{
    setCam1VisParams(params);
}
void BaseStoredDataOld::getROI0IRParams(Vector& params)
{
    getCam0IRParams(params);
}
void BaseStoredDataOld::getROI1IRParams(Vector& params)
{
    getCam1IRParams(params);
}
void BaseStoredDataOld::getROI0VisParams(Vector& params)
{
    getCam0VisParams(params);
}
void BaseStoredDataOld::getROI1VisParams(Vector& params)
{
    getCam1VisParams(params);
}

void BaseStoredDataOld::setUserStereoIRParams(unsigned char camera, const Vector& params)
{
    if (camera > 1) LINETALK_THROW("incorrect camId");
    if (camera == 0)
        setCam0IRParams(params);
    else
        setCam1IRParams(params);
}

void BaseStoredDataOld::getUserStereoIRParams(unsigned char camera, Vector& params)
{
    if (camera > 1) LINETALK_THROW("incorrect camId");
    if (camera == 0)
        getCam0IRParams(params);
    else
        getCam1IRParams(params);
}

void BaseStoredDataOld::setCam0GUID(uint32_t first, uint32_t second)
{
    _nGUIDFirst[0] = first;
    _nGUIDSecond[0] = second;
    _flags.set(FCam0GUID);
}

void BaseStoredDataOld::setCam1GUID(uint32_t first, uint32_t second)
{
    _nGUIDFirst[1] = first;
    _nGUIDSecond[1] = second;
    _flags.set(FCam1GUID);
}

void BaseStoredDataOld::getCam0GUID(uint32_t& first, uint32_t& second)
{
    if (!_flags.test(FCam0GUID)) LINETALK_THROW("camera 0 GUID not initialized");
    first = _nGUIDFirst[0];
    second = _nGUIDSecond[0];
}

void BaseStoredDataOld::getCam1GUID(uint32_t& first, uint32_t& second)
{
    if (!_flags.test(FCam1GUID)) LINETALK_THROW("camera 1 GUID not initialized");
    first = _nGUIDFirst[1];
    second = _nGUIDSecond[1];
}

void BaseStoredDataOld::setCamsVideoCfg(const VideoCfgOld& cfg)
{
    _videoCfg = cfg;
    _flags.set(FVideoCfg);
}

void BaseStoredDataOld::getCamsVideoCfg(VideoCfgOld& cfg) const
{
    if (!_flags.test(FVideoCfg)) LINETALK_THROW("video cfg not initialized");
    cfg = _videoCfg;
}

void BaseStoredDataOld::setRigidTransfoParams(const Vector& params)
{
    setParams(_rigidTransfo, params, 6, FRigidTransfo);
}

void BaseStoredDataOld::getRigidTransfoParams(Vector& params)
{
    getParams(params, _rigidTransfo, FRigidTransfo, "rigid transformation params not initialized");
}

void BaseStoredDataOld::setFactoryIRTx(const Vector& params)
{
    setRigidTransfoParams(params);
}

void BaseStoredDataOld::getFactoryIRTx(Vector& params)
{
    getRigidTransfoParams(params);
}

void BaseStoredDataOld::setCalibVolumeParams(const Vector& params)
{
    setParams(_calibVolume, params, 10, FCalibVolume);
}

void BaseStoredDataOld::getCalibVolumeParams(Vector& params)
{
    getParams(params, _calibVolume, FCalibVolume, "calibration volume params not initialized");
}

void BaseStoredDataOld::setCam0FilterParams(const Vector& params)
{
    setParams(_filterParams[0], params, 5, FCam0Filter);
}

void BaseStoredDataOld::setCam1FilterParams(const Vector& params)
{
    setParams(_filterParams[1], params, 5, FCam1Filter);
}

void BaseStoredDataOld::getCam0FilterParams(Vector& params)
{
    getParams(params, _filterParams[0], FCam0Filter, "Camera 0 filter params not initialized");
}

void BaseStoredDataOld::getCam1FilterParams(Vector& params)
{
    getParams(params, _filterParams[1], FCam1Filter, "Camera 1 filter params not initialized");
}

void BaseStoredDataOld::setLastCalibRTDate(const Date& date)
{
    _lastCalibRTDate = date;
    _flags.set(FDate);
}

void BaseStoredDataOld::getLastCalibRTDate(Date& date)
{
    if (!_flags.test(FDate)) LINETALK_THROW("last RT calibration date not initialized");
    date = _lastCalibRTDate;
}

void BaseStoredDataOld::setRigidTransfoCorrectionParams(const Vector& params)
{
    setParams(_rigidTransfoCorrection, params, 18, FRigidTransfoCorrection);
}

void BaseStoredDataOld::getRigidTransfoCorrectionParams(Vector& params)
{
    getParams(params, _rigidTransfoCorrection, FRigidTransfoCorrection,
              "rigid transfo correction params not initialized");
}

void BaseStoredDataOld::setTemperatureCorrectionParams(const Vector& params)
{
    setParams(_temperatureCorrection, params, 5, FTemperatureCorrection);
}

void BaseStoredDataOld::getTemperatureCorrectionParams(Vector& params)
{
    getParams(params, _temperatureCorrection, FTemperatureCorrection,
              "temperature correction params not initialized");
}

// ---- stream form

BaseStoredDataOld::Flag BaseStoredDataOld::streamFlag(int bit)
{
    static const Flag flags[kStreamBits] = {FVersion,
                                            FCam0IR,
                                            FCam1IR,
                                            FRigidTransfo,
                                            FTemperatureCorrection,
                                            FDate,
                                            FVideoCfg,
                                            FCalibVolume,
                                            FRigidTransfoCorrection,
                                            FCam0Vis,
                                            FCam0GUID,
                                            FCam1Vis,
                                            FCam1GUID,
                                            FCam0Filter,
                                            FCam1Filter};
    return flags[bit];
}

std::ostream& operator<<(std::ostream& os, const BaseStoredDataOld& data)
{
    using R = BaseStoredDataOld;
    uint32_t word = 1;  // the version always goes out
    for (int b = 1; b < R::kStreamBits; ++b)
        if (data._flags.test(R::streamFlag(b))) word |= 1u << b;
    unsigned char raw[4];
    unsigned char* cursor = raw;
    toRawData(word, cursor);
    for (unsigned char b : raw) os.put(static_cast<char>(b));
    for (int t = kBaseStoredDataOldFirstItem; t <= kBaseStoredDataOldLastItem; ++t) {
        const auto item = static_cast<BaseDataTypeOld>(t);
        if (item != VersionIdOld && !data._flags.test(R::flagOf(item))) continue;
        unsigned char packet[kBaseStoredDataOldLargestItem] = {};  // reserved bytes go out as zeros
        data.get(item, packet);
        for (unsigned int i = 0; i < kSize[t]; ++i) os.put(static_cast<char>(packet[i]));
    }
    return os;
}

std::istream& operator>>(std::istream& is, BaseStoredDataOld& data)
{
    using R = BaseStoredDataOld;
    // Decoded into a copy that replaces the record only when complete.
    R read(data);
    unsigned char raw[4];
    if (!readBytes(is, raw, 4)) return is;
    unsigned char* cursor = raw;
    uint32_t word = 0;
    fromRawData(cursor, word);
    for (int b = 0; b < R::kStreamBits; ++b) read._flags.set(R::streamFlag(b), (word >> b) & 1u);
    for (int t = kBaseStoredDataOldFirstItem; t <= kBaseStoredDataOldLastItem; ++t) {
        const auto item = static_cast<BaseDataTypeOld>(t);
        if (read._flags.test(R::flagOf(item))) {
            unsigned char packet[kBaseStoredDataOldLargestItem];
            if (!readBytes(is, packet, kSize[t])) return is;
            read.set(item, packet);
        }
        if (item != VersionIdOld) continue;
        if (!read._flags.test(R::FVersion) || read._nVersionId >= 11) {
            read._nVersionId = 1;
            read._flags.set(R::FVersion);
        }
        if (read._nVersionId < 2) {
            // A version-1 record flags a whole camera block, and both
            // corrections, with one bit each.
            read._flags.set(R::FCam0Vis, read._flags.test(R::FCam0IR));
            read._flags.set(R::FCam0GUID, read._flags.test(R::FCam0IR));
            read._flags.set(R::FCam1Vis, read._flags.test(R::FCam1IR));
            read._flags.set(R::FCam1GUID, read._flags.test(R::FCam1IR));
            read._flags.set(R::FRigidTransfoCorrection,
                            read._flags.test(R::FTemperatureCorrection));
        }
    }
    data = read;
    return is;
}

}  // namespace osc
