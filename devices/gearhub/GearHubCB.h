#pragma once

class ImageSample;
namespace grabMaster {
class GrabParams;
}

// Receiver of the device events of GearHub. Every event does nothing by
// default. Not deleted through this base.
class GearHubCB {
public:
    virtual void onSensorFound() {}
    virtual void onSensorFailed() {}
    // true after a complete read of the stored data; false when the sensor
    // came back unchanged with its data already known.
    virtual void onSensorDataKnown(bool /*known*/) {}
    virtual void onSensorDataSaved() {}
    virtual void onSensorDataError() {}
    virtual void onProbeStreamOpened(bool /*ok*/) {}
    virtual void onVideoReady() {}
    virtual void onVideoFailed() {}
    // params is a copy the receiver may change.
    virtual void onImages(grabMaster::GrabParams& /*params*/, const ImageSample& /*cam0*/,
                          const ImageSample& /*cam1*/)
    {
    }

protected:
    ~GearHubCB() = default;
};
