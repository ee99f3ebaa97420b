/*
 * Reads and writes the stored data of one camera as separately addressed packets, one handler
 * transfer at a time. Public calls fill a queue of operations; processOperationsLeft starts the
 * front one, and the answer in onDataRed or onDataSaved removes it and starts the next, until
 * endRead or endSave calls back. Memory holds a 2-byte version, a table of packet sizes and then
 * the packets, so a packet is found by adding the sizes before it. The stereo camera id decides
 * which categories are read and saved, so it is read right after the version.
 */
#include "sensor/SensorDataV2Coder.h"

#include <log4cplus/loggingmacros.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/shared_array.hpp>
#include <sstream>
#include <stdexcept>

#include "correction/residual_mesh/RegularMesh.h"
#include "sensor/OisDataSupport.h"
#include "sensor/RawDataEncoding.h"
#include "sensor/SensorLogger.h"

namespace talvik {

namespace {

// The size table has 4 bytes for each of categories 1 to 20, at bytes 4 to 83, which is why
// packets start at 84.
constexpr unsigned int kDataStart = 84;  // packets; category 0 counts 2 from here
// Older data is still recognised by its version id; onDataRed refuses it with DCE_BadVersion at
// the next packet.
constexpr std::uint32_t kFirstReadableVersion = 6;

// Sizes of categories 0 to 19; category 15 is 82 bytes up to version 8.
constexpr std::uint32_t kFixedSizes[kCategoryCount - 1] = {2,
                                                           1,
                                                           1,
                                                           4,
                                                           1,
                                                           8,
                                                           kVideoCamCfgSize,
                                                           kArray15Size,
                                                           kPairSize,
                                                           kArray5Size,
                                                           kTxRecordSize,
                                                           kTxRecordSize,
                                                           kArray10Size,
                                                           kBitsetSize,
                                                           kPairSize,
                                                           kArray11Size,
                                                           kDateSize,
                                                           2,
                                                           2,
                                                           2};

// Bytes a read answer did not deliver: the packet cannot be decoded.
struct ShortAnswer : std::runtime_error {
    // Also thrown for an oversized table entry and a camera id above 1; onDataRed catches it as
    // std::exception and sets DCE_DecodeFailed.
    ShortAnswer() : std::runtime_error("short answer") {}
};

std::string text(unsigned long v)
{
    return std::to_string(v);
}

SensorDesc::GuidPair guidFrom(std::uint32_t first, std::uint32_t second)
{
    return SensorDesc::GuidPair(first, second);
}

}  // namespace

SensorDataV2Coder::SensorDataV2Coder() : _packetSizes(kCategoryCount, 0)
{
    // A new coder can save in the newest layout before anything is read. The version must be set
    // before initStaticPacketSizes, which derives the size of category 15 from it.
    _nOutputVersion = _nClassVersion;
    initStaticPacketSizes();
}

// --- packet places -------------------------------------------------------

void SensorDataV2Coder::initStaticPacketSizes()
{
    // The last category, the mesh maps, varies in length, so it gets no size here; it becomes
    // known from its table entry or from a save.
    for (unsigned int c = 0; c + 1 < kCategoryCount; ++c) {
        _packetSizes[c] = kFixedSizes[c];
        _sizeKnown.set(c);
    }
    // Either version at 8 or below selects the shorter 10-value packet. This runs again when a
    // version changes, because a wrong size here would shift the packets after category 15.
    const bool inputOld = _nInputVersion != kUnknownVersion && _nInputVersion <= 8;
    const bool outputOld = _nOutputVersion != kUnknownVersion && _nOutputVersion <= 8;
    if (inputOld || outputOld) _packetSizes[SDC_TemperatureCompensation] = kArray10Size;
}

// The size table is addressed by category number alone, so category 3 has its entry at 4 * 3 = 12.
// A packet's place depends on the sizes before it: for category 3 that is 84 + 2 + 1 + 1 = 88.
// Those sizes must be known first; an unknown one counts as the 0 the constructor put in.
unsigned int SensorDataV2Coder::getPacketOffset(DataType type, SensorDataCategory c) const
{
    if (static_cast<unsigned int>(c) >= kCategoryCount) SENSOR_THROW("invalid data category");
    if (type == DT_DataSize) {
        if (c == SDC_VersionId)
            SENSOR_THROW("version id packet size information is not stored in memory");
        return 4 * c;
    }
    // The version id is the one packet outside the data area, so it can be found before a size or
    // layout is known.
    if (c == SDC_VersionId) return 0;
    unsigned int offset = kDataStart;
    for (unsigned int k = 0; k < static_cast<unsigned int>(c); ++k) offset += _packetSizes[k];
    return offset;
}

unsigned int SensorDataV2Coder::getPacketSz(DataType type, SensorDataCategory c) const
{
    if (static_cast<unsigned int>(c) >= kCategoryCount) SENSOR_THROW("invalid data category");
    if (type == DT_DataSize) {
        if (c == SDC_VersionId)
            SENSOR_THROW("version id packet size information is not stored in memory");
        return 4;
    }
    return _packetSizes[c];
}

// --- queue ---------------------------------------------------------------

bool SensorDataV2Coder::readDataSizeIfNecessary(SensorDataCategory c)
{
    // Puts a table read in front of the queue for each unknown size up to and including c, since
    // the packet's place needs the sizes before it and its length needs its own. With categories 0
    // to 19 fixed, this asks for one entry, that of the mesh maps.
    bool added = false;
    for (unsigned int k = 0; k <= static_cast<unsigned int>(c); ++k)
        if (!_sizeKnown.test(k)) {
            _operations.emplace_front(SER_ReadDataSize, static_cast<SensorDataCategory>(k));
            added = true;
        }
    return added;
}

bool SensorDataV2Coder::readDataOffsetIfNecessary(SensorDataCategory c)
{
    return readDataSizeIfNecessary(c);
}

// Categories already decoded are left out, so a repeated readAll fetches just what is missing, for
// instance after a read that broke off.
void SensorDataV2Coder::addReadOpIfNecessary(SensorDataCategory c)
{
    if (!_red.test(c)) _operations.emplace_back(SER_Read, c);
}

// Starts one transfer and returns; the operation stays at the front of the queue until its answer
// removes it, and a queue that is not empty marks the coder as busy. Calling this while a transfer
// runs would start the same operation twice.
void SensorDataV2Coder::processOperationsLeft()
{
    while (!_operations.empty()) {
        // A copy, because the queue is changed below and by an answer that may arrive inside the
        // handler call.
        const Operation op = _operations.front();
        switch (op.first) {
            case SER_Save: {
                // The table entry is queued before the packet is written: an answer from within
                // save removes the front and goes on with whatever stands behind it. The entry
                // itself is coded later, when save has stored the new size. The version id has no
                // entry.
                if (op.second != SDC_VersionId)
                    _operations.insert(_operations.begin() + 1,
                                       Operation(SER_SaveDataSize, op.second));
                save(op.second, _pendingDesc, _pendingCamData);
                return;
            }
            case SER_Read:
                // When table reads were put in front, the loop starts again with them; this read
                // is tried once more after their answers.
                if (readDataOffsetIfNecessary(op.second)) continue;
                read(op.second);
                return;
            case SER_SaveDataSize:
                // save has set this size from the bytes it coded, so the table matches the packet
                // just written.
                saveDataSize(op.second, _packetSizes[op.second]);
                return;
            case SER_ReadDataSize:
                readDataSize(op.second);
                return;
        }
        SENSOR_THROW("invalid serialization mode");
    }
}

void SensorDataV2Coder::read(SensorDataCategory c)
{
    const unsigned int offset = getPacketOffset(DT_Data, c);
    const unsigned int size = getPacketSz(DT_Data, c);
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV2Coder::read(" << c << ")");
    LOG4CPLUS_TRACE(g_sensorLogger, "  DataHandler::read(nPacketOffset=" << offset << ", nPacketSz="
                                                                         << size << ")");
    _pDataHandler->read(offset, size);
}

void SensorDataV2Coder::readDataSize(SensorDataCategory c)
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV2Coder::readDataSize(" << c << ")");
    _pDataHandler->read(getPacketOffset(DT_DataSize, c), 4);
}

