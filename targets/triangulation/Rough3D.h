#pragma once

#include <bitset>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include "platform/pixops/Point.h"
#include "targets/detection/BinLabelTargetDetector.h"
#include "targets/detection/Target.h"
#include "targets/triangulation/Blob2D.h"
#include "targets/triangulation/BlobCorrection.h"
#include "targets/triangulation/Filters.h"
#include "targets/triangulation/Target3DHistory.h"
#include "targets/triangulation/Triangulator.h"
#include "targets/triangulation/Validation.h"

class IImage;

namespace vis {
class PtPairing2D2DKeepAll;
}

namespace tgt {
class SubPixelDetector;
}

namespace ocip {

// Label type of the binary-label detectors: 8 or 16 bits.
enum BinLabelEncodingSize : unsigned { BinLabel8Bits = 0, BinLabel16Bits = 1 };

// One frame of the stereo head to candidate 3D targets: binary-label scans of
// each camera's regions, one blob per target, merging, 2D filtering,
// validation and correction, pairing that keeps every candidate, one target
// per candidate pair, triangulation; then optionally the 3D validation and
// the fine sub-pixel pass.
//
// Threads: in threaded mode each frame starts one std::thread per camera,
// which runs only that camera's scans (its detector, regions and region
// results) and is joined before anything else happens; everything else runs
// on the caller's thread. One object serves one caller thread at a time; the
// shared models, filters, correctors and refiners are not guarded.
class Rough3D {
public:
    Rough3D();
    explicit Rough3D(bool bOneThreadPerRoughDetection);
    // Shares the models, filters, correctors, validators, refiners, blobs and
    // targets; the detectors are new ones configured like the source's.
    Rough3D(Rough3D& other);
    Rough3D& operator=(Rough3D const& other);
    virtual ~Rough3D();

    void initBinLabel(BinLabelEncodingSize nSz, double bwRatio, double aspectRatio,
                      unsigned int blobMinArea, unsigned int blobMaxArea, double fBinThreshold);
    void setPairingModel(boost::shared_ptr<vis::PtPairing2D2DKeepAll> p);
    boost::shared_ptr<vis::PtPairing2D2DKeepAll> getPairingModel();
    void setTriangulationModel(boost::shared_ptr<Triangulator> p);
    boost::shared_ptr<Triangulator> getTriangulationModel() const { return _triangulationModel; }
    // Origin of the camera image within the sensor (pixels), passed on to
    // the camera's corrector when it has one.
    void setImageOrigin(CamIdx camId, Ipp::Point<int> origin);
    void set2DFilter(CamIdx camId, boost::shared_ptr<Filter2DPos> p);
    void setRefiner(CamIdx camId, boost::shared_ptr<tgt::SubPixelDetector> p);
    void set2DCorrector(CamIdx camId, boost::shared_ptr<BlobCorrection> p);
    void set2DValidation(Blob2DListValidate v);
    Blob2DListValidate get2DValidation() const { return _validate2D; }
    void set3DValidation(boost::shared_ptr<Blob3DValidate> p);
    boost::shared_ptr<Blob3DValidate> get3DValidation();

    // The camera's image (borrowed) and regions for the next frame; no
    // regions: the whole image.
    void setData(CamIdx camId, IImage* image, std::vector<tgt::ROI> rois);
    bool doIt(std::vector<boost::shared_ptr<Target3DHistory>>& targets);
    bool validate3D();
    std::vector<boost::shared_ptr<Blob2D>> getBlobList(CamIdx camId) const;
    bool isDazzled() const;
    void doItFine(bool bAll);

protected:
    void setFullRoi(CamIdx camId, Ipp::Point<int>& origin, Ipp::Point<int>& size);
    void roughScanForCam(unsigned short camId);
    void processRoughScanResultsForCam(unsigned short camId);
    void doItRoughForCam(unsigned short camId);
    void doItFineForCam(unsigned short camId);
    // Starts camera camId's scan worker; may throw std::system_error.
    virtual std::thread launchRoughScan(unsigned short camId);

private:
    void copyFrom(Rough3D const& other);
    void scanRegion(unsigned short c, std::size_t r);
    void blobsOfRegion(unsigned short c, std::size_t r);
    void filterValidateCorrect(unsigned short c);
    void roughPass();
    bool isSelected(Target3DHistory& t, bool bAll) const;
    void pairingErrors(Target3DHistory& t, Blob2D& b0, Blob2D& b1) const;

    std::bitset<2> _imageSet;
    Ipp::Point<int> _imageOrigin[2];
    std::vector<tgt::ROI> _listRoi[2];
    tgt::BinLabelTargetDetector _binLabel[2];
    boost::shared_ptr<Filter2DPos> _filter2D[2];
    Blob2DListValidate _validate2D;
    boost::shared_ptr<BlobCorrection> _corrector2D[2];
    boost::shared_ptr<Blob3DValidate> _validate3D;
    boost::shared_ptr<vis::PtPairing2D2DKeepAll> _pairingModel;
    boost::shared_ptr<Triangulator> _triangulationModel;
    boost::shared_ptr<tgt::SubPixelDetector> _refiner[2];
    std::uint16_t _nDazzledCam = 2;
    std::uint16_t _nInvalid2DCam = 2;
    bool _b3DValid = false;
    std::vector<boost::shared_ptr<Target3DHistory>> _listTarget3D;
    std::vector<boost::shared_ptr<Blob2D>> _listBlob2D[2];
    std::vector<boost::shared_ptr<Blob2D>> _listFineBlob2D[2];
    bool _bOneThreadPerRoughDetection = false;

    // Scan results of each region of each camera: the targets and the
    // maximum grey level of each, read right after the region's scan.
    std::vector<std::vector<tgt::Target>> _regionTargets[2];
    std::vector<std::vector<double>> _regionMaxGrey[2];
    // What a worker's scan raised, for the caller's thread.
    std::exception_ptr _scanError[2];
};

}  // namespace ocip
