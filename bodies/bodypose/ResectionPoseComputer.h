#pragma once

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "bodies/bodypose/PoseComputer.h"
#include "library/processing/math/Vector.h"

namespace bctrl {
class ResectionServer;
}

namespace RbP {

// Pose from the image centres of both blobs of every usable target through the
// bundle-adjustment resection server (linear, then robust non-linear pass).
// The server keeps every frame since compute, so computeFromMemory estimates
// over all of them. Copies share the server and the camera parameters.
class BundlePoseComputer : public PoseComputer {
public:
    BundlePoseComputer();
    ~BundlePoseComputer() override;

    bool compute(boost::shared_ptr<Target3DList> pTargets, MatrixTH& pose,
                 std::string& sCause) override;
    bool computeFromMemory(MatrixTH& pose, std::string& sCause) override;

    void setCamera0Params(const Vector& params);
    void setCamera1Params(const Vector& params);
    void setRigidTx(const Vector& params);
    void setParallaxThreshold(double parallax);
    double getParallaxThreshold() const;
    double getRms2D() const;

protected:
    // Adds the current frame's points RBTarget_<frame>_<place> to the server.
    void initData();
    bool computeBundleResection();
    void computeRMS3D();
    // Marks both blobs of every target whose camera-0 observation the last
    // estimation flagged as an outlier.
    void updateTargets();

    boost::shared_ptr<bctrl::ResectionServer> _pServer;
    boost::shared_ptr<Vector> _pCam0;
    boost::shared_ptr<Vector> _pCam1;
    boost::shared_ptr<Vector> _pRigidTx;
    double _dRms2D = 0.0;
    unsigned int _nFrame = 0;
};

// Pose from the image centres of both blobs of every usable target by the
// collinearity resection, carried into the head's central reference. The image
// points are kept across frames together with the point pairs.
class ResectionPoseComputer : public PoseComputer {
public:
    ResectionPoseComputer();
    ~ResectionPoseComputer() override;

    bool compute(boost::shared_ptr<Target3DList> pTargets, MatrixTH& pose,
                 std::string& sCause) override;
    bool computeFromMemory(MatrixTH& pose, std::string& sCause) override;

    void setCamera0Params(const Vector& params);
    void setCamera1Params(const Vector& params);
    void setRigidTx(const Vector& params);

protected:
    // Appends the current frame's image points and point pairs.
    void initData();
    bool computeResection();
    void updateTargets();

    boost::shared_ptr<Vector> _pCam0;
    boost::shared_ptr<Vector> _pCam1;
    boost::shared_ptr<Vector> _pRigidTx;
    std::vector<Vector> _image0;
    std::vector<Vector> _image1;

private:
    void checkParams() const;
};

}  // namespace RbP