// Codes one category from the data passed in and writes it at its place. The size is noted before
// the write, both for the table entry that follows and for the offsets of later categories.
void SensorDataV2Coder::save(SensorDataCategory c, const SensorDesc& d, const CamData& data)
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV2Coder::save(" << c << ")");
    Bytes out;
    switch (c) {
        case SDC_VersionId:
            saveVersionId(out);
            break;
        case SDC_ProductVersion:
            saveProductVersion(d, out);
            break;
        case SDC_HdwVersion:
            saveHdwVersion(d, out);
            break;
        case SDC_SensorId:
            saveSensorId(d, out);
            break;
        case SDC_StereoCamId:
            saveStereoCamId(out);
            break;
        case SDC_OtherCamGUID:
            saveOtherCamGUID(d, out);
            break;
        case SDC_CamVideoCfg:
            saveCamVideoCfg(data, out);
            break;
        case SDC_CamIntrinsicFactory:
            saveCamIntrinsicFactory(data, out);
            break;
        case SDC_CamOpticalCenterUser:
            saveCamOpticalCenterUser(data, out);
            break;
        case SDC_CamFilterModel:
            saveCamFilterModel(data, out);
            break;
        case SDC_FactoryTx:
            saveTx(d, true, out);
            break;
        case SDC_UserTx:
            saveTx(d, false, out);
            break;
        case SDC_CalibVolume:
            saveCalibVolume(d, out);
            break;
        case SDC_SensorFlags:
            saveSensorFlags(d, out);
            break;
        case SDC_TempCorFuncParams:
            saveTempCorFuncParams(d, out);
            break;
        case SDC_TemperatureCompensation:
            // Category 15 has two contents: from version 9 an 11-value model kept in the
            // description, up to version 8 ten values kept with the camera. An unknown input
            // version takes the newer form.
            if (_nOutputVersion > 8 || _nInputVersion == kUnknownVersion)
                saveTemperature3DCompensation(d, out);
            else
                saveTemperatureCompensation(data, out);
            break;
        case SDC_LastUserAccess:
            saveLastUserAccess(d, out);
            break;
        case SDC_TrajChecksum:
            saveTrajChecksum(d, out);
            break;
        case SDC_CamStrobeDurations:
            saveCamStrobeDurations(data, out);
            break;
        case SDC_WarpMeshChecksum:
            saveWarpMeshChecksum(data, out);
            break;
        case SDC_WarpMeshMaps:
            saveWarpMeshMaps(data, out);
            break;
        default:
            SENSOR_THROW("invalid data category");
    }
    _packetSizes[c] = static_cast<std::uint32_t>(out.size());
    _sizeKnown.set(c);
    const unsigned int offset = getPacketOffset(DT_Data, c);
    const unsigned int size = static_cast<unsigned int>(out.size());
    LOG4CPLUS_TRACE(g_sensorLogger,
                    "  DataHandler::save(packetOffset=" << offset << ", packetSz=" << size << ")");
    // At least one byte is allocated, so an empty packet still goes out with a pointer that is not
    // null, with size 0.
    boost::shared_array<unsigned char> bytes(new unsigned char[out.size() ? out.size() : 1]);
    std::copy(out.begin(), out.end(), bytes.get());
    _pDataHandler->save(offset, size, bytes);
}

void SensorDataV2Coder::saveDataSize(SensorDataCategory c, unsigned int size)
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV2Coder::saveDataSize(" << c << ")");
    // Guards against writing a table entry nobody has set; in the queue the save of the packet
    // comes first and sets the flag.
    if (!_sizeKnown.test(c)) SENSOR_THROW("data size not initialized");
    const unsigned int offset = getPacketOffset(DT_DataSize, c);
    boost::shared_array<unsigned char> bytes(new unsigned char[4]);
    unsigned char* cursor = bytes.get();
    ::toRawData(static_cast<std::uint32_t>(size), cursor);
    LOG4CPLUS_TRACE(g_sensorLogger,
                    "  DataHandler::save(packetOffset=" << offset << ", packetSz=" << 4 << ")");
    _pDataHandler->save(offset, 4, bytes);
}

// --- answers -------------------------------------------------------------

void SensorDataV2Coder::runQueue()
{
    // Used from the answers, where no caller is waiting for an exception: an Error is reported
    // through failCoding and the callback. The public calls readVersion and readAll start the
    // queue directly and let it reach their caller.
    try {
        processOperationsLeft();
    } catch (const Error&) {
        failCoding();
    }
}

void SensorDataV2Coder::endRead(bool ok)
{
    // Emptied before the callback, since a non-empty queue would make a new read or save started
    // from within onAllRed throw.
    _operations.clear();
    _bSaving = false;
    if (_pCB)
        _pCB->onAllRed(ok);
    else
        LOG4CPLUS_WARN(g_sensorLogger, "SensorDataV2Coder::onDataRed(): no CB defined");
}

void SensorDataV2Coder::endSave(bool ok)
{
    _operations.clear();
    _bSaving = false;
    // The pending copies become the held data for a failed save too; ok goes to the callback. This
    // is done before the callback, which may look at the held data or start another save.
    _sensorDesc = _pendingDesc;
    _cameraData = _pendingCamData;
    if (_pCB)
        _pCB->onSaved(ok);
    else
        LOG4CPLUS_WARN(g_sensorLogger, "SensorDataV2Coder::onDataSaved() no CB defined");
}

