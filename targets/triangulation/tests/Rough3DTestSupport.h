/*
 * Builds pairing, triangulation, distortion correction and scripted refinement from one set of
 * camera parameters, so the stages agree on the geometry. A test constructs the pipeline, hands
 * its parts to a Rough3D, feeds both images of a frame, and afterwards looks up the target that
 * belongs to a known point. The pipeline keeps its own shared pointers to the parts, so a test can
 * change a refiner's script or read its call count through them.
 */
#pragma once

// A configured pipeline over the stereo head of testing/StereoHead.h and a
// scripted refiner.

#include <boost/make_shared.hpp>
#include <cmath>
#include <functional>
#include <vector>

#include "library/processing/math/Matrix.h"
#include "targets/detection/SubPixelDetector.h"
#include "targets/triangulation/Rough3D.h"
#include "testing/StereoHead.h"
#include "vision/sightkit/PtPairing2D2DKeepAll.h"

namespace roughtest {

// Refines a blob to its initial centre moved by (dx, dy), or fails where
// fails(x, y) says so; counts its calls.
class ScriptedRefiner : public tgt::SubPixelDetector {
public:
    double dx = 0.0, dy = 0.0, sigma = 0.02;
    // Left empty, no blob fails; detect tests it before the call because calling an empty
    // std::function throws.
    std::function<bool(double, double)> fails;
    int calls = 0;

    bool detect() override
    {
        // Counted before the verdict, so refused blobs count too.
        ++calls;
        return !(fails && fails(_cx, _cy));
    }
    void getSubPixelPos(double& x, double& y) override
    {
        x = _cx + dx;
        y = _cy + dy;
    }
    double getGreyLevelRMS() override { return 0.0; }
    const Matrix& getCenterCov() override
    {
        _cov = Matrix(2, 2);
        _cov.data()[0] = sigma * sigma;
        // The diagonal holds variances: sigma 0.02 gives 0.0004 and 0.0016, deviations of 0.02 and
        // 0.04. Unequal values let a test tell the two axes apart.
        _cov.data()[3] = 4 * sigma * sigma;
        return _cov;
    }

protected:
    void computeBlurMargin() override {}
    void computeInitialParams() override {}

private:
    Matrix _cov;
};

// Pairing, triangulation, detectors and, unless bare, the distortion
// correction of both cameras and the refiners.
struct Pipeline {
    boost::shared_ptr<vis::PtPairing2D2DKeepAll> pairing;
    boost::shared_ptr<ocip::Triangulator> triangulator;
    boost::shared_ptr<ocip::BlobCorrection> corrector[2];
    boost::shared_ptr<ScriptedRefiner> refiner[2];

    explicit Pipeline(double threshold = 1.0)
        : pairing(boost::make_shared<vis::PtPairing2D2DKeepAll>(threshold)),
          triangulator(boost::make_shared<ocip::Triangulator>())
    {
        const Vector c0 = stereohead::cameraParams(0), c1 = stereohead::cameraParams(1);
        pairing->setCaptors(c0, c1, stereohead::stereoTx());
        triangulator->setCameraParams(CamIdx0, c0);
        triangulator->setCameraParams(CamIdx1, c1);
        triangulator->setCam0to1Transform(stereohead::stereoTx());
        for (int c = 0; c < 2; ++c) {
            auto dist = boost::make_shared<ocip::C2DDistortion>();
            dist->setDistortionModel(c == 0 ? c0 : c1);
            corrector[c] = boost::make_shared<ocip::BlobCorrection>();
            corrector[c]->pushModel(dist);
            refiner[c] = boost::make_shared<ScriptedRefiner>();
        }
    }

    // Const because it only hands out the shared pointers: every Rough3D configured from one
    // pipeline is given the same refiners, with their scripts and counters.
    void configure(ocip::Rough3D& r, unsigned minBlobs = 1, unsigned maxBlobs = 100) const
    {
        r.initBinLabel(ocip::BinLabel16Bits, 0.3, 0.4, 5, 400, 60.0);
        r.setPairingModel(pairing);
        r.setTriangulationModel(triangulator);
        ocip::Blob2DListValidate v;
        v.setLimits(minBlobs, maxBlobs);
        r.set2DValidation(v);
        for (int c = 0; c < 2; ++c) {
            r.set2DCorrector(static_cast<CamIdx>(c), corrector[c]);
            r.setRefiner(static_cast<CamIdx>(c), refiner[c]);
        }
    }
};

inline void give(ocip::Rough3D& r, stereohead::StereoFrame& f,
                 const std::vector<tgt::ROI>& rois0 = {}, const std::vector<tgt::ROI>& rois1 = {})
{
    // Only raw pointers are handed over; f keeps the images and has to outlive their use by r.
    r.setData(CamIdx0, f.image[0].get(), rois0);
    r.setData(CamIdx1, f.image[1].get(), rois1);
}

// The target pairing the blobs nearest to point i's measured positions in
// both cameras (within tol pixels), or null.
inline boost::shared_ptr<ocip::Target3DHistory> truePair(
    const std::vector<boost::shared_ptr<ocip::Target3DHistory>>& targets,
    const stereohead::StereoFrame& f, std::size_t i, double tol = 0.5)
{
    for (const auto& t : targets) {
        bool ok = true;
        for (int c = 0; c < 2 && ok; ++c) {
            const Ipp::Point<double> p = t->getBlob(static_cast<CamIdx>(c))->getInitialCenter();
            // Straight-line distance, strictly below tol: an offset of (0.3, 0.3) gives 0.42 and
            // passes at 0.5, while (0.4, 0.4) gives 0.57 and fails.
            ok = std::hypot(p.x - f.u[c][i], p.y - f.v[c][i]) < tol;
        }
        // The first match in list order wins.
        if (ok) return t;
    }
    return nullptr;
}

}  // namespace roughtest
