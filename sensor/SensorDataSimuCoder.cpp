/*
 * Codes the description and both cameras as one stream that fills the whole source from offset 0.
 * A read asks the handler for everything and decodes the answer in onDataRed. The partial saves
 * add the held records to the new part and end in the full save, which codes the stream and passes
 * it to the handler. The held records are not changed by starting a save: onDataSaved decodes the
 * bytes the handler reports and takes the records from them.
 */
#include "sensor/SensorDataSimuCoder.h"

#include <log4cplus/loggingmacros.h>

#include <boost/shared_array.hpp>
#include <cstring>
#include <exception>
#include <sstream>

#include "sensor/OisDataSupport.h"
#include "sensor/OisDataV4.h"
#include "sensor/OisDataV5.h"
#include "sensor/SensorLogger.h"

SensorDataSimuCoder::SensorDataSimuCoder()
{
    // The base starts with an unknown output version, which the full save refuses. Starting at 2
    // lets a new coder write without having read anything.
    _nOutputVersion = 2;
}

void SensorDataSimuCoder::setOutputVersion(unsigned short version)
{
    // Checked before the assignment, so a refused value such as 3 leaves the previous version in
    // force.
    if (version > 2)
        SENSOR_THROW("SensorDataSimuCoder::setOutputVersion() unhandled version : " +
                     std::to_string(version));
    _nOutputVersion = version;
}

void SensorDataSimuCoder::readVersion()
{
    // A stream's version is found only by decoding it whole, so there is no separate version read:
    // this throws even when a handler is set.
    SENSOR_THROW("SensorDataSimuCoder::readVersion No call allowed ");
}

bool SensorDataSimuCoder::codeStream(const SensorDesc& desc, const CamData& cam0,
                                     const CamData& cam1, std::string& out)
{
    // Cleared first, and filled only once the whole record has been streamed, so out is empty
    // after a failure and never holds part of a stream.
    out.clear();
    try {
        osc::OisDataV5 record;
        record.fromSensorData(osc::OisDataV5::All, desc, cam0, cam1);
        std::ostringstream stream(std::ios::binary);
        stream << record;
        out = stream.str();
        return true;
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_sensorLogger, "could not code to stream " << out);
        return false;
    }
}

// Tries the OisDataV5 layout first and falls back to OisDataV4, whose record is converted so that
// the rest of the method handles one type. The input version tells which one matched: 2 or 1. It
// becomes unknown when neither does, which makes the partial saves refuse until a stream decodes
// again.
bool SensorDataSimuCoder::decodeStream(const std::string& stream)
{
    osc::OisDataV5 record;
    try {
        std::istringstream in(stream, std::ios::binary);
        in >> record;
        _nInputVersion = 2;
    } catch (const std::exception&) {
        try {
            osc::OisDataV4 old;
            std::istringstream in(stream, std::ios::binary);
            in >> old;
            // The failed attempt may have filled part of the record, so the conversion starts from
            // a new one. The old layout likewise gets its own input stream, read from the first
            // byte.
            record = osc::OisDataV5();
            record.initFrom(&old);
            _nInputVersion = 1;
        } catch (const std::exception&) {
            _nInputVersion = kUnknownVersion;
            LOG4CPLUS_ERROR(g_sensorLogger, "could not decode stream ");
            return false;
        }
    }
    try {
        // Converted into locals first: if toSensorData throws, the held records stay as they were,
        // and only the input version is reset.
        SensorDesc desc;
        CamData cam0, cam1;
        record.toSensorData(osc::OisDataV5::All, desc, cam0, cam1);
        _sensorDesc = desc;
        _camData[0] = cam0;
        _camData[1] = cam1;
    } catch (const std::exception&) {
        _nInputVersion = kUnknownVersion;
        LOG4CPLUS_ERROR(g_sensorLogger, "could not decode stream ");
        return false;
    }
    // True only if the stream itself held U and V for both cameras. It is computed before
    // onDataRed fills in defaults, so those do not count.
    _bResidualsLoaded = _camData[0].getResidualMeshU() && _camData[0].getResidualMeshV() &&
                        _camData[1].getResidualMeshU() && _camData[1].getResidualMeshV();
    return true;
}

void SensorDataSimuCoder::readAll()
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataSimuCoder::readAll");
    checkCanRead("SensorDataSimuCoder::readAll");
    // With a source, the result comes later through onDataRed. Without one, the operation ends
    // here with onAllRed(false) instead of an exception.
    if (_pDataHandler->isSrcAvailable()) {
        _pDataHandler->read(0, DataHandler::kWholeSource);
        return;
    }
    _eError = DCE_HandlerFailed;
    if (_pCB) _pCB->onAllRed(false);
}