// Takes the answer to the operation at the front. A version or camera id answer queues the next
// stage through queueReads, so readVersion also goes on to the other categories not yet read;
// other answers continue with what is queued. The callback comes when nothing is left or something
// failed.
void SensorDataV2Coder::onDataRed(bool ok, unsigned long /*offset*/, unsigned long size,
                                  unsigned char* bytes)
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV2Coder received onDataRed()");
    if (_operations.empty())
        SENSOR_THROW("SensorDataV2Coder::onDataRed called, and yet R/W operations queue is empty!");
    const Operation op = _operations.front();
    const bool isRead = op.first == SER_Read || op.first == SER_ReadDataSize;
    bool success = ok && isRead;
    if (success) {
        // Removed before decoding, because readRawData may put a save of the access date in front;
        // removing afterwards would drop that one.
        _operations.pop_front();
        try {
            readRawData(op, bytes, size);
        } catch (const std::exception&) {
            LOG4CPLUS_ERROR(g_sensorLogger,
                            "SensorDataV2Coder::onDataRed(): Could not decode stream");
            _eError = DCE_DecodeFailed;
            success = false;
        }
        // The version answer itself passes, and an old version is refused with the next packet.
        // With version 5 stored, one more packet is fetched, then 5 < 6 ends the read.
        if (success && op.second != SDC_VersionId && _nInputVersion != kUnknownVersion &&
            _nInputVersion < kFirstReadableVersion) {
            LOG4CPLUS_ERROR(g_sensorLogger,
                            "SensorDataV2Coder::onDataRed(): invalid version id (equals to "
                                << _nInputVersion << "; >=6 expected)");
            _eError = DCE_BadVersion;
            success = false;
        }
        if (success) {
            if (op.first == SER_Read &&
                (op.second == SDC_VersionId || op.second == SDC_StereoCamId)) {
                if (queueReads()) {
                    runQueue();
                    return;
                }
            } else if (!_operations.empty()) {
                runQueue();
                return;
            }
        }
    } else {
        _eError = DCE_HandlerFailed;
        // The layout is unknown after a failed version read, so no save may go on using an earlier
        // version; the save methods throw on kUnknownVersion.
        if (op.second == SDC_VersionId) {
            _nInputVersion = kUnknownVersion;
            _nOutputVersion = kUnknownVersion;
        }
    }
    if (_bSaving)
        endSave(success);  // an answer that belongs to no read
    else
        endRead(success);
}

// Confirms a packet or table entry and continues the queue. Nothing is decoded from the answer;
// the pending copies hold what was written and endSave takes them over.
void SensorDataV2Coder::onDataSaved(bool ok, unsigned long /*offset*/, unsigned long /*size*/,
                                    unsigned char* /*bytes*/)
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV2Coder received onDataSaved()");
    if (_operations.empty())
        SENSOR_THROW(
            "SensorDataV2Coder::onDataSaved called, and yet R/W operations queue is empty!");
    const Operation op = _operations.front();
    const bool isSave = op.first == SER_Save || op.first == SER_SaveDataSize;
    if (ok && isSave) {
        _operations.pop_front();
        // The stored data now has the output version. Sizes and the choice for category 15 depend
        // on the input version, so both are brought in line before the next packet is coded.
        if (_nOutputVersion != _nInputVersion) {
            _nInputVersion = _nOutputVersion;
            initStaticPacketSizes();
        }
        if (!_operations.empty()) {
            runQueue();
            return;
        }
    } else {
        _eError = DCE_HandlerFailed;
        _operations.clear();
    }
    // The write of a new access date inside a read ends that read.
    if (_bSaving)
        endSave(ok && isSave);
    else
        endRead(ok && isSave);
}

// Ends the operation when a packet cannot be coded or a version is refused. Without _bSaving a
// read was running, for instance one that was writing a new access date, so onAllRed gets the
// failure.
void SensorDataV2Coder::failCoding()
{
    // Both tables are indexed by _eSaveKind and must keep the order of the SaveKind values.
    static const char* const kCouldNot[] = {
        "SensorDataV2Coder::save(SensorDesc) Could not code stream",
        "SensorDataV2Coder::save(CamData): Could not code stream",
        "SensorDataV2Coder::save(All) Could not code stream",
        "SensorDataV2Coder::saveUserTx() Could not code stream"};
    static const char* const kNoCB[] = {"SensorDataV2Coder::save(SensorDesc) no CB defined",
                                        "SensorDataV2Coder::save(CamData): no CB defined",
                                        "SensorDataV2Coder::save(All) no CB defined",
                                        "SensorDataV2Coder::saveUserTx() no CB defined"};
    _eError = DCE_CodeFailed;
    if (!_bSaving) {
        LOG4CPLUS_ERROR(g_sensorLogger, "SensorDataV2Coder::onDataRed(): Could not code stream");
        endRead(false);
        return;
    }
    LOG4CPLUS_ERROR(g_sensorLogger, kCouldNot[_eSaveKind]);
    _operations.clear();
    _bSaving = false;
    _sensorDesc = _pendingDesc;
    _cameraData = _pendingCamData;
    if (_pCB)
        _pCB->onSaved(false);
    else
        LOG4CPLUS_WARN(g_sensorLogger, kNoCB[_eSaveKind]);
}

// --- decoding ------------------------------------------------------------

