/*
 * Pins the exact text a pose finder writes to the "PoseFinder" log when it dumps its state. Dumper
 * makes inherited tables reachable, so a test can fill them by hand instead of running a
 * detection, and dump() captures the lines of one call. One test compares the whole dump of a
 * finder with cameras but no images, one compares the element lines that follow chosen headings,
 * and the last checks that a raised log level silences the dump.
 */
#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include "bodies/posefinder/PoseFinder.h"
#include "testing/TestSupport.h"

namespace {

class Dumper : public rbL::PoseFinder {
public:
    using PoseFinder::LogPoseFinderState;
    using PoseFinder::_isRbIdentified;
    using PoseFinder::_mCorresp2DTgtBlob;
    using PoseFinder::_vCouple2D;
    using PoseFinder::_vEstmTargets;
    using PoseFinder::_vFromSubPixelToCouple;
    using PoseFinder::_vIsEstmTargetInPlanes;
    using PoseFinder::_vNominEstmCple;
};

Vector zeros(int n) { return Vector(n); }

std::vector<std::string> dump(const Dumper& d)
{
    testsupport::LogCapture log("PoseFinder");
    d.LogPoseFinderState();
    // 40000 is the ERROR level of log4cplus, the one the dump is written at.
    return log.messages(40000);
}

TEST(PoseFinderStateLog, CalibratedObjectWithoutImages)
{
    Dumper d;
    d.setCameraParams(0, zeros(10));
    d.setCameraParams(1, zeros(10));
    d.setCamerasRigidTransform(zeros(6));
    // The list is compared whole, so a line added, dropped or moved in the dump fails the test.
    // Without images the tables are empty and print only their size lines. The status strings read
    // from the highest bit down: 0111 has bit 3 clear.
    const std::vector<std::string> expected = {
        " _bUseReferentialCam0= 1",
        " _bPlaneControl= 0",
        " _fNearPlane= 0",
        " _fFarPlane= 0",
        " _bEccentricityCorrection= 0",
        " _bSphereBiasCorrection= 0",
        " _bMaskBiasCorrection= 0",
        " _bUseGaussModel= 1 _eGaussModelType= 1",
        " _nbMaxBlobs= 256",
        " _fTargetMaskThickness= 0",
        " _parallaxThreshold= 0.5",
        " _blobMaxArea[0]= 500 _blobMaxArea[1]= 500",
        " _blobMinArea[0]= 2 _blobMinArea[1]= 2",
        " _binThreshold[0]= 50 _binThreshold[1]= 50",
        " _distIdentifierThreshold= 0.5",
        " _angleIdentifierThreshold= 0.5",
        " _pairing2D2DThreshold= 0.2",
        " _nBinLabelEncodingSize= 0",
        " _statusBinLabel[0]= 00 _statusBinLabel[1]= 00",
        " _statusGaussModel[0]= 0 _statusGaussModel[1]= 0",
        " _statusPairing2D2D= 0111",
        " _statusTriangulation= 0",
        " _statusIdentification= 0000",
        " _biSCameraDazzled[0]= 0 _biSCameraDazzled[1]= 0",
        " _nbValidGaussTargets[0]= 0 _nbValidGaussTargets[1]= 0",
        " _nbDetectedBlobs[0]= 0 _nbDetectedBlobs[1]= 0",
        " _nbTriangTargets= 0",
        " _nbPairs= 0",
        " _mInd2DRoughToSubPixel[0].size()= 0",
        " _mInd2DRoughToSubPixel[1].size()= 0",
        " _mInd2DSubPixelToRough[0].size()= 0",
        " _mInd2DSubPixelToRough[1].size()= 0",
        " _mCorresp2DTgtBlob[0].size()= 0",
        " _mCorresp2DTgtBlob[1].size()= 0",
        " _mCorrespInvalid2DTgtBlob[0].size()= 0",
        " _mCorrespInvalid2DTgtBlob[1].size()= 0",
        " _vEstmTargets.size()= 0",
        " _vIsEstmTargetInPlanes.size()= 0",
        " _vFromSubPixelToCouple[0].size()= 0",
        " _vFromSubPixelToCouple[1].size()= 0",
        " _vFromCoupleToSubPixel[0].size()= 0",
        " _vFromCoupleToSubPixel[1].size()= 0",
        " _isCoupleTriangulated.size()= 0",
        " _vFromCoupleTo3D.size()= 0",
        " _vFrom3DToCouple.size()= 0",
        " _vCouple2D[0].size()= 0",
        " _vCouple2D[1].size()= 0",
        " _isRbIdentified.size()= 0",
        " _isRbOrientationValid.size()= 0",
        " _mRigidBodies.size()= 0",
        " _vNominEstmAfterIdentification[0].size()= 0",
        " _vNominEstmAfterIdentification[1].size()= 0",
        " _vNominEstmCple.size()= 0",
        " _vNominEstmAfterValidateOrientation[0].size()= 0",
        " _vNominEstmAfterValidateOrientation[1].size()= 0",
        " _vSolutions.size()= 0",
    };
    EXPECT_EQ(dump(d), expected);
}

TEST(PoseFinderStateLog, TableElementLines)
{
    Dumper d;
    // Key 4 is entered first, yet 0 is expected first: the lines come out in key order.
    d._mCorresp2DTgtBlob[1] = {{4, 7}, {0, 2}};
    // The default stream format keeps six significant digits, hence 1234.5678 is expected as
    // 1234.57 and -2.0 as -2.
    d._vEstmTargets.push_back(new double[3]{1.5, -2.0, 1234.5678});
    d._vIsEstmTargetInPlanes = {true, false};
    // The empty second entry must still print its own line, with nothing after the colon.
    d._vFromSubPixelToCouple[0] = {{3, 5}, {}};
    Vector uv(2);
    uv[0] = 10.25;
    uv[1] = 3.0;
    d._vCouple2D[1] = {uv};
    d._isRbIdentified = {false, true};
    // The first entry's pairs are expected by ascending key, 1 before 2; the empty second one
    // prints just its index.
    d._vNominEstmCple = {{{2, 9ul}, {1, 8ul}}, {}};
    const std::vector<std::string> lines = dump(d);
    // A failed ASSERT leaves only this lambda, so the later calls still check their headings. Each
    // heading carries the table's size, which is thereby checked too.
    auto after = [&](const std::string& heading, std::vector<std::string> body) {
        auto it = std::find(lines.begin(), lines.end(), heading);
        ASSERT_NE(it, lines.end()) << heading;
        // Heading and body must both fit: a body of two needs three lines from here on, or the
        // range built below would run past the end.
        ASSERT_GE(lines.end() - it, static_cast<long>(body.size()) + 1) << heading;
        EXPECT_EQ(std::vector<std::string>(it + 1, it + 1 + body.size()), body) << heading;
    };
    after(" _mCorresp2DTgtBlob[1].size()= 2", {"   0 , 2", "   4 , 7"});
    after(" _vEstmTargets.size()= 1", {"   [0] X= 1.5 Y= -2 Z= 1234.57"});
    after(" _vIsEstmTargetInPlanes.size()= 2", {"   B= 1", "   B= 0"});
    after(" _vFromSubPixelToCouple[0].size()= 2", {"     SP 0 : 3 , 5 , ", "     SP 1 : "});
    after(" _vCouple2D[1].size()= 1", {"   [0]= 10.25 , 3 , "});
    after(" _isRbIdentified.size()= 2", {"   [0]= 0", "   [1]= 1"});
    after(" _vNominEstmCple.size()= 2", {"    [0]", "       1 , 8", "       2 , 9", "    [1]"});
}

TEST(PoseFinderStateLog, NothingWhenErrorIsOff)
{
    Dumper d;
    testsupport::LogCapture log("PoseFinder");
    // FATAL ranks above ERROR, so not one line of the dump may pass.
    log4cplus::Logger::getInstance("PoseFinder").setLogLevel(log4cplus::FATAL_LOG_LEVEL);
    d.LogPoseFinderState();
    EXPECT_TRUE(log.events().empty());
}

}  // namespace
