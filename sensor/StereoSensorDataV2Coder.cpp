#include "sensor/StereoSensorDataV2Coder.h"

#include <log4cplus/loggingmacros.h>

#include "sensor/SensorLogger.h"

namespace talvik {

// Result callbacks of one camera coder, back into the stereo coder.
class StereoSensorDataV2Coder::CameraCB : public SensorDataCoderCB {
public:
    CameraCB(StereoSensorDataV2Coder& owner, int camera) : _owner(owner), _camera(camera) {}
    ~CameraCB() = default;
    void onAllRed(bool ok) override { _owner.onCameraDone(_camera, ok, true); }
    void onSaved(bool ok) override { _owner.onCameraDone(_camera, ok, false); }
    void onError() override { _owner.onError(); }

private:
    StereoSensorDataV2Coder& _owner;
    int _camera;
};

StereoSensorDataV2Coder::StereoSensorDataV2Coder()
{
    _nOutputVersion = SensorDataV2Coder::getClassVersion();
    for (int k = 0; k < 2; ++k) {
        _coder[k].setStereoCamId(static_cast<su::StereoCamId>(k));
        _cameraCB[k].reset(new CameraCB(*this, k));
        _coder[k].setCB(_cameraCB[k]);
    }
}

StereoSensorDataV2Coder::~StereoSensorDataV2Coder() = default;

void StereoSensorDataV2Coder::setDataHandlers(boost::shared_ptr<DataHandler> camera0,
                                              boost::shared_ptr<DataHandler> camera1)
{
    checkIdle();
    _coder[0].setDataHandler(camera0);
    _coder[1].setDataHandler(camera1);
}

void StereoSensorDataV2Coder::checkIdle() const
{
    if (_nActive >= 0) SENSOR_THROW("StereoSensorDataV2Coder: read/write operation is ongoing ");
}

void StereoSensorDataV2Coder::begin(Step step, int camera)
{
    // Both memories are needed before the first is touched.
    const bool both = step != ST_SaveCam;
    if (!_coder[camera].getDataHandler() || (both && !_coder[1 - camera].getDataHandler()))
        SENSOR_THROW("StereoSensorDataV2Coder: no DH pointer defined!");
    _eStep = step;
    try {
        startOn(camera);
    } catch (...) {
        _nActive = -1;
        _eStep = ST_None;
        throw;
    }
}

void StereoSensorDataV2Coder::onDataRed(bool ok, unsigned long offset, unsigned long size,
                                        unsigned char* bytes)
{
    if (_nActive < 0)
        SENSOR_THROW("StereoSensorDataV2Coder::onDataRed called, and yet no operation is ongoing");
    _coder[_nActive].onDataRed(ok, offset, size, bytes);
}

void StereoSensorDataV2Coder::onDataSaved(bool ok, unsigned long offset, unsigned long size,
                                          unsigned char* bytes)
{
    if (_nActive < 0)
        SENSOR_THROW(
            "StereoSensorDataV2Coder::onDataSaved called, and yet no operation is ongoing");
    _coder[_nActive].onDataSaved(ok, offset, size, bytes);
}

void StereoSensorDataV2Coder::setOutputVersion(unsigned short version)
{
    _coder[0].setOutputVersion(version);
    _coder[1].setOutputVersion(version);
    _nOutputVersion = version;
}

void StereoSensorDataV2Coder::doUpdateLastAccessOnRead(bool on)
{
    SensorDataCoder::doUpdateLastAccessOnRead(on);
    _coder[0].doUpdateLastAccessOnRead(on);
    _coder[1].doUpdateLastAccessOnRead(on);
}

void StereoSensorDataV2Coder::handKnownResiduals(int k)
{
    // A camera's GUID is named by the other camera's memory: known once that
    // was read, now or before.
    const CamIdx idx = static_cast<CamIdx>(k);
    SensorDesc::GuidPair g = _coder[1 - k].getSensorDescription().getCamGuid(idx);
    su::CamGUID guid(g.get<0>(), g.get<1>());
    if (!guid) {
        g = _sensorDesc.getCamGuid(idx);
        guid = su::CamGUID(g.get<0>(), g.get<1>());
    }
    if (!guid) return;
    const auto entry = _defaultResiduals.find(guid);
    if (entry != _defaultResiduals.end()) _coder[k].setKnownResiduals(entry->second);
}

void StereoSensorDataV2Coder::startOn(int k)
{
    _nActive = k;
    SensorDataV2Coder& c = _coder[k];
    switch (_eStep) {
        case ST_ReadVersion:
            c.readVersion();
            break;
        case ST_ReadAll:
            handKnownResiduals(k);
            c.readAll();
            break;
        case ST_SaveAll:
            c.save(_desc, _cam[0], _cam[1]);
            break;
        case ST_SaveDesc:
            c.save(_desc);
            break;
        case ST_SaveCam:
            c.save(_camIdx, _cam[_camIdx]);
            break;
        case ST_UserTx:
            c.saveUserTx(_tx, _temp[0], _temp[1], _volume, _bCompensated, _userParam[0],
                         _userParam[1], _nTrajChecksum);
            break;
        case ST_None:
            break;
    }
}

void StereoSensorDataV2Coder::takeRecords()
{
    // Camera 0's memory holds the sensor; camera 1's names camera 0.
    _sensorDesc = _coder[0].getSensorDescription();
    _sensorDesc.setCamGuid(CamIdx0, _coder[1].getSensorDescription().getCamGuid(CamIdx0));
    _camData[0] = _coder[0].getCameraData(CamIdx0);
    _camData[1] = _coder[1].getCameraData(CamIdx1);
    _bResidualsLoaded = _coder[0].wereResidualLoaded() || _coder[1].wereResidualLoaded();
    _nInputVersion = _coder[0].getInputVersion();
    _nOutputVersion = _coder[0].getOutputVersion();
}

void StereoSensorDataV2Coder::onCameraDone(int k, bool ok, bool read)
{
    if (!ok) _eError = _coder[k].getError();
    const bool single = _eStep == ST_SaveCam;
    if (ok && k == 0 && !single) {
        try {
            startOn(1);
            return;
        } catch (const Error&) {
            // Refused by camera 1's coder: the operation cannot go on.
            _eError = DCE_ChainFailed;
            ok = false;
        }
    }
    finish(ok, read);
}

void StereoSensorDataV2Coder::finish(bool ok, bool read)
{
    takeRecords();
    _nActive = -1;
    _eStep = ST_None;
    if (_pCB) {
        if (read)
            _pCB->onAllRed(ok);
        else
            _pCB->onSaved(ok);
    } else {
        LOG4CPLUS_WARN(g_sensorLogger, (read ? "StereoSensorDataV2Coder: onAllRed, no CB defined"
                                             : "StereoSensorDataV2Coder: onSaved, no CB defined"));
    }
}

void StereoSensorDataV2Coder::readVersion()
{
    checkIdle();
    begin(ST_ReadVersion, 0);
}

void StereoSensorDataV2Coder::readAll()
{
    checkIdle();
    begin(ST_ReadAll, 0);
}

void StereoSensorDataV2Coder::saveUserTx(boost::array<double, 6> tx, double cam0Temperature,
                                         double cam1Temperature,
                                         boost::array<double, 10> calibVolume, bool tempCompensated,
                                         boost::tuples::tuple<double, double> cam0UserParam,
                                         boost::tuples::tuple<double, double> cam1UserParam,
                                         unsigned short trajChecksum)
{
    checkIdle();
    _tx = tx;
    _temp[0] = cam0Temperature;
    _temp[1] = cam1Temperature;
    _volume = calibVolume;
    _bCompensated = tempCompensated;
    _userParam[0] = cam0UserParam;
    _userParam[1] = cam1UserParam;
    _nTrajChecksum = trajChecksum;
    begin(ST_UserTx, 0);
}

void StereoSensorDataV2Coder::save(const SensorDesc& desc, const CamData& cam0, const CamData& cam1)
{
    checkIdle();
    _desc = desc;
    _cam[0] = cam0;
    _cam[1] = cam1;
    begin(ST_SaveAll, 0);
}

void StereoSensorDataV2Coder::save(CamIdx idx, const CamData& data)
{
    checkIdle();
    _camIdx = idx == CamIdx1 ? CamIdx1 : CamIdx0;
    _cam[_camIdx] = data;
    begin(ST_SaveCam, _camIdx);
}

void StereoSensorDataV2Coder::save(const SensorDesc& desc)
{
    checkIdle();
    _desc = desc;
    begin(ST_SaveDesc, 0);
}

}  // namespace talvik