void SensorDataSimuCoder::onDataRed(bool ok, unsigned long /*offset*/, unsigned long size,
                                    unsigned char* bytes)
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataSimuCoder received onDataRed()");
    if (!ok) {
        _eError = DCE_HandlerFailed;
        if (_pCB) _pCB->onAllRed(false);
        return;
    }
    // A null pointer becomes an empty string whatever the size says, so it is never dereferenced;
    // the decoder then decides the outcome.
    const std::string stream =
        bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
    if (!decodeStream(stream)) {
        _eError = DCE_DecodeFailed;
        if (_pCB) _pCB->onAllRed(false);
        return;
    }
    // Runs after decoding because the camera GUIDs come from the description just read.
    for (int c = 0; c < 2; ++c) {
        CamData& cam = _camData[c];
        // Meshes are used as a pair: a camera that has U but no V gets both from the defaults, so
        // the two never come from different sources.
        if (cam.getResidualMeshU() && cam.getResidualMeshV()) continue;
        const CamData* known =
            defaultResidualsFor(camGuidOf(_sensorDesc, c == 0 ? CamIdx0 : CamIdx1));
        // Having no default is not an error: the camera stays as decoded and the read still
        // reports success.
        if (!known) continue;
        cam.setResidualMeshU(known->getResidualMeshU());
        cam.setResidualMeshV(known->getResidualMeshV());
    }
    if (_pCB) _pCB->onAllRed(true);
}

void SensorDataSimuCoder::save(const SensorDesc& desc)
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataSimuCoder::save(SensorDesc)");
    checkPartialSave("SensorDataSimuCoder::save(SensorDesc)");
    // The held camera data go in unchanged, including any default meshes added by the last read.
    save(desc, _camData[0], _camData[1]);
}

void SensorDataSimuCoder::save(CamIdx idx, const CamData& data)
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataSimuCoder::save(CamData)");
    checkPartialSave("SensorDataSimuCoder::save(CamData)");
    // Checked here because the branch below would treat any index other than CamIdx0 as camera 1.
    if (idx != CamIdx0 && idx != CamIdx1)
        SENSOR_THROW("SensorDataSimuCoder::save(cam) Incorrect cam idx " +
                     std::to_string(static_cast<unsigned>(idx)));
    if (idx == CamIdx0)
        save(_sensorDesc, data, _camData[1]);
    else
        save(_sensorDesc, _camData[0], data);
}

void SensorDataSimuCoder::saveUserTx(boost::array<double, 6> tx, double cam0Temperature,
                                     double cam1Temperature, boost::array<double, 10> calibVolume,
                                     bool tempCompensated,
                                     boost::tuples::tuple<double, double> cam0UserParam,
                                     boost::tuples::tuple<double, double> cam1UserParam,
                                     unsigned short trajChecksum)
{
    SensorDesc desc;
    CamData cam0, cam1;
    // Throws on a refusal, before anything is coded. The changed records are local copies and
    // reach the held ones only through the decoding in onDataSaved.
    prepareUserTxSave("SensorDataSimuCoder::saveUserTx", tx, cam0Temperature, cam1Temperature,
                      calibVolume, tempCompensated, cam0UserParam, cam1UserParam, trajChecksum,
                      desc, cam0, cam1);
    save(desc, cam0, cam1);
}

void SensorDataSimuCoder::save(const SensorDesc& desc, const CamData& cam0, const CamData& cam1)
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataSimuCoder::save(All)");
    if (!_pDataHandler) SENSOR_THROW("SensorDataSimuCoder::save(All) no DH pointer defined!");
    if (_nOutputVersion == kUnknownVersion)
        SENSOR_THROW("SensorDataSimuCoder::save(All) version unknown ");
    if (_nWritesOngoing != 0)
        SENSOR_THROW("SensorDataSimuCoder::save(All) write is already ongoing " +
                     std::to_string(_nWritesOngoing));
    std::string stream;
    // Once the checks have passed, failures are no longer thrown: a coding error sets the error
    // code, reports onSaved(false) and leaves the handler uncalled.
    if (!codeStream(desc, cam0, cam1, stream)) {
        _eError = DCE_CodeFailed;
        if (_pCB) _pCB->onSaved(false);
        return;
    }
    // The array has one byte more than the stream, neither filled nor counted: a 500-byte stream
    // gets 501 bytes and is saved with size 500. Shared ownership lets the handler keep the bytes
    // after this method returns.
    boost::shared_array<unsigned char> bytes(new unsigned char[stream.size() + 1]);
    std::memcpy(bytes.get(), stream.data(), stream.size());
    _pDataHandler->save(0, static_cast<unsigned long>(stream.size()), bytes);
}

void SensorDataSimuCoder::onDataSaved(bool ok, unsigned long /*offset*/, unsigned long size,
                                      unsigned char* bytes)
{
    LOG4CPLUS_TRACE(g_sensorLogger, "SensorDataSimuCoder received onDataSaved()");
    if (!ok) {
        _eError = DCE_HandlerFailed;
        if (_pCB) _pCB->onSaved(false);
        return;
    }
    const std::string stream =
        bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
    // Decoding the saved bytes makes the held records match the stored ones. It also updates the
    // input version: after reading an old stream (1) and saving everything with output version 2,
    // the input version becomes 2 and partial saves are accepted again. A failure here is reported
    // as DCE_CodeFailed, unlike in onDataRed, since it belongs to a save.
    if (!decodeStream(stream)) {
        _eError = DCE_CodeFailed;
        if (_pCB) _pCB->onSaved(false);
        return;
    }
    if (_pCB) _pCB->onSaved(true);
}
