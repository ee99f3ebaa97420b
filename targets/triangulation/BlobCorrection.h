#pragma once

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "library/processing/math/Vector.h"
#include "platform/pixops/Point.h"
#include "targets/triangulation/Blob2D.h"

namespace rc {
class ResidualCorrection;
}

namespace ocip {

class Dot3D;

// One step of a camera's chain of 2D corrections: writes the corrected centre
// into the blob with setCenter, labelled with the model's name. origin is the
// camera image's corner within the sensor's full frame (pixels); pDot is not
// read.
class Corr2DModel {
public:
    explicit Corr2DModel(std::string name);
    Corr2DModel(const Corr2DModel& other) = default;
    Corr2DModel& operator=(const Corr2DModel& other) = default;
    virtual ~Corr2DModel();

    virtual void modify(Blob2D& blob, Ipp::Point<double> const& origin, Dot3D* pDot) const = 0;

    void doEnable(bool on) { _bEnabled = on; }
    bool isEnabled() const { return _bEnabled; }
    const std::string& getName() const { return _sName; }

private:
    std::string _sName;
    bool _bEnabled = true;
};

// Lens distortion removed from the centre (image coordinates, no origin).
// A model never set (not 10 values) refuses with
// "Bad Distortion Camera Param size".
class C2DDistortion : public Corr2DModel {
public:
    C2DDistortion();
    void setDistortionModel(Vector v);
    void modify(Blob2D& blob, Ipp::Point<double> const& origin, Dot3D* pDot) const override;

private:
    Vector _vDistortion;
};

// Residual-mesh correction at full-frame coordinates; its entry becomes the
// position the triangulation uses.
class C2DResiduals : public Corr2DModel {
public:
    C2DResiduals();
    void setResidualModel(boost::shared_ptr<rc::ResidualCorrection> p);
    void modify(Blob2D& blob, Ipp::Point<double> const& origin, Dot3D* pDot) const override;

private:
    boost::shared_ptr<rc::ResidualCorrection> _pResidual;
};

// Temperature drift of image positions taken off at full-frame coordinates;
// applied to valid and not valid blobs alike.
class C2DTemperature : public Corr2DModel {
public:
    C2DTemperature();
    // 10 values, else "Bad Temperature Model size".
    void setTemperatureModel(Vector v);
    // Above 0, else "incorrect temperature : ".
    void setTemperature(double t);
    void modify(Blob2D& blob, Ipp::Point<double> const& origin, Dot3D* pDot) const override;

private:
    double _fTemperature = 0.0;
    Vector _vModel;
};

// The chain of one camera, applied in push order to valid blobs.
class BlobCorrection {
public:
    BlobCorrection();
    BlobCorrection(const BlobCorrection& other) = default;
    BlobCorrection& operator=(const BlobCorrection& other) = default;
    virtual ~BlobCorrection();

    void pushModel(boost::shared_ptr<Corr2DModel> pModel);
    void clear();
    void setImageOrigin(Ipp::Point<int> const& o);
    void correct(boost::shared_ptr<Blob2D> pBlob) const;
    void correct(std::vector<boost::shared_ptr<Blob2D>> list) const;

private:
    std::vector<boost::shared_ptr<Corr2DModel>> _models;
    double _fOriginX = 0.0;
    double _fOriginY = 0.0;
};

}  // namespace ocip
