/*
 * Runs a blob through a chain of position corrections. Each model that acts reads the current
 * centre and writes a new one through setCenter, so a step starts from the result of the one
 * before and push order matters. Models working at full-frame coordinates add the origin first and
 * take it off afterwards, so the blob keeps image coordinates throughout. The chain tests validity
 * once on entry; after that each model decides for itself.
 */
#include "targets/triangulation/BlobCorrection.h"

#include "correction/residual_mesh/ResidualCorrection.h"
#include "correction/temperature/TemperatureUVModel.h"
#include "targets/triangulation/DepthSpotLog.h"
#include "vision/sightkit/Distortions.h"

namespace ocip {

Corr2DModel::Corr2DModel(std::string name) : _sName(std::move(name)) {}

Corr2DModel::~Corr2DModel() = default;

C2DDistortion::C2DDistortion() : Corr2DModel("C2D Distortion")
{
    DEPTHSPOT_TRACE("C2DDistortion::C2DDistortion()");
}

void C2DDistortion::setDistortionModel(Vector v)
{
    DEPTHSPOT_TRACE("C2DDistortion::setDistortionModel(...)");
    // Tested before the assignment, so a refused vector leaves the previous parameters in place.
    if (v.size() != 10) DEPTHSPOT_THROW("Bad Distortion Camera Param size");
    _vDistortion = v;
}

void C2DDistortion::modify(Blob2D& blob, Ipp::Point<double> const&, Dot3D*) const
{
    DEPTHSPOT_TRACE("C2DDistortion::modify(...)");
    if (!isEnabled() || !blob.isValid()) return;
    // Comes after the early return, so a disabled model needs no parameters.
    if (_vDistortion.size() != 10) DEPTHSPOT_THROW("Bad Distortion Camera Param size");
    const Vector c = blob.getAsVector();
    double u = c[0], v = c[1];
    vis::unDisto(_vDistortion, u, v);
    blob.setCenter(u, v, getName());
}

C2DResiduals::C2DResiduals() : Corr2DModel("C2D Residuals")
{
    DEPTHSPOT_TRACE("C2DResiduals::C2DResiduals()");
}

void C2DResiduals::setResidualModel(boost::shared_ptr<rc::ResidualCorrection> p)
{
    DEPTHSPOT_TRACE("C2DResiduals::setResidualModel(...)");
    _pResidual = std::move(p);
}

void C2DResiduals::modify(Blob2D& blob, Ipp::Point<double> const& origin, Dot3D*) const
{
    DEPTHSPOT_TRACE("C2DResiduals::modify(...)");
    if (!isEnabled() || !blob.isValid()) return;
    const Vector c = blob.getAsVector();
    double u = c[0] + origin.x, v = c[1] + origin.y;
    // The call works on u and v in place and its result tells whether to keep them. With no
    // residual model set, the blob stays valid and its position passes through, yet an entry and a
    // stamp are still made.
    if (_pResidual && !_pResidual->correct(u, v, 1.8))
        blob.setNotValid("Residuals Not Significant");
    if (blob.isValid())
        blob.setCenter(u - origin.x, v - origin.y, getName());
    else
        blob.setCenter(c[0], c[1], getName());
    // Must come after setCenter so that the stamp covers the new entry. Models pushed after this
    // one still move the current centre, but not the stamped position.
    blob.stampFor3D();
}

C2DTemperature::C2DTemperature() : Corr2DModel("C2D Temperature"), _vModel(10)
{
    DEPTHSPOT_TRACE("C2DTemperature::C2DTemperature()");
}

void C2DTemperature::setTemperatureModel(Vector v)
{
    DEPTHSPOT_TRACE("C2DTemperature::setTemperatureModel(...)");
    if (v.size() != 10) DEPTHSPOT_THROW("Bad Temperature Model size");
    _vModel = v;
}

void C2DTemperature::setTemperature(double t)
{
    DEPTHSPOT_TRACE("C2DTemperature::setTemperature(t=" << t << ")");
    // The negated test also refuses NaN, which a plain t <= 0 would let through.
    if (!(t > 0)) DEPTHSPOT_THROW("incorrect temperature : ");
    _fTemperature = t;
}

void C2DTemperature::modify(Blob2D& blob, Ipp::Point<double> const& origin, Dot3D*) const
{
    DEPTHSPOT_TRACE("C2DTemperature::modify(...)");
    // Validity is not tested, so a blob the residual step has just rejected still gets its
    // temperature entry.
    if (!isEnabled()) return;
    const Vector p = blob.getAsVector();
    const double u = p[0] + origin.x, v = p[1] + origin.y;
    const Vector c = ttool::getUVObsCorrection(u, v, _fTemperature, _vModel);
    // The drift is subtracted: centre 100 with origin 50 and drift 0.5 gives 150 - 0.5 - 50 =
    // 99.5.
    blob.setCenter(u - c[0] - origin.x, v - c[1] - origin.y, getName());
}

BlobCorrection::BlobCorrection()
{
    DEPTHSPOT_TRACE("BlobCorrection::BlobCorrection()");
}

BlobCorrection::~BlobCorrection()
{
    DEPTHSPOT_TRACE("BlobCorrection::~BlobCorrection()");
}

void BlobCorrection::pushModel(boost::shared_ptr<Corr2DModel> pModel)
{
    DEPTHSPOT_TRACE("BlobCorrection::pushModel(...)");
    // Refusing null here lets correct call each model without a test. The model stays shared, so
    // doEnable on it later still affects this chain.
    DEPTHSPOT_CHECK(pModel.get() != NULL);
    _models.push_back(std::move(pModel));
}

void BlobCorrection::clear()
{
    DEPTHSPOT_TRACE("BlobCorrection::clear()");
    _models.clear();
}

void BlobCorrection::setImageOrigin(Ipp::Point<int> const& o)
{
    DEPTHSPOT_TRACE("BlobCorrection::setImageOrigin(o=(" << o.x << ", " << o.y << "))");
    _fOriginX = o.x;
    _fOriginY = o.y;
}

void BlobCorrection::correct(boost::shared_ptr<Blob2D> pBlob) const
{
    DEPTHSPOT_TRACE("BlobCorrection::correct(pBlob)");
    // Null and not valid blobs are skipped silently, with no history entry.
    if (!pBlob || !pBlob->isValid()) return;
    const Ipp::Point<double> origin(_fOriginX, _fOriginY);
    for (const auto& m : _models) m->modify(*pBlob, origin, nullptr);
}

// Copies the pointers, not the blobs, so the caller's blobs change. A blob listed twice is
// corrected twice.
void BlobCorrection::correct(std::vector<boost::shared_ptr<Blob2D>> list) const
{
    DEPTHSPOT_TRACE("BlobCorrection::correct(list)");
    for (const auto& b : list) correct(b);
}

}  // namespace ocip
