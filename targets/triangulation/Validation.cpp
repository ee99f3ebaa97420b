/*
 * Decides whether a frame is usable, first from the number of valid blobs a camera sees, then from
 * the quality and number of its 3D targets. The 3D check writes its verdict into each target, as
 * validity, status items and warnings, and relies on the error and validity set by triangulation.
 * fuseBlob2DLists is independent of both and merges two blob lists without near duplicates.
 */
#include "targets/triangulation/Validation.h"

#include <cmath>

#include "targets/triangulation/DepthSpotLog.h"

namespace ocip {

Blob2DListValidate::Blob2DListValidate()
{
    DEPTHSPOT_TRACE("Blob2DListValidate::Blob2DListValidate()");
}

Blob2DListValidate::~Blob2DListValidate()
{
    DEPTHSPOT_TRACE("Blob2DListValidate::~Blob2DListValidate()");
}

void Blob2DListValidate::setLimits(unsigned nMinBC, unsigned nMaxDC)
{
    DEPTHSPOT_TRACE("Blob2DListValidate::setLimits(nMinBC=" << nMinBC << ", nMaxDC=" << nMaxDC
                                                            << ")");
    // Equal limits are allowed; both are stored together, so no crossed intermediate pair can be
    // refused.
    DEPTHSPOT_CHECK(nMinBC <= nMaxDC);
    _nMinBC = nMinBC;
    _nMaxDC = nMaxDC;
}

bool Blob2DListValidate::setMinLimit(unsigned nMinBC)
{
    DEPTHSPOT_TRACE("Blob2DListValidate::setMinLimit(nMinBC=" << nMinBC << ")");
    // Tested against the current maximum, which starts at 0: setMinLimit(4) on a new object
    // returns false and changes nothing until the maximum is at least 4.
    if (nMinBC > _nMaxDC) return false;
    _nMinBC = nMinBC;
    return true;
}

bool Blob2DListValidate::setMaxLimit(unsigned nMaxDC)
{
    DEPTHSPOT_TRACE("Blob2DListValidate::setMaxLimit(nMaxDC=" << nMaxDC << ")");
    if (nMaxDC < _nMinBC) return false;
    _nMaxDC = nMaxDC;
    return true;
}

bool Blob2DListValidate::validate(std::vector<boost::shared_ptr<Blob2D>> list,
                                  bool& bIsDazzled) const
{
    DEPTHSPOT_TRACE("Blob2DListValidate::validate(list=" << list.size() << " blobs, ...)");
    std::size_t n = 0;
    // Null and invalid blobs do not count towards either limit.
    for (const auto& b : list)
        if (b && b->isValid()) ++n;
    // Written on each call, whatever the result. With limits 3 and 20, 21 blobs give dazzled and
    // false, 2 give not dazzled and false, and 3 or 20 give true.
    bIsDazzled = n > _nMaxDC;
    return !bIsDazzled && n >= _nMinBC;
}

Blob3DValidate::Blob3DValidate()
{
    DEPTHSPOT_TRACE("Blob3DValidate::Blob3DValidate()");
}

Blob3DValidate::~Blob3DValidate()
{
    DEPTHSPOT_TRACE("Blob3DValidate::~Blob3DValidate()");
}

void Blob3DValidate::setMinCount(unsigned short nCount)
{
    DEPTHSPOT_TRACE("Blob3DValidate::setMinCount(nCount=" << nCount << ")");
    _nMinCount = nCount;
}

void Blob3DValidate::setErrorThreshold(double fThreshold)
{
    DEPTHSPOT_TRACE("Blob3DValidate::setErrorThreshold(fThreshold=" << fThreshold << ")");
    _fErrorThreshold = fThreshold;
}

void Blob3DValidate::set3DFilter(boost::shared_ptr<Filter3DPos> p)
{
    // A null pointer switches this filter off, since validate tests it before use.
    DEPTHSPOT_TRACE("Blob3DValidate::set3DFilter(...)");
    _p3DFilter = std::move(p);
}

boost::shared_ptr<Filter3DPos> Blob3DValidate::get3DFilter()
{
    DEPTHSPOT_TRACE("Blob3DValidate::get3DFilter()");
    return _p3DFilter;
}

void Blob3DValidate::set3DQualityFilter(boost::shared_ptr<Filter3DPos> p)
{
    DEPTHSPOT_TRACE("Blob3DValidate::set3DQualityFilter(...)");
    _p3DQualityFilter = std::move(p);
}

boost::shared_ptr<Filter3DPos> Blob3DValidate::get3DQualityFilter()
{
    DEPTHSPOT_TRACE("Blob3DValidate::get3DQualityFilter()");
    return _p3DQualityFilter;
}

bool Blob3DValidate::validate(Target3DHistory& target) const
{
    DEPTHSPOT_TRACE("Blob3DValidate::validate(target)");
    // A NaN error passes.
    if (target.isValid() && target.getError() > _fErrorThreshold)
        target.setNotValid("Bad parallax threshold");
    // Validity is tested again at each step, so a target refused for its error is not also marked
    // by the filters.
    std::string sCause;
    const Dot3D point(target.x(), target.y(), target.z());
    if (target.isValid() && _p3DFilter && !_p3DFilter->valid(point, sCause)) {
        target.setStatus(Rejected3DFilter, true);
        target.addWarn(sCause);
    }
    // The cause given by this filter is not kept; the status item is the one trace of its refusal.
    if (target.isValid() && _p3DQualityFilter && !_p3DQualityFilter->valid(point, sCause))
        target.setStatus(Rejected3DQualityFilter, true);
    return target.isValid();
}

bool Blob3DValidate::validate(std::vector<boost::shared_ptr<Target3DHistory>> list) const
{
    DEPTHSPOT_TRACE("Blob3DValidate::validate(list=" << list.size() << " targets)");
    std::size_t n = 0;
    // Runs through the whole list even once the minimum is reached, because validate also writes
    // to each target. With the default minimum of 0 an empty list passes.
    for (const auto& t : list)
        if (t && validate(*t)) ++n;
    return n >= _nMinCount;
}

void fuseBlob2DLists(std::vector<boost::shared_ptr<Blob2D>>& list,
                     std::vector<boost::shared_ptr<Blob2D>> const& added, double distance,
                     bool flag)
{
    // Number of leading blobs that candidates are compared with. It is kept apart from list.size()
    // so that flag can decide whether appended blobs take part.
    std::size_t n = list.size();
    for (const auto& b : added) {
        if (!b) continue;
        // Uses the latest centre of the blob, so blobs need at least their rough data: getAsVector
        // raises on an empty history.
        const Vector c = b->getAsVector();
        bool rejected = false;
        for (std::size_t i = 0; i < n && !rejected; ++i) {
            if (!list[i]) continue;
            const Vector o = list[i]->getAsVector();
            // With (10, 10) in the list and a distance of 2, (12, 10) is dropped and (13, 10)
            // appended. A following (14, 10) is then dropped when flag is false, being 1 from (13,
            // 10), but kept when flag is true, being 4 from (10, 10).
            rejected = std::hypot(o[0] - c[0], o[1] - c[1]) <= distance;
        }
        if (rejected) continue;
        list.push_back(b);
        if (!flag) ++n;
    }
}

}  // namespace ocip
