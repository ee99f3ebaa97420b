#pragma once

#include <memory>
#include <string>

#include "bundle/adjustpilot/LResection.h"
#include "bundle/adjuststore/Container.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "vision/sightkit/Serializer.h"

namespace bctrl {

class BaseCtrl;

// Pose of a mono or stereo camera sensor from known 3D points and their image
// observations: a linear pass (LResection) gives the start, a bundle
// adjustment of the pose alone (MonoResectionCtrl or StereoResectionCtrl)
// refines it and flags outlying observations. The bundle lives in a container
// of the server's own, with sensor "0" at pose "0", cameras "0" and "1", and
// points of type "Point3D" under the caller's identifiers.
class ResectionServer {
public:
    ResectionServer();
    ~ResectionServer();
    ResectionServer(const ResectionServer&) = delete;
    ResectionServer& operator=(const ResectionServer&) = delete;

    // Ten camera values for one light mode.
    void setCamera0(const Vector& params, vis::LightMode mode);
    void setCamera1(const Vector& params, vis::LightMode mode);
    // Six values (Chi, Beta, Alpha, Tx, Ty, Tz) carrying camera-0 coordinates
    // into camera-1 coordinates.
    void setRigidTx(const Vector& params);
    void addPoint3D(const std::string& id, const Vector& point);
    // Pixel position of point id in camera 0 or 1.
    void addPoint2DCam0(const std::string& id, const Vector& point, vis::LightMode mode);
    void addPoint2DCam1(const std::string& id, const Vector& point, vis::LightMode mode);
    // Removes the pose with its frames and observations; cameras, rigid
    // transformation and points stay.
    void clearObs();
    void clearAll();
    // keepState records the values, covariances and flags of every object
    // held; restoreState removes every object added since and gives the
    // others their recorded state back, so that a failed computePose on added
    // points can be taken back. Without a recorded state, restoreState does
    // nothing.
    void keepState();
    void restoreState();

    void setParallaxThreshold(double threshold);
    double getParallaxThreshold() const;
    void activateRobustEstimation(bool active);
    bool isRobustEstimationActive() const;

    bool computePose();
    // Object (3D-point) coordinates to sensor (camera 0) coordinates.
    const MatrixTH& getEstimPose() const;
    double getRmsBefore() const;
    double getRmsAfter() const;
    unsigned int getNbData() const;
    unsigned int getNbOutliers() const;
    const bdl::Container& getContainer() const { return _container; }

protected:
    bool nonLinearEstimation();

private:
    enum State { NoResult = 0, ResultValid = 1, Running = 2 };

    void checkResult() const;
    void setCamera(const std::string& camId, const Vector& params, vis::LightMode mode);
    void addPoint2D(const std::string& camId, const std::string& id, const Vector& point,
                    vis::LightMode mode);

    struct KeptState;

    bdl::Container _container;
    std::unique_ptr<KeptState> _pKept;
    LResection _linear;
    std::unique_ptr<BaseCtrl> _pCtrl;
    double _dRmsBefore = 0.0;
    double _dRmsAfter = 0.0;
    unsigned int _nNbData = 0;
    unsigned int _nNbOutliers = 0;
    bool _bIRCam0 = false;
    bool _bIRCam1 = false;
    bool _bVisibleCam0 = false;
    bool _bVisibleCam1 = false;
    bool _bRigidTx = false;
    State _state = NoResult;
};

}  // namespace bctrl
