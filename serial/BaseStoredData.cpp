/*
 * Holds the calibration and identity record of a two-camera base unit and converts it between
 * typed values, a fixed 1506-byte layout and a stream that carries just the items present. One bit
 * per item tells whether it has a value; typed setters and byte decoders set it, and getters
 * generally refuse an item without it. Bytes enter through set and leave through get, which share
 * one routing from item type to decoder or encoder. An item that fails its checksum is zeroed but
 * stays marked, and a flag for the whole record remembers the failure. Records in an older format
 * are converted item by item.
 */
#include "serial/BaseStoredData.h"

#include <log4cplus/loggingmacros.h>

#include <istream>
#include <ostream>
#include <string>

#include "serial/BaseStoredDataOld.h"
#include "serial/LineTalkError.h"
#include "serial/RawData.h"
#include "serial/StoredDataCrc.h"
#include "serial/StoredDataValues.h"

namespace osc {

namespace {

using detail::readBytes;
using detail::readSummed;
using detail::readValues;
using detail::sumOf;
using detail::writeSummed;
using detail::writeValues;

// The single items run without a gap from kFirstItem to kLastItem, 25 in all, with None and
// AllData before them. The loops over the record depend on this order, which is also the order of
// the bytes.
constexpr int kFirstItem = VersionId;
constexpr int kLastItem = Cam1VisCCDTempCorrection;
// Size of the largest single item, a factory camera set. It dimensions the packet buffers of the
// stream operators, so it must grow with any larger entry in _nItemSize.
constexpr unsigned int kLargestItem = 124;
constexpr unsigned int kFactoryParamBytes = 120;  // 15 doubles, covered by the CRC
constexpr unsigned int kTxCrcBytes = 70;          // transformation bytes covered by the CRC

std::string num(int value)
{
    return std::to_string(value);
}

// Cameras and modes index small arrays directly, so the typed methods test them before use.
void checkCamera(BaseStoredData::CameraId camera)
{
    if (camera != BaseStoredData::Cam0 && camera != BaseStoredData::Cam1)
        LINETALK_THROW("incorrect CameraId " + num(camera));
}

void checkMode(BaseStoredData::CameraMode mode)
{
    if (mode != BaseStoredData::IR && mode != BaseStoredData::Vis)
        LINETALK_THROW("incorrect Mode " + num(mode));
}

void checkSize(const Vector& params, int size)
{
    if (params.getSize() != size) LINETALK_THROW("invalid vector size");
}

// Slot in the arrays of four vectors, mode varying first: camera 0 IR, camera 0 Vis, camera 1 IR
// and camera 1 Vis are 0 to 3. The bits of the CCD corrections use the other order, see
// getCCDBitSetIndex.
int camIndex(BaseStoredData::CameraId camera, BaseStoredData::CameraMode mode)
{
    return camera * 2 + mode;
}

// The two-value user form of a camera, made from entries 2 and 3 of its 15 parameters.
Vector position(double x, double y)
{
    Vector p(2);
    p[0] = x;
    p[1] = y;
    return p;
}

}  // namespace

// Bytes per item, indexed by BaseDataType. The entries from VersionId on add up to 1506, the
// AllData entry; changing one moves the offsets of the items after it and requires the AllData
// figure to follow.
const unsigned short BaseStoredData::_nItemSize[TypeSz] = {
    0,   1506,                   // None, AllData
    2,   2,    16,  58,  4, 32,  // VersionId .. TemperatureCorrection
    124, 124,  124, 124,         // factory camera parameters
    48,  48,                     // filters
    74,  74,                     // factory rigid transformations
    16,  16,   16,  16,          // user camera parameters
    74,  74,                     // user rigid transformations
    88,                          // CalibVolume
    88,  88,   88,  88,          // CCD temperature corrections
};

const unsigned short BaseStoredData::_classVersionId = 5;

// The vectors get the lengths that the size checks and decoders use. No item is marked yet, so the
// typed getVersionId throws and sameVersion is false despite the 5 stored here.
BaseStoredData::BaseStoredData()
    : _bCorrupted(false),
      _nVersionId(5),
      _nProductCode(0x61),
      _nHardwareVersion(0),
      _nGUIDFirst{0, 0},
      _nGUIDSecond{0, 0},
      _temperatureCorrection(4),
      _factoryCamParams{Vector(15), Vector(15), Vector(15), Vector(15)},
      _camFilterParams{Vector(5), Vector(5)},
      _factoryTx{Vector(6), Vector(6)},
      _userCamParams{Vector(2), Vector(2), Vector(2), Vector(2)},
      _userTx{Vector(6), Vector(6)},
      _calibVolume(10),
      _ccdTempCorrection{Vector(10), Vector(10), Vector(10), Vector(10)},
      _factoryTxFirstTemp{0.0, 0.0},
      _factoryTxSecondTemp{0.0, 0.0},
      _userTxFirstTemp{0.0, 0.0},
      _userTxSecondTemp{0.0, 0.0}
{
}

BaseStoredData::BaseStoredData(const BaseStoredData& other) = default;

BaseStoredData& BaseStoredData::operator=(const BaseStoredData& other) = default;

BaseStoredData::~BaseStoredData() = default;

// Adds the sizes of the items before this one: CamGUIDs lies at 2 + 2 = 4 and CamsVideoCfg at 4 +
// 16 = 20. None and AllData give 0.
unsigned int BaseStoredData::getOffset(BaseDataType type)
{
    if (type < None || type >= TypeSz) LINETALK_THROW("invalid getOffset() parameter");
    unsigned int offset = 0;
    for (int t = kFirstItem; t < type; ++t) offset += _nItemSize[t];
    return offset;
}

unsigned int BaseStoredData::getPacketSize(BaseDataType type)
{
    if (type < None || type >= TypeSz) LINETALK_THROW("invalid getPacketSize() parameter");
    return _nItemSize[type];
}

unsigned short BaseStoredData::getClassVersionId()
{
    return _classVersionId;
}

unsigned short BaseStoredData::buildClassVersionId() const
{
    return _classVersionId;
}

// AllData asks for all 25 items at once. None and TypeSz are refused here because type - 2 is not
// a valid bit for them.
bool BaseStoredData::isInitialized(BaseDataType type) const
{
    if (type <= None) LINETALK_THROW("invalid base data type : None cannot be initialized ! ");
    if (type >= TypeSz) LINETALK_THROW("invalid base data type : TypeSz cannot be initialized ! ");
    if (type == AllData) return _initialized.all();
    return hasItem(type);
}

// Bit 0 belongs to VersionId, which is type 2. None and AllData must not get here: an index below
// zero turns into a huge unsigned one, and bitset::test throws std::out_of_range.
bool BaseStoredData::hasItem(BaseDataType type) const
{
    return _initialized.test(type - 2);
}

void BaseStoredData::markInitialized(BaseDataType type)
{
    _initialized.set(type - 2);
}

// Decodes one item, or the full record for AllData. No length is passed, so the buffer must hold
// at least getPacketSize(type) bytes.
void BaseStoredData::set(BaseDataType type, unsigned char* buffer)
{
    if (buffer == nullptr) LINETALK_THROW("Cannot write an empty array !");
    if (type < AllData || type >= TypeSz) LINETALK_THROW("invalid base data type");
    if (type != AllData) {
        setItem(type, buffer);
        return;
    }
    // Cleared before a full decode, so that the flag then speaks for this record alone. Decoding a
    // single item does not clear it: a failure stays on until validateData or the next full
    // decode.
    _bCorrupted = false;
    for (int t = kFirstItem; t <= kLastItem; ++t) {
        const auto item = static_cast<BaseDataType>(t);
        setItem(item, buffer + getOffset(item));
    }
}

// An item without a value makes its encoder throw. For AllData the buffer then already holds the
// items before it, so its content is of no use after an exception.
void BaseStoredData::get(BaseDataType type, unsigned char* buffer) const
{
    if (buffer == nullptr) LINETALK_THROW("Cannot read from an empty array !");
    if (type < AllData || type >= TypeSz) LINETALK_THROW("invalid base data type");
    if (type != AllData) {
        getItem(type, buffer);
        return;
    }
    for (int t = kFirstItem; t <= kLastItem; ++t) {
        const auto item = static_cast<BaseDataType>(t);
        getItem(item, buffer + getOffset(item));
    }
}

namespace {

// The byte accessors of one record, taking the item's bytes and then the
// camera, mode or factory set that the item names, as far as it names one.
template <class... Address>
struct ByteAccessors {
    // The two signatures differ only in const, so one routing serves both directions. The pointer
    // types also pick the byte overload where a typed method shares the name, as with
    // setVersionId.
    void (BaseStoredData::*set)(unsigned char*, Address...);
    void (BaseStoredData::*get)(unsigned char*, Address...) const;
};

}  // namespace

// The one place that ties an item type to its accessors. Both directions pass through it, so a new
// item is added here once for set and get. visit receives the accessor pair and then the camera,
// mode or factory arguments; a type without a case is ignored, which is why AllData is split up
// before this point.
template <class Visit>
void BaseStoredData::routeItem(BaseDataType type, Visit&& visit)
{
    using Plain = ByteAccessors<>;
    using Cam = ByteAccessors<CameraId, CameraMode, bool>;
    switch (type) {
        case VersionId:
            return visit(Plain{&BaseStoredData::setVersionId, &BaseStoredData::getVersionId});
        case ProductHardwareId:
            return visit(Plain{&BaseStoredData::setProductHardwareId,
                               &BaseStoredData::getProductHardwareId});
        case CamGUIDs:
            return visit(Plain{&BaseStoredData::setCamGUIDs, &BaseStoredData::getCamGUIDs});
        case CamsVideoCfg:
            return visit(Plain{&BaseStoredData::setCamsVideoCfg, &BaseStoredData::getCamsVideoCfg});
        case BaseFlags:
            return visit(Plain{&BaseStoredData::setFlags, &BaseStoredData::getFlags});
        case TemperatureCorrection:
            return visit(Plain{&BaseStoredData::setTemperatureCorrectionParams,
                               &BaseStoredData::getTemperatureCorrectionParams});
        case FactoryCam0IR:
        case FactoryCam0Vis:
        case FactoryCam1IR:
        case FactoryCam1Vis: {
            // The four types are consecutive with mode varying first: FactoryCam1IR is 2 past the
            // first, giving camera 2 / 2 = 1 and mode 2 % 2 = 0, IR.
            const int k = type - FactoryCam0IR;
            return visit(Cam{&BaseStoredData::setCamParams, &BaseStoredData::getCamParams},
                         CameraId(k / 2), CameraMode(k % 2), true);
        }
        case Cam0Filter:
        case Cam1Filter:
            return visit(ByteAccessors<CameraId>{&BaseStoredData::setCamFilterParams,
                                                 &BaseStoredData::getCamFilterParams},
                         CameraId(type - Cam0Filter));
        case FactoryRigidTransfoIR:
        case FactoryRigidTransfoVis:
            return visit(ByteAccessors<CameraMode, bool>{&BaseStoredData::setRigidTransfoParams,
                                                         &BaseStoredData::getRigidTransfoParams},
                         CameraMode(type - FactoryRigidTransfoIR), true);
        case UserCam0IR:
        case UserCam0Vis:
        case UserCam1IR:
        case UserCam1Vis: {
            const int k = type - UserCam0IR;
            return visit(Cam{&BaseStoredData::setCamParams, &BaseStoredData::getCamParams},
                         CameraId(k / 2), CameraMode(k % 2), false);
        }
        case UserRigidTransfoIR:
        case UserRigidTransfoVis:
            return visit(ByteAccessors<CameraMode, bool>{&BaseStoredData::setRigidTransfoParams,
                                                         &BaseStoredData::getRigidTransfoParams},
                         CameraMode(type - UserRigidTransfoIR), false);
        case CalibVolume:
            return visit(Plain{&BaseStoredData::setCalibVolumeParams,
                               &BaseStoredData::getCalibVolumeParams});
        case Cam0IRCCDTempCorrection:
        case Cam1IRCCDTempCorrection:
        case Cam0VisCCDTempCorrection:
        case Cam1VisCCDTempCorrection: {
            // camera varies first
            const int k = type - Cam0IRCCDTempCorrection;
            // Here k = 1 is camera 1 in IR and k = 2 is camera 0 in Vis, the reverse of the
            // factory and user camera items.
            return visit(
                ByteAccessors<CameraId, CameraMode>{&BaseStoredData::setCamCCDTempCorrectionParams,
                                                    &BaseStoredData::getCamCCDTempCorrectionParams},
                CameraId(k % 2), CameraMode(k / 2));
        }
        default:
            return;
    }
}

void BaseStoredData::setItem(BaseDataType type, unsigned char* data)
{
    // The parameters are generic because items differ in accessor type and in the number of
    // address arguments. data is handed over by value, so a decoder's steps along the buffer stay
    // its own.
    routeItem(type,
              [&](auto accessors, auto... address) { (this->*accessors.set)(data, address...); });
}

void BaseStoredData::getItem(BaseDataType type, unsigned char* data) const
{
    routeItem(type,
              [&](auto accessors, auto... address) { (this->*accessors.get)(data, address...); });
}

bool BaseStoredData::sameVersion() const
{
    return hasItem(VersionId) && _nVersionId == _classVersionId;
}

// Accepts the data as they are: the flag is cleared and nothing is checked again. Items zeroed by
// a failed checksum stay zero.
void BaseStoredData::validateData()
{
    _bCorrupted = false;
}

bool BaseStoredData::areLoadedDataCorrupted() const
{
    return _bCorrupted;
}

// ---- bit and array indices

int BaseStoredData::getCameraBitSetIndex(CameraId camera, CameraMode mode, bool factory)
{
    // Must agree with BaseDataType less 2. Factory camera 1 Vis is 6 + 2 + 1 = 9, the bit of type
    // 11; the user items start at 14.
    return (factory ? 6 : 14) + camera * 2 + mode;
}

int BaseStoredData::getCCDBitSetIndex(CameraId camera, CameraMode mode)
{
    // Camera varies first, as in the item types: camera 1 IR is bit 22 and camera 0 Vis bit 23.
    // Their values sit in slots 2 and 1, given by camIndex.
    return camera + 2 * mode + 21;
}

int BaseStoredData::getTxBitSetIndex(CameraMode mode, bool factory)
{
    // The user pair does not follow the factory pair directly: the four user camera items take
    // bits 14 to 17 between them.
    return (factory ? 12 : 18) + mode;
}

int BaseStoredData::getTxIndex(CameraMode mode, bool factory)
{
    // Index in _txTempCompensated, not an item bit: user IR 0, factory IR 1, user Vis 2, factory
    // Vis 3.
    return mode * 2 + (factory ? 1 : 0);
}

// ---- item decoders: mark the item, then read its layout

void BaseStoredData::setVersionId(unsigned char* data)
{
    markInitialized(VersionId);
    fromRawData(data, _nVersionId);
}

void BaseStoredData::setProductHardwareId(unsigned char* data)
{
    markInitialized(ProductHardwareId);
    _nHardwareVersion = data[0];
    // A product code other than 0 or 1 is ignored and the former code stays, while the hardware
    // version is taken and the item counts as initialized.
    if (data[1] == 0 || data[1] == 1) _nProductCode = data[1];
}

void BaseStoredData::setCamGUIDs(unsigned char* data)
{
    markInitialized(CamGUIDs);
    for (int camera = 0; camera < 2; ++camera) {
        // Each call moves data past what it read, so the order of the calls is the layout: both
        // halves for camera 0, then both for camera 1.
        fromRawData(data, _nGUIDFirst[camera]);
        fromRawData(data, _nGUIDSecond[camera]);
    }
}

void BaseStoredData::setCamsVideoCfg(unsigned char* data)
{
    markInitialized(CamsVideoCfg);
    _videoCfg.fromRawData(data);
}

void BaseStoredData::setFlags(unsigned char* data)
{
    markInitialized(BaseFlags);
    uint32_t word = 0;
    fromRawData(data, word);
    _flags = std::bitset<32>(word);
}

void BaseStoredData::setTemperatureCorrectionParams(unsigned char* data)
{
    markInitialized(TemperatureCorrection);
    _temperatureCorrection = readValues(data, 4);
}

// The user form is two values in 16 bytes without a checksum. The factory form is 15 values
// followed by a checksum over those 120 bytes; the last 2 of its 124 bytes are not read.
void BaseStoredData::setCamParams(unsigned char* data, CameraId camera, CameraMode mode,
                                  bool factory)
{
    _initialized.set(getCameraBitSetIndex(camera, mode, factory));
    const int index = camIndex(camera, mode);
    if (!factory) {
        _userCamParams[index] = readValues(data, 2);
        return;
    }
    // Kept because reading advances data, while the checksum runs from the first byte of the item.
    const unsigned char* start = data;
    _factoryCamParams[index] = readValues(data, 15);
    unsigned short stored = 0;
    fromRawData(data, stored);
    if (storedDataCrc(start, kFactoryParamBytes) != stored) {
        // The item stays marked although its values are about to be zeroed, so callers learn of
        // the failure from areLoadedDataCorrupted, not from isInitialized.
        _bCorrupted = true;
        // The hex escape ends before the r, which is no hex digit; a letter from a to f in that
        // place would be read as part of it.
        LOG4CPLUS_ERROR(g_lineTalkLogger, "Bad Factory Cam\xE9ra " << camera
                                                                   << " checksum for mode " << mode
                                                                   << " , reset to 0");
        _factoryCamParams[index] = Vector(15);
    }
}

void BaseStoredData::setCamFilterParams(unsigned char* data, CameraId camera)
{
    markInitialized(BaseDataType(Cam0Filter + camera));
    // Five values take 40 of the 48 bytes, the rest being left for the check. On a false result
    // the vector is replaced, so that values that failed it cannot be read later.
    if (!readSummed(data, 5, _camFilterParams[camera])) {
        _bCorrupted = true;
        LOG4CPLUS_ERROR(g_lineTalkLogger,
                        "Bad Camera " << camera << " filter retreived, reset to 0");
        _camFilterParams[camera] = Vector(5);
    }
}

// The layout is six values, the date, two temperatures, a flag word and the checksum. The
// references choose the factory or user set once, so that reading and the reset after a failure
// touch the same fields.
void BaseStoredData::setRigidTransfoParams(unsigned char* data, CameraMode mode, bool factory)
{
    _initialized.set(getTxBitSetIndex(mode, factory));
    const unsigned char* start = data;
    Vector& tx = factory ? _factoryTx[mode] : _userTx[mode];
    Date& date = factory ? _factoryTxDate[mode] : _userTxDate[mode];
    double& first = factory ? _factoryTxFirstTemp[mode] : _userTxFirstTemp[mode];
    double& second = factory ? _factoryTxSecondTemp[mode] : _userTxSecondTemp[mode];
    tx = readValues(data, 6);
    date.fromRawData(data);
    fromRawData(data, first);
    fromRawData(data, second);
    unsigned short flagWord = 0;
    fromRawData(data, flagWord);
    // Bit 0 of the flag word alone counts: 3 sets the mark, 2 clears it.
    _txTempCompensated.set(getTxIndex(mode, factory), (flagWord & 1u) != 0);
    unsigned short stored = 0;
    fromRawData(data, stored);
    if (storedDataCrc(start, kTxCrcBytes) != stored) {
        _bCorrupted = true;
        LOG4CPLUS_ERROR(
            g_lineTalkLogger,
            (factory ? "Bad Factory Tx checksum for mode " : "Bad User Tx checksum for mode ")
                << mode << " , reset to 0");
        // The fields go back to their defaults together, so that a bad checksum does not leave a
        // transformation with, say, zero values but a plausible date.
        tx = Vector(6);
        date = Date();
        first = 0.0;
        second = 0.0;
        _txTempCompensated.reset(getTxIndex(mode, factory));
    }
}

void BaseStoredData::setCalibVolumeParams(unsigned char* data)
{
    markInitialized(CalibVolume);
    if (!readSummed(data, 10, _calibVolume)) {
        _bCorrupted = true;
        LOG4CPLUS_ERROR(g_lineTalkLogger, "Bad Calibration Volume retreived, reset to 0");
        _calibVolume = Vector(10);
    }
}

void BaseStoredData::setCamCCDTempCorrectionParams(unsigned char* data, CameraId camera,
                                                   CameraMode mode)
{
    // The bit and the array slot order camera and mode differently, so each has its own index
    // function; mixing them up would swap camera 1 IR with camera 0 Vis.
    _initialized.set(getCCDBitSetIndex(camera, mode));
    Vector& values = _ccdTempCorrection[camIndex(camera, mode)];
    if (!readSummed(data, 10, values)) {
        _bCorrupted = true;
        LOG4CPLUS_ERROR(g_lineTalkLogger, "Bad Camera " << camera << " Mode " << mode
                                                        << " temperature correction retreived, "
                                                           "reset to 0");
        values = Vector(10);
    }
}

// ---- item encoders: check the item, then write its layout

void BaseStoredData::getVersionId(unsigned char* data) const
{
    // Writes version 5 whatever version was decoded, since the bytes follow the present layout.
    // Unlike the other encoders it does not ask for an initialized item.
    toRawData(_classVersionId, data);
}

void BaseStoredData::getProductHardwareId(unsigned char* data) const
{
    if (!hasItem(ProductHardwareId)) LINETALK_THROW("productVersion not initialized");
    // Product code in the high byte, hardware version in the low one: code 1 and version 3 give
    // 259, which is 0x0103.
    toRawData(static_cast<unsigned short>(_nProductCode * 256 + _nHardwareVersion), data);
}

void BaseStoredData::getCamGUIDs(unsigned char* data) const
{
    if (!hasItem(CamGUIDs)) LINETALK_THROW("camera GUIDs parameter not initialized");
    for (int camera = 0; camera < 2; ++camera) {
        toRawData(_nGUIDFirst[camera], data);
        toRawData(_nGUIDSecond[camera], data);
    }
}

void BaseStoredData::getCamsVideoCfg(unsigned char* data) const
{
    if (!hasItem(CamsVideoCfg)) LINETALK_THROW("video cfg not initialized");
    _videoCfg.toRawData(data);
}

void BaseStoredData::getFlags(unsigned char* data) const
{
    if (!hasItem(BaseFlags)) LINETALK_THROW("Flags not initialized");
    toRawData(static_cast<uint32_t>(_flags.to_ulong()), data);
}

void BaseStoredData::getTemperatureCorrectionParams(unsigned char* data) const
{
    if (!hasItem(TemperatureCorrection))
        LINETALK_THROW("temperature correction params not initialized");
    writeValues(_temperatureCorrection, data);
}

void BaseStoredData::getCamParams(unsigned char* data, CameraId camera, CameraMode mode,
                                  bool factory) const
{
    if (!_initialized.test(getCameraBitSetIndex(camera, mode, factory)))
        LINETALK_THROW("camera " + num(camera) + " Mode " + num(mode) +
                       " parameters not initialized");
    const int index = camIndex(camera, mode);
    if (!factory) {
        writeValues(_userCamParams[index], data);
        return;
    }
    const unsigned char* start = data;
    writeValues(_factoryCamParams[index], data);
    // writeValues has moved data to the place of the checksum, hence start. The 2 bytes after the
    // checksum are not written, so a caller that wants them defined clears the buffer beforehand,
    // as the stream operator does.
    toRawData(storedDataCrc(start, kFactoryParamBytes), data);
}

void BaseStoredData::getCamFilterParams(unsigned char* data, CameraId camera) const
{
    if (!hasItem(BaseDataType(Cam0Filter + camera)))
        LINETALK_THROW("Camera " + num(camera) + " filter parameters not initialized");
    writeSummed(_camFilterParams[camera], data);
}

// Must write the fields in the order in which setRigidTransfoParams reads them, with the checksum
// last because it is computed from the bytes just written.
void BaseStoredData::getRigidTransfoParams(unsigned char* data, CameraMode mode, bool factory) const
{
    if (!_initialized.test(getTxBitSetIndex(mode, factory)))
        LINETALK_THROW("rigid transformation Mode " + num(mode) + "Factory " + num(factory) +
                       " parameters not initialized");
    const unsigned char* start = data;
    writeValues(factory ? _factoryTx[mode] : _userTx[mode], data);
    (factory ? _factoryTxDate[mode] : _userTxDate[mode]).toRawData(data);
    toRawData(factory ? _factoryTxFirstTemp[mode] : _userTxFirstTemp[mode], data);
    toRawData(factory ? _factoryTxSecondTemp[mode] : _userTxSecondTemp[mode], data);
    const bool compensated = _txTempCompensated.test(getTxIndex(mode, factory));
    toRawData(static_cast<unsigned short>(compensated ? 1 : 0), data);
    toRawData(storedDataCrc(start, kTxCrcBytes), data);
}

void BaseStoredData::getCalibVolumeParams(unsigned char* data) const
{
    if (!hasItem(CalibVolume)) LINETALK_THROW("calibration volume parameters not initialized");
    writeSummed(_calibVolume, data);
}

void BaseStoredData::getCamCCDTempCorrectionParams(unsigned char* data, CameraId camera,
                                                   CameraMode mode) const
{
    if (!_initialized.test(getCCDBitSetIndex(camera, mode)))
        LINETALK_THROW("Camera " + num(camera) + " Mode " + num(mode) +
                       " temperature correction parameters not initialized");
    writeSummed(_ccdTempCorrection[camIndex(camera, mode)], data);
}

// ---- typed access

void BaseStoredData::setVersionId(unsigned short versionId)
{
    _nVersionId = versionId;
    markInitialized(VersionId);
}

unsigned short BaseStoredData::getVersionId() const
{
    if (!hasItem(VersionId)) LINETALK_THROW("version id not initialized");
    return _nVersionId;
}

void BaseStoredData::setHdwVersion(unsigned char productCode, unsigned short hardwareVersion)
{
    // The version is kept in one byte, so 255 is the largest value accepted.
    if (hardwareVersion >= 256)
        LINETALK_THROW("incorrect nHardwareVersion " + num(hardwareVersion));
    _nProductCode = productCode;
    _nHardwareVersion = static_cast<unsigned char>(hardwareVersion);
    markInitialized(ProductHardwareId);
}

void BaseStoredData::getHdwVersion(unsigned char& productCode,
                                   unsigned short& hardwareVersion) const
{
    if (!hasItem(ProductHardwareId)) LINETALK_THROW("Hdw version id not initialized");
    productCode = _nProductCode;
    hardwareVersion = _nHardwareVersion;
}

void BaseStoredData::setCamGUID(uint32_t first, uint32_t second, CameraId camera)
{
    checkCamera(camera);
    // Two zero halves stand for a camera without a GUID, so that value cannot be stored; a single
    // zero half is accepted.
    if (first == 0 && second == 0) LINETALK_THROW("Bad GUID values (all 0) for " + num(camera));
    _nGUIDFirst[camera] = first;
    _nGUIDSecond[camera] = second;
    const bool cam0 = _nGUIDFirst[Cam0] != 0 || _nGUIDSecond[Cam0] != 0;
    const bool cam1 = _nGUIDFirst[Cam1] != 0 || _nGUIDSecond[Cam1] != 0;
    // The item covers both cameras: after the first one alone it stays unmarked, and the order of
    // the two calls does not matter.
    if (cam0 && cam1) markInitialized(CamGUIDs);
}

void BaseStoredData::getCamGUID(uint32_t& first, uint32_t& second, CameraId camera) const
{
    checkCamera(camera);
    // Tests the value and not the item bit, so one camera's GUID can be read before the other's is
    // set.
    if (_nGUIDFirst[camera] == 0 && _nGUIDSecond[camera] == 0)
        LINETALK_THROW("camera GUID not initialized " + num(camera));
    first = _nGUIDFirst[camera];
    second = _nGUIDSecond[camera];
}

void BaseStoredData::setCamsVideoCfg(const VideoCfg& cfg)
{
    _videoCfg = cfg;
    markInitialized(CamsVideoCfg);
}

// The ROI methods shift positions by the start of the camera's region, which is part of the video
// configuration. They call this first, because without a configuration the shift is not known.
void BaseStoredData::checkVideoCfg() const
{
    if (!hasItem(CamsVideoCfg)) LINETALK_THROW("Video Configuration not initialized");
}

void BaseStoredData::getCamsVideoCfg(VideoCfg& cfg) const
{
    checkVideoCfg();
    cfg = _videoCfg;
}

void BaseStoredData::setTemperatureCorrectionParams(const Vector& params)
{
    checkSize(params, 4);
    _temperatureCorrection = params;
    markInitialized(TemperatureCorrection);
}

void BaseStoredData::getTemperatureCorrectionParams(Vector& params) const
{
    if (!hasItem(TemperatureCorrection))
        LINETALK_THROW("temperature correction params not initialized");
    params = _temperatureCorrection;
}

// Setting one flag marks the whole 32-bit word, so on a fresh record the flags not set yet then
// read as false instead of throwing.
void BaseStoredData::setFlag(Flags flag, bool value)
{
    if (flag < Flag0 || flag >= FlagsSz) LINETALK_THROW("incorrect FlagId " + num(flag));
    _flags.set(flag, value);
    markInitialized(BaseFlags);
}

bool BaseStoredData::getFlag(Flags flag) const
{
    if (!hasItem(BaseFlags)) LINETALK_THROW("Flag params not initialized");
    return _flags.test(flag);
}

// The checks come before the first write, so a refused call leaves the record as it was.
void BaseStoredData::setFactoryCamParams(const Vector& params, CameraId camera, CameraMode mode)
{
    checkSize(params, 15);
    checkCamera(camera);
    checkMode(mode);
    _factoryCamParams[camIndex(camera, mode)] = params;
    _initialized.set(getCameraBitSetIndex(camera, mode, true));
}

void BaseStoredData::getFactoryCamParams(Vector& params, CameraId camera, CameraMode mode) const
{
    checkCamera(camera);
    checkMode(mode);
    if (!_initialized.test(getCameraBitSetIndex(camera, mode, true)))
        LINETALK_THROW(" Factory camera params not initialized for camera " + num(camera) +
                       " mode " + num(mode));
    params = _factoryCamParams[camIndex(camera, mode)];
}

// Takes parameters relative to the camera's region and stores them relative to the full image:
// with xStart 100 and yStart 40, a position of 550, 200 is stored as 650, 240. The other 13
// entries are not shifted.
void BaseStoredData::setFactoryROICamParams(const Vector& params, CameraId camera, CameraMode mode)
{
    checkVideoCfg();
    checkSize(params, 15);
    checkCamera(camera);
    checkMode(mode);
    Vector full;
    full.initVector(params);
    full[2] = params[2] + static_cast<double>(_videoCfg.roi[camera].xStart);
    full[3] = params[3] + static_cast<double>(_videoCfg.roi[camera].yStart);
    setFactoryCamParams(full, camera, mode);
}

// The inverse of setFactoryROICamParams: 650, 240 comes back as 550, 200. The region in force at
// the time of the call is used, so a new video configuration changes the result for the same
// stored values.
void BaseStoredData::getFactoryROICamParams(Vector& params, CameraId camera, CameraMode mode) const
{
    checkVideoCfg();
    Vector p;
    getFactoryCamParams(p, camera, mode);
    p[2] -= static_cast<double>(_videoCfg.roi[camera].xStart);
    p[3] -= static_cast<double>(_videoCfg.roi[camera].yStart);
    params = p;
}

void BaseStoredData::setUserCamParams(const Vector& params, CameraId camera, CameraMode mode)
{
    checkCamera(camera);
    checkMode(mode);
    checkSize(params, 2);
    _userCamParams[camIndex(camera, mode)] = params;
    _initialized.set(getCameraBitSetIndex(camera, mode, false));
}

void BaseStoredData::getUserCamParams(Vector& params, CameraId camera, CameraMode mode) const
{
    checkCamera(camera);
    checkMode(mode);
    if (!_initialized.test(getCameraBitSetIndex(camera, mode, false)))
        LINETALK_THROW("User camera params not initialized for camera " + num(camera) + " mode " +
                       num(mode));
    params = _userCamParams[camIndex(camera, mode)];
}

// Asks for all 15 parameters but keeps entries 2 and 3 alone, shifted to the full image: 550 with
// xStart 100 is stored as 650. The other entries are dropped without notice.
void BaseStoredData::setUserROICamParams(const Vector& params, CameraId camera, CameraMode mode)
{
    checkVideoCfg();
    checkSize(params, 15);
    checkCamera(camera);
    checkMode(mode);
    _userCamParams[camIndex(camera, mode)] =
        position(params[2] + static_cast<double>(_videoCfg.roi[camera].xStart),
                 params[3] + static_cast<double>(_videoCfg.roi[camera].yStart));
    _initialized.set(getCameraBitSetIndex(camera, mode, false));
}

// Starts from the factory parameters, which must therefore be initialized even when a user
// position exists. The user position, if set, replaces entries 2 and 3; otherwise the factory
// position serves. The shift comes last because both are stored relative to the full image.
void BaseStoredData::getUserROICamParams(Vector& params, CameraId camera, CameraMode mode) const
{
    checkVideoCfg();
    Vector p;
    getFactoryCamParams(p, camera, mode);
    if (_initialized.test(getCameraBitSetIndex(camera, mode, false))) {
        const Vector& user = _userCamParams[camIndex(camera, mode)];
        p[2] = user[0];
        p[3] = user[1];
    }
    p[2] -= static_cast<double>(_videoCfg.roi[camera].xStart);
    p[3] -= static_cast<double>(_videoCfg.roi[camera].yStart);
    params = p;
}

void BaseStoredData::setCamFilterParams(const Vector& params, CameraId camera)
{
    checkCamera(camera);
    checkSize(params, 5);
    _camFilterParams[camera] = params;
    markInitialized(BaseDataType(Cam0Filter + camera));
}

void BaseStoredData::getCamFilterParams(Vector& params, CameraId camera) const
{
    checkCamera(camera);
    if (!hasItem(BaseDataType(Cam0Filter + camera)))
        LINETALK_THROW("Camera filter params not initialized : camera " + num(camera));
    params = _camFilterParams[camera];
}

// Entries 0 and 1 are shifted by the region's start and the other three are returned as stored.
// There is no setter that shifts back, so setCamFilterParams takes positions in the full image.
void BaseStoredData::getROICamFilterParams(Vector& params, CameraId camera) const
{
    checkVideoCfg();
    Vector f;
    getCamFilterParams(f, camera);
    f[0] -= static_cast<double>(_videoCfg.roi[camera].xStart);
    f[1] -= static_cast<double>(_videoCfg.roi[camera].yStart);
    params = f;
}

void BaseStoredData::setCamCCDTempCorrectionParams(const Vector& params, CameraId camera,
                                                   CameraMode mode)
{
    checkCamera(camera);
    checkMode(mode);
    checkSize(params, 10);
    _ccdTempCorrection[camIndex(camera, mode)] = params;
    _initialized.set(getCCDBitSetIndex(camera, mode));
}

void BaseStoredData::getCamCCDTempCorrectionParams(Vector& params, CameraId camera,
                                                   CameraMode mode) const
{
    checkCamera(camera);
    checkMode(mode);
    if (!_initialized.test(getCCDBitSetIndex(camera, mode)))
        LINETALK_THROW("Camera Mode temperature correction params not initialized for camera " +
                       num(camera) + " mode " + num(mode));
    params = _ccdTempCorrection[camIndex(camera, mode)];
}

// Serves the factory and user setters: factory selects the fields, the compensation bit and the
// item bit, which must all belong to the same set.
void BaseStoredData::setRigidTransfo(const Vector& params, const Date& date,
                                     double firstTemperature, double secondTemperature,
                                     bool tempCompensated, CameraMode mode, bool factory)
{
    checkMode(mode);
    checkSize(params, 6);
    (factory ? _factoryTx[mode] : _userTx[mode]) = params;
    (factory ? _factoryTxDate[mode] : _userTxDate[mode]) = date;
    (factory ? _factoryTxFirstTemp[mode] : _userTxFirstTemp[mode]) = firstTemperature;
    (factory ? _factoryTxSecondTemp[mode] : _userTxSecondTemp[mode]) = secondTemperature;
    _txTempCompensated.set(getTxIndex(mode, factory), tempCompensated);
    _initialized.set(getTxBitSetIndex(mode, factory));
}

void BaseStoredData::getRigidTransfo(Vector& params, Date& date, double& firstTemperature,
                                     double& secondTemperature, bool& tempCompensated,
                                     CameraMode mode, bool factory) const
{
    checkMode(mode);
    if (!_initialized.test(getTxBitSetIndex(mode, factory)))
        LINETALK_THROW(factory ? "Factory rigid transformation params not initialized "
                               : "User rigid transformation params not initialized ");
    params = factory ? _factoryTx[mode] : _userTx[mode];
    date = factory ? _factoryTxDate[mode] : _userTxDate[mode];
    firstTemperature = factory ? _factoryTxFirstTemp[mode] : _userTxFirstTemp[mode];
    secondTemperature = factory ? _factoryTxSecondTemp[mode] : _userTxSecondTemp[mode];
    tempCompensated = _txTempCompensated.test(getTxIndex(mode, factory));
}

void BaseStoredData::setFactoryRigidTransfoParams(const Vector& params, const Date& date,
                                                  double firstTemperature, double secondTemperature,
                                                  bool tempCompensated, CameraMode mode)
{
    setRigidTransfo(params, date, firstTemperature, secondTemperature, tempCompensated, mode, true);
}

void BaseStoredData::getFactoryRigidTransfoParams(Vector& params, Date& date,
                                                  double& firstTemperature,
                                                  double& secondTemperature, bool& tempCompensated,
                                                  CameraMode mode) const
{
    getRigidTransfo(params, date, firstTemperature, secondTemperature, tempCompensated, mode, true);
}

void BaseStoredData::setUserRigidTransfoParams(const Vector& params, const Date& date,
                                               double firstTemperature, double secondTemperature,
                                               bool tempCompensated, CameraMode mode)
{
    setRigidTransfo(params, date, firstTemperature, secondTemperature, tempCompensated, mode,
                    false);
}

void BaseStoredData::getUserRigidTransfoParams(Vector& params, Date& date, double& firstTemperature,
                                               double& secondTemperature, bool& tempCompensated,
                                               CameraMode mode) const
{
    getRigidTransfo(params, date, firstTemperature, secondTemperature, tempCompensated, mode,
                    false);
}

void BaseStoredData::setUserCalibVolumeParams(const Vector& params)
{
    checkSize(params, 10);
    _calibVolume = params;
    markInitialized(CalibVolume);
}

void BaseStoredData::getUserCalibVolumeParams(Vector& params) const
{
    if (!hasItem(CalibVolume)) LINETALK_THROW("calibration volume params not initialized");
    params = _calibVolume;
}

// ---- migration from the old layout

namespace {

// The old record's parameters of one camera and mode, when it holds them.
bool oldCameraParams(BaseStoredDataOld& old, int camera, BaseStoredData::CameraMode mode,
                     Vector& params)
{
    const bool ir = mode == BaseStoredData::IR;
    const BaseDataTypeOld item =
        camera == 0 ? (ir ? Cam0IROld : Cam0VisOld) : (ir ? Cam1IROld : Cam1VisOld);
    // params is left as it came, which lets initFrom pass in zeros as the default.
    if (!old.isInitialized(item)) return false;
    switch (item) {
        case Cam0IROld:
            old.getCam0IRParams(params);
            break;
        case Cam0VisOld:
            old.getCam0VisParams(params);
            break;
        case Cam1IROld:
            old.getCam1IRParams(params);
            break;
        default:
            old.getCam1VisParams(params);
            break;
    }
    return true;
}

// The old record's identifier halves of one camera.
void oldCameraGUID(BaseStoredDataOld& old, int camera, uint32_t& first, uint32_t& second)
{
    if (camera == 0)
        old.getCam0GUID(first, second);
    else
        old.getCam1GUID(first, second);
}

}  // namespace

void BaseStoredData::setFromOldVideoCfg(BaseStoredDataOld& old)
{
    VideoCfgOld from;
    old.getCamsVideoCfg(from);
    setCamsVideoCfg(from.toVideoCfg());
}

// Fills the record from a whole old one. Items that the old format or this old record lacks mostly
// get zeros and are marked, so that later reads do not throw. The GUIDs and the video
// configuration are taken over only if the old record has them; without the latter the ROI methods
// keep refusing on a fresh record. A null pointer changes nothing.
void BaseStoredData::initFrom(BaseStoredDataOld* old)
{
    if (old == nullptr) return;
    setHdwVersion(0, 0);
    setFlag(Flag0, false);
    const Vector zeros10(10);
    setCamCCDTempCorrectionParams(zeros10, Cam0, IR);
    setCamCCDTempCorrectionParams(zeros10, Cam1, IR);
    setCamCCDTempCorrectionParams(zeros10, Cam0, Vis);
    setCamCCDTempCorrectionParams(zeros10, Cam1, Vis);
    _txTempCompensated.reset();

    for (int c = 0; c < 2; ++c) {
        const CameraId camera = CameraId(c);
        for (CameraMode mode : {IR, Vis}) {
            // Made anew for each camera and mode: if the old record lacks the set, 15 zeros are
            // stored and the user position becomes 0, 0.
            Vector params(15);
            oldCameraParams(*old, c, mode, params);
            setFactoryCamParams(params, camera, mode);
            setUserCamParams(position(params[2], params[3]), camera, mode);
        }
        // A missing GUID is skipped and not given a default, since setCamGUID refuses zeros.
        if (old->isInitialized(c == 0 ? Cam0GUIDOld : Cam1GUIDOld)) {
            uint32_t first = 0, second = 0;
            oldCameraGUID(*old, c, first, second);
            setCamGUID(first, second, camera);
        }
    }

    // Date and temperature are items of their own in the old record but part of a transformation
    // here, so both must be read before the transformations are written.
    Date date;
    if (old->isInitialized(LastCalibRTDateOld)) old->getLastCalibRTDate(date);

    double t0 = 0.0;
    Vector coefficients(4);
    if (old->isInitialized(TemperatureCorrectionOld)) {
        Vector correction;
        old->getTemperatureCorrectionParams(correction);
        // Entry 0 becomes the temperature of the transformations and the next four the
        // coefficients: 20, 1, 2, 3, 4 gives t0 = 20 and coefficients 1, 2, 3, 4.
        t0 = correction[0];
        coefficients = correction(1, 4);
    }
    setTemperatureCorrectionParams(coefficients);

    if (old->isInitialized(RigidTransfoOld)) {
        Vector tx;
        old->getRigidTransfoParams(tx);
        // The single old transformation serves both modes, in the factory set and the user set
        // alike.
        for (CameraMode mode : {IR, Vis}) {
            setFactoryRigidTransfoParams(tx, date, t0, t0, false, mode);
            setUserRigidTransfoParams(tx, date, t0, t0, false, mode);
        }
    } else {
        // Without an old transformation the zeros go in with a default date and zero temperatures,
        // even if a date or t0 was found above.
        const Vector zeros6(6);
        for (CameraMode mode : {IR, Vis}) {
            setFactoryRigidTransfoParams(zeros6, Date(), 0.0, 0.0, false, mode);
            setUserRigidTransfoParams(zeros6, Date(), 0.0, 0.0, false, mode);
        }
    }

    if (old->isInitialized(CamsVideoCfgOld)) setFromOldVideoCfg(*old);

    Vector volume(10);
    if (old->isInitialized(CalibVolumeOld)) old->getCalibVolumeParams(volume);
    setUserCalibVolumeParams(volume);

    Vector filter0(5), filter1(5);
    if (old->isInitialized(Cam0FilterOld)) old->getCam0FilterParams(filter0);
    if (old->isInitialized(Cam1FilterOld)) old->getCam1FilterParams(filter1);
    setCamFilterParams(filter0, Cam0);
    setCamFilterParams(filter1, Cam1);
}

// Converts a single item. A null record, a number outside the old types or an item the old record
// lacks changes nothing. Items may come one at a time, so the result for the transformation
// depends on what was converted before it.
void BaseStoredData::setFromOld(int oldItem, BaseStoredDataOld* old)
{
    if (old == nullptr || oldItem < AllDataOld || oldItem > Cam1FilterOld) return;
    const auto item = static_cast<BaseDataTypeOld>(oldItem);
    if (!old->isInitialized(item)) return;
    switch (item) {
        case AllDataOld:
            initFrom(old);
            break;
        case Cam0IROld:
        case Cam0VisOld:
        case Cam1IROld:
        case Cam1VisOld: {
            const int camera = item == Cam0IROld || item == Cam0VisOld ? 0 : 1;
            const CameraMode mode = item == Cam0IROld || item == Cam1IROld ? IR : Vis;
            Vector params;
            oldCameraParams(*old, camera, mode, params);
            setFactoryCamParams(params, CameraId(camera), mode);
            setUserCamParams(position(params[2], params[3]), CameraId(camera), mode);
            break;
        }
        case Cam0GUIDOld:
        case Cam1GUIDOld: {
            uint32_t first = 0, second = 0;
            oldCameraGUID(*old, item == Cam0GUIDOld ? 0 : 1, first, second);
            setCamGUID(first, second, item == Cam0GUIDOld ? Cam0 : Cam1);
            break;
        }
        case RigidTransfoOld: {
            Vector tx;
            old->getRigidTransfoParams(tx);
            // The old date and temperature wait in the IR factory fields. LastCalibRTDateOld and
            // TemperatureCorrectionOld must therefore be converted before this item if the user
            // set is to get them too; one that comes later reaches the factory fields alone.
            const Date date = _factoryTxDate[IR];
            const double first = _factoryTxFirstTemp[IR];
            const double second = _factoryTxSecondTemp[IR];
            setFactoryRigidTransfoParams(tx, date, first, second, false, IR);
            setUserRigidTransfoParams(tx, date, first, second, false, IR);
            break;
        }
        case LastCalibRTDateOld:
            // Written straight to the field without marking the transformation, because a date
            // alone does not make one.
            old->getLastCalibRTDate(_factoryTxDate[IR]);
            break;
        case TemperatureCorrectionOld: {
            Vector correction;
            old->getTemperatureCorrectionParams(correction);
            _factoryTxFirstTemp[IR] = correction[0];
            setTemperatureCorrectionParams(correction(1, 4));
            break;
        }
        case CamsVideoCfgOld:
            setFromOldVideoCfg(*old);
            break;
        case CalibVolumeOld: {
            Vector volume;
            old->getCalibVolumeParams(volume);
            setUserCalibVolumeParams(volume);
            break;
        }
        case Cam0FilterOld:
        case Cam1FilterOld: {
            Vector filter;
            if (item == Cam0FilterOld)
                old->getCam0FilterParams(filter);
            else
                old->getCam1FilterParams(filter);
            setCamFilterParams(filter, item == Cam0FilterOld ? Cam0 : Cam1);
            break;
        }
        default:  // VersionIdOld, RigidTransfoCorrectionOld
            break;
    }
}

// ---- stream form

std::ostream& operator<<(std::ostream& os, const BaseStoredData& data)
{
    // The stream starts with four bytes of item bits, followed by the packets of the marked items
    // in type order, with nothing between them. A record with just VersionId and BaseFlags takes 4
    // + 2 + 4 = 10 bytes.
    unsigned char word[4];
    unsigned char* cursor = word;
    toRawData(static_cast<uint32_t>(data._initialized.to_ulong()), cursor);
    for (unsigned char b : word) os.put(static_cast<char>(b));
    for (int t = kFirstItem; t <= kLastItem; ++t) {
        const auto item = static_cast<BaseDataType>(t);
        if (!data.hasItem(item)) continue;
        unsigned char packet[kLargestItem] = {};  // reserved bytes go out as zeros
        data.get(item, packet);
        const unsigned int size = BaseStoredData::getPacketSize(item);
        // Writes the table size and not the count the encoder filled, because the reader takes the
        // same size from getPacketSize.
        for (unsigned int i = 0; i < size; ++i) os.put(static_cast<char>(packet[i]));
    }
    return os;
}

std::istream& operator>>(std::istream& is, BaseStoredData& data)
{
    // Decoded into a copy that replaces the record only when complete.
    BaseStoredData read(data);
    unsigned char raw[4];
    if (!readBytes(is, raw, 4)) return is;
    unsigned char* cursor = raw;
    uint32_t word = 0;
    fromRawData(cursor, word);
    // Bits 25 to 31 belong to no item and are masked off. Items absent from the stream lose their
    // mark, but their fields keep the values copied from data.
    read._initialized = std::bitset<25>(word & 0x1FFFFFFu);
    for (int t = kFirstItem; t <= kLastItem; ++t) {
        const auto item = static_cast<BaseDataType>(t);
        if (word & (1u << (t - 2))) {
            unsigned char packet[kLargestItem];
            if (!readBytes(is, packet, BaseStoredData::getPacketSize(item))) return is;
            // Single items do not clear the corruption flag, so one already raised on data comes
            // along with the copy, and a bad item here raises it as well.
            read.set(item, packet);
        }
        if (item == VersionId) {
            // A missing version or one above 10 is treated as version 1, which the test below
            // refuses: 11 becomes 1 and throws, while 4 to 10 pass.
            if (!read.hasItem(VersionId) || read._nVersionId > 10) {
                read._nVersionId = 1;
                read.markInitialized(VersionId);
            }
            // VersionId is the first item, so an old format is refused before any other packet is
            // decoded with a layout that may not fit. data is unchanged after the throw, since the
            // copy alone was altered.
            if (read._nVersionId <= 3) LINETALK_THROW("Old Bvi Version red by new Format");
        }
    }
    data = read;
    return is;
}

}  // namespace osc