void SensorDataV2Coder::readRawData(const Operation& op, unsigned char* bytes, unsigned long size)
{
    // Decodes one answer: a table entry sets a size, a packet goes to the reader of its category.
    // A throw below leaves the _red bit as it was, so a packet not decoded before is asked for
    // again by the next readAll.
    const SensorDataCategory c = op.second;
    if (op.first == SER_ReadDataSize) {
        if (size < 4 || !bytes) throw ShortAnswer();
        unsigned char* cursor = bytes;
        std::uint32_t value = 0;
        ::fromRawData(cursor, value);
        // A damaged entry must not ask for more than any camera memory holds.
        if (value > kMaxPackedMeshBytes) throw ShortAnswer();
        LOG4CPLUS_TRACE(g_sensorLogger,
                        "data size read for category " << c << ": equals to " << value);
        _packetSizes[c] = value;
        _sizeKnown.set(c);
        return;
    }
    const unsigned int needed = _packetSizes[c];
    // A longer answer is accepted and the extra bytes ignored; a null pointer passes just for a
    // packet of 0 bytes.
    if (size < needed || (needed > 0 && !bytes)) throw ShortAnswer();
    switch (c) {
        case SDC_VersionId:
            readVersionId(bytes);
            break;
        case SDC_ProductVersion:
            readProductVersion(bytes);
            break;
        case SDC_HdwVersion:
            readHdwVersion(bytes);
            break;
        case SDC_SensorId:
            readSensorId(bytes);
            break;
        case SDC_StereoCamId:
            readStereoCamId(bytes);
            break;
        case SDC_OtherCamGUID:
            readOtherCamGUID(bytes);
            break;
        case SDC_CamVideoCfg:
            readCamVideoCfg(bytes);
            break;
        case SDC_CamIntrinsicFactory:
            readCamIntrinsicFactory(bytes);
            break;
        case SDC_CamOpticalCenterUser:
            readCamOpticalCenterUser(bytes);
            break;
        case SDC_CamFilterModel:
            readCamFilterModel(bytes);
            break;
        case SDC_FactoryTx:
            readTx(bytes, true);
            break;
        case SDC_UserTx:
            readTx(bytes, false);
            break;
        case SDC_CalibVolume:
            readCalibVolume(bytes);
            break;
        case SDC_SensorFlags:
            readSensorFlags(bytes);
            break;
        case SDC_TempCorFuncParams:
            readTempCorFuncParams(bytes);
            break;
        case SDC_TemperatureCompensation:
            if (_nInputVersion > 8)  // unknown counts as above
                readTemperature3DCompensation(bytes);
            else
                readTemperatureCompensation(bytes);
            break;
        case SDC_LastUserAccess:
            readLastUserAccess(bytes);
            break;
        case SDC_TrajChecksum:
            readTrajChecksum(bytes);
            break;
        case SDC_CamStrobeDurations:
            readCamStrobeDurations(bytes);
            break;
        case SDC_WarpMeshChecksum:
            readWarpMeshChecksum(bytes);
            break;
        case SDC_WarpMeshMaps:
            readWarpMeshMaps(bytes, needed);
            break;
        default:
            SENSOR_THROW("invalid data category");
    }
    _red.set(c);
}

void SensorDataV2Coder::readVersionId(unsigned char* bytes)
{
    unsigned short v = 0;
    ::fromRawData(bytes, v);
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV2Coder::readVersionId; versionId=" << v);
    // The output version follows what is stored, so later saves keep the layout unless
    // setOutputVersion is called. The sizes must be redone at once, before an offset beyond
    // category 15 is worked out.
    _nInputVersion = v;
    _nOutputVersion = v;
    initStaticPacketSizes();
}

void SensorDataV2Coder::readProductVersion(unsigned char* bytes)
{
    unsigned char v = 0;
    ::fromRawData(bytes, v);
    LOG4CPLUS_TRACE(g_sensorLogger,
                    "SensorDataV2Coder::readProductVersion: productVersion=" << unsigned(v));
    _sensorDesc.setProduct(v);
}

void SensorDataV2Coder::readHdwVersion(unsigned char* bytes)
{
    unsigned char v = 0;
    ::fromRawData(bytes, v);
    LOG4CPLUS_TRACE(g_sensorLogger,
                    "SensorDataV2Coder::readHdwVersion: hdwVersion=" << unsigned(v));
    _sensorDesc.setHdwVersion(v);
}

void SensorDataV2Coder::readSensorId(unsigned char* bytes)
{
    std::uint32_t v = 0;
    ::fromRawData(bytes, v);
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV2Coder::readSensorId: sensorId=" << v);
    _sensorDesc.setId(v);
}

void SensorDataV2Coder::readStereoCamId(unsigned char* bytes)
{
    unsigned char v = 0;
    ::fromRawData(bytes, v);
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV2Coder::readSensorId: stereoCamId=" << unsigned(v));
    // Only cameras 0 and 1 exist: another value is damaged data.
    if (v > 1) throw ShortAnswer();
    _nStereoCamId = v;
}

void SensorDataV2Coder::readOtherCamGUID(unsigned char* bytes)
{
    // The call for first moves bytes on, so the second call takes the next four of the 8 bytes.
    std::uint32_t first = 0, second = 0;
    ::fromRawData(bytes, first);
    ::fromRawData(bytes, second);
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV2Coder::readOtherCamGUID: guid="
                                        << su::CamGUID(first, second).to_string());
    // This camera stores the GUID of its partner, so the slot depends on the camera id; queueReads
    // fetches that id first.
    _sensorDesc.setCamGuid(static_cast<CamIdx>(otherCamera()), guidFrom(first, second));
}

void SensorDataV2Coder::readCamVideoCfg(unsigned char* bytes)
{
    // Decoded into a local first: on a bad check word the held settings stay as they are and the
    // whole read ends with DCE_DecodeFailed.
    VideoCamCfg cfg;
    if (!fromRawData(bytes, cfg))
        SENSOR_THROW("SensorDataV2Coder::readCamVideoCfg; bad cam video cfg checksum");
    _cameraData.setVideoCfg(cfg);
}

void SensorDataV2Coder::readCamIntrinsicFactory(unsigned char* bytes)
{
    boost::array<double, 15> v;
    fromRawData(bytes, v);  // taken whatever the check word
    _cameraData.setFactoryCamCorr(v);
}

void SensorDataV2Coder::readCamOpticalCenterUser(unsigned char* bytes)
{
    boost::tuples::tuple<double, double> v;
    fromRawData(bytes, v);
    _cameraData.setUserCamParam(v);
}

void SensorDataV2Coder::readCamFilterModel(unsigned char* bytes)
{
    boost::array<double, 5> v;
    fromRawData(bytes, v);
    _cameraData.setFilter(v);
}

void SensorDataV2Coder::readTx(unsigned char* bytes, bool factory)
{
    boost::array<double, 6> tx;
    // Starts from the held date, so that remains if the decoder does not set a new one.
    boost::posix_time::ptime date =
        factory ? _sensorDesc.getFactoryTxDate() : _sensorDesc.getUserTxDate();
    double t0 = 0.0, t1 = 0.0;
    bool compensated = false;
    if (!fromRawData(bytes, tx, date, t0, t1, compensated))
        SENSOR_THROW(std::string("SensorDataV2Coder::readTx; bad ") +
                     (factory ? "Factory" : "User") + " Tx checksum");
    // Reached after the check word matched, so the transform, its date and the temperatures change
    // together or not at all.
    if (factory) {
        _sensorDesc.setFactoryTx(tx);
        _sensorDesc.setFactoryTxDate(date);
        _sensorDesc.setFactoryTxTemperatures(t0, t1);
        _sensorDesc.setFactoryTxTempCompensated(compensated);
    } else {
        _sensorDesc.setUserTx(tx);
        _sensorDesc.setUserTxDate(date);
        _sensorDesc.setUserTxTemperatures(t0, t1);
        _sensorDesc.setUserTxTempCompensated(compensated);
    }
}

