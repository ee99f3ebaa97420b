/*
 * Reads and writes the stored record of a first-generation sensor through an asynchronous data
 * handler. A read first fetches the two version bytes, then chains into the record whose span that
 * version gives, and onDataRed decodes the bytes straight into the held description and camera
 * data. A save codes its packets before any write, and the held data changes when onDataSaved
 * decodes the confirmed bytes again. The read action, the next action and the counts of running
 * transfers tie calls and answers together, so they must be set before the handler is called,
 * which may answer from within the call.
 */
#include "sensor/SensorDataV1Coder.h"

#include <log4cplus/loggingmacros.h>

#include <boost/shared_array.hpp>
#include <exception>
#include <string>
#include <vector>

#include "sensor/OisDataSupport.h"
#include "sensor/OisDataV4.h"
#include "sensor/OisDataV5.h"
#include "sensor/SensorLogger.h"

namespace {

// Offset and size of the whole record read, by data version.
struct V1RecordSpan {
    // Counted from the start of the stored data, whose first two bytes are the version; the spans
    // below therefore start at 2. For version 4 the run covers bytes 2 to 927.
    unsigned long offset;
    unsigned long size;
};

// Leaves span untouched and returns false for a version without a known layout, which startReadAll
// turns into DCE_BadVersion. Versions 5 and 6 share one record class but not one length: 1528 -
// 1504 gives 24 more bytes in version 6.
bool v1RecordSpan(unsigned int version, V1RecordSpan& span)
{
    switch (version) {
        case 4:
            span = {2, 926};
            return true;
        case 5:
            span = {2, 1504};
            return true;
        case 6:
            span = {2, 1528};
            return true;
        default:
            return false;
    }
}

struct V1Packet {
    unsigned long offset;
    unsigned long size;
    boost::shared_array<unsigned char> bytes;
};

// Fills the part of the record that type names, then codes it into a buffer of its own. Offset and
// size both come from the record class, so a packet lands where the layout puts it.
template <class Record, class Type>
void v1Packet(Record& record, Type type, const SensorDesc& desc, const CamData& cam0,
              const CamData& cam1, std::vector<V1Packet>& out)
{
    record.fromSensorData(type, desc, cam0, cam1);
    const unsigned long size = Record::getPacketSize(type);
    // The trailing parentheses zero the buffer, so bytes that get does not fill are written as 0
    // and not as leftover memory.
    boost::shared_array<unsigned char> bytes(new unsigned char[size]());
    record.get(type, bytes.get());
    out.push_back({Record::getOffset(type), size, bytes});
}

}  // namespace

SensorDataV1Coder::SensorDataV1Coder()
{
    _nOutputVersion = 5;
}

void SensorDataV1Coder::setOutputVersion(unsigned short version)
{
    // Version 6 cannot be chosen here, yet it can still be the output version: onDataRed copies a
    // version 6 it has read into _nOutputVersion, and writeSave codes it.
    if (version != 4 && version != 5)
        SENSOR_THROW("SensorDataV1Coder::setOutputVersion() unhandled version : " +
                     std::to_string(version));
    _nOutputVersion = version;
}

void SensorDataV1Coder::readVersion()
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV1Coder::readVersion");
    checkCanRead("SensorDataV1Coder::readVersion");
    // Both marks are set before the read, as the handler may answer inside the call and onDataRed
    // needs them to tell what the bytes are.
    _nCurrentReadAction = RA_Version;
    _nReadsOngoing = 1;
    _pDataHandler->read(0, 2);
}

void SensorDataV1Coder::readAll()
{
    startReadAll(false);
}

bool SensorDataV1Coder::startReadAll(bool chained)
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV1Coder::readAll");
    checkCanRead("SensorDataV1Coder::readAll");
    if (_nInputVersion == kUnknownVersion) {
        // Remembered before readVersion, whose answer may already arrive inside that call;
        // onDataRed then finds RA_All and comes back here with chained set. With stored version 5
        // the two reads are (0, 2) and (2, 1504).
        _nNextReadAction = RA_All;
        readVersion();
        return true;
    }
    _nNextReadAction = RA_None;
    V1RecordSpan span{0, 0};
    if (v1RecordSpan(_nInputVersion, span)) {
        _nCurrentReadAction = RA_All;
        _nReadsOngoing = 1;
        _pDataHandler->read(span.offset, span.size);
        return true;
    }
    LOG4CPLUS_ERROR(g_sensorLogger,
                    "SensorDataV1Coder::readAll() bad data version " << _nInputVersion);
    _eError = DCE_BadVersion;
    // In a chained call onDataRed is still running and reports the failure itself, so calling
    // onAllRed here too would report one read twice.
    if (!chained) {
        if (_pCB)
            _pCB->onAllRed(false);
        else
            LOG4CPLUS_WARN(g_sensorLogger, "SensorDataV1Coder::onDataRed() no CB defined");
    }
    return false;
}

