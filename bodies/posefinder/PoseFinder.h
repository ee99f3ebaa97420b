#pragma once

#include <atomic>
#include <bitset>
#include <exception>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "bodies/posefinder/IndexMap.h"
#include "bodies/posefinder/KeptMatrices.h"
#include "bodies/stiffset/IdentificationRefiner.h"
#include "bodies/stiffset/Identifier.h"
#include "bodies/stiffset/OrientationRefiner.h"
#include "bodies/stiffset/RBEval.h"
#include "bodies/stiffset/Stiffset.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "targets/detection/BinLabelTargetDetector.h"
#include "targets/detection/GaussCannyAdaptativeSPD.h"
#include "targets/detection/GaussSPD.h"
#include "targets/detection/TanhDistSPD.h"
#include "targets/detection/Target.h"
#include "targets/detection/TargetBiaisCorrection.h"
#include "targets/detection/TargetFilter.h"
#include "vision/sightkit/PtPairing2D2DKeepAll.h"

class IImage;
struct IBlob;

namespace ttool {
class CorrectTemperatureUV;
class CorrectTemperatureXYZ;
}  // namespace ttool
namespace rc {
class ResidualCorrection;
}
namespace smd {
class DistoCorrection;
}

namespace rbL {

// Data type of a detector's label image: 0 gives type 2, 1 gives type 8.
enum BinLabelEncodingSize { BinLabelEncoding0 = 0, BinLabelEncoding1 = 1 };

// Per-frame localizer of rigid bodies in the two images of the stereo head.
// Results are computed when first asked for and kept until a setter clears
// the done flag of their stage. Images and the distortion model stay the
// caller's.
//
// Threads: no lock. Only the blob detections of image 0 and image 1 may run
// at the same time, from two threads, and the shared fits below; everything
// else from one thread.
class PoseFinder {
public:
    PoseFinder();
    virtual ~PoseFinder();
    PoseFinder(const PoseFinder&) = delete;
    PoseFinder& operator=(const PoseFinder&) = delete;

protected:
    // Sub-pixel stage of one image: model 1 goes to SP2 (adaptive
    // Gauss-Canny), 2 to SP3 (tanh distance), others run the standard Gauss.
    virtual void detectionGaussModelSP(unsigned char imgId);
    virtual void detectionGaussModelSP2(unsigned char imgId);
    virtual void detectionGaussModelSP3(unsigned char imgId);

public:

    void setImages(IImage* image0, IImage* image1);
    void resetDetection();

    void setCameraParams(unsigned char idCamera, const Vector& vCamParam);
    void setCamerasRigidTransform(const Vector& vStereoParam);
    void getCamerasRigidTransform(Vector& vStereoParam);

    void setRigidBodies(const std::vector<boost::shared_ptr<Rb::Stiffset>>& vRbs,
                        const std::vector<bool>& vOccultation);
    void clearRigidBodies();
    void getRigidBodies(std::vector<boost::shared_ptr<Rb::Stiffset>>& vRbs) const;
    boost::shared_ptr<Rb::Stiffset> getStiffset(const std::string& id) const;
    Rb::RBEval& getRbEval(const std::string& id);

    bool isIdentificationDone() const;

    // Blob detection: area of interest (lower-right corner exclusive), area
    // limits, binarisation, shape ratios, dazzle limit and 2D filter per image.
    void setAreaInterest(unsigned char imgId, int xUpperLeft, int yUpperLeft, int xLowerRight,
                         int yLowerRight);
    void getAreaInterest(unsigned char imgId, int& xUpperLeft, int& yUpperLeft, int& xLowerRight,
                         int& yLowerRight);
    void setBlobMaxArea(unsigned char imgId, unsigned int maxArea);
    unsigned int getBlobMaxArea(unsigned char imgId);
    void setBlobMinArea(unsigned char imgId, unsigned int minArea);
    unsigned int getBlobMinArea(unsigned char imgId);
    void setBinLabelEncodingSize(unsigned char imgId, BinLabelEncodingSize nSz);
    BinLabelEncodingSize getBinLabelEncodingSize(unsigned char imgId) const;
    void setBinThreshold(unsigned char imgId, double threshold);
    double getBinThreshold(unsigned char imgId);
    void setBinLabelBlackWhiteRatio(unsigned char imgId, double bwRatio);
    double getBinLabelBlackWhiteRatio(unsigned char imgId) const;
    void setBinLabelAspectRatio(unsigned char imgId, double aspectRatio);
    double getBinLabelAspectRatio(unsigned char imgId);
    void setNbMaxBlobsToDetect(unsigned int nbMax);
    unsigned short getNbMaxBlobsToDetect();
    void setImageFilter2D(unsigned char imgId, boost::shared_ptr<tgt::TargetFilter> filter);

