/*
 * Runs each file operation to its end and answers with one flag, _bOk, which is cleared first and
 * set only by a success. The one-file operations use the inherited stream coding directly and need
 * no data handler. The two-file operations build a new stereo coder over two file handlers; its
 * results come back through MyDataCoderCB into the same flag. The flag is read as soon as the
 * coder's call returns, so the callbacks must have run by then.
 */
#include "sensor/SensorDataSaver.h"

#include <log4cplus/loggingmacros.h>

#include <exception>
#include <fstream>
#include <vector>

#include "platform/hwgate/PDHFile.h"
#include "platform/win/SafeSave.h"
#include "sensor/SensorLogger.h"
#include "sensor/StereoSensorDataV2Coder.h"
#include "support/admin/FileTools.h"

void MyDataCoderCB::onAllRed(bool ok)
{
    _pSaver->onAllRed(ok);
}

void MyDataCoderCB::onSaved(bool ok)
{
    _pSaver->onSaved(ok);
}

void MyDataCoderCB::onError()
{
    _pSaver->onError();
}

SensorDataSaver::SensorDataSaver() = default;
SensorDataSaver::SensorDataSaver(const SensorDataSaver& other) = default;
SensorDataSaver& SensorDataSaver::operator=(const SensorDataSaver& other) = default;
SensorDataSaver::~SensorDataSaver() = default;

// Replaces the base handling: an error only clears the result of the running operation, without
// setting an error code or calling the saver's own callback.
void SensorDataSaver::onError()
{
    _bOk = false;
}

void SensorDataSaver::onAllRed(bool ok)
{
    _bOk = ok;
}

void SensorDataSaver::onSaved(bool ok)
{
    _bOk = ok;
}

bool SensorDataSaver::saveTo(std::string file, const SensorDesc& desc, const CamData& cam0,
                             const CamData& cam1)
{
    _bOk = false;
    // A name that is not a valid file name raises the support library's Error.
    admin::exist(file);
    std::string stream;
    // The file is touched only after coding has succeeded, so records that cannot be coded leave
    // it as it was.
    if (codeStream(desc, cam0, cam1, stream))
        _bOk = win::safeSave(file, stream) == win::SaveStatus::Ok;
    return _bOk;
}

bool SensorDataSaver::readFrom(std::string file, SensorDesc& desc, CamData& cam0, CamData& cam1)
{
    _bOk = false;
    // Binary mode matters on Windows: text mode would turn CR LF pairs into LF and could stop at a
    // 0x1A byte inside the stream.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        LOG4CPLUS_ERROR(g_sensorLogger, "SensorDataSaver::readFrom() Could not open file " << file);
        return false;
    }
    std::uint64_t size = 0;
    try {
        size = admin::getFileSize(file);
    } catch (...) {
        LOG4CPLUS_ERROR(g_sensorLogger,
                        "SensorDataSaver::readFrom() Could not find file size " << file);
        return false;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size != 0) in.read(&bytes[0], static_cast<std::streamsize>(size));
    // Keeps only what was really read: if the size was 1000 but the read stopped after 600 bytes,
    // 600 go to the decoder. For an empty file no read takes place, gcount is 0, and the call ends
    // in the error branch below.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.empty()) {
        LOG4CPLUS_ERROR(g_sensorLogger, "SensorDataSaver::readFrom() Could not read " << file);
    } else if (decodeStream(bytes)) {
        // Decoding fills the inherited records first; the caller's objects are assigned only after
        // it succeeded.
        desc = _sensorDesc;
        cam0 = _camData[0];
        cam1 = _camData[1];
        _bOk = true;
    }
    return _bOk;
}

void SensorDataSaver::makeStereoCoder(const std::string& file0, const std::string& file1)
{
    // Each operation starts with a new coder, which releases the saver's hold on the previous one.
    // The receiver made from it below has an empty deleter, because an owning pointer would delete
    // the coder a second time.
    _pStereoCoder.reset(new talvik::StereoSensorDataV2Coder);
    // The handlers live inside the stereo coder: they need not own it.
    const boost::shared_ptr<DataHandlerCB> receiver(_pStereoCoder.get(), [](DataHandlerCB*) {});
    boost::shared_ptr<PDHFile> handlers[2];
    const std::string* names[2] = {&file0, &file1};
    // Handler k gets file k, so file0 holds camera 0 and file1 camera 1. Swapped names would swap
    // the cameras.
    for (int k = 0; k < 2; ++k) {
        handlers[k].reset(new PDHFile);
        handlers[k]->setFileAsBinary(true);
        handlers[k]->setFilename(*names[k]);
        handlers[k]->setCB(receiver);
    }
    _pStereoCoder->setDataHandlers(handlers[0], handlers[1]);
    _pStereoCoder->setCB(boost::shared_ptr<SensorDataCoderCB>(new MyDataCoderCB(this)));
}

bool SensorDataSaver::saveTo(std::string file0, std::string file1, const SensorDesc& desc,
                             const CamData& cam0, const CamData& cam1)
{
    _bOk = false;
    makeStereoCoder(file0, file1);
    // The outcome arrives through onSaved or onError during this call; if neither runs, the answer
    // stays false.
    _pStereoCoder->save(desc, cam0, cam1);
    return _bOk;
}

bool SensorDataSaver::readFrom(std::string file0, std::string file1, SensorDesc& desc,
                               CamData& cam0, CamData& cam1)
{
    _bOk = false;
    makeStereoCoder(file0, file1);
    _pStereoCoder->readAll();
    // On failure the caller's description and camera data keep their values.
    if (!_bOk) return false;
    desc = _pStereoCoder->getSensorDescription();
    cam0 = _pStereoCoder->getCameraData(CamIdx0);
    cam1 = _pStereoCoder->getCameraData(CamIdx1);
    return true;
}