// Shared by read and save answers: the offset and size tell the record class which part of the
// layout the bytes belong to, so one packet or the whole run can be passed. Other versions throw
// with the caller's refusal text, and both callers turn that into DCE_DecodeFailed.
void SensorDataV1Coder::decodeRun(unsigned int version, unsigned long offset, unsigned long size,
                                  const unsigned char* bytes, SensorDesc& desc, CamData& cam0,
                                  CamData& cam1, const char* refusal) const
{
    if (version == 4) {
        osc::OisDataV4::set(offset, size, bytes, desc, cam0, cam1);
    } else if (version == 5 || version == 6) {
        osc::OisDataV5::set(offset, size, bytes, desc, cam0, cam1,
                            static_cast<unsigned short>(version));
    } else {
        SENSOR_THROW(std::string(refusal) + std::to_string(version));
    }
}

// The order matters: decode, release the marks of this read, start the remembered next read, and
// call onAllRed only if no chained read took over.
void SensorDataV1Coder::onDataRed(bool ok, unsigned long offset, unsigned long size,
                                  unsigned char* bytes)
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV1Coder received onDataRed()");
    bool success = ok;
    if (ok) {
        if (_nCurrentReadAction == RA_Version) {
            if (bytes && size >= 2) {
                // Little endian: bytes 06 00 give 6 | (0 << 8) = 6. The output version follows the
                // stored one, so input and output versions match after a read, as partial saves
                // need.
                const unsigned int version = bytes[0] | (bytes[1] << 8);
                _nInputVersion = version;
                _nOutputVersion = version;
            } else {
                LOG4CPLUS_ERROR(g_sensorLogger,
                                "SensorDataV1Coder::onDataRed() Could not decode stream");
                _eError = DCE_DecodeFailed;
                success = false;
            }
        } else if (_nCurrentReadAction == RA_All) {
            // Straight into the held records: what a failed run decoded stays.
            try {
                if (!bytes && size != 0) SENSOR_THROW("SensorDataV1Coder::onDataRed() no bytes");
                decodeRun(_nInputVersion, offset, size, bytes, _sensorDesc, _camData[0],
                          _camData[1], "SensorDataV1Coder::onDataRed() incorrect version ");
            } catch (const std::exception&) {
                // Errors, and the date library's refusal of an impossible date.
                LOG4CPLUS_ERROR(g_sensorLogger,
                                "SensorDataV1Coder::onDataRed() Could not decode stream");
                _eError = DCE_DecodeFailed;
                success = false;
            }
            // Known meshes replace the decoded ones for a camera whose GUID has them. The loop
            // also runs after a failed decode and then goes by the GUIDs held at that point; a
            // null result leaves that camera's meshes alone.
            for (int c = 0; c < 2; ++c) {
                const CamData* known =
                    defaultResidualsFor(camGuidOf(_sensorDesc, c == 0 ? CamIdx0 : CamIdx1));
                if (known) {
                    _camData[c].setResidualMeshU(known->getResidualMeshU());
                    _camData[c].setResidualMeshV(known->getResidualMeshV());
                }
            }
        } else {
            SENSOR_THROW("SensorDataV1Coder::onDataRed() incorrect current action " +
                         std::to_string(_nCurrentReadAction));
        }
    } else {
        _eError = DCE_HandlerFailed;
        // Without a version the layout is unknown, so both versions are reset: the next readAll
        // starts with the version again and save(All) refuses until an output version is set.
        if (_nCurrentReadAction == RA_Version) {
            _nInputVersion = kUnknownVersion;
            _nOutputVersion = kUnknownVersion;
        }
    }
    // Released before the chain, because a chained read sets these marks again; doing it
    // afterwards would wipe the state of the new read. The count is tested first so an unexpected
    // answer cannot wrap it below 0.
    _nCurrentReadAction = RA_None;
    if (_nReadsOngoing != 0) --_nReadsOngoing;

    bool chainStarted = false;
    if (success && _nNextReadAction != RA_None) {
        const std::uint32_t next = _nNextReadAction;
        _nNextReadAction = RA_None;
        try {
            if (next == RA_All)
                chainStarted = startReadAll(true);
            else if (next == RA_Version) {
                readVersion();
                chainStarted = true;
            } else
                SENSOR_THROW("SensorDataV1Coder::onDataRed() incorrect next action " +
                             std::to_string(next));
            if (!chainStarted) success = false;
        } catch (const std::exception&) {
            _nNextReadAction = RA_None;
            _nReadsOngoing = 0;
            _eError = _pDataHandler ? DCE_ChainFailed : DCE_NoHandler;
            success = false;
            chainStarted = false;
        }
    }
    if (!success) _nNextReadAction = RA_None;
    // A chained read reports its own end, from within its answer or later.
    if (chainStarted) return;
    if (_pCB)
        _pCB->onAllRed(success);
    else
        LOG4CPLUS_WARN(g_sensorLogger, "SensorDataV1Coder::onDataRed() no CB defined");
}

