/*
 * Drives rbL::PoseFinder from raw images to paired blobs and triangulated points, and compares its
 * index tables, corrected points, epipolar errors and messages with values known in advance or
 * recomputed. The first three tests use small hand-made images; the rest share the ProbeFrame
 * fixture, whose rendered scene supplies the true positions. Setters hand over images,
 * calibration, thresholds and models, and the getters then run the stages that are out of date. A
 * test must therefore call such a getter before it reads the tables that Probe exposes. Setter
 * order matters too: a compensation given between setImages and detection makes the pairing fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <typeinfo>

#include "bodies/posefinder/PoseFinder.h"
#include "bodies/posefinder/PoseFinderError.h"
#include "correction/temperature/CorrectTemperatureUV.h"
#include "platform/pixops/IImage.h"
#include "vision/sightkit/EpipolarGeometry.h"
#include "testing/ProbeScenes.h"
#include "testing/SpotImages.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::raises;
using PFE = rbL::PoseFinderError;

// The using-declarations make inherited members public, so tests can read the internal tables
// without the finder needing accessors for them. The anonymous namespace keeps this class apart
// from a Probe in another test file.
class Probe : public rbL::PoseFinder {
public:
    using PoseFinder::_isCoupleTriangulated;
    using PoseFinder::_nbTriangTargets;
    using PoseFinder::_statusPairing2D2D;
    using PoseFinder::_statusTriangulation;
    using PoseFinder::_vCouple2D;
    using PoseFinder::_vFrom3DToCouple;
    using PoseFinder::_vFromCoupleTo3D;
    using PoseFinder::_vFromCoupleToSubPixel;
    using PoseFinder::_vFromSubPixelToCouple;
    using PoseFinder::_vParallax;
    using PoseFinder::_vPoint2DAfterBias;
    using PoseFinder::_vPoint2DAfterDisto;
    using PoseFinder::_vPoint2DAfterResidual;
    using PoseFinder::_vPoint2DAfterTemp;
    using PoseFinder::_vRoughPoint2D;
};

// Bright squares on a dark 8-bit image.
struct Squares {
    IImage image{ISize(200, 100), IDataType::UChar};
    Squares()
    {
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) image.setPixel(x, y, 0);
    }
    // Paints a 3x3 square whose top left pixel is (x, y), so at(10, 10) covers 10 to 12 both ways
    // and has its centre at (11, 11). Coordinates are not checked: x may go up to 197 and y up to
    // 99 - 2 = 97. Returning *this lets calls be chained.
    Squares& at(int x, int y)
    {
        for (int j = y; j < y + 3; ++j)
            for (int i = x; i < x + 3; ++i) image.setPixel(i, j, 200);
        return *this;
    }
};

// Supplies the two camera models and the stereo transform, which the pairing demands before it
// runs. It sets no images and no triangulation model, so it is enough for pairing only.
void calibrate(rbL::PoseFinder& pf)
{
    pf.setCameraParams(0, stereohead::cameraParams(0));
    pf.setCameraParams(1, stereohead::cameraParams(1));
    pf.setCamerasRigidTransform(stereohead::stereoTx());
}

TEST(PoseFinderPairing, EveryCandidateIsACoupleInImageZeroOrder)
{
    Squares a, b;
    // The squares are listed from top to bottom in both images, and the index checks below rely on
    // blobs being numbered in that order.
    a.at(10, 10).at(60, 40).at(120, 70);
    b.at(20, 20).at(70, 30).at(110, 60).at(150, 80);
    Probe pf;
    calibrate(pf);
    pf.setStatusGaussModel(false);
    // A threshold this wide lets all 3 x 4 = 12 combinations pass, so the couple numbering can be
    // predicted from the blob counts alone.
    pf.setPairing2DThreshold(1e9);
    pf.setImages(&a.image, &b.image);
    ASSERT_EQ(pf.getNb2DTargetsCouples(), 12u);
    for (unsigned long c = 0; c < 12; ++c) {
        // Image 1 varies fastest: couple 7 joins blob 7 / 4 = 1 of image 0 with blob 7 % 4 = 3 of
        // image 1.
        EXPECT_EQ(pf._vFromCoupleToSubPixel[0][c], c / 4) << c;
        EXPECT_EQ(pf._vFromCoupleToSubPixel[1][c], c % 4) << c;
        EXPECT_EQ(pf.getCorrespBlobIdx(c, 1), c % 4) << c;
    }
    // The reverse table lists the couples of a blob in ascending order. Blob 1 of image 1 occurs
    // once per blob of image 0, in couples 1, 5 and 9.
    for (unsigned long j = 0; j < 4; ++j)
        EXPECT_EQ(pf._vFromSubPixelToCouple[1][j], (std::vector<unsigned long>{j, j + 4, j + 8}));
    EXPECT_EQ(pf.getNbPairedTargets(0, 2), 4u);
    // Six stale entries go in and three come out, which shows that the call replaces the content
    // and size of the vector instead of appending to it.
    std::vector<unsigned int> paired{7, 7, 7, 7, 7, 7};
    pf.getPairedTargets(1, 3, paired);
    EXPECT_EQ(paired, (std::vector<unsigned int>{0, 1, 2}));

    // The corrected points are the blob centres (no correction attached).
    Vector p, q;
    pf.get2DTargetAfterDistorsion(0, 1, p);
    pf.get2DTargetAfterBinDetection(0, 1, q);
    EXPECT_EQ(p[0], q[0]);
    EXPECT_EQ(p[1], q[1]);

    // A new threshold pairs again: nothing passes a negative one.
    pf.setPairing2DThreshold(-1.0);
    EXPECT_EQ(pf.getNb2DTargetsCouples(), 0u);
    EXPECT_EQ(pf.getNbPairedTargets(0, 2), 0u);
    pf.getPairedTargets(1, 3, paired);
    EXPECT_TRUE(paired.empty());
    EXPECT_TRUE(raises<PFE>([&] { pf.getCorrespBlobIdx(0, 0); }, "invalid couple index"));
}

TEST(PoseFinderPairing, ChecksAndFailures)
{
    Squares a, none;
    a.at(10, 10).at(60, 40).at(120, 70);
    Probe pf;
    pf.setStatusGaussModel(false);
    // Images are given before any calibration, so the first failure below comes from the missing
    // camera parameters and not from missing images. Once the calibration is complete, the same
    // images are still usable.
    pf.setImages(&a.image, &none.image);
    // Missing calibration is the stage's own error, in this order.
    EXPECT_TRUE(raises<PFE>([&] { pf.getNb2DTargetsCouples(); },
                            " setCameraParams for camera 0 is not done!"));
    pf.setCameraParams(0, stereohead::cameraParams(0));
    pf.setCameraParams(1, stereohead::cameraParams(1));
    EXPECT_TRUE(
        raises<PFE>([&] { pf.getNb2DTargetsCouples(); }, " setCamerasRigidTransform is not done!"));
    pf.setCamerasRigidTransform(stereohead::stereoTx());

    // An image without targets: no couple, one empty list per target.
    EXPECT_EQ(pf.getNb2DTargetsCouples(), 0u);
    EXPECT_TRUE(pf._vFromCoupleToSubPixel[0].empty());
    // The reverse table is sized by the targets of image 0, not by the couples, so its three blobs
    // keep three entries that are merely empty.
    EXPECT_EQ(pf._vFromSubPixelToCouple[0].size(), 3u);
    for (const auto& l : pf._vFromSubPixelToCouple[0]) EXPECT_TRUE(l.empty());
    double a0 = 0, b0 = 0, c0 = 0;
    // The indices are the first ones out of range for this state: there are no couples, so couple
    // 0 fails; image 0 has blobs 0 to 2, so blob 3 fails; image 1 has none, so blob 0 fails. In
    // getPairedTarget2D(2, 0) both arguments are bad and the message names the image, so that
    // check comes first.
    const struct {
        const char* name;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"getCorrespBlobIdx", [&] { pf.getCorrespBlobIdx(0, 0); }, "invalid couple index"},
        {"getPairedTarget2D", [&] { pf.getPairedTarget2D(0, 0); }, "invalid couple index"},
        {"getPairedTarget2D image", [&] { pf.getPairedTarget2D(2, 0); }, "invalid image index"},
        {"getEpipolarError", [&] { pf.getEpipolarError(1, 0); }, "invalid couple index"},
        {"getEpLine", [&] { pf.getEpLine(0, 0, a0, b0, c0); }, "invalid couple index"},
        {"getNbPairedTargets image", [&] { pf.getNbPairedTargets(2, 0); },
         " Id. image is not valid!"},
        {"getNbPairedTargets blob", [&] { pf.getNbPairedTargets(0, 3); },
         "Id. taget is not valid!"},
        {"getPairedTargets blob",
         [&] {
             std::vector<unsigned int> v;
             pf.getPairedTargets(0, 3, v);
         },
         "Id. target is not valid!"},
        {"get2DTargetAfterDistorsion blob",
         [&] {
             Vector v;
             pf.get2DTargetAfterDistorsion(1, 0, v);
         },
         "Id. taget is not valid!"},
        {"get2DTargetResidualCorrection image",
         [&] {
             Vector v;
             pf.get2DTargetResidualCorrection(2, 0, v);
         },
         " Id. image is not valid!"},
    };
    for (const auto& c : cases) EXPECT_TRUE(raises<PFE>(c.call, c.message)) << c.name;

    // Before identification no bias correction is known: the target stays.
    Vector bias(2);
    // The 5.0 is a marker: still finding it after the call shows that the output was left alone,
    // not overwritten with a zero correction.
    bias[0] = 5.0;
    pf.get2DTargetBiasCorrection(0, 0, bias);
    EXPECT_EQ(bias[0], 5.0);

    // Compensation given after the blobs of image 0 were found: the points
    // are corrected again from them; before: the blobs cannot be found.
    boost::shared_ptr<ttool::CorrectTemperatureUV> t(new ttool::CorrectTemperatureUV);
    pf.setCameraCompensation(0, t, {});
    EXPECT_EQ(pf.getNb2DTargetsCouples(), 0u);
    // Setting the images again discards the blobs found so far, so the compensation on the next
    // line now arrives ahead of detection.
    pf.setImages(&a.image, &none.image);
    pf.setCameraCompensation(0, t, {});
    testsupport::LogCapture log("PoseFinder");
    EXPECT_TRUE(raises<Error>([&] { pf.getNb2DTargetsCouples(); }, "PoseFinder::pairing2D2D()"));
    // typeid on the caught reference yields the dynamic type. A class derived from Error would
    // also land in this handler, so only the exact comparison tells the two apart.
    try {
        pf.getNb2DTargetsCouples();
    } catch (const Error& e) {
        EXPECT_EQ(typeid(e), typeid(Error));  // not the localizer's own error
    }
    // Read with the highest bit first, 0111 means that bits 0 to 2 are set and bit 3 is clear,
    // which is what the next line tests directly.
    EXPECT_TRUE(log.has(40000, " _statusPairing2D2D= 0111"));
    EXPECT_FALSE(pf._statusPairing2D2D.test(3));
    // The failure does not stick: with the compensation already attached before the images are
    // set, the same finder pairs normally again.
    pf.setImages(&a.image, &none.image);
    EXPECT_EQ(pf.getNb2DTargetsCouples(), 0u);
}

// Couples are built from refined points, while the public getters take blob indices. A blob whose
// fit failed therefore keeps its index but has no partner, and asking for its corrected point is
// an error.
TEST(PoseFinderPairing, UnrefinedBlobHasNoCouple)
{
    const int W = 120, H = 60;
    IImage i0(ISize(W, H), IDataType::UShort), i1(ISize(W, H), IDataType::UShort);
    std::vector<double> v0(W * H, 10.0), v1(W * H, 10.0);
    spotimages::addGaussSpot(v0, W, H, 20.3, 20.2, 1.6, 3000.0, 8);
    spotimages::addGaussSpot(v0, W, H, 0.6, 30.5, 1.6, 3000.0, 8);  // on the border: no fit
    spotimages::addGaussSpot(v1, W, H, 40.3, 20.2, 1.6, 3000.0, 8);
    spotimages::fill(i0, v0);
    spotimages::fill(i1, v1);
    Probe pf;
    calibrate(pf);
    pf.setGaussModel(0);
    pf.setPairing2DThreshold(1e9);
    pf.setImages(&i0, &i1);
    // Two blobs against one would give 2 x 1 = 2 couples at this threshold. Only one remains
    // because blob 1 of image 0, the spot on the border, has no refined point.
    ASSERT_EQ(pf.getNb2DTargetsCouples(), 1u);
    ASSERT_FALSE(pf.isValidTargetAfterGaussModel(0, 1));
    EXPECT_EQ(pf.getNbPairedTargets(0, 1), 0u);
    // The stale 3 must vanish: a blob without a partner empties the vector and does not raise an
    // error.
    std::vector<unsigned int> v{3};
    pf.getPairedTargets(0, 1, v);
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(pf.getNbPairedTargets(0, 0), 1u);
    pf.getPairedTargets(1, 0, v);
    EXPECT_EQ(v, std::vector<unsigned int>{0});
    Vector p;
    EXPECT_TRUE(raises<Error>([&] { pf.get2DTargetAfterDistorsion(0, 1, p); },
                              "PoseFinder::fromRoughToSubPixel(imgId= 0, index= 1)"));
    pf.get2DTargetAfterDistorsion(0, 0, p);
    EXPECT_NEAR(p[0], 20.3, 0.05);
}

// The rendered probe: every true couple is found and triangulated to its
// point; the tables of couples and targets are inverse to each other.
class ProbeFrame : public ::testing::Test {
protected:
    // Prepares the full chain, including the triangulation model, but runs nothing yet. Tests can
    // still change settings before the first getter call.
    ProbeFrame() : scene(settings())
    {
        scene.render();
        pf.setCameraParams(0, stereohead::cameraParams(0));
        pf.setCameraParams(1, stereohead::cameraParams(1));
        pf.setCamerasRigidTransform(stereohead::stereoTx());
        pf.setSensorCompensation(probescene::triangulationModel());
        pf.setImages(scene.frame->image[0].get(), scene.frame->image[1].get());
    }
    static probescene::Settings settings()
    {
        probescene::Settings s;
        s.reflections = 2;
        s.singleSpots = 1;
        return s;
    }
    // Couple of rendered point i, or -1.
    long coupleOf(std::size_t i)
    {
        for (unsigned long c = 0; c < pf.getNb2DTargetsCouples(); ++c) {
            const Vector p0 = pf._vPoint2DAfterDisto[0][pf._vFromCoupleToSubPixel[0][c]];
            const Vector p1 = pf._vPoint2DAfterDisto[1][pf._vFromCoupleToSubPixel[1][c]];
            if (std::hypot(p0[0] - scene.frame->u[0][i], p0[1] - scene.frame->v[0][i]) < 0.05 &&
                std::hypot(p1[0] - scene.frame->u[1][i], p1[1] - scene.frame->v[1][i]) < 0.05)
                return static_cast<long>(c);
        }
        return -1;
    }
    // Declared before pf and therefore destroyed after it, because pf is given raw pointers to
    // images owned by this scene.
    probescene::Scene scene;
    Probe pf;
};

TEST_F(ProbeFrame, TrueCouplesTriangulateToTheirPoints)
{
    const std::size_t n = scene.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const long c = coupleOf(i);
        ASSERT_GE(c, 0) << i;
        ASSERT_TRUE(pf.isTargetsCoupleTriangulated(c));
        Vector X;
        pf.get3DTargetPosition(c, X);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(X[k], scene.points[i][k], 0.05) << i;
        EXPECT_LT(std::fabs(pf.getEpipolarError(0, c)), 0.02);
        EXPECT_LT(std::fabs(pf.getEpipolarError(1, c)), 0.02);
        double a, b, cc;
        // The image index means different things in the two calls. getEpLine(1, c) gives the line
        // that the point of image 1 draws in image 0, and getEpipolarError(0, c) is the signed
        // distance of the image 0 point from that line. Dividing by hypot(a, b) turns the line
        // equation into pixels.
        pf.getEpLine(1, c, a, b, cc);
        const Vector p0 = pf.getPairedTarget2D(0, c);
        EXPECT_NEAR((a * p0[0] + b * p0[1] + cc) / std::hypot(a, b), pf.getEpipolarError(0, c),
                    1e-9);
        // Lines of sight: unit, through the camera centres and the point.
        Vector l0, l1;
        pf.getRetroProjLine(0, c, l0);
        pf.getRetroProjLine(1, c, l1);
        EXPECT_NEAR(l0.length(), 1.0, 1e-12);
        EXPECT_NEAR(l1.length(), 1.0, 1e-12);
        // Positions are in the frame of camera 0, whose centre is the origin, so the direction to
        // the point is X itself scaled to unit length.
        const Vector toX = (1.0 / X.length()) * X;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(l0[k], toX[k], 1e-5);
        // The stereo transform takes camera 0 coordinates to camera 1. The translation column of
        // its inverse is thus the centre of camera 1 seen from camera 0, the start of the second
        // line of sight.
        const MatrixTH s(MatrixTH(stereohead::stereoTx()[0], stereohead::stereoTx()[1],
                                  stereohead::stereoTx()[2], stereohead::stereoTx()[3],
                                  stereohead::stereoTx()[4], stereohead::stereoTx()[5])
                             .inverse());
        Vector c1(3);
        for (int k = 0; k < 3; ++k) c1[k] = s[k][3];
        Vector d = X - c1;
        d /= d.length();
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(l1[k], d[k], 1e-5);
        unsigned int b0 = pf.getCorrespBlobIdx(c, 0), b1 = pf.getCorrespBlobIdx(c, 1);
        EXPECT_EQ(pf.getCoupleIdx(b0, b1), static_cast<unsigned long>(c));
    }
    // Triangulated targets are numbered separately from couples, as not all couples yield a point.
    // The round trip is checked from the 3D side, where an entry exists for certain.
    for (unsigned int j = 0; j < pf._nbTriangTargets; ++j)
        EXPECT_EQ(pf._vFromCoupleTo3D[pf._vFrom3DToCouple[j]], j);
    // Both blobs exist, but they belong to different points. The lookup must fail because no
    // couple joins them, not because an index is out of range.
    const long c0 = coupleOf(0), c1 = coupleOf(1);
    EXPECT_TRUE(raises<PFE>(
        [&] { pf.getCoupleIdx(pf.getCorrespBlobIdx(c0, 0), pf.getCorrespBlobIdx(c1, 1)); },
        "targets are not paired"));
    Vector l;
    EXPECT_TRUE(raises<PFE>([&] { pf.getRetroProjLine(2, 0, l); }, "invalid image index"));
    EXPECT_TRUE(raises<PFE>([&] { pf.getRetroProjLine(0, 1000, l); }, "invalid couple index"));
    EXPECT_TRUE(raises<PFE>([&] { pf.get3DTargetPosition(1000, l); }, "invalid couple index"));
}

// The point lists keep their elements from one frame to the next: each frame
// sees its own points only, to the bit, and a point a caller holds keeps its
// values.
TEST_F(ProbeFrame, EachFrameSeesItsOwnPointsOnly)
{
    IImage* const images[2] = {scene.frame->image[0].get(), scene.frame->image[1].get()};
    // Runs the chain and flattens eleven lists, five for each of two images plus the parallaxes,
    // into plain numbers for exact comparison. Each point is preceded by its size, so (20.5,
    // 30.25) becomes 2, 20.5, 30.25 and points of different dimension cannot be confused.
    const auto points = [&] {
        pf.getNbTargetsTriangulation();
        std::vector<std::vector<double>> all;
        const auto add = [&all](const std::vector<Vector>& list) {
            all.emplace_back();
            for (const Vector& v : list) {
                all.back().push_back(v.size());
                all.back().insert(all.back().end(), v.begin(), v.end());
            }
        };
        // The members are arrays with one list per image. Inside the braces they decay to
        // pointers, which list[i] then indexes.
        for (int i = 0; i < 2; ++i)
            for (const auto* list : {pf._vRoughPoint2D, pf._vPoint2DAfterDisto, pf._vPoint2DAfterTemp,
                                     pf._vPoint2DAfterResidual, pf._vCouple2D})
                add(list[i]);
        add(pf._vParallax);
        return all;
    };
    const auto frame = [&](IImage* a, IImage* b) {
        pf.resetDetection();
        pf.setImages(a, b);
        return points();
    };
    const auto first = points();
    ASSERT_GT(pf._nbTriangTargets, 2u);
    Vector held, heldParallax;
    pf.get2DTargetAfterDistorsion(0, 0, held);
    pf.get3DTargetParallax(0, heldParallax);
    // Read through const views: a non-const read would unshare them.
    const Vector& h = held;
    const Vector& hp = heldParallax;
    const auto heldNow = [&] { return std::vector<double>{h[0], h[1], hp[0], hp[1], hp[2]}; };
    const std::vector<double> heldValues = heldNow();

    // The images swapped, then one image dark: other points, then none.
    EXPECT_NE(frame(images[1], images[0]), first);
    EXPECT_EQ(heldNow(), heldValues);
    IImage dark(images[0]->getSize(), IDataType::UChar);
    for (int y = 0; y < dark.getSize().height; ++y)
        for (int x = 0; x < dark.getSize().width; ++x) dark.setPixel(x, y, 0);
    frame(&dark, images[1]);
    EXPECT_TRUE(pf._vRoughPoint2D[0].empty());
    EXPECT_TRUE(pf._vPoint2DAfterDisto[0].empty());
    EXPECT_TRUE(pf._vCouple2D[0].empty());
    EXPECT_TRUE(pf._vParallax.empty());
    // Returning to the original images after a swapped and an empty frame must reproduce the first
    // result exactly, so nothing left in the reused lists may leak through.
    EXPECT_EQ(frame(images[0], images[1]), first);
}

// The epipolar errors follow the calibration in use when it changes between
// frames: each equals the one of a fundamental matrix made afresh.
TEST_F(ProbeFrame, EpipolarErrorsFollowTheCalibrationInUse)
{
    Vector cams[2] = {stereohead::cameraParams(0), stereohead::cameraParams(1)};
    Vector tx = stereohead::stereoTx();
    // cams and tx are captured by reference, so the reference matrix follows their current values.
    // A caller must change both the local copy and the finder before calling this again. The
    // ASSERT leaves only the lambda, not the test.
    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        pf.setImages(scene.frame->image[0].get(), scene.frame->image[1].get());
        ASSERT_GT(pf.getNbTargetsTriangulation(), 0u);
        const unsigned long couples = pf.getNb2DTargetsCouples();
        Matrix F(3, 3);
        vis::rigidTxToMatFund(cams[0], cams[1], MatrixTH(tx[0], tx[1], tx[2], tx[3], tx[4], tx[5]), F);
        // F maps a point of image 0 to its line in image 1; the transpose goes the other way.
        // Hence the image 1 point is used with Ft and the image 0 point with F.
        const Matrix Ft = F.transpose();
        for (unsigned long k = 0; k < couples; ++k) {
            Vector line(3);
            const Vector p0 = pf.getPairedTarget2D(0, k), p1 = pf.getPairedTarget2D(1, k);
            vis::getEpipolarLine(Ft, p1, line);
            // This is the signed point-to-line distance. For the line (3, 4, -10) and the point
            // (2, 3) it is (6 + 12 - 10) / 5 = 1.6.
            EXPECT_NEAR(pf.getEpipolarError(0, k),
                        (line[0] * p0[0] + line[1] * p0[1] + line[2]) / std::hypot(line[0], line[1]),
                        1e-9)
                << k;
            vis::getEpipolarLine(F, p0, line);
            EXPECT_NEAR(pf.getEpipolarError(1, k),
                        (line[0] * p1[0] + line[1] * p1[1] + line[2]) / std::hypot(line[0], line[1]),
                        1e-9)
                << k;
        }
    };
    check("as calibrated");
    tx[0] += 2e-4;
    pf.setCamerasRigidTransform(tx);
    check("stereo transform turned");
    // The turned transform stays in place, so the third check covers both changes together.
    cams[1][0] *= 1.0002;
    pf.setCameraParams(1, cams[1]);
    check("camera 1's focal length");
}

TEST_F(ProbeFrame, ModelIsMandatory)
{
    // The fixture's finder already has a model, so a new one is needed to reach this error.
    Probe fresh;
    fresh.setCameraParams(0, stereohead::cameraParams(0));
    fresh.setCameraParams(1, stereohead::cameraParams(1));
    fresh.setCamerasRigidTransform(stereohead::stereoTx());
    fresh.setImages(scene.frame->image[0].get(), scene.frame->image[1].get());
    EXPECT_TRUE(
        raises<PFE>([&] { fresh.getNbTargetsTriangulation(); }, "Triangulation model missing !"));
    // The failed run leaves the stage marked as not done. Supplying the model afterwards is
    // therefore enough for the next call to succeed with the same images.
    EXPECT_FALSE(fresh._statusTriangulation.test(0));
    EXPECT_TRUE(raises<PFE>([&] { fresh.setSensorCompensation({}); },
                            "Temperature 3D Compensation Parameters are not Defined!"));
    fresh.setSensorCompensation(probescene::triangulationModel());
    EXPECT_EQ(fresh.getNbTargetsTriangulation(), scene.points.size());
}

TEST_F(ProbeFrame, ParallaxThresholdIsStrict)
{
    const long c = coupleOf(2);
    Vector parallax;
    pf.get3DTargetParallax(c, parallax);
    const double length = parallax.length();
    // The couple's own parallax length serves as the limit: equality is rejected, and the next
    // larger double is accepted. nextafter heads for 1.0, so it steps upwards only while the
    // length is below 1.0.
    pf.setParallaxThreshold(length);
    EXPECT_FALSE(pf.isTargetsCoupleTriangulated(c));
    EXPECT_TRUE(
        raises<PFE>([&] { pf.get3DTargetPosition(c, parallax); }, "target not triangulated"));
    EXPECT_TRUE(raises<PFE>([&] { pf.isTargetsCoupleOutOfPlanes(c); }, "target not triangulated"));
    pf.setParallaxThreshold(std::nextafter(length, 1.0));
    EXPECT_TRUE(pf.isTargetsCoupleTriangulated(c));
}

TEST_F(ProbeFrame, PlanesUseTheCentralDepthAndFramesDifferByTheCentralTransform)
{
    const long c = coupleOf(0);
    Vector cam0, par0;
    pf.get3DTargetPosition(c, cam0);
    pf.get3DTargetParallax(c, par0);
    const Vector central = probescene::moved(probescene::centralRef(), cam0);
    // Limits apply from the next run only.
    pf.setPositionLimits(central[2], central[2], true);
    EXPECT_TRUE(pf.isTargetsCoupleOutOfPlanes(c));
    // Setting the parallax threshold makes the triangulation run again, which is how the new
    // limits take effect. With both limits equal to the depth the couple is inside, so the bounds
    // are inclusive.
    pf.setParallaxThreshold(0.5);
    EXPECT_FALSE(pf.isTargetsCoupleOutOfPlanes(c));
    // The upper limit is now one double below the depth. For a depth of 1000 the range is 999 to
    // just under 1000, and the couple falls outside.
    pf.setPositionLimits(central[2] - 1.0, std::nextafter(central[2], 0.0), true);
    pf.setParallaxThreshold(0.5);
    EXPECT_TRUE(pf.isTargetsCoupleOutOfPlanes(c));
    // With the last argument false the range is not consulted: a depth well within 0 to 1e9 is
    // still reported as out of planes.
    pf.setPositionLimits(0.0, 1e9, false);
    pf.setParallaxThreshold(0.5);
    for (unsigned long k = 0; k < pf.getNb2DTargetsCouples(); ++k)
        if (pf.isTargetsCoupleTriangulated(k)) {
            EXPECT_TRUE(pf.isTargetsCoupleOutOfPlanes(k));
        }

    pf.setReferentialOnCam0(false);
    Vector X, par;
    pf.get3DTargetPosition(c, X);
    pf.get3DTargetParallax(c, par);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(X[k], central[k], 1e-9);
    const MatrixTH& Tc = probescene::centralRef();
    // A parallax is a difference between points, so only the rotation part of the transform
    // applies; adding the translation column would be wrong here, unlike for the position above.
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(par[r], Tc[r][0] * par0[0] + Tc[r][1] * par0[1] + Tc[r][2] * par0[2], 1e-12);
    // Lines turn into the central frame too.
    Vector l0c, l0;
    pf.getRetroProjLine(0, c, l0c);
    pf.setReferentialOnCam0(true);
    // Runs the triangulation in the restored camera 0 frame before the line is read for
    // comparison.
    pf.getNbTargetsTriangulation();
    pf.getRetroProjLine(0, c, l0);
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(l0c[r], Tc[r][0] * l0[0] + Tc[r][1] * l0[1] + Tc[r][2] * l0[2], 1e-12);
}

}  // namespace