    unsigned int getNbBlobs(unsigned char imgId);
    unsigned int getNbInvalidBlobs(unsigned char imgId);
    bool isCameraDazzled(unsigned int idCamera);
    void get2DTargetAfterBinDetection(unsigned char imgId, unsigned int idBlob, Vector& target);
    void get2DTargetSize(unsigned char imgId, unsigned int idBlob, Vector& target);
    void getMargeBlob(unsigned char imgId, unsigned int idBlob, unsigned long& xMin,
                      unsigned long& xMax, unsigned long& yMin, unsigned long& yMax);
    double getBlobMaxGreyLevel(unsigned char imgId, unsigned int idBlob);
    void getInvalid2DTargetAfterBinDetection(unsigned char imgId, unsigned int idBlob,
                                             Vector& target);
    void getInvalid2DTargetSize(unsigned char imgId, unsigned int idBlob, Vector& target);
    void getMargeInvalidBlob(unsigned char imgId, unsigned int idBlob, unsigned long& xMin,
                             unsigned long& xMax, unsigned long& yMin, unsigned long& yMax);
    double getInvalidBlobMaxGreyLevel(unsigned char imgId, unsigned int idBlob);

    // Sub-pixel model: on/off, model 0 to 2, iteration limit and blurring
    // factor per image.
    void setStatusGaussModel(bool statusGaussModel);
    bool getStatusGaussModel();
    void setGaussModel(int nGaussModel);
    int getGaussModel() const;
    bool isStdGaussModel();
    void setGaussNbMaxIter(unsigned char imgId, unsigned int nbMaxIter);
    unsigned int getGaussNbMaxIter(unsigned char imgId);
    void setGaussBlurringFactor(unsigned char imgId, double fBlurringFactor);
    double getGaussBlurringFactor(unsigned char imgId);

    // 2D corrections: lens model (kept by the caller), per-camera temperature
    // and residual corrections, bias compensation switches.
    void setDistoCorrection(const smd::DistoCorrection* pDistoCorrection);
    void distoCorrection();
    void setCameraCompensation(unsigned char idCamera,
                               boost::shared_ptr<ttool::CorrectTemperatureUV> pTempCorrectionUV,
                               boost::shared_ptr<rc::ResidualCorrection> pResidualCorrection);
    void setEccentricityBiasCompensation(bool onOff);
    void setSphereBiasCompensation(bool onOff);
    void setMaskThickCompensation(bool onOff);
    void setTargetMaskThickness(double fTMF);

    // Indices are blob indices.
    unsigned int getNbValidTargetsGauss(unsigned char imgId);
    bool isValidTargetAfterGaussModel(unsigned char imgId, unsigned int index);
    void get2DTargetAfterGaussModelSP(unsigned char imgId, unsigned int index, Vector& target);
    void getTargetMatrixCov(unsigned char imgId, unsigned int index, Matrix& cov);

    // The sub-pixel fits of both images shared by two threads, one for each
    // image, after setImages. On its image's thread, openFits labels the
    // image and opens its blobs to both; takeFits then fits open blobs of an
    // image, one at a time, until none is left: the owner's with the image's
    // detectors, the other thread's (spare) with a second set configured the
    // same. Once neither thread fits, closeFits takes an image's results in
    // blob order, on one thread: the state getNbValidTargetsGauss leaves,
    // with the first error in blob order raised. Meant for when no line of
    // the 2D stage is written (the fits' lines would come in any order).
    void openFits(unsigned char imgId);
    void takeFits(unsigned char imgId, bool spare);
    void closeFits(unsigned char imgId);

