#pragma once

#include <boost/shared_ptr.hpp>

#include "sensor/SensorDataV2Coder.h"

namespace talvik {

class StereoSensorDataV2Coder;

// Result callback of one camera coder, back into its stereo coder, with the
// camera place (0 or 1) that coder holds.
class StereoSensorDataV2CoderCB : public SensorDataCoderCB {
public:
    StereoSensorDataV2CoderCB(StereoSensorDataV2Coder& owner, CamIdx camera)
        : _owner(owner), _camera(camera)
    {
    }
    ~StereoSensorDataV2CoderCB() = default;
    void setStereoCamId(CamIdx camera) { _camera = camera; }
    CamIdx getStereoCamId() const { return _camera; }
    void onAllRed(bool ok) override;
    void onSaved(bool ok) override;
    void onError() override;

private:
    StereoSensorDataV2Coder& _owner;
    CamIdx _camera;
};

// Coder of a second-generation stereo sensor: one SensorDataV2Coder per
// camera memory (camera 0's holds the sensor's categories), driven one camera
// after the other, camera 1 first. It is the receiver of both data handlers
// and forwards each answer to the camera coder whose step runs; an operation
// ends with one result callback for the pair, which must be installed (setCB)
// before it starts. A read whose memories name camera 1 in place 0 and camera
// 0 in place 1 exchanges the two coders (the handlers were wired the other
// way round); their callbacks' places follow. A failing step ends the
// operation with that coder's error; the other camera's step is not run.
class StereoSensorDataV2Coder : public SensorDataCoder {
public:
    static constexpr unsigned short _nClassVersion = 9;

    StereoSensorDataV2Coder();
    ~StereoSensorDataV2Coder() override;
    // The camera coders report to the object that made them: no copies.
    StereoSensorDataV2Coder(const StereoSensorDataV2Coder&) = delete;
    StereoSensorDataV2Coder& operator=(const StereoSensorDataV2Coder&) = delete;

    // camera0 and camera1 are the handlers of the two memories.
    void setDataHandlers(boost::shared_ptr<DataHandler> camera0,
                         boost::shared_ptr<DataHandler> camera1);
    // Refused: the stereo coder has two handlers.
    void setDataHandler(boost::shared_ptr<DataHandler> handler) override;
    // Hands each camera coder the default residual meshes of its camera.
    void handleResiduals(su::CamGUID cam0, su::CamGUID cam1);

    void onDataRed(bool ok, unsigned long offset, unsigned long size,
                   unsigned char* bytes) override;
    void onDataSaved(bool ok, unsigned long offset, unsigned long size,
                     unsigned char* bytes) override;
    // The end of one camera's step, from the coder in that place.
    void onDataRed(bool ok, CamIdx camera);
    void onDataSaved(bool ok, CamIdx camera);
    void setOutputVersion(unsigned short version) override;
    void doUpdateLastAccessOnRead(bool on) override;
    // Camera 0 from the camera 0 coder, any other from the camera 1 coder.
    const CamData& getCameraData(CamIdx idx) const override;
    // Nothing to do: each read takes the versions.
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

    const SensorDataV2Coder& cameraCoder(CamIdx idx) const { return *_pCoder[idx == CamIdx1]; }

private:
    // Saves in progress.
    enum Operation { OP_UserTx = 0, OP_Desc = 1, OP_CamData = 2, OP_All = 3 };

    static constexpr int kBoth = -1;

    // Refusals before an operation on the memory of camera k, or of both.
    void checkCanStart(int k) const;
    void handKnownResiduals(int k);
    void setStereoCamIds();
    // Starts the first step on camera k; a refusal leaves the coder idle.
    template <class Start>
    void begin(bool read, int k, Start start);
    // Starts camera 0's step after camera 1's; a refusal ends the operation.
    template <class Start>
    void goOnWithCamera0(bool read, Start start);
    void exchangeIfSwapped();
    void finish(bool ok, bool read);

    boost::shared_ptr<SensorDataV2Coder> _pCoder[2];
    boost::shared_ptr<StereoSensorDataV2CoderCB> _pCoderCB[2];
    int _nOperation = OP_All;
    boost::tuples::tuple<double, double> _userParam[2];
    SensorDesc _pendingDesc;
    CamData _pendingCamData[2];
    int _nActive = -1;  // camera whose step runs; -1 when idle
    bool _bReading = false;
};

}  // namespace talvik
