/*
 * Reads and writes the data of a stereo sensor spread over two camera memories, with one
 * single-camera coder for each. An operation on both memories starts with camera 1; the completion
 * callback of that step starts camera 0, and the end of the second step reports to the installed
 * callback. _nActive holds the index of the working coder, or -1 when idle, and raw data events
 * are routed by it. Values to be saved wait in the pending members and become the current
 * description only after the last step succeeds.
 */
#include "sensor/StereoSensorDataV2Coder.h"

#include <log4cplus/loggingmacros.h>

#include <utility>

#include "sensor/SensorLogger.h"

namespace talvik {

namespace {

constexpr char kStereoCoderSource[] = "StereoSensorDataV2Coder";

[[noreturn]] void stereoCoderRaise(int line, const std::string& message)
{
    throw Error(line, kStereoCoderSource, message, &g_sensorLogger, 40000);
}

CamIdx stereoCoderPlace(int k)
{
    return k == 0 ? CamIdx0 : CamIdx1;
}

}  // namespace

// End of one camera's step, not of the whole operation: the owner decides whether the other camera
// follows.
void StereoSensorDataV2CoderCB::onAllRed(bool ok)
{
    _owner.onDataRed(ok, _camera);
}

void StereoSensorDataV2CoderCB::onSaved(bool ok)
{
    _owner.onDataSaved(ok, _camera);
}

void StereoSensorDataV2CoderCB::onError()
{
    _owner.onError();
}

StereoSensorDataV2Coder::StereoSensorDataV2Coder()
{
    _nOutputVersion = _nClassVersion;
    for (int k = 0; k < 2; ++k) {
        _pCoder[k].reset(new SensorDataV2Coder);
        // Each callback carries its camera's place, which is how the owner tells the two coders'
        // reports apart.
        _pCoderCB[k].reset(new StereoSensorDataV2CoderCB(*this, stereoCoderPlace(k)));
        _pCoder[k]->setCB(_pCoderCB[k]);
        _userParam[k] = boost::tuples::make_tuple(0.0, 0.0);
    }
}

StereoSensorDataV2Coder::~StereoSensorDataV2Coder() = default;

void StereoSensorDataV2Coder::setDataHandlers(boost::shared_ptr<DataHandler> camera0,
                                              boost::shared_ptr<DataHandler> camera1)
{
    // Changing a handler now would split a running transfer between two memories.
    if (_nActive >= 0)
        stereoCoderRaise(__LINE__, "StereoSensorDataV2Coder: read/write operation is ongoing ");
    _pCoder[0]->setDataHandler(camera0);
    _pCoder[1]->setDataHandler(camera1);
}

void StereoSensorDataV2Coder::setDataHandler(boost::shared_ptr<DataHandler> /*handler*/)
{
    stereoCoderRaise(__LINE__,
                     "usage of StereoSensorDataV2Coder::setDataHandler is forbidden; use "
                     "setDataHandlers instead");
}

void StereoSensorDataV2Coder::setOutputVersion(unsigned short version)
{
    // Checked before anything is stored, so a refused version leaves this coder and both camera
    // coders on the same earlier one.
    if (version > _nClassVersion)
        stereoCoderRaise(__LINE__,
                         "StereoSensorDataV2Coder::setOutputVersion() unhandled version : " +
                             std::to_string(version));
    SensorDataCoder::setOutputVersion(version);
    for (const auto& coder : _pCoder)
        if (coder) coder->setOutputVersion(version);
}

void StereoSensorDataV2Coder::doUpdateLastAccessOnRead(bool on)
{
    SensorDataCoder::doUpdateLastAccessOnRead(on);
    _pCoder[0]->doUpdateLastAccessOnRead(on);
    _pCoder[1]->doUpdateLastAccessOnRead(on);
}

const CamData& StereoSensorDataV2Coder::getCameraData(CamIdx idx) const
{
    // Each coder is asked only for its own camera. Any index other than CamIdx0 gives camera 1.
    if (idx == CamIdx0) return _pCoder[0]->getCameraData(CamIdx0);
    return _pCoder[1]->getCameraData(CamIdx1);
}

// Does nothing: the input version is taken from camera 0's coder when a full read ends.
void StereoSensorDataV2Coder::readVersion() {}

void StereoSensorDataV2Coder::handleResiduals(su::CamGUID cam0, su::CamGUID cam1)
{
    const su::CamGUID guid[2] = {cam0, cam1};
    for (int k = 0; k < 2; ++k) {
        // For an identifier without default residuals the coder keeps whatever it had.
        if (const CamData* known = defaultResidualsFor(guid[k]))
            _pCoder[k]->setKnownResiduals(*known);
    }
}

void StereoSensorDataV2Coder::handKnownResiduals(int k)
{
    // A camera's identifier is named by the other camera's memory: known once
    // that was read, now or before.
    const CamIdx idx = stereoCoderPlace(k);
    // For k = 0 this asks coder 1, which readAll has just finished. For k = 1 it asks coder 0,
    // which knows camera 1 only from an earlier read; on a first read nothing may be found and no
    // residuals are handed over.
    su::CamGUID guid = camGuidOf(_pCoder[1 - k]->getSensorDescription(), idx);
    if (!guid) guid = camGuidOf(_sensorDesc, idx);
    if (!guid) return;
    if (const CamData* known = defaultResidualsFor(guid)) _pCoder[k]->setKnownResiduals(*known);
}

// Runs before any state changes, so a refused start leaves the coder as it was. k is 0, 1 or
// kBoth.
void StereoSensorDataV2Coder::checkCanStart(int k) const
{
    if (!_pCB) stereoCoderRaise(__LINE__, "no callback installed");
    if (_nActive >= 0)
        stereoCoderRaise(__LINE__, "StereoSensorDataV2Coder: read/write operation is ongoing ");
    // Both memories are needed before the first is touched.
    const bool missing = k == kBoth ? !_pCoder[1]->getDataHandler() || !_pCoder[0]->getDataHandler()
                                    : !_pCoder[k]->getDataHandler();
    if (missing) stereoCoderRaise(__LINE__, "StereoSensorDataV2Coder: no DH pointer defined!");
}

// Gives each coder the identifier of its place, the same identifier that exchangeIfSwapped
// compares after a read.
void StereoSensorDataV2Coder::setStereoCamIds()
{
    _pCoder[0]->setStereoCamId(su::Camera0);
    _pCoder[1]->setStereoCamId(su::Camera1);
}

template <class Start>
void StereoSensorDataV2Coder::begin(bool read, int k, Start start)
{
    // The state is set before start runs, because a data event arriving inside that call would
    // otherwise find no operation and raise.
    _bReading = read;
    _nActive = k;
    try {
        start(*_pCoder[k]);
    } catch (...) {
        // Back to idle, or every later operation would be refused as ongoing. The exception goes
        // on to the caller of the save or read.
        _nActive = -1;
        throw;
    }
}

// Second half of a chained operation. It runs inside a completion callback, where the original
// caller is no longer waiting, so an Error becomes a failed result for the installed callback.
template <class Start>
void StereoSensorDataV2Coder::goOnWithCamera0(bool read, Start start)
{
    _nActive = 0;
    try {
        start(*_pCoder[0]);
    } catch (const Error&) {
        // Refused by camera 0's coder: the operation cannot go on.
        _eError = DCE_ChainFailed;
        finish(false, read);
    }
}

void StereoSensorDataV2Coder::finish(bool ok, bool read)
{
    // Idle before the callback is called, so the callback may start the next operation at once.
    _nActive = -1;
    if (!_pCB) {
        LOG4CPLUS_WARN(g_sensorLogger, (read ? "StereoSensorDataV2Coder: onAllRed, no CB defined"
                                             : "StereoSensorDataV2Coder: onSaved, no CB defined"));
        return;
    }
    // The local copy keeps the callback object alive even if it installs another one during the
    // call.
    const boost::shared_ptr<SensorDataCoderCB> cb = _pCB;
    if (read)
        cb->onAllRed(ok);
    else
        cb->onSaved(ok);
}

void StereoSensorDataV2Coder::onDataRed(bool ok, unsigned long offset, unsigned long size,
                                        unsigned char* bytes)
{
    // Raw data without an operation raises, while the completion overload below ignores a stray
    // report.
    if (_nActive < 0)
        stereoCoderRaise(
            __LINE__, "StereoSensorDataV2Coder::onDataRed called, and yet no operation is ongoing");
    _pCoder[_nActive == 0 ? 0 : 1]->onDataRed(ok, offset, size, bytes);
}

void StereoSensorDataV2Coder::onDataSaved(bool ok, unsigned long offset, unsigned long size,
                                          unsigned char* bytes)
{
    if (_nActive < 0)
        stereoCoderRaise(
            __LINE__,
            "StereoSensorDataV2Coder::onDataSaved called, and yet no operation is ongoing");
    _pCoder[_nActive == 0 ? 0 : 1]->onDataSaved(ok, offset, size, bytes);
}

// Handles memories connected the wrong way round: only when coder 0 reports Camera1 and coder 1
// reports Camera0 do they change places. Each coder takes its data handler along, so later saves
// reach the right memory.
void StereoSensorDataV2Coder::exchangeIfSwapped()
{
    bool swapped = false;
    try {
        swapped = _pCoder[0]->getStereoCamId() == su::Camera1 &&
                  _pCoder[1]->getStereoCamId() == su::Camera0;
    } catch (const Error&) {
        // An identifier that cannot be obtained counts as not swapped, and the places stay as
        // given.
        swapped = false;
    }
    if (!swapped) return;
    std::swap(_pCoder[0], _pCoder[1]);
    // The callbacks move with their coders and then get their new place; otherwise a report from
    // camera 0 would be taken for camera 1.
    std::swap(_pCoderCB[0], _pCoderCB[1]);
    _pCoderCB[0]->setStereoCamId(CamIdx0);
    _pCoderCB[1]->setStereoCamId(CamIdx1);
}

void StereoSensorDataV2Coder::onDataRed(bool ok, CamIdx /*camera*/)
{
    if (_nActive < 0 || !_bReading) return;
    if (!ok) {
        // The current description is not touched on failure and keeps the result of the last
        // successful operation.
        _eError = _pCoder[_nActive == 0 ? 0 : 1]->getError();
        finish(false, true);
        return;
    }
    if (_nActive == 1) {
        // Camera 1's memory has just named camera 0, so its known residuals can be handed over
        // before its own read begins.
        handKnownResiduals(0);
        goOnWithCamera0(true, [](SensorDataV2Coder& c) { c.readAll(); });
        return;
    }
    // Must come before the merge below, which takes the sensor data from place 0.
    exchangeIfSwapped();
    // Camera 0's memory holds the sensor and names camera 1; camera 1's
    // names camera 0.
    _sensorDesc = _pCoder[0]->getSensorDescription();
    _sensorDesc.setCamGuid(CamIdx0, _pCoder[1]->getSensorDescription().getCamGuid(CamIdx0));
    _nInputVersion = _pCoder[0]->getInputVersion();
    // One camera with loaded residuals is enough to set the flag.
    _bResidualsLoaded = _pCoder[0]->wereResidualLoaded() || _pCoder[1]->wereResidualLoaded();
    finish(true, true);
}

void StereoSensorDataV2Coder::onDataSaved(bool ok, CamIdx camera)
{
    if (_nActive < 0 || _bReading) return;
    if (!ok) {
        _eError = _pCoder[camera == CamIdx1 ? 1 : 0]->getError();
        finish(false, false);
        return;
    }
    switch (_nOperation) {
        case OP_UserTx:
            if (_nActive == 1) {
                // The arguments of saveUserTx are gone by now, so camera 0 gets the same values
                // from the pending copies.
                const SensorDesc& p = _pendingDesc;
                const boost::tuples::tuple<double, double> param0 = _userParam[0],
                                                           param1 = _userParam[1];
                goOnWithCamera0(false, [&p, param0, param1](SensorDataV2Coder& c) {
                    c.saveUserTx(p.getUserTx(), p.getUserTxCamTemperature(CamIdx0),
                                 p.getUserTxCamTemperature(CamIdx1), p.getCalibVolume(),
                                 p.isUserTxTempCompensated(), param0, param1,
                                 p.getTrajectoryChecksum());
                });
                return;
            }
            // The caller gives no date; the one in camera 0's coder after its save is taken over,
            // so that the current description carries it too.
            _pendingDesc.setUserTxDate(_pCoder[0]->getSensorDescription().getUserTxDate());
            _sensorDesc = _pendingDesc;
            break;
        case OP_Desc:
            if (camera == CamIdx1) {
                const SensorDesc& p = _pendingDesc;
                goOnWithCamera0(false, [&p](SensorDataV2Coder& c) { c.save(p); });
                return;
            }
            _sensorDesc = _pendingDesc;
            break;
        // One camera only, so no second step follows, even for camera 1, and the description does
        // not change.
        case OP_CamData:
            break;
        case OP_All:
            if (camera == CamIdx1) {
                const SensorDesc& p = _pendingDesc;
                // Points into the member array, which outlives the call; cam[0] and cam[1] are the
                // two cameras' data.
                const CamData* cam = _pendingCamData;
                goOnWithCamera0(false,
                                [&p, cam](SensorDataV2Coder& c) { c.save(p, cam[0], cam[1]); });
                return;
            }
            _sensorDesc = _pendingDesc;
            break;
    }
    finish(true, false);
}

void StereoSensorDataV2Coder::readAll()
{
    checkCanStart(kBoth);
    // Has to precede the start of the read that uses these residuals.
    handKnownResiduals(1);
    begin(true, 1, [](SensorDataV2Coder& c) { c.readAll(); });
}

void StereoSensorDataV2Coder::saveUserTx(boost::array<double, 6> tx, double cam0Temperature,
                                         double cam1Temperature,
                                         boost::array<double, 10> calibVolume, bool tempCompensated,
                                         boost::tuples::tuple<double, double> cam0UserParam,
                                         boost::tuples::tuple<double, double> cam1UserParam,
                                         unsigned short trajChecksum)
{
    checkCanStart(kBoth);
    setStereoCamIds();
    _nOperation = OP_UserTx;
    // Starts from the current description so that the fields not set here keep their values when
    // the pending copy replaces it.
    _pendingDesc = _sensorDesc;
    _pendingDesc.setUserTx(tx);
    _pendingDesc.setUserTxTemperatures(cam0Temperature, cam1Temperature);
    _pendingDesc.setUserTxTempCompensated(tempCompensated);
    _pendingDesc.setCalibVolume(calibVolume);
    _pendingDesc.setTrajectoryCheksum(trajChecksum);
    _userParam[0] = cam0UserParam;
    _userParam[1] = cam1UserParam;
    // Capturing by reference is enough here, since begin runs the function before it returns.
    begin(false, 1, [&](SensorDataV2Coder& c) {
        c.saveUserTx(tx, cam0Temperature, cam1Temperature, calibVolume, tempCompensated,
                     cam0UserParam, cam1UserParam, trajChecksum);
    });
}

void StereoSensorDataV2Coder::save(const SensorDesc& desc, const CamData& cam0, const CamData& cam1)
{
    checkCanStart(kBoth);
    setStereoCamIds();
    _nOperation = OP_All;
    // Copies, because camera 0 is written later from a callback, when the caller's objects may no
    // longer exist.
    _pendingDesc = desc;
    _pendingCamData[0] = cam0;
    _pendingCamData[1] = cam1;
    begin(false, 1, [&](SensorDataV2Coder& c) { c.save(desc, cam0, cam1); });
}

void StereoSensorDataV2Coder::save(CamIdx idx, const CamData& data)
{
    const int k = idx == CamIdx0 ? 0 : 1;
    // Only this camera's data handler is required; the other memory may be absent.
    checkCanStart(k);
    _pCoder[k]->setStereoCamId(k == 0 ? su::Camera0 : su::Camera1);
    _nOperation = OP_CamData;
    begin(false, k, [&](SensorDataV2Coder& c) { c.save(stereoCoderPlace(k), data); });
}

void StereoSensorDataV2Coder::save(const SensorDesc& desc)
{
    checkCanStart(kBoth);
    setStereoCamIds();
    _nOperation = OP_Desc;
    // Kept for camera 0's step and, once that succeeds, as the new current description.
    _pendingDesc = desc;
    begin(false, 1, [&](SensorDataV2Coder& c) { c.save(desc); });
}

}  // namespace talvik
