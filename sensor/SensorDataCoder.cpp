/*
 * Holds what the stored-data coders have in common: the decoded records, the handler and callback
 * links, the versions, and the table of default residual meshes by camera GUID. Derived coders
 * call the check methods before starting an operation, so a refusal is thrown while the held state
 * is still untouched. The input version says what was last decoded and the output version what is
 * to be written; a partial save needs the two to be equal. Errors reported by the handler arrive
 * in onError and go on to the callback.
 */
#include "sensor/SensorDataCoder.h"

#include <log4cplus/loggingmacros.h>

#include <boost/filesystem.hpp>

#include "correction/residual_mesh/RegularMesh.h"
#include "sensor/OisDataSupport.h"
#include "sensor/SensorLogger.h"

SensorDataCoder::SensorDataCoder() = default;
// Memberwise copy: the shared pointers are copied too, so both coders then refer to the same
// handler and callback. The handler is not told about the new coder.
SensorDataCoder::SensorDataCoder(const SensorDataCoder& other) = default;
SensorDataCoder& SensorDataCoder::operator=(const SensorDataCoder& other) = default;
SensorDataCoder::~SensorDataCoder() = default;

void SensorDataCoder::onError()
{
    // The error code changes only when the handler itself reports DHE_Failed; otherwise getError
    // keeps its previous value. The callback is told in both cases.
    if (_pDataHandler && _pDataHandler->getError() == DataHandler::DHE_Failed)
        _eError = DCE_HandlerFailed;
    if (_pCB)
        _pCB->onError();
    else
        LOG4CPLUS_WARN(g_sensorLogger, "SensorDataCoder::onError() no CB defined");
}

void SensorDataCoder::setDataHandler(boost::shared_ptr<DataHandler> handler)
{
    // The handler may be replaced only while the coder is idle. Each check throws before the
    // assignment, so a refused call leaves the old handler in place. A null handler is accepted
    // here and refused later, when an operation starts.
    if (_nWritesOngoing != 0) SENSOR_THROW("SensorDataCoder::setDataHandler write ongoing");
    if (_nReadsOngoing != 0) SENSOR_THROW("SensorDataCoder::setDataHandler read ongoing");
    if (_nNextReadAction != RA_None)
        SENSOR_THROW("SensorDataCoder::setDataHandler read action programmed");
    _pDataHandler = handler;
}

void SensorDataCoder::checkCanRead(const std::string& name) const
{
    if (!_pDataHandler) SENSOR_THROW(name + " no DH pointer defined!");
    if (_nWritesOngoing != 0)
        SENSOR_THROW(name + " write is ongoing " + std::to_string(_nWritesOngoing));
    if (_nReadsOngoing != 0)
        SENSOR_THROW(name + " read is ongoing " + std::to_string(_nReadsOngoing));
}

void SensorDataCoder::checkPartialSave(const std::string& name) const
{
    if (!_pDataHandler) SENSOR_THROW(name + " no DH pointer defined!");
    // A partial save completes the new part with held records, so something must have been decoded
    // first.
    if (_nInputVersion == kUnknownVersion) SENSOR_THROW(name + " version unknown ");
    // With input version 1 and output version 2, for example, changing one part is refused: the
    // whole content has to be written in the new version first.
    if (_nInputVersion != _nOutputVersion)
        SENSOR_THROW(name + " output version changed, saveAll() required first");
    if (_nWritesOngoing != 0)
        SENSOR_THROW(name + " write is already ongoing " + std::to_string(_nWritesOngoing));
}