void SensorDataV1Coder::save(const SensorDesc& desc)
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV1Coder::save(SensorDesc)");
    checkPartialSave("SensorDataV1Coder::save(SensorDesc)");
    writeSave(SaveKind::Desc, _nInputVersion, desc, _camData[0], _camData[1], 0);
}

void SensorDataV1Coder::save(CamIdx idx, const CamData& data)
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV1Coder::save(CamData)");
    checkPartialSave("SensorDataV1Coder::save(CamData)");
    // Any index but 0 means camera 1.
    const int camera = idx == CamIdx0 ? 0 : 1;
    // The other camera comes from the held data because the record is coded from both cameras; a
    // packet that covers the two keeps the held values of the one not being saved.
    if (camera == 0)
        writeSave(SaveKind::Cam, _nInputVersion, _sensorDesc, data, _camData[1], camera);
    else
        writeSave(SaveKind::Cam, _nInputVersion, _sensorDesc, _camData[0], data, camera);
}

void SensorDataV1Coder::save(const SensorDesc& desc, const CamData& cam0, const CamData& cam1)
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV1Coder::save(All)");
    if (!_pDataHandler) SENSOR_THROW("SensorDataV1Coder::save(All) no DH pointer defined!");
    if (_nOutputVersion == kUnknownVersion)
        SENSOR_THROW("SensorDataV1Coder::save(All) version unknown ");
    if (_nWritesOngoing != 0)
        SENSOR_THROW("SensorDataV1Coder::save(All) write is already ongoing " +
                     std::to_string(_nWritesOngoing));
    writeSave(SaveKind::All, _nOutputVersion, desc, cam0, cam1, 0);
}

void SensorDataV1Coder::saveUserTx(boost::array<double, 6> tx, double cam0Temperature,
                                   double cam1Temperature, boost::array<double, 10> calibVolume,
                                   bool tempCompensated,
                                   boost::tuples::tuple<double, double> cam0UserParam,
                                   boost::tuples::tuple<double, double> cam1UserParam,
                                   unsigned short trajChecksum)
{
    // Local copies that prepareUserTxSave fills; a save that cannot be coded therefore leaves the
    // held records as they were.
    SensorDesc desc;
    CamData cam0, cam1;
    prepareUserTxSave("SensorDataV1Coder::saveUserTx", tx, cam0Temperature, cam1Temperature,
                      calibVolume, tempCompensated, cam0UserParam, cam1UserParam, trajChecksum,
                      desc, cam0, cam1);
    writeSave(SaveKind::UserTx, _nInputVersion, desc, cam0, cam1, 0);
}

