#pragma once

#include <boost/shared_ptr.hpp>

#include "sensor/SensorDataV2Coder.h"

namespace talvik {

// Coder of a second-generation stereo sensor: one SensorDataV2Coder per
// camera memory (camera 0 holds the sensor's categories), driven one camera
// after the other. It is the receiver of both data handlers and forwards
// each answer to the camera coder whose operation is in progress; an
// operation ends with one result callback for the pair.
class StereoSensorDataV2Coder : public SensorDataCoder {
public:
    StereoSensorDataV2Coder();
    ~StereoSensorDataV2Coder() override;
    StereoSensorDataV2Coder(const StereoSensorDataV2Coder&) = delete;
    StereoSensorDataV2Coder& operator=(const StereoSensorDataV2Coder&) = delete;

    // camera0 and camera1 are the handlers of the two memories.
    void setDataHandlers(boost::shared_ptr<DataHandler> camera0,
                         boost::shared_ptr<DataHandler> camera1);

    void onDataRed(bool ok, unsigned long offset, unsigned long size,
                   unsigned char* bytes) override;
    void onDataSaved(bool ok, unsigned long offset, unsigned long size,
                     unsigned char* bytes) override;
    void setOutputVersion(unsigned short version) override;
    void doUpdateLastAccessOnRead(bool on) override;
    void readVersion() override;
    void readAll() override;
    void saveUserTx(boost::array<double, 6> tx, double cam0Temperature, double cam1Temperature,
                    boost::array<double, 10> calibVolume, bool tempCompensated,
                    boost::tuples::tuple<double, double> cam0UserParam,
                    boost::tuples::tuple<double, double> cam1UserParam,
                    unsigned short trajChecksum) override;
    void save(const SensorDesc& desc, const CamData& cam0, const CamData& cam1) override;
    void save(CamIdx idx, const CamData& data) override;
    void save(const SensorDesc& desc) override;

    const SensorDataV2Coder& cameraCoder(CamIdx idx) const { return _coder[idx == CamIdx1]; }

private:
    class CameraCB;
    friend class CameraCB;
    enum Step {
        ST_None,
        ST_ReadVersion,
        ST_ReadAll,
        ST_SaveAll,
        ST_SaveDesc,
        ST_SaveCam,
        ST_UserTx
    };

    void checkIdle() const;
    void begin(Step step, int camera);
    void handKnownResiduals(int k);
    // Starts the current step on camera k (0 or 1).
    void startOn(int k);
    void onCameraDone(int k, bool ok, bool read);
    void takeRecords();
    void finish(bool ok, bool read);

    SensorDataV2Coder _coder[2];
    boost::shared_ptr<CameraCB> _cameraCB[2];
    int _nActive = -1;  // camera whose operation is in progress
    Step _eStep = ST_None;
    // Arguments of the operation running over both cameras.
    SensorDesc _desc;
    CamData _cam[2];
    CamIdx _camIdx = CamIdx0;
    boost::array<double, 6> _tx;
    double _temp[2] = {0.0, 0.0};
    boost::array<double, 10> _volume;
    bool _bCompensated = false;
    boost::tuples::tuple<double, double> _userParam[2];
    unsigned short _nTrajChecksum = 0;
};

}  // namespace talvik