    // Epipolar pairing. Indices: blob indices of an image, couple indices.
    void setPairing2DThreshold(double threhold);
    double getPairing2DThreshold();
    unsigned int getNb2DTargetsCouples();
    unsigned int getNbPairedTargets(unsigned char imgId, unsigned int index);
    void getPairedTargets(unsigned char imgId, unsigned int index,
                          std::vector<unsigned int>& vPairedTargets);
    unsigned int getCorrespBlobIdx(unsigned long nCoupleIdx, unsigned char imgId);
    Vector getPairedTarget2D(unsigned char imgId, unsigned long nCoupleIdx);
    // Line a x + b y + c = 0 in the other image of the couple's point.
    void getEpLine(unsigned char imgId, unsigned long nCoupleIdx, double& a, double& b, double& c);
    // The fundamental matrix of the current camera parameters and stereo
    // transform, computed again only when one of them changed.
    const Matrix& fundamental();
    double getEpipolarError(unsigned char imgId, unsigned long nCoupleIdx);
    // Corrected points of a blob and the size of each correction.
    void get2DTargetAfterDistorsion(unsigned char imgId, unsigned int index, Vector& target);
    void get2DTargetTemperatureCorrection(unsigned char imgId, unsigned int index, Vector& target);
    void get2DTargetResidualCorrection(unsigned char imgId, unsigned int index, Vector& target);
    void get2DTargetBiasCorrection(unsigned char imgId, unsigned int index, Vector& target);

    // Triangulation: near/far limits (central z), parallax threshold,
    // frame of the results, the 3D model (mandatory).
    void setPositionLimits(double fZnear, double fZfar, bool bOnOff);
    bool getPositionLimits(double& fZnear, double& fZfar) const;
    void setParallaxThreshold(double threshold);
    double getParallaxThreshold();
    void setReferentialOnCam0(bool refCam0);
    void setSensorCompensation(boost::shared_ptr<ttool::CorrectTemperatureXYZ> compensation);
    unsigned int getNbTargetsTriangulation();
    bool isTargetsCoupleTriangulated(unsigned long nCoupleIdx);
    bool isTargetsCoupleOutOfPlanes(unsigned long nCoupleIdx);
    void get3DTargetPosition(unsigned long nCoupleIdx, Vector& position);
    void get3DTargetParallax(unsigned long nCoupleIdx, Vector& parallax);
    unsigned long getCoupleIdx(unsigned int nTgtImg0Idx, unsigned int nTgtImg1Idx);
    // Unit direction of the camera's ray through the couple's point.
    void getRetroProjLine(unsigned char imgId, unsigned long nCoupleIdx, Vector& line);

    // Identification and orientation validation, per body and per blob.
    void setIdentifierDistThreshold(double distance);
    double getIdentifierDistThreshold();
    void setIdentifierAngleThreshold(double angle);
    double getIdentifierAngleThreshold();
    void setMaxTargetAngle(unsigned short nDegMaxAngle);
    void fillAndIdentification(std::vector<double*>&, std::vector<Vector>&, std::vector<Vector>&);
    bool isRbIdentified(const std::string& idRb);
    bool isRbOrientationValid(const std::string& idRb);
    bool isRbTargetIdentified(const std::string& idRb, int rbTargetId);
    bool isRbTargetOrientationValid(const std::string& idRb, int rbTargetId);
    void getRbIdentifiedTargetPair(const std::string& idRb, unsigned char indImg, int rbTargetId,
                                   unsigned int& blobIdx);
    void getRbOrientationValidTargetPair(const std::string& idRb, unsigned char indImg,
                                         int rbTargetId, unsigned int& blobIdx);
    // An identified body's identified targets in id order, each with its
    // couple and triangulated point: what isRbTargetIdentified,
    // getRbIdentifiedTargetPair, getCoupleIdx and get3DTargetPosition give
    // one target at a time, with one look-up of the body.
    struct IdentifiedTarget {
        int id;
        unsigned long couple;
        double point[3];
    };
    void getRbIdentifiedTargets(const std::string& idRb, std::vector<IdentifiedTarget>& targets);
    // Whether the localizer's scope trace is on (its calls then write lines).
    static bool isTracing();
    void getRbAngleNormalAxis(const std::string& idRb, unsigned int idAx, int index,
                              double& angle);
    bool isTargetIdentified(unsigned char imgId, unsigned int nTgtIndex);
    bool isTargetOrientationValid(unsigned char imgId, unsigned int nTgtIndex);
    void getRbIdentifiedTargetPair(unsigned char imgId, unsigned int index, std::string& idRb,
                                   int& rbTargetId);
    void getRbOrientationValidTargetPair(unsigned char imgId, unsigned int index,
                                         std::string& idRb, int& rbTargetId);

