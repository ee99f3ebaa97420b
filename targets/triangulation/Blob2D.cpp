/*
 * Records one bright spot as an append-only history of centres, with the latest centre also held
 * in two plain fields. setRoughData has to come first and only once, because it writes entry 0,
 * and the later position setters and getters raise on an empty history. Refinements and
 * corrections then append through setCenter. The fine estimate and the 3D stamp are remembered as
 * places in that history, so later entries do not disturb them. Validity and pairing are kept
 * apart from the history.
 */
#include "targets/triangulation/Blob2D.h"

#include <cmath>

#include "targets/triangulation/DepthSpotLog.h"

namespace ocip {

Blob2D::Blob2D(std::string id) : _sId(std::move(id))
{
    // Reads the member because the parameter has already been moved from.
    DEPTHSPOT_TRACE("Blob2D::Blob2D(id=" << _sId << ")");
}

// Copying compiles but raises at run time, so a copy made by mistake shows up only when that code
// runs.
Blob2D::Blob2D(const Blob2D&)
{
    DEPTHSPOT_TRACE("Blob2D::Blob2D(...)");
    DEPTHSPOT_THROW("Copy Constructor not allowed for this class");
}

Blob2D& Blob2D::operator=(const Blob2D&)
{
    DEPTHSPOT_TRACE("Blob2D::operator=(...)");
    DEPTHSPOT_THROW("Operator= not allowed for this class");
}

void Blob2D::checkNotEmpty() const
{
    DEPTHSPOT_CHECK(_history.empty() == false);
}

void Blob2D::setRoughData(double x, double y, double sx, double sy, double glMax)
{
    DEPTHSPOT_TRACE("Blob2D::setRoughData(x=" << x << ", y=" << y << ", sx=" << sx << ", sy=" << sy
                                              << ", glMax=" << glMax << ")");
    // Entry 0 must stay the rough detection, since getInitialCenter and getROI read it from the
    // front of the history.
    DEPTHSPOT_CHECK(_history.size() == 0);
    _fCenterX = x;
    _fCenterY = y;
    _history.emplace_back("BinLabel", Ipp::Point<double>(x, y));
    _fRoughWidth = sx;
    _fRoughHeight = sy;
    _fMaxGreyLevel = glMax;
}

// Leaves the stamp and the fine index alone: a centre set after stampFor3D changes getAsVector but
// not get3DStamped.
void Blob2D::setCenter(double fcX, double fcY, std::string sLabel)
{
    DEPTHSPOT_TRACE("Blob2D::setCenter(fcX=" << fcX << ", fcY=" << fcY << ", sLabel=" << sLabel
                                             << ")");
    DEPTHSPOT_CHECK(_history.size() != 0);
    _fCenterX = fcX;
    _fCenterY = fcY;
    _history.emplace_back(std::move(sLabel), Ipp::Point<double>(fcX, fcY));
}

void Blob2D::setFineEstim(double x, double y, double sigmaX, double sigmaY)
{
    DEPTHSPOT_TRACE("Blob2D::setFineEstim(x=" << x << ", y=" << y << ", sigmaX=" << sigmaX
                                              << ", sigmaY=" << sigmaY << ")");
    DEPTHSPOT_CHECK(!_history.empty());
    // A blob takes one fine estimate only; a second would leave two "SubPixel" entries with the
    // index on just one.
    DEPTHSPOT_CHECK(!isFineEvaluationDone());
    setCenter(x, y, "SubPixel");
    _fFineSigmaX = sigmaX;
    _fFineSigmaY = sigmaY;
    // Has to follow setCenter, so that the size already counts the new entry. Straight after the
    // rough data the size becomes 2 and the index 1.
    _nFineIdx = static_cast<std::uint32_t>(_history.size() - 1);
}

bool Blob2D::isFineEvaluationDone() const
{
    DEPTHSPOT_TRACE("Blob2D::isFineEvaluationDone()");
    // The starting index 0xFFFFFFFF lies beyond the end of the history, so this stays false until
    // setFineEstim stores a real one.
    return _nFineIdx < _history.size();
}

Ipp::Point<double> Blob2D::getFineEvaluationCenter() const
{
    DEPTHSPOT_TRACE("Blob2D::getFineEvaluationCenter()");
    DEPTHSPOT_CHECK(isFineEvaluationDone());
    return _history[_nFineIdx].second;
}

Ipp::Point<double> Blob2D::getFineEvaluationSigma() const
{
    DEPTHSPOT_TRACE("Blob2D::getFineEvaluationSigma()");
    DEPTHSPOT_CHECK(isFineEvaluationDone());
    return Ipp::Point<double>(_fFineSigmaX, _fFineSigmaY);
}

Ipp::Point<double> Blob2D::getInitialCenter() const
{
    DEPTHSPOT_TRACE("Blob2D::getInitialCenter()");
    checkNotEmpty();
    return _history.front().second;
}

double Blob2D::getMaxGreyLevel() const
{
    DEPTHSPOT_TRACE("Blob2D::getMaxGreyLevel()");
    checkNotEmpty();
    return _fMaxGreyLevel;
}

Ipp::Point<double> Blob2D::getSize() const
{
    DEPTHSPOT_TRACE("Blob2D::getSize()");
    checkNotEmpty();
    return Ipp::Point<double>(_fRoughWidth, _fRoughHeight);
}

Vector Blob2D::getAsVector() const
{
    DEPTHSPOT_TRACE("Blob2D::getAsVector()");
    checkNotEmpty();
    Vector v(2);
    v[0] = _fCenterX;
    v[1] = _fCenterY;
    return v;
}

// Built around the rough centre, not the current one, so corrections never move the region.
// Rounding goes outwards: centre x 10.5 with width 4 spans 8.5 to 12.5 and gives 8 and 13.
tgt::ROI Blob2D::getROI() const
{
    DEPTHSPOT_TRACE("Blob2D::getROI()");
    checkNotEmpty();
    const Ipp::Point<double>& c = _history.front().second;
    const double hw = _fRoughWidth / 2.0, hh = _fRoughHeight / 2.0;
    return tgt::ROI{static_cast<int>(std::floor(c.x - hw)), static_cast<int>(std::floor(c.y - hh)),
                    static_cast<int>(std::ceil(c.x + hw)), static_cast<int>(std::ceil(c.y + hh))};
}

void Blob2D::stampFor3D()
{
    DEPTHSPOT_TRACE("Blob2D::stampFor3D()");
    // Stores the index plus one, so that 0 can mean "no stamp": with three entries it stores 3,
    // which stands for index 2. Stamping an empty history therefore leaves the blob unstamped.
    _n3DStamp = static_cast<std::uint32_t>(_history.size());
}

std::uint32_t Blob2D::get3DStampedIdx() const
{
    DEPTHSPOT_TRACE("Blob2D::get3DStampedIdx()");
    checkNotEmpty();
    // Without a stamp the last entry counts. The check above keeps size() - 1 from wrapping round
    // on an empty history.
    return _n3DStamp > 0 ? _n3DStamp - 1 : static_cast<std::uint32_t>(_history.size() - 1);
}

Ipp::Point<double> Blob2D::get3DStamped() const
{
    DEPTHSPOT_TRACE("Blob2D::get3DStamped()");
    checkNotEmpty();
    if (_n3DStamp > 0) return _history[_n3DStamp - 1].second;
    // The current centre equals the last history entry, so this agrees with the index that
    // get3DStampedIdx gives.
    return Ipp::Point<double>(_fCenterX, _fCenterY);
}

Vector Blob2D::get3DStampedV() const
{
    DEPTHSPOT_TRACE("Blob2D::get3DStampedV()");
    const Ipp::Point<double> p = get3DStamped();
    Vector v(2);
    v[0] = p.x;
    v[1] = p.y;
    return v;
}

std::vector<Blob2D::HistoryEntry> Blob2D::getHistory() const
{
    DEPTHSPOT_TRACE("Blob2D::getHistory()");
    return _history;
}

void Blob2D::setValid()
{
    DEPTHSPOT_TRACE("Blob2D::setValid()");
    _bValid = true;
    _sCause.clear();
}

void Blob2D::setNotValid(std::string sCause)
{
    DEPTHSPOT_TRACE("Blob2D::setNotValid(sCause=" << sCause << ")");
    _bValid = false;
    _sCause = std::move(sCause);
}

// Raises on a valid blob. A new blob starts as not valid, so before any verdict the cause reads
// "Not Initialized". The reference follows the member, so a later setValid empties the text the
// caller sees.
const std::string& Blob2D::getCause() const
{
    DEPTHSPOT_TRACE("Blob2D::getCause()");
    DEPTHSPOT_CHECK(isValid() == false);
    return _sCause;
}

void Blob2D::confirmPairing(std::string sId)
{
    DEPTHSPOT_TRACE("Blob2D::confirmPairing(sId=" << sId << ")");
    // An empty id would look the same as no partner, because isPairedConfirmed only tests the
    // string. A second call replaces the partner.
    DEPTHSPOT_CHECK(!sId.empty());
    _sPairedId = std::move(sId);
}

bool Blob2D::isPairedConfirmed() const
{
    DEPTHSPOT_TRACE("Blob2D::isPairedConfirmed()");
    return !_sPairedId.empty();
}

const std::string& Blob2D::getPairedId() const
{
    DEPTHSPOT_TRACE("Blob2D::getPairedId()");
    DEPTHSPOT_CHECK(isPairedConfirmed() == true);
    return _sPairedId;
}

}  // namespace ocip
