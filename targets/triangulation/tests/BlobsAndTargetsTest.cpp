/*
 * Tests the data classes that carry a target through triangulation: blobs with their history of
 * centres, pairs of blobs, targets with status and validity, and the history of target states.
 * Many cases use raises to check both that a misuse fails and the text it fails with, often the
 * violated condition itself, so rewording a check breaks them. The last tests cover point
 * arithmetic and the trace written on entering an operation.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>

#include "targets/triangulation/Blob2D.h"
#include "targets/triangulation/PointOps.h"
#include "targets/triangulation/Target3DHistory.h"
#include "testing/TestSupport.h"

using testsupport::raises;

namespace {

// One past the two cameras, to trigger the range checks.
const CamIdx kCam2 = static_cast<CamIdx>(2);

// The blob has a centre but is neither stamped nor valid, which is enough for the pairing tests.
boost::shared_ptr<ocip::Blob2D> roughBlob(const std::string& id, double x, double y)
{
    auto b = boost::make_shared<ocip::Blob2D>(id);
    b->setRoughData(x, y, 4, 3, 200);
    return b;
}

}  // namespace

// Reads need the entry written by setRoughData, and so do setCenter and setFineEstim. The final
// check makes sure that the refused writes left nothing behind.
TEST(Blob2D, NewBlobRefusesReadsOfItsEmptyHistory)
{
    ocip::Blob2D b("b");
    EXPECT_FALSE(b.isValid());
    EXPECT_EQ(b.getCause(), "Not Initialized");
    EXPECT_FALSE(b.isFineEvaluationDone());
    const std::string msg = "_history.empty() == false";
    EXPECT_TRUE(raises([&] { b.getMaxGreyLevel(); }, msg));
    EXPECT_TRUE(raises([&] { b.getSize(); }, msg));
    EXPECT_TRUE(raises([&] { b.getROI(); }, msg));
    EXPECT_TRUE(raises([&] { b.getInitialCenter(); }, msg));
    EXPECT_TRUE(raises([&] { b.get3DStamped(); }, msg));
    EXPECT_TRUE(raises([&] { b.get3DStampedIdx(); }, msg));
    EXPECT_TRUE(raises([&] { b.getAsVector(); }, msg));
    EXPECT_TRUE(raises([&] { b.setCenter(1, 2, "x"); }, "_history.size() != 0"));
    EXPECT_TRUE(raises([&] { b.setFineEstim(1, 2, 0, 0); }, "!_history.empty()"));
    EXPECT_TRUE(raises([&] { b.getFineEvaluationCenter(); }, "isFineEvaluationDone()"));
    EXPECT_TRUE(b.getHistory().empty());
}

// setRoughData opens the history and is accepted once; each setCenter then appends a named entry.
// A stamp fixes one entry, so later corrections change getAsVector but not the stamped position.
TEST(Blob2D, HistoryRecordsEveryStepAndTheStampStaysOnItsEntry)
{
    ocip::Blob2D b("0_0_1");
    b.setRoughData(10.3, 20.5, 4, 3, 250);
    EXPECT_TRUE(raises([&] { b.setRoughData(1, 1, 1, 1, 1); }, "_history.size() == 0"));
    // Never stamped: the centre and the last index.
    b.setCenter(11, 21, "C2D Distortion");
    // Without a stamp the index follows the last entry, here 1 of 0 and 1.
    EXPECT_EQ(b.get3DStampedIdx(), 1u);
    EXPECT_EQ(b.get3DStamped(), Ipp::Point<double>(11, 21));
    b.stampFor3D();
    b.setCenter(12, 22, "C2D Temperature");
    // Entry 2 now exists, but the stamp stays on entry 1.
    EXPECT_EQ(b.get3DStampedIdx(), 1u);
    EXPECT_EQ(b.get3DStamped(), Ipp::Point<double>(11, 21));
    const Vector s = b.get3DStampedV();
    EXPECT_EQ(s[0], 11);
    EXPECT_EQ(s[1], 21);
    const Vector c = b.getAsVector();
    EXPECT_EQ(c[0], 12);
    EXPECT_EQ(c[1], 22);

    const auto h = b.getHistory();
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0].first, "BinLabel");
    EXPECT_EQ(h[0].second, Ipp::Point<double>(10.3, 20.5));
    EXPECT_EQ(h[2].first, "C2D Temperature");
    EXPECT_EQ(b.getInitialCenter(), Ipp::Point<double>(10.3, 20.5));
    EXPECT_EQ(b.getSize(), Ipp::Point<double>(4, 3));
    EXPECT_EQ(b.getMaxGreyLevel(), 250);

    // The box is built around the initial centre, not the corrected one, and rounded outwards:
    // 10.3 - 2 = 8.3 gives 8, 10.3 + 2 = 12.3 gives 13, while 20.5 - 1.5 = 19 and 20.5 + 1.5 = 22
    // are already whole.
    const tgt::ROI r = b.getROI();
    EXPECT_EQ(r.left, 8);
    EXPECT_EQ(r.top, 19);
    EXPECT_EQ(r.right, 13);
    EXPECT_EQ(r.bottom, 22);
}

// The fine estimate is an entry of its own, named "SubPixel". Its centre stays readable after
// later corrections, and a second estimate is refused without adding an entry.
TEST(Blob2D, OneFineEstimateOnly)
{
    ocip::Blob2D b("b");
    b.setRoughData(5, 5, 2, 2, 100);
    b.setFineEstim(5.25, 4.75, 0.01, 0.02);
    EXPECT_TRUE(b.isFineEvaluationDone());
    EXPECT_EQ(b.getFineEvaluationCenter(), Ipp::Point<double>(5.25, 4.75));
    EXPECT_EQ(b.getFineEvaluationSigma(), Ipp::Point<double>(0.01, 0.02));
    b.setCenter(6, 6, "C2D Residuals");
    EXPECT_TRUE(raises([&] { b.setFineEstim(1, 1, 1, 1); }, "!isFineEvaluationDone()"));
    // Rough data, fine estimate and residuals; the refused call added nothing.
    EXPECT_EQ(b.getHistory().size(), 3u);
    EXPECT_EQ(b.getHistory()[1].first, "SubPixel");
    EXPECT_EQ(b.getFineEvaluationCenter(), Ipp::Point<double>(5.25, 4.75));
}

TEST(Blob2D, ValidityPairingAndNoCopies)
{
    ocip::Blob2D b("b");
    b.setValid();
    // A cause exists just for an invalid blob, so callers must test isValid first.
    EXPECT_TRUE(raises([&] { b.getCause(); }, "isValid() == false"));
    b.setNotValid("Out Of Ellipse");
    EXPECT_EQ(b.getCause(), "Out Of Ellipse");

    EXPECT_FALSE(b.isPairedConfirmed());
    EXPECT_TRUE(raises([&] { b.getPairedId(); }, "isPairedConfirmed() == true"));
    EXPECT_TRUE(raises([&] { b.confirmPairing(""); }, "!sId.empty()"));
    b.confirmPairing("1_0_3");
    // Confirming again is allowed and replaces the partner.
    b.confirmPairing("1_0_4");
    EXPECT_EQ(b.getPairedId(), "1_0_4");

    // Copying compiles but raises at run time, so blobs are handed around by shared pointer.
    EXPECT_TRUE(raises([&] { ocip::Blob2D c(b); }, "Copy Constructor not allowed for this class"));
    ocip::Blob2D d("d");
    EXPECT_TRUE(raises([&] { d = b; }, "Operator= not allowed for this class"));
}

// Each camera slot of a pair takes one blob, once. Pairing errors belong to two different cameras,
// and an error that was never set cannot be read.
TEST(Blob3D, CameraChecksAndPairingErrors)
{
    ocip::Blob3D p;
    // An empty slot gives a null pointer, whereas a wrong camera raises.
    EXPECT_FALSE(p.getBlob(CamIdx0));
    EXPECT_TRUE(raises([&] { p.getBlob(kCam2); }, "Incorrect CamId 2"));
    EXPECT_TRUE(raises([&] { p.setBlob(kCam2, roughBlob("a", 1, 1), 1); }, "Incorrect CamId 2"));
    EXPECT_TRUE(raises([&] { p.setBlob(CamIdx1, nullptr, 1); }, "Blob to set is NULL"));
    auto b1 = roughBlob("1_0_2", 3, 4);
    p.setBlob(CamIdx1, b1, 1);
    EXPECT_TRUE(raises([&] { p.setBlob(CamIdx1, roughBlob("x", 1, 1), 1); },
                       "The blob for camera 1 is already defined"));
    EXPECT_EQ(p.getBlob(CamIdx1), b1);
    EXPECT_EQ(p.getBlobHistoryIdx(CamIdx1), 1u);
    // The index can be changed after the blob is set, although the blob itself cannot be replaced.
    p.setBlobHistoryIdx(CamIdx1, 4);
    EXPECT_EQ(p.getBlobHistoryIdx(CamIdx1), 4u);

    EXPECT_FALSE(p.isErrorDefined(CamIdx0, CamIdx1));
    EXPECT_TRUE(raises([&] { p.getPairingError(CamIdx0, CamIdx1); }, "Error not initialized"));
    p.setPairingError(CamIdx0, CamIdx1, 0.0);
    // An error of exactly 0 counts as not defined, so storing it does not make the pair readable.
    EXPECT_FALSE(p.isErrorDefined(CamIdx0, CamIdx1));
    p.setPairingError(CamIdx0, CamIdx1, 0.25);
    EXPECT_EQ(p.getPairingError(CamIdx0, CamIdx1), 0.25);
    p.setPairingError(CamIdx1, CamIdx0, std::nan(""));
    // NaN differs from 0 and therefore counts as defined.
    EXPECT_TRUE(p.isErrorDefined(CamIdx1, CamIdx0));
    EXPECT_TRUE(raises([&] { p.setPairingError(CamIdx1, CamIdx1, 1); }, "camId's are identical "));
    EXPECT_TRUE(raises([&] { p.getPairingError(CamIdx0, CamIdx0); },
                       "camIdSrc and camIdRelative must not be identical"));
    EXPECT_TRUE(raises([&] { p.isErrorDefined(CamIdx0, kCam2); }, "Incorrect CamId 2"));
    EXPECT_TRUE(raises([&] { p.set2DImgCoord(kCam2, {}); }, "Incorrect CamId 2"));
    p.set2DImgCoord(CamIdx0, Ipp::Point<double>(1.5, 2.5));
    EXPECT_EQ(p.get2DImgCoord(CamIdx0), Ipp::Point<double>(1.5, 2.5));
}

// Covers the size check of points built from a vector, then the status bits, warnings and
// association of a target.
TEST(Target3D, PointsStatusAndAssociation)
{
    Vector v(2);
    EXPECT_TRUE(raises([&] { ocip::Dot3D d(v); }, "v.size() == 3"));
    EXPECT_TRUE(raises([&] { ocip::Spot3D d(v); }, "v.size() == 3"));

    ocip::Target3D t;
    // to_string prints the highest bit first, so the 1 at the right is bit 0, FineValid, which a
    // new target has set.
    EXPECT_EQ(t.getTargetStatus().to_string(), "000001");
    EXPECT_FALSE(t.isValid());
    // A new target is invalid with an empty cause, unlike a new blob.
    EXPECT_EQ(t.getCause(), "");
    // Valid items run from 0 to 5; 6 is the first value refused.
    EXPECT_TRUE(raises([&] { t.setStatus(static_cast<ocip::TargetStatusItem>(6), true); },
                       "static_cast<int>(it) >= 0 && static_cast<int>(it) < "
                       "static_cast<int>(NbTargetStatusItem)"));
    t.setStatus(ocip::Triangulated, true);
    t.setStatus(ocip::FineValid, false);
    // Triangulated is bit 1; with FineValid cleared it is the single bit left.
    EXPECT_EQ(t.getTargetStatus().to_string(), "000010");

    t.addWarn("a");
    t.addWarn("b");
    // Each warning is added behind a semicolon, the first one included, and setValid does not
    // remove them.
    EXPECT_EQ(t.getWarn(), ";a;b");
    t.setValid();
    EXPECT_EQ(t.getWarn(), ";a;b");
    EXPECT_TRUE(raises([&] { t.getCause(); }, "_bValid == false"));

    EXPECT_TRUE(raises([&] { t.isAssociatedTo(); }, "_bIsAssociated"));
    t.associate(true, "body1");
    EXPECT_EQ(t.isAssociatedTo(), "body1");
    // An associated target must be released before it can take another name. Releasing ignores
    // that rule, and the name cannot be read afterwards.
    EXPECT_TRUE(raises([&] { t.associate(true, "body2"); }, "!bAssociated || !_bIsAssociated"));
    t.associate(false, "none");
    EXPECT_FALSE(t.isAssociated());
    EXPECT_TRUE(raises([&] { t.isAssociatedTo(); }, "_bIsAssociated"));
}

// Fills the first state completely, appends a copy, and checks that everything was carried over.
// Changes made after that must reach the new state alone, while both states still point to the
// same blobs.
TEST(Target3DHistory, NewStateCopiesTheCurrentOneAndSharesItsBlobs)
{
    ocip::Target3DHistory h;
    ASSERT_EQ(h.getHistory().size(), 1u);
    auto b0 = roughBlob("0_0_1", 1, 1), b1 = roughBlob("1_0_1", 2, 2);
    h.setBlob(CamIdx0, b0, 1);
    h.setBlob(CamIdx1, b1, 1);
    h.x() = 1;
    h.y() = 2;
    h.z() = 3;
    h.setError(0.5);
    h.setValid();
    h.setPairingError(CamIdx0, CamIdx1, 0.1);
    h.setStatus(ocip::Rejected3DFilter, true);
    h.associate(true, "rb");
    h.addWarn("w");

    h.newTarget();
    ASSERT_EQ(h.getHistory().size(), 2u);
    EXPECT_EQ(h.getAsVector()[2], 3);
    EXPECT_TRUE(h.isValid());
    EXPECT_EQ(h.isAssociatedTo(), "rb");
    EXPECT_EQ(h.getWarn(), ";w");
    EXPECT_TRUE(h.getTargetStatus()[ocip::Rejected3DFilter]);
    EXPECT_EQ(h.getPairingError(CamIdx0, CamIdx1), 0.1);

    // From here on writes go to the second state; states[0] must keep 3, its validity, the error
    // 0.1 and the index 1.
    h.z() = 9;
    h.setNotValid("Bad fine ep1to0");
    h.setPairingError(CamIdx0, CamIdx1, 0.7);
    h.setBlobHistoryIdx(CamIdx0, 3);
    const auto& states = h.getHistory();
    EXPECT_EQ(states[0]->z(), 3);
    EXPECT_TRUE(states[0]->isValid());
    EXPECT_EQ(states[0]->getPairingError(CamIdx0, CamIdx1), 0.1);
    EXPECT_EQ(states[0]->getBlobHistoryIdx(CamIdx0), 1u);
    EXPECT_EQ(h.getCause(), "Bad fine ep1to0");
    // Pointer equality: the blobs are shared between states, not duplicated, so a correction of a
    // blob is seen from both.
    EXPECT_EQ(states[0]->getBlob(CamIdx0), states[1]->getBlob(CamIdx0));
    EXPECT_EQ(h.getBlob(CamIdx1), b1);
    // Failures come from the current state.
    EXPECT_TRUE(
        raises([&] { h.setBlob(CamIdx0, b0, 1); }, "The blob for camera 0 is already defined"));
}

TEST(IppPoint, Arithmetic)
{
    using P = Ipp::Point<double>;
    P a(3, 4), b(1, -2);
    EXPECT_EQ(a + b, P(4, 2));
    EXPECT_EQ(a - b, P(2, 6));
    EXPECT_TRUE(a != b);
    EXPECT_EQ(a * 2.0, P(6, 8));
    EXPECT_EQ(a / 2.0, P(1.5, 2));
    // 3 * 1 + 4 * -2 = -5 for the dot product, and 3 * -2 - 4 * 1 = -10 for the cross product.
    EXPECT_EQ(Ipp::dot(a, b), -5);
    EXPECT_EQ(Ipp::cross(a, b), -10);
    EXPECT_EQ(Ipp::squaredNorm(a), 25);
    EXPECT_EQ(Ipp::norm(a), 5);
    EXPECT_EQ(Ipp::length(a), 5);
    // The direct normal is (-y, x), a quarter turn; the indirect one is its opposite.
    EXPECT_EQ(Ipp::directNormal(a), P(-4, 3));
    EXPECT_EQ(Ipp::indirectNormal(a), P(4, -3));
    P c = a;
    // Works in place: (3, 4) has length 5 and becomes (0.6, 0.8).
    Ipp::normalize(c);
    EXPECT_DOUBLE_EQ(c.x, 0.6);
    EXPECT_DOUBLE_EQ(c.y, 0.8);
    P d = a;
    // Unary minus negates its operand in place and returns a reference to it, so d itself changes.
    // Code that needs the old value must copy it first.
    P& e = -d;
    EXPECT_EQ(&e, &d);
    EXPECT_EQ(d, P(-3, -4));
    d += b;
    EXPECT_EQ(d, P(-2, -6));
    // Back to (-3, -4), then (-6, -8) after doubling and (-1.5, -2) after dividing by 4. These
    // values are exact in binary, so plain equality holds.
    d -= b;
    d *= 2.0;
    d /= 4.0;
    EXPECT_EQ(d, P(-1.5, -2));
}

TEST(DepthSpotTrace, OperationsTraceTheirArguments)
{
    {
        // The capture must exist before the traced call, and the inner block limits its lifetime
        // to this check.
        testsupport::LogCapture log("DepthSpot");
        ocip::Blob2D b("b");
        b.setRoughData(1, 2, 3, 4, 5);
        // The arguments appear under their parameter names, so renaming a parameter in the trace
        // changes the expected text.
        EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL,
                            "Entering Blob2D::setRoughData(x=1, y=2, sx=3, sy=4, glMax=5)."));
    }
}
