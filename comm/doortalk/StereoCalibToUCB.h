#pragma once

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "comm/doortalk/OAData.h"
#include "comm/doortalk/ServiceData.h"
#include "library/processing/math/Vector.h"

namespace oisa {

class UtoStereoCalibCB;

// Events of the stereo-calibration service (server to user side). Every
// operation does nothing by default. The meaning of the values belongs to
// the calibration module; the service carries them unchanged.
class StereoCalibToUCB {
public:
    virtual ~StereoCalibToUCB();
    virtual void onStart() {}
    virtual void onError(StereoCalibData::Error) {}
    virtual void onInfo(double) {}
    // mode, two arrays of three values
    virtual void onModeSet(OAData::SensorCalibMode, const double[3], const double[3]) {}
    // value, flag, two lists of two-component points (x, y), last
    virtual void onProgress(int, bool, std::vector<Vector>&, std::vector<Vector>&, bool) {}
    // bDetected, calibPercent, brickPercent, isInsideBox1, box 1 (3
    // components) and its fourth value, isInsideBox2, box 2 and its fourth
    // value, vCA, vCB, vCC, vCD (3 components each), isDazzled
    virtual void OnNewMeasure(bool, unsigned int, unsigned int, bool, const Vector&, double, bool,
                              const Vector&, double, Vector, Vector, Vector, Vector, bool)
    {
    }
    virtual void onSuspended(bool) {}
    virtual void onChangeBar(std::string, int) {}
    virtual void onCompute() {}
    virtual void onDone(bool, double, double) {}
    virtual void onFailed() {}
    virtual void onSaved(bool) {}
    virtual void onResetDone(bool) {}
    virtual void onEnd() {}
};

// The server side's events interface holding the requests handler.
class StereoCalibToUDoor : public StereoCalibToUCB {
public:
    void setCallback(boost::shared_ptr<UtoStereoCalibCB> callback)
    {
        _pCallback = std::move(callback);
    }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<UtoStereoCalibCB> _pCallback;
};

}  // namespace oisa