void SensorDataV2Coder::readCalibVolume(unsigned char* bytes)
{
    boost::array<double, 10> v;
    if (!fromRawData(bytes, v))
        SENSOR_THROW("SensorDataV2Coder::readCalibVolume; Bad calib volumechecksum");
    _sensorDesc.setCalibVolume(v);
}

void SensorDataV2Coder::readSensorFlags(unsigned char* bytes)
{
    std::bitset<32> v;
    if (!fromRawData(bytes, v))
        SENSOR_THROW("SensorDataV2Coder::readSensorFlags; Bad sensor flags checksum");
    _sensorDesc.setFlags(v);
}

void SensorDataV2Coder::readTempCorFuncParams(unsigned char* bytes)
{
    boost::tuples::tuple<double, double> v;
    if (!fromRawData(bytes, v))
        SENSOR_THROW("SensorDataV2Coder::readTempCorFuncParams; Bad conversion params checksum");
    _sensorDesc.setTemperatureConversion(v);
}

void SensorDataV2Coder::readTemperature3DCompensation(unsigned char* bytes)
{
    boost::array<double, 11> v;
    if (!fromRawData(bytes, v))
        SENSOR_THROW(
            "SensorDataV2Coder::readTemperature3DCompensation; Bad temperature "
            "compensation params checksum");
    _sensorDesc.set3DTemperatureCorr(v);
}

void SensorDataV2Coder::readTemperatureCompensation(unsigned char* bytes)
{
    boost::array<double, 10> v;
    if (!fromRawData(bytes, v))
        SENSOR_THROW(
            "SensorDataV2Coder::readTemperatureCompensation; Bad temperature "
            "compensation params checksum");
    _cameraData.setCCDTemperatureCorr(v);
}

void SensorDataV2Coder::readLastUserAccess(unsigned char* bytes)
{
    boost::posix_time::ptime v = _sensorDesc.getLastUserAccess();
    if (!fromRawData(bytes, v)) SENSOR_THROW("SensorDataV2Coder::readLastUserAccess; bad checksum");
    _sensorDesc.setLastUserAccess(v);
    if (!_bUpdateLastAccessOnRead) return;
    const boost::posix_time::ptime now = osc::oisUniversalNow();
    // A stored date equal to now or ahead of it is kept. Otherwise the save goes to the front,
    // with _bSaving still false, so the read carries on after it and ends through endRead.
    if (v < now) {
        // The new access date is written before the remaining reads; the
        // description held keeps the date read.
        _pendingDesc = _sensorDesc;
        _pendingDesc.setLastUserAccess(now);
        _operations.emplace_front(SER_Save, SDC_LastUserAccess);
    }
}

void SensorDataV2Coder::readTrajChecksum(unsigned char* bytes)
{
    unsigned short v = 0;
    ::fromRawData(bytes, v);
    _sensorDesc.setTrajectoryCheksum(v);
}

void SensorDataV2Coder::readCamStrobeDurations(unsigned char* bytes)
{
    unsigned short v = 0;
    ::fromRawData(bytes, v);
    _cameraData.setStrobeFlashDuration(v);
}

void SensorDataV2Coder::readWarpMeshChecksum(unsigned char* bytes)
{
    unsigned short v = 0;
    ::fromRawData(bytes, v);
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV2Coder::readWarpMeshChecksum: cheksum=" << v);
    _nReadResChecksum = v;
    // Equal checksums are taken to mean that the meshes given by setKnownResiduals are the stored
    // ones, so the maps need not be read. Otherwise their read goes to the back, and
    // processOperationsLeft fetches the size entry before it.
    if (v != _nKnownResChecksum && !_red.test(SDC_WarpMeshMaps))
        _operations.emplace_back(SER_Read, SDC_WarpMeshMaps);
}

void SensorDataV2Coder::readWarpMeshMaps(unsigned char* bytes, unsigned int length)
{
    boost::shared_ptr<rc::RegularMesh> u, v;
    fromRawData(bytes, length, u, v);
    // Both meshes or neither: with one missing the held pair stays and the two flags tell that
    // nothing was loaded.
    _bMapsLoaded = u && v;
    if (_bMapsLoaded) {
        _cameraData.setResidualMeshU(u);
        _cameraData.setResidualMeshV(v);
    }
    _bResidualsLoaded = _bMapsLoaded;
}

// --- coding --------------------------------------------------------------

void SensorDataV2Coder::saveVersionId(Bytes& out) const
{
    // The output version is written, not the one read; this packet is what makes stored data
    // change version.
    talvik::toRawData(static_cast<unsigned short>(_nOutputVersion), out);
}

void SensorDataV2Coder::saveProductVersion(const SensorDesc& d, Bytes& out) const
{
    talvik::toRawData(d.getProduct(), out);
}

void SensorDataV2Coder::saveHdwVersion(const SensorDesc& d, Bytes& out) const
{
    talvik::toRawData(d.getHdwVersion(), out);
}

void SensorDataV2Coder::saveSensorId(const SensorDesc& d, Bytes& out) const
{
    talvik::toRawData(d.getId(), out);
}

void SensorDataV2Coder::saveStereoCamId(Bytes& out) const
{
    talvik::toRawData(static_cast<unsigned char>(_nStereoCamId), out);
}

void SensorDataV2Coder::saveOtherCamGUID(const SensorDesc& d, Bytes& out) const
{
    // The same slot readOtherCamGUID fills, written in the same order, first word then second.
    const SensorDesc::GuidPair g = d.getCamGuid(static_cast<CamIdx>(otherCamera()));
    talvik::toRawData(g.get<0>(), out);
    talvik::toRawData(g.get<1>(), out);
}

void SensorDataV2Coder::saveCamVideoCfg(const CamData& c, Bytes& out) const
{
    talvik::toRawData(c.getVideoCfg(), out);
}

void SensorDataV2Coder::saveCamIntrinsicFactory(const CamData& c, Bytes& out) const
{
    talvik::toRawData(c.getFactoryCamCorr(), out);
}

void SensorDataV2Coder::saveCamOpticalCenterUser(const CamData& c, Bytes& out) const
{
    talvik::toRawData(c.getUserCamParam(), out);
}

void SensorDataV2Coder::saveCamFilterModel(const CamData& c, Bytes& out) const
{
    talvik::toRawData(c.getFilter(), out);
}

void SensorDataV2Coder::saveTx(const SensorDesc& d, bool factory, Bytes& out) const
{
    // Temperatures go out in the order camera 0, camera 1, which is how readTx takes them back as
    // t0 and t1.
    if (factory)
        talvik::toRawData(
            d.getFactoryTx(), d.getFactoryTxDate(), d.getFactoryTxCamTemperature(CamIdx0),
            d.getFactoryTxCamTemperature(CamIdx1), d.isFactoryTxTempCompensated(), out);
    else
        talvik::toRawData(d.getUserTx(), d.getUserTxDate(), d.getUserTxCamTemperature(CamIdx0),
                          d.getUserTxCamTemperature(CamIdx1), d.isUserTxTempCompensated(), out);
}

