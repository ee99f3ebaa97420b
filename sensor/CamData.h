#pragma once

#include <boost/array.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/tuple/tuple.hpp>

#include "sensor/VideoCamCfg.h"

namespace rc {
class RegularMesh;
}

// Stored data of one camera of the stereo head: video configuration,
// intrinsic parameters (factory, and the user's image centre), target filter,
// CCD temperature correction, strobe flash duration and the residual meshes U
// and V. Image coordinates are kept in full-image pixels; the ROI accessors
// translate them by the ROI origin of the record's own video configuration.
// Copies share the meshes.
class CamData {
public:
    using Params = boost::array<double, 15>;
    using Pair = boost::tuples::tuple<double, double>;
    using MeshPtr = boost::shared_ptr<rc::RegularMesh>;

    static unsigned int getClassVersion() { return 4; }

    CamData();
    CamData(const CamData& other);
    CamData& operator=(const CamData& other);
    ~CamData();

    VideoCamCfg getVideoCfg() const { return _videoCfg; }
    void setVideoCfg(const VideoCamCfg& cfg) { _videoCfg = cfg; }

    // Elements 2 and 3 are the image centre (x, y) in pixels.
    Params getFactoryCamCorr() const { return _factoryCamCorr; }
    void setFactoryCamCorr(const Params& p) { _factoryCamCorr = p; }
    Params getFactoryROICamCorr() const;
    void setFactoryROICamCorr(const Params& p);
    // The factory parameters with the user's image centre in elements 2, 3.
    Params getUserCamCorr() const;
    Params getUserROICamCorr() const;

    Pair getUserCamParam() const { return _userCamParam; }
    void setUserCamParam(const Pair& p) { _userCamParam = p; }
    Pair getUserROICamParam() const;
    void setUserROICamParam(const Pair& p);

    // Elements 0 and 1 are image coordinates (x, y) in pixels.
    boost::array<double, 5> getFilter() const { return _filter; }
    void setFilter(const boost::array<double, 5>& f) { _filter = f; }
    boost::array<double, 5> getROIFilter() const;

    boost::array<double, 10> getCCDTemperatureCorr() const { return _ccdTempCorr; }
    void setCCDTemperatureCorr(const boost::array<double, 10>& c) { _ccdTempCorr = c; }

    unsigned short getStrobeFlashDuration() const { return _nStrobeFlashDuration; }
    void setStrobeFlashDuration(unsigned short d) { _nStrobeFlashDuration = d; }

    MeshPtr getResidualMeshU() const { return _meshU; }
    void setResidualMeshU(const MeshPtr& m) { _meshU = m; }
    MeshPtr getResidualMeshV() const { return _meshV; }
    void setResidualMeshV(const MeshPtr& m) { _meshV = m; }

    // Check word of the significant residuals of U, then V, row by row.
    unsigned short getResidualsChecksum() const;

private:
    double roiX() const { return _videoCfg.getROIXStart(); }
    double roiY() const { return _videoCfg.getROIYStart(); }

    VideoCamCfg _videoCfg;
    Params _factoryCamCorr;
    boost::array<double, 5> _filter;
    boost::array<double, 10> _ccdTempCorr;
    MeshPtr _meshU;
    MeshPtr _meshV;
    Pair _userCamParam;
    unsigned short _nStrobeFlashDuration = 300;
};
