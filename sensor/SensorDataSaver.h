#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "sensor/SensorDataSimuCoder.h"

namespace talvik {
class StereoSensorDataV2Coder;
}

class SensorDataSaver;

// Result callbacks of the stereo coder of a two-file operation: they end the
// saver's operation. The saver outlives them (it holds the stereo coder,
// which holds them).
class MyDataCoderCB : public SensorDataCoderCB {
public:
    explicit MyDataCoderCB(SensorDataSaver* saver) : _pSaver(saver) {}
    void onAllRed(bool ok) override;
    void onSaved(bool ok) override;
    void onError() override;

private:
    SensorDataSaver* _pSaver;
};

// Copies a sensor's stored data to files and back, synchronously: one file
// holding the simulation stream, or two files holding the second-generation
// memory images of camera 0 and camera 1. Nothing is thrown for a file that
// cannot be written or read: the operations answer false, with a log line.
class SensorDataSaver : public SensorDataSimuCoder {
public:
    SensorDataSaver();
    SensorDataSaver(const SensorDataSaver& other);
    SensorDataSaver& operator=(const SensorDataSaver& other);
    ~SensorDataSaver() override;

    // The file becomes the stream at once as a whole (through a temporary
    // file beside it): a failed save leaves the previous file as it was.
    bool saveTo(std::string file, const SensorDesc& desc, const CamData& cam0, const CamData& cam1);
    // The outputs are set only when the file holds a stream that decodes.
    bool readFrom(std::string file, SensorDesc& desc, CamData& cam0, CamData& cam1);
    bool saveTo(std::string file0, std::string file1, const SensorDesc& desc, const CamData& cam0,
                const CamData& cam1);
    bool readFrom(std::string file0, std::string file1, SensorDesc& desc, CamData& cam0,
                  CamData& cam1);

    void onError() override;
    void onAllRed(bool ok);
    void onSaved(bool ok);

private:
    // A stereo coder over two file handlers, its results on this saver.
    void makeStereoCoder(const std::string& file0, const std::string& file1);

    bool _bOk = false;
    boost::shared_ptr<talvik::StereoSensorDataV2Coder> _pStereoCoder;
};