void SensorDataV2Coder::saveCalibVolume(const SensorDesc& d, Bytes& out) const
{
    talvik::toRawData(d.getCalibVolume(), out);
}

void SensorDataV2Coder::saveSensorFlags(const SensorDesc& d, Bytes& out) const
{
    talvik::toRawData(d.getFlags(), out);
}

void SensorDataV2Coder::saveTempCorFuncParams(const SensorDesc& d, Bytes& out) const
{
    talvik::toRawData(d.getTemperatureConversion(), out);
}

void SensorDataV2Coder::saveTemperature3DCompensation(const SensorDesc& d, Bytes& out) const
{
    talvik::toRawData(d.getTemperature3DModel(), out);
}

void SensorDataV2Coder::saveTemperatureCompensation(const CamData& c, Bytes& out) const
{
    talvik::toRawData(c.getCCDTemperatureCorr(), out);
}

void SensorDataV2Coder::saveLastUserAccess(const SensorDesc& d, Bytes& out) const
{
    talvik::toRawData(d.getLastUserAccess(), out);
}

void SensorDataV2Coder::saveTrajChecksum(const SensorDesc& d, Bytes& out) const
{
    talvik::toRawData(d.getTrajectoryChecksum(), out);
}

void SensorDataV2Coder::saveCamStrobeDurations(const CamData& c, Bytes& out) const
{
    talvik::toRawData(c.getStrobeFlashDuration(), out);
}

void SensorDataV2Coder::saveWarpMeshChecksum(const CamData& c, Bytes& out) const
{
    // Comes from the same CamData as the maps, so a later read can compare it with the checksum of
    // known meshes and skip them.
    talvik::toRawData(c.getResidualsChecksum(), out);
}

void SensorDataV2Coder::saveWarpMeshMaps(const CamData& c, Bytes& out) const
{
    talvik::toRawData(c.getResidualMeshU(), c.getResidualMeshV(), out);
}

// --- public operations ---------------------------------------------------

void SensorDataV2Coder::setOutputVersion(unsigned short version)
{
    // Versions below 6 pass here but are refused at the save, which then ends with onSaved(false)
    // and DCE_CodeFailed.
    if (version > _nClassVersion)
        SENSOR_THROW("SensorDataV2Coder::setOutputVersion() unhandled version : " + text(version));
    _nOutputVersion = version;
    initStaticPacketSizes();
}

const CamData& SensorDataV2Coder::getCameraData(CamIdx /*idx*/) const
{
    // One camera's memory is handled by this coder, so there is a single CamData and the index
    // makes no difference.
    return _cameraData;
}

void SensorDataV2Coder::setStereoCamId(su::StereoCamId id)
{
    _nStereoCamId = id;
    // Marked as read, so queueReads does not fetch the id and the given one stands. The value is
    // not limited to 0 and 1 as in readStereoCamId; save(CamData) accepts 2 with any index.
    _red.set(SDC_StereoCamId);
}

su::StereoCamId SensorDataV2Coder::getStereoCamId() const
{
    if (!_red.test(SDC_StereoCamId)) SENSOR_THROW("stereo cam id not initialized");
    return static_cast<su::StereoCamId>(_nStereoCamId);
}

void SensorDataV2Coder::setKnownResiduals(const CamData& data)
{
    // The meshes are also put into the held camera data, because they will not be decoded when the
    // stored checksum matches.
    _cameraData.setResidualMeshU(data.getResidualMeshU());
    _cameraData.setResidualMeshV(data.getResidualMeshV());
    _nKnownResChecksum = _cameraData.getResidualsChecksum();
}

// Works in stages, one packet each for version and camera id, since what follows depends on both.
// onDataRed calls this again after those answers.
bool SensorDataV2Coder::queueReads()
{
    if (!_red.test(SDC_VersionId)) {
        _operations.emplace_back(SER_Read, SDC_VersionId);
        return true;
    }
    if (!_red.test(SDC_StereoCamId)) {
        _operations.emplace_back(SER_Read, SDC_StereoCamId);
        return true;
    }
    const bool newModel = _nInputVersion > 8;
    const std::size_t before = _operations.size();
    // Data shared by the pair is read from camera 0. With nothing read but version and id, camera
    // 0 in version 9 queues 7 + 1 + 2 + 3 + 4 + 1 = 18 packets and camera 1 queues 3 + 4 + 1 = 8.
    if (_nStereoCamId == 0) {
        for (SensorDataCategory c : {SDC_ProductVersion, SDC_HdwVersion, SDC_FactoryTx, SDC_UserTx,
                                     SDC_CalibVolume, SDC_SensorFlags, SDC_TempCorFuncParams})
            addReadOpIfNecessary(c);
        if (newModel) addReadOpIfNecessary(SDC_TemperatureCompensation);
        addReadOpIfNecessary(SDC_LastUserAccess);
        addReadOpIfNecessary(SDC_TrajChecksum);
    }
    if (_nStereoCamId == 0 || _nStereoCamId == 1)
        for (SensorDataCategory c : {SDC_SensorId, SDC_OtherCamGUID, SDC_CamOpticalCenterUser})
            addReadOpIfNecessary(c);
    for (SensorDataCategory c :
         {SDC_CamVideoCfg, SDC_CamStrobeDurations, SDC_CamIntrinsicFactory, SDC_CamFilterModel})
        addReadOpIfNecessary(c);
    if (!newModel) addReadOpIfNecessary(SDC_TemperatureCompensation);
    // Queued last; its answer decides if the maps are read at all.
    addReadOpIfNecessary(SDC_WarpMeshChecksum);
    return _operations.size() > before;
}

void SensorDataV2Coder::readVersion()
{
    LOG4CPLUS_DEBUG(g_sensorLogger, "SensorDataV2Coder::readVersion");
    if (!_pDataHandler) SENSOR_THROW("SensorDataV2Coder::readVersion: no DH pointer defined!");
    if (!_operations.empty())
        SENSOR_THROW("SensorDataV2Coder::readVersion: read/write operation is ongoing ");
    _bSaving = false;
    // Queued without a look at _red, so the version is read afresh even if it was read before.
    _operations.emplace_back(SER_Read, SDC_VersionId);
    processOperationsLeft();
}

