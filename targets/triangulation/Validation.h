#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <vector>

#include "targets/triangulation/Blob2D.h"
#include "targets/triangulation/Filters.h"
#include "targets/triangulation/Target3DHistory.h"

namespace ocip {

// Does a camera see enough valid blobs (at least the minimum) and not so
// many (above the maximum) that it must be dazzled?
class Blob2DListValidate {
public:
    Blob2DListValidate();
    Blob2DListValidate(const Blob2DListValidate& other) = default;
    Blob2DListValidate& operator=(const Blob2DListValidate& other) = default;
    virtual ~Blob2DListValidate();

    // "nMinBC <= nMaxDC" when crossed.
    void setLimits(unsigned nMinBC, unsigned nMaxDC);
    bool setMinLimit(unsigned nMinBC);
    bool setMaxLimit(unsigned nMaxDC);
    unsigned getMinLimit() const { return _nMinBC; }
    unsigned getMaxLimit() const { return _nMaxDC; }
    bool checkTargetCount(unsigned short n) const { return n >= _nMinBC; }
    bool validate(std::vector<boost::shared_ptr<Blob2D>> list, bool& bIsDazzled) const;

private:
    std::uint32_t _nMinBC = 0;
    std::uint32_t _nMaxDC = 0;
};

// Are a frame's targets good enough: error at most the threshold (else
// "Bad parallax threshold"), inside the 3D filters (a refusal is a status
// item, not a loss of validity), and enough of them valid?
class Blob3DValidate {
public:
    Blob3DValidate();
    Blob3DValidate(const Blob3DValidate& other) = default;
    Blob3DValidate& operator=(const Blob3DValidate& other) = default;
    virtual ~Blob3DValidate();

    void setMinCount(unsigned short nCount);
    void setErrorThreshold(double fThreshold);
    double getErrorThreshold() const { return _fErrorThreshold; }
    void set3DFilter(boost::shared_ptr<Filter3DPos> p);
    boost::shared_ptr<Filter3DPos> get3DFilter();
    void set3DQualityFilter(boost::shared_ptr<Filter3DPos> p);
    boost::shared_ptr<Filter3DPos> get3DQualityFilter();
    bool checkTargetCount(unsigned short n) const { return n >= _nMinCount; }

    bool validate(Target3DHistory& target) const;
    bool validate(std::vector<boost::shared_ptr<Target3DHistory>> list) const;

private:
    std::uint16_t _nMinCount = 0;
    double _fErrorThreshold = 0.0;
    boost::shared_ptr<Filter3DPos> _p3DFilter;
    boost::shared_ptr<Filter3DPos> _p3DQualityFilter;
};

// Appends to list the blobs of added farther than distance (pixels, border
// included) from the blobs list held at the start, and, when flag is false,
// from the blobs appended before them.
void fuseBlob2DLists(std::vector<boost::shared_ptr<Blob2D>>& list,
                     std::vector<boost::shared_ptr<Blob2D>> const& added, double distance,
                     bool flag);

}  // namespace ocip