    // Pose (body frame to the central frame) and its validation.
    void getRbPose(const std::string& idRb, MatrixTH& pose);
    void getRbRms(const std::string& idRb, double& rms);
    bool isRbPoseValid(const std::string& idRb);

    // Image region (corners inclusive) and mean peak grey level of the blobs
    // of a body's identified targets.
    void computeStiffsetROI(const std::string& idRb, unsigned char imgId, Vector& roi);
    double getStiffsetMeanGreyLevel(const std::string& idRb, unsigned char imgId);

protected:
    void resetStatusDetection2D();
    // Blob detection of one image, and the check shared by the valid-blob
    // getters (id, lazy run, index).
    void detection2D(unsigned char imgId);
    void applyDetection2D(unsigned char imgId, unsigned int idBlob);
    void applyGaussModel(unsigned char imgId, unsigned int index);
    // Corrected 2D points of both images, from the sub-pixel centres or from
    // the blob centres; the bias corrections of the frame (zeros).
    void initvPoint2DWithGauss();
    void initvPoint2DWithoutGauss();
    void compensateTargets();
    // Bias compensation of one target from a known pose (poses map the body's
    // frame into each camera's frame). False, changing nothing, when the
    // compensated rays do not intersect.
    bool compensateTarget(tgt::TargetBiasType eTyp, unsigned int tId, Vector& vTarget3D,
                          const Vector& vNormal, Vector& vObs0, Vector& vObs1,
                          const MatrixTH& poseCam0, const MatrixTH& poseCam1, double fDiameter,
                          double fThickness);
    // Blob index to sub-pixel index and back (identity without the model).
    unsigned int fromRoughToSubPixel(unsigned char imgId, unsigned int index);
    unsigned int fromSubPixelToRough(unsigned char imgId, unsigned int index);
    void resetStatusGaussModel();
    void resetStatusPairing2D2D();

    void pairing2D2D();
    unsigned int applyPairing2D2D(unsigned char imgId, unsigned int index);
    void triangulation();
    void computeRetroProjLines(std::map<int, std::vector<Vector>>& lines);
    void identification();
    void validateOrientation();
    unsigned int applyIdentification(const std::string& idRb);
    unsigned int applyValidateOrientation(const std::string& idRb);
    void computePoseAndRms(unsigned int numRB, const std::map<int, int>& couples);
    void computeRms(unsigned int numRB, const std::map<int, int>& couples);
    void validateRbPose();
    unsigned int applyValidateRbPose(const std::string& idRb);

    // Writes every setting, flag, counter and table to "PoseFinder" at ERROR.
    void LogPoseFinderState() const;

    // Frees the coordinate triples of the estimated targets.
    void freeEstmTargets();