void SensorDataV2Coder::readAll()
{
    LOG4CPLUS_DEBUG(g_sensorLogger, "SensorDataV2Coder::readAll");
    if (!_pDataHandler) SENSOR_THROW("SensorDataV2Coder::readAll: no DH pointer defined!");
    if (!_operations.empty())
        SENSOR_THROW("SensorDataV2Coder::readVersion: read/write operation is ongoing ");
    _bSaving = false;
    // With everything read already, onAllRed(true) comes from within this call.
    if (queueReads())
        processOperationsLeft();
    else
        endRead(true);
}

void SensorDataV2Coder::startSave(SaveKind kind)
{
    // Both marks are set before the queue starts, so the first answer, which may arrive inside the
    // call, finds endSave and the right messages. An Error passes to the calling save, which hands
    // it to failCoding.
    _bSaving = true;
    _eSaveKind = kind;
    processOperationsLeft();
}

// Merges a description into _pendingDesc field by field and queues its packets; used for camera 0,
// which stores them. Sensor id and camera GUIDs are left to the caller, because camera 1 saves
// those too.
void SensorDataV2Coder::takeDescription(const SensorDesc& desc, const char* logPrefix)
{
    SensorDesc& p = _pendingDesc;
    p.setProduct(desc.getProduct());
    p.setHdwVersion(desc.getHdwVersion());
    p.setFactoryTx(desc.getFactoryTx());
    p.setFactoryTxDate(desc.getFactoryTxDate());
    p.setFactoryTxTempCompensated(desc.isFactoryTxTempCompensated());
    p.setFactoryTxTemperatures(desc.getFactoryTxCamTemperature(CamIdx0),
                               desc.getFactoryTxCamTemperature(CamIdx1));
    p.setCalibVolume(desc.getCalibVolume());
    p.setUserTx(desc.getUserTx());
    p.setUserTxDate(desc.getUserTxDate());
    p.setTrajectoryCheksum(desc.getTrajectoryChecksum());
    // A description still at the default date gets the current time, so that date is not stored.
    p.setLastUserAccess(desc.getLastUserAccess() == SensorDesc::_defaultDate
                            ? osc::oisUniversalNow()
                            : desc.getLastUserAccess());
    p.setUserTxTempCompensated(desc.isUserTxTempCompensated());
    p.setUserTxTemperatures(desc.getUserTxCamTemperature(CamIdx0),
                            desc.getUserTxCamTemperature(CamIdx1));
    p.setFlags(desc.getFlags());
    p.setTemperatureConversion(desc.getTemperatureConversion());
    p.set3DTemperatureCorr(desc.getTemperature3DModel());
    for (SensorDataCategory c : {SDC_LastUserAccess, SDC_ProductVersion, SDC_HdwVersion,
                                 SDC_FactoryTx, SDC_UserTx, SDC_CalibVolume})
        queueSave(c);
    queueTrajChecksum(logPrefix, false);
    queueSave(SDC_SensorFlags);
    queueSave(SDC_TempCorFuncParams);
}

void SensorDataV2Coder::queueTrajChecksum(const char* logPrefix, bool withChecksum)
{
    // The packet is written from version 7 on; with output version 6 a changed checksum stays in
    // the pending data and then in the held data, but does not reach the camera.
    if (_nOutputVersion > 6) {
        if (withChecksum)
            LOG4CPLUS_DEBUG(g_sensorLogger, logPrefix << " Shall save SDC_TrajChecksum "
                                                      << _pendingDesc.getTrajectoryChecksum());
        else
            LOG4CPLUS_DEBUG(g_sensorLogger, logPrefix << " Shall save SDC_TrajChecksum ");
        queueSave(SDC_TrajChecksum);
    } else {
        LOG4CPLUS_DEBUG(
            g_sensorLogger,
            logPrefix << " Shall not save SDC_TrajChecksum  Version output is " << _nOutputVersion);
    }
}

void SensorDataV2Coder::save(const SensorDesc& desc)
{
    if (!_pDataHandler) SENSOR_THROW("SensorDataV2Coder::save(SensorDesc): no DH pointer defined!");
    if (_nOutputVersion == kUnknownVersion)
        SENSOR_THROW("SensorDataV2Coder::save(SensorDesc): version unknown ");
    if (_nStereoCamId != 0 && _nStereoCamId != 1) SENSOR_THROW("stereo cam id is not defined");
    if (!_operations.empty())
        SENSOR_THROW("SensorDataV2Coder::readVersion: read/write operation is ongoing ");
    // The checks above throw before any state changes; from here on a refusal goes through
    // failCoding to onSaved(false). Starting from the held data keeps fields this save does not
    // replace.
    _pendingDesc = _sensorDesc;
    _pendingCamData = _cameraData;
    _bSaving = true;
    _eSaveKind = SK_Desc;
    try {
        if (_nOutputVersion < 6 || _nOutputVersion > 9)
            SENSOR_THROW("SensorDataV2Coder::save(SensorDesc) incorrect version " +
                         text(_nOutputVersion));
        // Camera 0 in version 7 or later queues 12 packets in this save, camera 1 the last three.
        if (_nStereoCamId == 0) takeDescription(desc, "SensorDataV2Coder(desc)");
        _pendingDesc.setId(desc.getId());
        const CamIdx other = static_cast<CamIdx>(otherCamera());
        _pendingDesc.setCamGuid(other, desc.getCamGuid(other));
        queueSave(SDC_SensorId);
        queueSave(SDC_OtherCamGUID);
        queueSave(SDC_StereoCamId);
        startSave(SK_Desc);
    } catch (const Error&) {
        failCoding();
    }
}

void SensorDataV2Coder::save(CamIdx idx, const CamData& data)
{
    if (!_pDataHandler) SENSOR_THROW("SensorDataV2Coder::save(CamData): no DH pointer defined!");
    if (_nOutputVersion == kUnknownVersion)
        SENSOR_THROW("SensorDataV2Coder::save(CamData): version unknown ");
    // A coder set to camera 1 refuses data for camera 0, which would overwrite the wrong memory;
    // id 2 takes either index.
    if (_nStereoCamId != 2 && _nStereoCamId != static_cast<std::int32_t>(idx))
        SENSOR_THROW(
            "SensorDataV2Coder::save(CamData): camera idx different from current stereo camera id");
    if (!_operations.empty())
        SENSOR_THROW("SensorDataV2Coder::readVersion: read/write operation is ongoing ");
    _pendingDesc = _sensorDesc;
    _pendingCamData = _cameraData;
    _bSaving = true;
    _eSaveKind = SK_CamData;
    try {
        if (_nOutputVersion < 6 || _nOutputVersion > 9)
            SENSOR_THROW("SensorDataV2Coder::save(CamData): incorrect version " +
                         text(_nOutputVersion));
        _pendingCamData = data;
        queueSave(SDC_CamVideoCfg);
        // Strobe durations are saved from version 8, the camera's own temperature values up to
        // version 8, so version 8 is the one that writes both: 8 packets against 7 in the others.
        if (_nOutputVersion >= 8) queueSave(SDC_CamStrobeDurations);
        queueSave(SDC_CamIntrinsicFactory);
        queueSave(SDC_CamOpticalCenterUser);
        queueSave(SDC_CamFilterModel);
        if (_nOutputVersion <= 8) queueSave(SDC_TemperatureCompensation);
        queueSave(SDC_WarpMeshChecksum);
        // Last in memory as well, so maps of another length move no other packet.
        queueSave(SDC_WarpMeshMaps);
        startSave(SK_CamData);
    } catch (const Error&) {
        failCoding();
    }
}