void SensorDataV1Coder::writeSave(SaveKind kind, unsigned int version, const SensorDesc& desc,
                                  const CamData& cam0, const CamData& cam1, int camera)
{
    // Indexed by SaveKind, so the order here must follow Desc, Cam, All, UserTx.
    static const char* const names[] = {
        "SensorDataV1Coder::save(SensorDesc)", "SensorDataV1Coder::save(CamData)",
        "SensorDataV1Coder::save(All)", "SensorDataV1Coder::saveUserTx()"};
    const std::string name = names[static_cast<int>(kind)];
    // Every packet is coded before the first is written: a save that cannot
    // be coded writes nothing.
    std::vector<V1Packet> packets;
    try {
        if (version == 4) {
            using R = osc::OisDataV4;
            osc::OisDataV4 record;
            // The types pick the packets to write: a description save gives six, a camera save
            // three, a full save one and a user Tx save five.
            std::vector<R::BaseDataType> types;
            switch (kind) {
                case SaveKind::Desc:
                    types = {R::Cam0GUID,
                             R::Cam1GUID,
                             R::RigidTransfoParams,
                             R::LastCalibRTDate,
                             R::TemperatureCorrectionParams,
                             R::CalibVolumeParams};
                    break;
                case SaveKind::Cam:
                    types = {R::CamsVideoCfg};
                    if (camera == 0)
                        types.insert(types.end(), {R::Cam0IRParams, R::Cam0FilterParams});
                    else
                        types.insert(types.end(), {R::Cam1IRParams, R::Cam1FilterParams});
                    break;
                case SaveKind::All:
                    types = {R::All};
                    break;
                case SaveKind::UserTx:
                    types = {R::Cam0IRParams, R::Cam1IRParams, R::CalibVolumeParams,
                             R::LastCalibRTDate, R::RigidTransfoParams};
                    break;
            }
            for (R::BaseDataType t : types) v1Packet(record, t, desc, cam0, cam1, packets);
        } else if (version == 5 || version == 6) {
            using R = osc::OisDataV5;
            osc::OisDataV5 record;
            // Set before a size is asked or a packet coded, because the record object serves both
            // version 5 and version 6.
            record.setVersionId(static_cast<unsigned short>(version));
            std::vector<R::BaseDataType> types;
            switch (kind) {
                case SaveKind::Desc:
                    types = {R::ProductHardwareId,
                             R::CamGUIDs,
                             R::Flags,
                             R::TemperatureCorrectionParams,
                             R::FactoryTxMode0,
                             R::UserTxMode0,
                             R::CalibVolume};
                    break;
                case SaveKind::Cam:
                    types = {R::CamsVideoCfg};
                    if (camera == 0)
                        types.insert(types.end(), {R::FactoryCam0Mode0, R::Cam0Filter,
                                                   R::UserCam0Mode0, R::CCDTempCorrCam0Mode0});
                    else
                        types.insert(types.end(), {R::FactoryCam1Mode0, R::Cam1Filter,
                                                   R::UserCam1Mode0, R::CCDTempCorrCam1Mode0});
                    break;
                case SaveKind::All: {
                    // The block as the base unit of this version holds it: types in
                    // order, without TrajChecksum for version 6 and below, and
                    // without the residual bytes.
                    const unsigned long size = record.getIPacketSize(R::All);
                    boost::shared_array<unsigned char> bytes(new unsigned char[size]());
                    // The running end of the packed types: it grows by the size of each type
                    // coded, with no gap for the skipped one. Version 5 stops at
                    // CCDTempCorrCam1Mode1, version 6 goes on to ResidualChecksums.
                    unsigned long at = 0;
                    const int last = version >= 6 ? R::ResidualChecksums : R::CCDTempCorrCam1Mode1;
                    for (int t = R::VersionId; t <= last; ++t) {
                        const R::BaseDataType type = static_cast<R::BaseDataType>(t);
                        if (type == R::TrajChecksum && version <= 6) continue;
                        if (type != R::VersionId) record.fromSensorData(type, desc, cam0, cam1);
                        record.get(type, bytes.get() + at);
                        at += R::getPacketSize(type);
                    }
                    // Written from offset 0, version included, and types stays empty, so the loop
                    // after the switch adds no further packet.
                    packets.push_back({0, size, bytes});
                    break;
                }
                case SaveKind::UserTx:
                    types = {R::UserCam0Mode0, R::UserCam1Mode0, R::CalibVolume, R::UserTxMode0};
                    break;
            }
            for (R::BaseDataType t : types) v1Packet(record, t, desc, cam0, cam1, packets);
        } else {
            SENSOR_THROW(name + " incorrect version " + std::to_string(version));
        }
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_sensorLogger, name << " Could not code stream");
        _eError = DCE_CodeFailed;
        if (_pCB)
            _pCB->onSaved(false);
        else
            LOG4CPLUS_WARN(g_sensorLogger, name << " no CB defined");
        return;
    }
    // With six packets the count starts at 6 and onSaved comes with the sixth answer.
    _nWritesOngoing = static_cast<std::uint32_t>(packets.size());
    // Answers may come from within save: the count is set before.
    const boost::shared_ptr<DataHandler> handler = _pDataHandler;
    for (const V1Packet& p : packets) handler->save(p.offset, p.size, p.bytes);
}

void SensorDataV1Coder::onDataSaved(bool ok, unsigned long offset, unsigned long size,
                                    unsigned char* bytes)
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataV1Coder received onDataSaved()");
    bool success = ok;
    if (ok) {
        // After save(All) in another version the stored record has the new layout; decoding the
        // confirmed bytes and later partial saves must follow it.
        if (_nOutputVersion != _nInputVersion) _nInputVersion = _nOutputVersion;
        try {
            if (!bytes && size != 0) SENSOR_THROW("SensorDataV1Coder::onDataSaved() no bytes");
            decodeRun(_nInputVersion, offset, size, bytes, _sensorDesc, _camData[0], _camData[1],
                      "SensorDataV1Coder::onDataSaved() incorrect version ");
        } catch (const std::exception&) {
            LOG4CPLUS_ERROR(g_sensorLogger,
                            "SensorDataV1Coder::onDataSaved() Could not decode stream");
            _eError = DCE_DecodeFailed;
            success = false;
        }
    } else {
        _eError = DCE_HandlerFailed;
    }
    if (_nWritesOngoing != 0) --_nWritesOngoing;
    if (_nWritesOngoing != 0) return;
    if (_pCB)
        _pCB->onSaved(success);
    else
        LOG4CPLUS_WARN(g_sensorLogger, "SensorDataV1Coder::onDataSaved() no CB defined");
}