    bool _bPlaneControl = false;
    double _fNearPlane = 0.0;
    double _fFarPlane = 0.0;
    std::bitset<2> _statusBinLabel[2];
    std::bitset<1> _statusGaussModel[2];
    std::bitset<4> _statusPairing2D2D;
    std::bitset<1> _statusTriangulation;
    std::bitset<4> _statusIdentification;
    bool _bEccentricityCorrection = false;
    bool _bSphereBiasCorrection = false;
    bool _bMaskBiasCorrection = false;
    bool _bUseGaussModel = true;
    int _eGaussModelType = 1;
    bool _bUseReferentialCam0 = true;
    bool _biSCameraDazzled[2] = {false, false};
    unsigned int _nbMaxBlobs = 256;
    double _fTargetMaskThickness = 0.0;
    double _parallaxThreshold = 0.5;
    unsigned int _blobMaxArea[2] = {500, 500};
    unsigned int _blobMinArea[2] = {2, 2};
    double _binThreshold[2] = {50.0, 50.0};
    std::vector<boost::shared_ptr<tgt::TargetFilter>> _vImageFilter2D;
    double _distIdentifierThreshold = 0.5;
    double _angleIdentifierThreshold = 0.5;
    double _pairing2D2DThreshold = 0.2;
    unsigned int _nbValidGaussTargets[2] = {0, 0};
    unsigned int _nbDetectedBlobs[2] = {0, 0};
    unsigned int _nbTriangTargets = 0;
    unsigned int _nbPairs = 0;
    int _xUpperLeft[2] = {0, 0};
    int _yUpperLeft[2] = {0, 0};
    int _xLowerRight[2] = {0, 0};
    int _yLowerRight[2] = {0, 0};
    IImage* _pImages[2] = {nullptr, nullptr};
    tgt::BinLabelTargetDetector _binLabelDetector[2];
    std::vector<tgt::Target> _vTargets2D[2];
    std::vector<tgt::Target> _vInvalidTargets2D[2];
    std::vector<Vector> _vRoughPoint2D[2];
    tgt::GaussSPD _gaussSPD[2];
    tgt::GaussCannyAdaptativeSPD _gaussCannySPD[2];
    tgt::TanhDistSPD _tanhDistSPD[2];
    // The detectors of another thread's fits of the image, set as the above.
    tgt::GaussSPD _spareGaussSPD[2];
    tgt::GaussCannyAdaptativeSPD _spareGaussCannySPD[2];
    tgt::TanhDistSPD _spareTanhDistSPD[2];
    // One blob's fit, kept until its image's fits are closed.
    struct BlobFit {
        bool ok = false;
        double x = 0.0, y = 0.0;
        Matrix cov;
        std::exception_ptr error;
    };
    // An image's open fits: the next blob to take, of count.
    struct FitQueue {
        std::atomic<unsigned int> next{0};
        std::atomic<bool> open{false};
        unsigned int count = 0;
        bool statusTrace = false;
        tgt::SubPixelDetector* detector[2] = {nullptr, nullptr};  // the owner's, the spare
    };
    std::vector<BlobFit> _blobFits[2];
    FitQueue _fitQueue[2];
    IndexMap _mInd2DRoughToSubPixel[2];
    IndexMap _mInd2DSubPixelToRough[2];
    IndexMap _mCorresp2DTgtBlob[2];
    IndexMap _mCorrespInvalid2DTgtBlob[2];
    KeptMatrices _vTargetCov[2];
    Vector _vCamParams[2];
    Vector _vStereoParams;
    MatrixTH _stereoTransform;
    // fundamental()'s matrix and the values it was computed from.
    Matrix _fundamental = Matrix(3, 3);
    Vector _fundamentalCams[2];
    Matrix _fundamentalTx;
    // The central frame's transform, its inverse and the stereo transform's
    // inverse, with the stereo transform they were made from (its bits).
    struct StereoDerived {
        MatrixTH from, central, centralInverse, inverse;
        bool known = false;
    };
    mutable StereoDerived _stereoDerived;
    const StereoDerived& stereoDerived() const;
    boost::shared_ptr<ttool::CorrectTemperatureUV> _pTempCorrectionUV[2];
    boost::shared_ptr<ttool::CorrectTemperatureXYZ> _pTempCorrectionXYZ;
    boost::shared_ptr<rc::ResidualCorrection> _pResidualCorrection[2];
    vis::PtPairing2D2DKeepAll _ptPairing;
    std::vector<Vector> _vPoint2DAfterDisto[2];
    std::vector<Vector> _vPoint2DAfterTemp[2];
    std::vector<Vector> _vPoint2DAfterResidual[2];
    std::vector<Vector> _vPoint2DAfterBias[2];
    std::vector<Vector> _vParallax;
    Rb::Identifier _identifier;
    Rb::IdentificationRefiner _identificationRefiner;
    Rb::OrientationRefiner _orientationRefiner;
    std::vector<boost::shared_ptr<Rb::Stiffset>> _vRigidBodies;
    std::vector<bool> _vOccultation;
    std::vector<Rb::RBEval> _vRbEval;
    std::vector<double*> _vEstmTargets;
    std::vector<bool> _vIsEstmTargetInPlanes;
    std::vector<std::vector<unsigned long>> _vFromSubPixelToCouple[2];
    std::vector<unsigned long> _vFromCoupleToSubPixel[2];
    std::vector<bool> _isCoupleTriangulated;
    std::vector<unsigned long> _vFromCoupleTo3D;
    std::vector<unsigned long> _vFrom3DToCouple;
    std::vector<Vector> _vCouple2D[2];
    std::vector<bool> _isRbIdentified;
    std::vector<bool> _isRbOrientationValid;
    std::map<std::string, unsigned int> _mRigidBodies;
    std::vector<std::map<int, int>> _vNominEstmAfterIdentification[2];
    std::vector<std::map<int, unsigned long>> _vNominEstmCple;
    std::vector<std::map<int, int>> _vNominEstmAfterValidateOrientation[2];
    std::vector<std::map<int, int>> _vSolutions;
    // The per-body blob maps above as the last pair left them, parked by the
    // reset (the lists read empty) and taken back by the next fill, which
    // writes them over in place where a body has the same targets.
    std::vector<std::map<int, int>> _parkedAfterIdentification[2];
    std::vector<std::map<int, unsigned long>> _parkedCple;
    std::vector<std::map<int, int>> _parkedAfterValidateOrientation[2];
    // The elements of the point lists above, kept from one pair to the next:
    // refilled in place, they take no storage again.
    enum PointList { kRough, kDisto, kTemp, kResidual, kBias, kCouple, kPointLists };
    std::vector<Vector> _keptPoints[kPointLists][2];
    std::vector<Vector> _keptParallax;
    // Empties list, its elements kept in kept (the larger set of the two).
    static void parkPoints(std::vector<Vector>& list, std::vector<Vector>& kept);
    // list as n zero vectors of dim elements, written over its own elements
    // or over kept's when it is empty.
    static void zeroPoints(std::vector<Vector>& list, std::size_t n, unsigned int dim,
                           std::vector<Vector>& kept);
    // The identification's and orientation's working lists, kept between
    // pairs for their room.
    std::vector<double*> _passTargets;
    std::vector<unsigned int> _passTargetOf, _passIndexOf;
    std::vector<boost::shared_ptr<Rb::Stiffset>> _passBodies;
    std::vector<Rb::RBEval> _passRecords;
    std::vector<Rb::RBEval> _passSpareRecords;  // records of earlier passes, kept with their room
    std::vector<std::vector<std::map<int, int>>> _passCandidates;
    std::vector<std::map<int, int>> _passRefined;
    std::map<int, std::vector<Vector>> _retroProjLines;
    // _retroProjLines holds every triangulated target's lines of this pair.
    bool _retroLinesWhole = false;
    // Emptied couple lists of the blobs, their room kept for the next pair.
    std::vector<std::vector<unsigned long>> _spareCoupleLists;
    // Blocks of three doubles of earlier pairs' estimated targets.
    std::vector<double*> _spareEstmTargets;
    // The orientation's records, kept apart from the identification's so
    // that each keeps its statuses' room.
    std::vector<Rb::RBEval> _orientationRecords;
    // computePoseAndRms's point lists.
    std::vector<Vector> _poseObs[2], _poseNominal, _poseA, _poseB;
    // The occultation check's flags, kept for their room.
    std::unique_ptr<bool[]> _poseLeftOut;
    unsigned int _poseLeftRoom = 0;
    std::vector<int> _poseIdOf;
    // A body's last computePoseAndRms, its inputs flat: the same inputs
    // again (the orientation's check of an unchanged solution) take its
    // results instead of the fits.
    struct PoseMemo {
        const Rb::Stiffset* body = nullptr;
        std::vector<double> inputs;
        MatrixTH pose;
        double rms = 0.0;
        bool checked = false;  // the occultation check ran (more than 3 targets)
        int occulted = -1;     // the occulted target's id, or -1
        double distance = 0.0, depth = 0.0, threshold = 0.0;
    };
    std::vector<PoseMemo> _poseMemo;
    std::vector<double> _poseInputs;
    // computePoseAndRms's steps: the resection's rows and the fit's pairs
    // (answers the count of identified targets; with rowOf, each target's
    // row, -1 when unidentified); the inputs flat; a memo's results again;
    // the occultation's warning and marks; the check that finds it; the
    // resection and the RMS.
    unsigned int gatherPosePoints(unsigned int numRB, const std::map<int, int>& couples,
                                  std::map<int, int>* rowOf);
    void flattenPoseInputs(unsigned int numRB);
    void repeatPose(unsigned int numRB, const PoseMemo& memo);
    void markOcculted(unsigned int numRB, const PoseMemo& memo);
    void checkOccultation(unsigned int numRB, unsigned int n, PoseMemo& memo);
    void fitPose(unsigned int numRB, unsigned int n, const std::map<int, int>* rowOf,
                 PoseMemo& memo);
    int _nBinLabelEncodingSize = 0;
    const smd::DistoCorrection* _pDistoCorrection = nullptr;

private:
    // Empties the couple lists of an image's blobs into the spare ones.
    void emptyCoupleLists(int image);
    void ensurePairing();
    void ensureTriangulation();
    void ensureIdentification();
    void ensureOrientation();
    // Sub-pixel (or blob) index of a blob for the pairing getters; false for
    // a blob the sub-pixel model did not refine.
    bool pairedIndex(unsigned char imgId, unsigned int index, unsigned int& k);
    void checkCouple(unsigned char imgId, unsigned long nCoupleIdx, std::size_t tableSize) const;
    const Vector& correctedPoint(const std::vector<Vector>* lists, unsigned char imgId,
                                 unsigned int index, const char* name);
    unsigned int rigidBodyIndex(const std::string& idRb) const;
    // Camera 0 to the central frame, and a central pose in the frame of the
    // estimated targets (and back).
    const MatrixTH& centralTransform() const;
    const MatrixTH& centralInverse() const;
    MatrixTH toTargetsFrame(const MatrixTH& central) const;
    MatrixTH toCentralFrame(const MatrixTH& inTargetsFrame) const;
    void identificationPass(bool usePlanes);
    // Blob maps of one body's solution; false when it identifies nothing.
    void fillBlobMaps(unsigned int k, const std::map<int, int>& solution,
                      std::vector<std::map<int, int>>* maps, bool withCouples);
    // computePoseAndRms of one body; a failure leaves its pose not valid.
    bool poseOfBody(unsigned int k, const std::map<int, int>& solution);
    void checkBodyTarget(unsigned int k, int rbTargetId) const;
    int blobOfTarget(const std::vector<std::map<int, int>>* maps, unsigned int k,
                     unsigned char imgId, int rbTargetId) const;
    bool findBlob(const std::vector<std::map<int, int>>* maps, unsigned char imgId,
                  unsigned int index, std::string& idRb, int& rbTargetId) const;