void SensorDataCoder::prepareUserTxSave(const std::string& name, const boost::array<double, 6>& tx,
                                        double cam0Temperature, double cam1Temperature,
                                        const boost::array<double, 10>& calibVolume,
                                        bool tempCompensated,
                                        const boost::tuples::tuple<double, double>& cam0UserParam,
                                        const boost::tuples::tuple<double, double>& cam1UserParam,
                                        unsigned short trajChecksum, SensorDesc& desc,
                                        CamData& cam0, CamData& cam1) const
{
    LOG4CPLUS_TRACE(g_sensorLogger, name);
    if (!_pDataHandler) SENSOR_THROW(name + " no DH pointer defined!");
    if (_nWritesOngoing != 0)
        SENSOR_THROW(name + " write is already ongoing " + std::to_string(_nWritesOngoing));
    if (_nInputVersion == kUnknownVersion) SENSOR_THROW(name + " version unknown ");
    if (_nInputVersion != _nOutputVersion)
        SENSOR_THROW(name + " output version changed, saveAll() required first");
    // The new values go into the caller's copies, not into the held records. If coding or writing
    // fails later, the coder still holds what it last decoded.
    desc = _sensorDesc;
    cam0 = _camData[0];
    cam1 = _camData[1];
    desc.setUserTx(tx);
    desc.setUserTxTempCompensated(tempCompensated);
    desc.setUserTxTemperatures(cam0Temperature, cam1Temperature);
    desc.setCalibVolume(calibVolume);
    desc.setTrajectoryCheksum(trajChecksum);
    desc.setUserTxDate(osc::oisLocalNow());
    cam0.setUserCamParam(cam0UserParam);
    cam1.setUserCamParam(cam1UserParam);
}

// The pointer refers to the entry inside the map. Adding defaults for other cameras does not move
// it, since std::map keeps its nodes in place, but assigning to the whole coder may invalidate it.
const CamData* SensorDataCoder::defaultResidualsFor(const su::CamGUID& guid) const
{
    const auto entry = _defaultResiduals.find(guid);
    return entry == _defaultResiduals.end() ? nullptr : &entry->second;
}

void SensorDataCoder::setOutputVersion(unsigned short version)
{
    // Widened from 16 to 32 bits, so even 65535 becomes 0x0000FFFF and never equals
    // kUnknownVersion. Once set through here, the output version cannot become unknown again.
    _nOutputVersion = version;
}

void SensorDataCoder::setDefaultResiduals(su::CamGUID guid,
                                          boost::shared_ptr<rc::RegularMesh> meshU,
                                          boost::shared_ptr<rc::RegularMesh> meshV)
{
    // Defaults are optional, so a failure while building or inserting the entry is logged and the
    // table stays without it.
    try {
        CamData data;
        data.setResidualMeshU(meshU);
        data.setResidualMeshV(meshV);
        _defaultResiduals.insert(std::make_pair(guid, data));  // an existing entry stays
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_sensorLogger, "Error loading Residuals for " << guid.to_string());
    }
}

void SensorDataCoder::setDefaultResiduals(su::CamGUID guid, std::string fileU, std::string fileV)
{
    // A status that cannot be read raises the file-system library's error.
    if (!boost::filesystem::exists(fileU) || !boost::filesystem::exists(fileV)) {
        LOG4CPLUS_INFO(g_sensorLogger,
                       "Residuals files do not exist " << fileU << " and " << fileV);
        return;
    }
    // Both meshes are loaded before the insert. If the second file fails to load, the first mesh
    // is dropped with its pointer and no entry with only one of them reaches the table. As with
    // the mesh overload, insert does not replace an entry: a second call for the same GUID has no
    // effect.
    try {
        boost::shared_ptr<rc::RegularMesh> meshU(new rc::RegularMesh);
        boost::shared_ptr<rc::RegularMesh> meshV(new rc::RegularMesh);
        meshU->load(fileU);
        meshV->load(fileV);
        CamData data;
        data.setResidualMeshU(meshU);
        data.setResidualMeshV(meshV);
        _defaultResiduals.insert(std::make_pair(guid, data));
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_sensorLogger,
                        "Error loading Residuals for " << fileU << " and " << fileV);
    }
}

void SensorDataCoder::doUpdateLastAccessOnRead(bool on)
{
    _bUpdateLastAccessOnRead = on;
}

const SensorDesc& SensorDataCoder::getSensorDescription() const
{
    return _sensorDesc;
}

const CamData& SensorDataCoder::getCameraData(CamIdx idx) const
{
    // Any index other than CamIdx1 gives camera 0, so the array is never read out of range.
    return _camData[idx == CamIdx1 ? 1 : 0];
}
