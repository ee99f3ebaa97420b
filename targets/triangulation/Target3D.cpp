/*
 * Holds the state of a stereo target: the pairing of two blobs, a 3D point with its validity, and
 * the status and association flags. Pairing data is indexed by camera, and its accessors check the
 * camera index before touching an array. A blob is set once per camera, while history marks,
 * pairing errors and image positions may be overwritten as a target is refined. Validity and the
 * FineValid status are separate flags, so code that rejects a target in the fine pass has to set
 * both.
 */
#include "targets/triangulation/Target3D.h"

#include "targets/triangulation/DepthSpotLog.h"

namespace ocip {

namespace {

void checkCam(CamIdx camId)
{
    if (camId != CamIdx0 && camId != CamIdx1)
        DEPTHSPOT_THROW("Incorrect CamId " << static_cast<unsigned>(camId));
}

}  // namespace

// Creates two null slots, so getBlob() returns null for a camera until setBlob() has been called
// for it.
Blob3D::Blob3D() : _blobs(2)
{
    DEPTHSPOT_TRACE("Blob3D::Blob3D()");
}

void Blob3D::setBlob(CamIdx camId, boost::shared_ptr<Blob2D> pBlob, unsigned nHistoryIdx)
{
    DEPTHSPOT_TRACE("Blob3D::setBlob(camId=" << static_cast<unsigned>(camId)
                                             << ", pBlob=..., nHistoryIdx=" << nHistoryIdx << ")");
    checkCam(camId);
    if (!pBlob) DEPTHSPOT_THROW("Blob to set is NULL");
    // A blob cannot be replaced, which keeps the target tied to the pair it was created for.
    // Refinement updates the blob itself and moves the mark with setBlobHistoryIdx().
    if (_blobs[camId])
        DEPTHSPOT_THROW("The blob for camera " << static_cast<unsigned>(camId)
                                               << " is already defined");
    _blobs[camId] = std::move(pBlob);
    _blobHistoryIdx[camId] = nHistoryIdx;
}

boost::shared_ptr<Blob2D> Blob3D::getBlob(CamIdx camId) const
{
    DEPTHSPOT_TRACE("Blob3D::getBlob(camId=" << static_cast<unsigned>(camId) << ")");
    checkCam(camId);
    return _blobs[camId];
}

void Blob3D::setBlobHistoryIdx(CamIdx camId, unsigned nHistoryIdx)
{
    DEPTHSPOT_TRACE("Blob3D::setBlobHistoryIdx(camId=" << static_cast<unsigned>(camId)
                                                       << ", nHistoryIdx=" << nHistoryIdx << ")");
    checkCam(camId);
    _blobHistoryIdx[camId] = nHistoryIdx;
}

std::uint32_t Blob3D::getBlobHistoryIdx(CamIdx camId) const
{
    DEPTHSPOT_TRACE("Blob3D::getBlobHistoryIdx(camId=" << static_cast<unsigned>(camId) << ")");
    checkCam(camId);
    return _blobHistoryIdx[camId];
}

void Blob3D::setPairingError(CamIdx camIdSrc, CamIdx camIdRelative, double fError)
{
    DEPTHSPOT_TRACE("Blob3D::setPairingError(camIdSrc="
                    << static_cast<unsigned>(camIdSrc) << ", camIdRelative="
                    << static_cast<unsigned>(camIdRelative) << ", fError=" << fError << ")");
    checkCam(camIdSrc);
    checkCam(camIdRelative);
    if (camIdSrc == camIdRelative) DEPTHSPOT_THROW("camId's are identical ");
    // The two directions are separate entries: [0][1] is camera 0's blob against the line from
    // camera 1, and [1][0] the reverse. The diagonal is never written.
    _pairingErrors[camIdSrc][camIdRelative] = fError;
}

void Blob3D::checkPair(CamIdx camIdSrc, CamIdx camIdRelative) const
{
    checkCam(camIdSrc);
    checkCam(camIdRelative);
    if (camIdSrc == camIdRelative)
        DEPTHSPOT_THROW("camIdSrc and camIdRelative must not be identical");
}

double Blob3D::getPairingError(CamIdx camIdSrc, CamIdx camIdRelative) const
{
    DEPTHSPOT_TRACE("Blob3D::getPairingError(camIdSrc="
                    << static_cast<unsigned>(camIdSrc)
                    << ", camIdRelative=" << static_cast<unsigned>(camIdRelative) << ")");
    checkPair(camIdSrc, camIdRelative);
    const double e = _pairingErrors[camIdSrc][camIdRelative];
    // The exact comparison works because 0.0 is the initial value of the array and not the result
    // of a calculation. Callers unsure whether an error was stored can ask isErrorDefined() first,
    // which applies the same test without throwing for an undefined value.
    if (e == 0.0) DEPTHSPOT_THROW("Error not initialized");
    return e;
}

bool Blob3D::isErrorDefined(CamIdx camIdSrc, CamIdx camIdRelative) const
{
    DEPTHSPOT_TRACE("Blob3D::isErrorDefined(camIdSrc="
                    << static_cast<unsigned>(camIdSrc)
                    << ", camIdRelative=" << static_cast<unsigned>(camIdRelative) << ")");
    checkPair(camIdSrc, camIdRelative);
    return _pairingErrors[camIdSrc][camIdRelative] != 0.0;
}

void Blob3D::set2DImgCoord(CamIdx camId, Ipp::Point<double> p)
{
    DEPTHSPOT_TRACE("Blob3D::set2DImgCoord(camId=" << static_cast<unsigned>(camId) << ", p=(" << p.x
                                                   << ", " << p.y << "))");
    checkCam(camId);
    _imgCoord[camId] = p;
}

Ipp::Point<double> Blob3D::get2DImgCoord(CamIdx camId)
{
    DEPTHSPOT_TRACE("Blob3D::get2DImgCoord(camId=" << static_cast<unsigned>(camId) << ")");
    checkCam(camId);
    return _imgCoord[camId];
}

Dot3D::Dot3D(Vector v)
{
    DEPTHSPOT_TRACE("Dot3D::Dot3D(v=...)");
    // Checked before the elements are read, since a shorter vector has no v[2].
    DEPTHSPOT_CHECK(v.size() == 3);
    _x = v[0];
    _y = v[1];
    _z = v[2];
}

Vector Dot3D::getAsVector() const
{
    Vector v(3);
    v[0] = _x;
    v[1] = _y;
    v[2] = _z;
    return v;
}

Spot3D::Spot3D()
{
    DEPTHSPOT_TRACE("Spot3D::Spot3D()");
}

Spot3D::Spot3D(Vector v) : Dot3D(v)
{
    DEPTHSPOT_TRACE("Spot3D::Spot3D(v=...)");
}

Spot3D::~Spot3D() = default;

void Spot3D::setError(double fError)
{
    DEPTHSPOT_TRACE("Spot3D::setError(fError=" << fError << ")");
    _fError = fError;
}

void Spot3D::setValid()
{
    DEPTHSPOT_TRACE("Spot3D::setValid()");
    _bValid = true;
    // Drops the cause of an earlier rejection, so a valid point carries none. Warnings are kept,
    // as they do not affect validity.
    _sCause.clear();
}

void Spot3D::setNotValid(std::string sCause)
{
    DEPTHSPOT_TRACE("Spot3D::setNotValid(sCause=" << sCause << ")");
    _bValid = false;
    _sCause = std::move(sCause);
}

void Spot3D::addWarn(std::string sCause)
{
    DEPTHSPOT_TRACE("Spot3D::addWarn(sCause=" << sCause << ")");
    // The separator comes first, so adding "a" and then "b" gives ";a;b", and any non-empty text
    // starts with ";".
    _sWarn += ";" + sCause;
}

const std::string& Spot3D::getCause() const
{
    DEPTHSPOT_TRACE("Spot3D::getCause()");
    // A cause has meaning only for an invalid point. A new point is invalid with an empty cause,
    // so an empty string here means that no reason has been given yet.
    DEPTHSPOT_CHECK(_bValid == false);
    return _sCause;
}

Target3D::Target3D()
{
    DEPTHSPOT_TRACE("Target3D::Target3D()");
    // A target starts with FineValid on and the other items off, so the flag reads as "not
    // rejected by the fine pass" and not as proof that the pass has run.
    _status.set(FineValid);
}

Target3D::~Target3D() = default;

void Target3D::setStatus(TargetStatusItem it, bool bOn)
{
    DEPTHSPOT_TRACE("Target3D::setStatus(it=" << static_cast<int>(it) << ", bOn=" << bOn << ")");
    // NbTargetStatusItem is the number of items, 6, and not an item itself; the valid positions in
    // the bitset are 0 to 5.
    DEPTHSPOT_CHECK(static_cast<int>(it) >= 0 &&
                    static_cast<int>(it) < static_cast<int>(NbTargetStatusItem));
    _status.set(static_cast<std::size_t>(it), bOn);
}

std::bitset<6> Target3D::getTargetStatus() const
{
    DEPTHSPOT_TRACE("Target3D::getTargetStatus()");
    return _status;
}

void Target3D::associate(bool bAssociated, std::string sAss)
{
    DEPTHSPOT_TRACE("Target3D::associate(bAssociated=" << bAssociated << ", sAss=" << sAss << ")");
    // An associated target must be released with bAssociated false before it can be associated
    // again, so one association cannot silently replace another. Releasing a target that is
    // already free is allowed.
    DEPTHSPOT_CHECK(!bAssociated || !_bIsAssociated);
    _bIsAssociated = bAssociated;
    _sAssociation = std::move(sAss);
}

bool Target3D::isAssociated() const
{
    DEPTHSPOT_TRACE("Target3D::isAssociated()");
    return _bIsAssociated;
}

std::string Target3D::isAssociatedTo() const
{
    DEPTHSPOT_TRACE("Target3D::isAssociatedTo()");
    // After a release _sAssociation holds whatever text was passed with it, so the name is given
    // out only while the target is associated.
    DEPTHSPOT_CHECK(_bIsAssociated);
    return _sAssociation;
}

}  // namespace ocip