void SensorDataV2Coder::save(const SensorDesc& desc, const CamData& cam0, const CamData& cam1)
{
    if (!_pDataHandler) SENSOR_THROW("SensorDataV2Coder::save(All): no DH pointer defined!");
    if (_nOutputVersion == kUnknownVersion)
        SENSOR_THROW("SensorDataV2Coder::save(All): version unknown ");
    // Needs the camera id read or set, but not a version read: the version id is written along
    // with the rest.
    if (!_red.test(SDC_StereoCamId)) SENSOR_THROW("stereo cam id is not initialized");
    if (!_operations.empty())
        SENSOR_THROW("SensorDataV2Coder::readVersion: read/write operation is ongoing ");
    _pendingDesc = _sensorDesc;
    _pendingCamData = _cameraData;
    _bSaving = true;
    _eSaveKind = SK_All;
    try {
        if (_nOutputVersion < 6 || _nOutputVersion > 9)
            SENSOR_THROW("SensorDataV2Coder::save(SensorDesc) incorrect version " +
                         text(_nOutputVersion));
        const CamData& used = _nStereoCamId == 0 ? cam0 : cam1;
        if (_nStereoCamId == 0) {
            takeDescription(desc, "SensorDataV2Coder(desc, data)");
            // The newer form goes out with camera 0 alone; the test for version 8 and below
            // further down covers the older form, so the category is queued once at most.
            if (_nOutputVersion > 8) queueSave(SDC_TemperatureCompensation);
        }
        if (_nStereoCamId == 0 || _nStereoCamId == 1) {
            _pendingDesc.setId(desc.getId());
            const CamIdx other = static_cast<CamIdx>(otherCamera());
            _pendingDesc.setCamGuid(other, desc.getCamGuid(other));
            _pendingCamData.setUserCamParam(used.getUserCamParam());
            queueSave(SDC_SensorId);
            queueSave(SDC_OtherCamGUID);
            queueSave(SDC_CamOpticalCenterUser);
        }
        _pendingCamData.setVideoCfg(used.getVideoCfg());
        _pendingCamData.setStrobeFlashDuration(used.getStrobeFlashDuration());
        _pendingCamData.setFactoryCamCorr(used.getFactoryCamCorr());
        _pendingCamData.setFilter(used.getFilter());
        _pendingCamData.setCCDTemperatureCorr(used.getCCDTemperatureCorr());
        _pendingCamData.setResidualMeshU(used.getResidualMeshU());
        _pendingCamData.setResidualMeshV(used.getResidualMeshV());
        queueSave(SDC_VersionId);
        queueSave(SDC_StereoCamId);
        queueSave(SDC_CamVideoCfg);
        if (_nOutputVersion >= 8) queueSave(SDC_CamStrobeDurations);
        queueSave(SDC_CamIntrinsicFactory);
        queueSave(SDC_CamFilterModel);
        if (_nOutputVersion <= 8) queueSave(SDC_TemperatureCompensation);
        queueSave(SDC_WarpMeshChecksum);
        queueSave(SDC_WarpMeshMaps);
        startSave(SK_All);
    } catch (const Error&) {
        failCoding();
    }
}

void SensorDataV2Coder::saveUserTx(boost::array<double, 6> tx, double cam0Temperature,
                                   double cam1Temperature, boost::array<double, 10> calibVolume,
                                   bool tempCompensated,
                                   boost::tuples::tuple<double, double> cam0UserParam,
                                   boost::tuples::tuple<double, double> cam1UserParam,
                                   unsigned short trajChecksum)
{
    if (!_pDataHandler) SENSOR_THROW("SensorDataV2Coder::saveUserTx: no DH pointer defined!");
    if (!_operations.empty())
        SENSOR_THROW("SensorDataV2Coder::readVersion: read/write operation is ongoing ");
    if (_nOutputVersion == kUnknownVersion)
        SENSOR_THROW("SensorDataV2Coder::saveUserTx: version unknown ");
    if (_nStereoCamId != 0 && _nStereoCamId != 1) SENSOR_THROW("stereo cam id is not defined");
    _pendingDesc = _sensorDesc;
    _pendingCamData = _cameraData;
    _bSaving = true;
    _eSaveKind = SK_UserTx;
    try {
        if (_nOutputVersion < 6 || _nOutputVersion > 9)
            SENSOR_THROW("SensorDataV2Coder::saveUserTx() incorrect version " +
                         text(_nOutputVersion));
        // The transform, volume and trajectory checksum belong to the pair and are stored in
        // camera 0; camera 1 writes just its own optical center.
        if (_nStereoCamId == 0) {
            _pendingDesc.setUserTx(tx);
            _pendingDesc.setUserTxTemperatures(cam0Temperature, cam1Temperature);
            _pendingDesc.setCalibVolume(calibVolume);
            _pendingDesc.setTrajectoryCheksum(trajChecksum);
            _pendingDesc.setUserTxTempCompensated(tempCompensated);
            // Local time for the transform date, universal time for the access date; the two must
            // not be compared with each other.
            _pendingDesc.setUserTxDate(osc::oisLocalNow());
            const boost::posix_time::ptime now = osc::oisUniversalNow();
            const boost::posix_time::ptime last = _pendingDesc.getLastUserAccess();
            // The access date is renewed if it is unset or older than now; a date ahead of the
            // clock is left alone, as in readLastUserAccess.
            if (_bUpdateLastAccessOnRead && (last == SensorDesc::_defaultDate || last < now)) {
                _pendingDesc.setLastUserAccess(now);
                queueSave(SDC_LastUserAccess);
            }
            queueSave(SDC_UserTx);
            queueSave(SDC_CalibVolume);
            queueTrajChecksum("SensorDataV2Coder", true);
        }
        _pendingCamData.setUserCamParam(_nStereoCamId == 0 ? cam0UserParam : cam1UserParam);
        queueSave(SDC_CamOpticalCenterUser);
        startSave(SK_UserTx);
    } catch (const Error&) {
        failCoding();
    }
}

}  // namespace talvik