    // Id table rebuilt from the set in force.
    void rebuildRigidBodyIds();
    // Runs the blob detection of the image when it is not done.
    void ensureDetection2D(unsigned char imgId);
    void runSubPixel(unsigned char imgId, tgt::SubPixelDetector& detector, bool statusLines);
    // The model's detector of an image, or its spare.
    tgt::SubPixelDetector& modelDetector(unsigned char imgId, bool spare);
    void openFitsWith(unsigned char imgId, tgt::SubPixelDetector& detector,
                      tgt::SubPixelDetector& spare, bool statusLines);
    void ensureGaussModel(unsigned char imgId);
    void correctPoint(unsigned i, unsigned int k, unsigned int blob, const Vector& start,
                      bool withGauss);
    unsigned int checkInvalidBlob(unsigned char imgId, unsigned int idBlob);
    // Bounding box of a blob in full-image pixels.
    void blobBox(unsigned char imgId, const IBlob& blob, unsigned long& xMin, unsigned long& xMax,
                 unsigned long& yMin, unsigned long& yMax);
    // The valid target idBlob of an image (checked as applyDetection2D does)
    // or the rejected one (checked by checkInvalidBlob), its blob, and its
    // centre and size as two-element vectors.
    const tgt::Target& checkedTarget2D(unsigned char imgId, unsigned int idBlob, bool invalid);
    const IBlob& checkedBlob(unsigned char imgId, unsigned int idBlob, bool invalid);
    void targetCentre(unsigned char imgId, unsigned int idBlob, bool invalid, Vector& target);
    void targetSize(unsigned char imgId, unsigned int idBlob, bool invalid, Vector& target);
    // The index a correspondence map gives; a missing one logs the state and
    // raises "PoseFinder::<operation>(imgId= i, index= n)".
    unsigned int mappedIndex(const IndexMap& m, unsigned char imgId,
                             unsigned int index, const char* missing, const char* operation);
};

}  // namespace rbL
