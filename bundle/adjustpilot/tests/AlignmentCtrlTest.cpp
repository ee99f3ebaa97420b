/*
 * Checks the alignment numerically and through its states: best fit against Eigen's Umeyama
 * solution, PLP against its geometric definition, then refusals and wrong use. Scene pairs
 * container points with separate references, and the deterministic helpers spread, noise and truth
 * supply positions, small errors and a known move. The controller is driven in a fixed order:
 * init, then the alignment points, then computeAlignment, after which the results may be read and
 * the container has moved. A refused alignment must leave both the container and the unset results
 * as they were.
 */
#include "bundle/adjustpilot/AlignmentCtrl.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <cmath>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/Point3D.h"
#include "bundle/adjuststore/SensorTx.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

// Eigen is the independent oracle of these tests only.
#include <Eigen/Geometry>

namespace {

using bctrl::AlignmentCtrl;
using testsupport::raises;
using testsupport::vec;

// Drops the fourth, homogeneous value without dividing by it, which is right only while that value
// is 1, as the scene sets it.
Eigen::Vector3d toEigen(const Vector& v)
{
    return {v[0], v[1], v[2]};
}

// Container points and standalone reference points of the same ids.
struct Scene {
    bdl::Container container;
    // Keeps the references alive for the bare pointers in refPoints. A controller is declared
    // after its scene in these tests, so it is destroyed first.
    std::vector<std::unique_ptr<bdl::Parameter>> owned;
    std::list<bdl::Parameter*> refPoints;
    std::list<bdl::Parameter*> refPoses;
    std::list<bdl::Parameter*> used;  // container points with a reference

    bdl::Point3D* point(const std::string& id, const Eigen::Vector3d& p)
    {
        auto* created = static_cast<bdl::Point3D*>(container.createObject3D("Point3D", id));
        created->setParams(vec({p.x(), p.y(), p.z(), 1.0}));
        return created;
    }
    void reference(const std::string& id, const Eigen::Vector3d& p)
    {
        auto ref = std::make_unique<bdl::Point3D>();
        ref->setId(id);
        ref->setParams(vec({p.x(), p.y(), p.z(), 1.0}));
        refPoints.push_back(ref.get());
        owned.push_back(std::move(ref));
    }
    bdl::Point3D* pair(const std::string& id, const Eigen::Vector3d& p, const Eigen::Vector3d& r)
    {
        bdl::Point3D* created = point(id, p);
        reference(id, r);
        used.push_back(created);
        return created;
    }
    // Reads the container at the time of the call, so the same id gives the old position before
    // computeAlignment and the moved one after it.
    Eigen::Vector3d at(const std::string& id) const
    {
        return toEigen(container.getObject3D("Point3D", id)->getParams());
    }
};

// Points spread over a 1 m cube, the same for every run.
Eigen::Vector3d spread(int i)
{
    // Index 0 gives about (118, 136, 227). The different frequencies keep the points from lining
    // up, which would leave the rotation undetermined.
    return {400.0 * std::sin(1.7 * i + 0.3), 300.0 * std::cos(2.3 * i + 1.1),
            250.0 * std::sin(0.9 * i + 2.0) + 30.0 * i};
}

// Bounded, deterministic measurement noise of about 0.01 mm.
Eigen::Vector3d noise(int i)
{
    // Each coordinate stays within 0.01, far below the outlier shift (40, -30, 25) of length about
    // 56, so the split between inliers and outliers is never a close call.
    return 0.01 * Eigen::Vector3d(std::sin(3.1 * i), std::cos(5.3 * i), std::sin(7.7 * i + 1.0));
}

struct Similarity {
    double scale;
    Eigen::Matrix3d rotation;
    Eigen::Vector3d translation;
    Eigen::Vector3d operator()(const Eigen::Vector3d& p) const
    {
        // Scale and rotation are applied before the translation, which is not scaled. Eigen's
        // umeyama returns the same form, with scale times rotation in the upper left 3x3 block.
        return scale * rotation * p + translation;
    }
};

Similarity truth(double scale)
{
    // AngleAxisd needs a unit axis, hence normalized(). The oblique axis makes a transposed or
    // reordered rotation visible in the comparison.
    return {scale, Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix(),
            Eigen::Vector3d(100.0, -50.0, 20.0)};
}

TEST(AlignmentCtrlBestFit, MatchesUmeyamaOnTheInliersAndFlagsOutliers)
{
    for (const bool withScale : {true, false}) {
        SCOPED_TRACE(withScale ? "with scale" : "rigid");
        const Similarity move = truth(withScale ? 1.25 : 1.0);
        Scene s;
        std::vector<Eigen::Vector3d> src;
        std::vector<Eigen::Vector3d> dst;
        for (int i = 0; i < 12; ++i) {
            const std::string id = "P" + std::to_string(i);
            // X and N come between P1 and P2 so that a mix-up between positions in the container,
            // in the references and in the fit data would move the outlier verdicts from P3 and P8
            // to their neighbours.
            if (i == 2) {
                // A reference but not estimable: takes no part, shifts no index.
                s.pair("X", spread(40), move(spread(40)) + Eigen::Vector3d(90, 0, 0))
                    ->setFlag(0, false);
                s.point("N", spread(41));  // estimable, no reference
            }
            const bool outlier = i == 3 || i == 8;
            const Eigen::Vector3d r =
                move(spread(i)) + noise(i) +
                (outlier ? Eigen::Vector3d(40, -30, 25) : Eigen::Vector3d::Zero());
            s.pair(id, spread(i), r);
            // Only the ten inliers go to the oracle. The controller therefore has to fit again
            // without P3 and P8 after finding them; a fit over all twelve pairs would miss the
            // tolerances below.
            if (!outlier) {
                src.push_back(spread(i));
                dst.push_back(r);
            }
        }
        Eigen::Matrix3Xd a(3, src.size());
        Eigen::Matrix3Xd b(3, dst.size());
        for (std::size_t k = 0; k < src.size(); ++k) {
            a.col(k) = src[k];
            b.col(k) = dst[k];
        }
        const Eigen::Matrix4d expected = Eigen::umeyama(a, b, withScale);

        AlignmentCtrl ctrl;
        ctrl.init(AlignmentCtrl::BestFit, s.refPoints, s.refPoses);
        // Takes X out again, since pair() added it before its flag was cleared. P0 to P11 remain.
        s.used.remove_if([](bdl::Parameter* p) { return !p->getFlag(0); });
        ctrl.setBestFitPoints(s.used, withScale);
        ASSERT_TRUE(ctrl.computeAlignment(s.container));

        ASSERT_TRUE(ctrl.getBoolRobustCtrlUsed());
        EXPECT_EQ(ctrl.getRobustCtrl().getNbOutliers(), 2u);
        // Twelve are the pairs offered to the fit, including the two outliers but neither X nor N.
        EXPECT_EQ(ctrl.getLBestFit3D().getNbData(), 12u);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(ctrl.getPoint3DStatus("Point3D", "P" + std::to_string(i)),
                      i == 3 || i == 8 ? "Outlier" : "Inlier")
                << i;
        EXPECT_EQ(ctrl.getPoint3DStatus("Point3D", "X"), "NotEstimable");
        EXPECT_EQ(ctrl.getPoint3DStatus("Point3D", "N"), "NoRefPoint");

        const MatrixTH& m = ctrl.getEstimMatrixTH();
        const double scale = ctrl.getEstimScale();
        if (!withScale) {
            // Exact equality is meant: in rigid mode the scale is fixed at 1, not estimated close
            // to it.
            EXPECT_EQ(scale, 1.0);
        }
        for (int i = 0; i < 3; ++i) {
            // The oracle holds scale times rotation in one block, so the controller's separate
            // scale is multiplied in first. The translation gets a looser bound because rotation
            // errors are magnified by coordinates of several hundred.
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(scale * m[i][j], expected(i, j), 1e-9);
            EXPECT_NEAR(m[i][3], expected(i, 3), 1e-7);
        }

        // The container moved by the fit; the RMS is that of the inliers.
        double sum = 0.0;
        // The mean is taken over the ten inlier points, not over their thirty coordinates, so the
        // RMS is a 3D distance.
        for (std::size_t k = 0; k < src.size(); ++k) {
            const Eigen::Vector3d moved = (expected * src[k].homogeneous()).head<3>();
            sum += (dst[k] - moved).squaredNorm();
        }
        EXPECT_NEAR(ctrl.getRMS3D(), std::sqrt(sum / src.size()), 1e-7);
        // P3 is an outlier and N has no reference, yet both must move: the transformation applies
        // to the whole container, not just to the points that determined it.
        EXPECT_LT((s.at("P3") - (expected * spread(3).homogeneous()).head<3>()).norm(), 1e-6);
        EXPECT_LT((s.at("N") - (expected * spread(41).homogeneous()).head<3>()).norm(), 1e-6);
    }
}

TEST(AlignmentCtrlBestFit, RobustControlFromSixPairsOn)
{
    struct Case {
        int pairs;
        bool done, robust;
    };
    const Similarity move = truth(1.0);
    // The counts sit on both sides of the two limits: 2 pairs are refused and 3 suffice, 5 run
    // without robust control and 6 with it.
    for (const Case c :
         {Case{2, false, false}, Case{3, true, false}, Case{5, true, false}, Case{6, true, true}}) {
        SCOPED_TRACE(c.pairs);
        Scene s;
        for (int i = 0; i < c.pairs; ++i)
            s.pair("P" + std::to_string(i), spread(i), move(spread(i)));
        // N has no reference and does not count as a pair, so the case with 2 pairs still fails.
        // Where the fit succeeds, N shows that the result also holds for a point outside the fit.
        s.point("N", spread(20));
        AlignmentCtrl ctrl;
        ctrl.init(AlignmentCtrl::BestFit, s.refPoints, s.refPoses);
        ctrl.setBestFitPoints(s.used, false);
        ASSERT_EQ(ctrl.computeAlignment(s.container), c.done);
        if (!c.done) {
            // After a failure both points read NotDef, although N would be NoRefPoint had there
            // been a transformation. The position is compared with 0.0 exactly because nothing may
            // have been written.
            EXPECT_EQ(ctrl.getPoint3DStatus("Point3D", "P0"), "NotDef");
            EXPECT_EQ(ctrl.getPoint3DStatus("Point3D", "N"), "NotDef");
            EXPECT_TRUE(raises<bctrl::AdjustPilotError>([&] { ctrl.getRMS3D(); },
                                                        "Call computeAlignment before use"));
            EXPECT_EQ((s.at("P0") - spread(0)).norm(), 0.0);
            continue;
        }
        EXPECT_EQ(ctrl.getBoolRobustCtrlUsed(), c.robust);
        // The robust control object exists for callers only when it was used, so
        // getBoolRobustCtrlUsed has to be asked before getRobustCtrl.
        if (!c.robust) {
            EXPECT_TRUE(raises<bctrl::AdjustPilotError>([&] { ctrl.getRobustCtrl(); },
                                                        "Can't get RobustCtrl, not used"));
        }
        EXPECT_LT(ctrl.getRMS3D(), 1e-9);
        EXPECT_LT((s.at("N") - move(spread(20))).norm(), 1e-9);
    }
}

TEST(AlignmentCtrlPLP, FirstPointOnItsReferenceSecondOnTheLineThirdInThePlane)
{
    const Similarity move = truth(1.0);
    Scene s;
    // References of the second and third points off the exact move.
    const bdl::Point3D* a = s.pair("A", spread(0), move(spread(0)));
    // A rigid move cannot bring B and C onto these shifted references, so the test can tell which
    // conditions PLP meets exactly and which gaps it leaves.
    const bdl::Point3D* b = s.pair("B", spread(1), move(spread(1)) + Eigen::Vector3d(3, -1, 2));
    const bdl::Point3D* c = s.pair("C", spread(2), move(spread(2)) + Eigen::Vector3d(-2, 4, 1));
    s.pair("D", spread(3), move(spread(3)))->setFlag(0, false);
    s.pair("E", spread(4), move(spread(4)));
    AlignmentCtrl ctrl;
    ctrl.init(AlignmentCtrl::PLP, s.refPoints, s.refPoses);
    ctrl.setPLPPoints(a, b, c);
    testsupport::LogCapture diagnostics("AdjustPilot");
    ASSERT_TRUE(ctrl.computeAlignment(s.container));
    // Nine homogeneous vectors: both frames' coordinates and the gaps.
    const std::vector<std::string> warnings = diagnostics.messages(log4cplus::WARN_LOG_LEVEL);
    ASSERT_EQ(warnings.size(), 9u);
    // rfind with position 0 can match at the start only, which makes this a test that each warning
    // begins with the text.
    for (const std::string& w : warnings) EXPECT_EQ(w.rfind("Row(4)\n", 0), 0u) << w;

    const Eigen::Vector3d ra = move(spread(0));
    const Eigen::Vector3d rb = move(spread(1)) + Eigen::Vector3d(3, -1, 2);
    const Eigen::Vector3d rc = move(spread(2)) + Eigen::Vector3d(-2, 4, 1);
    // Unit normal of the plane through the three references; the dot product with it further down
    // is then the distance of C from that plane.
    const Eigen::Vector3d normal = (rb - ra).cross(rc - ra).normalized();
    EXPECT_LT((s.at("A") - ra).norm(), 1e-9);
    // The cross product with a unit direction has the length of the distance to the line. B has to
    // lie on the line from A's reference to B's, but keeps its measured distance from A, since the
    // scale is 1.
    EXPECT_LT((s.at("B") - ra).cross((rb - ra).normalized()).norm(), 1e-9);
    EXPECT_NEAR((s.at("B") - ra).norm(), (spread(1) - spread(0)).norm(), 1e-9);
    EXPECT_LT(std::fabs((s.at("C") - ra).dot(normal)), 1e-9);
    EXPECT_EQ(ctrl.getEstimScale(), 1.0);

    // Every estimable point with a reference is graded an inlier.
    for (const char* id : {"A", "B", "C", "E"})
        EXPECT_EQ(ctrl.getPoint3DStatus("Point3D", id), "Inlier");
    EXPECT_EQ(ctrl.getPoint3DStatus("Point3D", "D"), "NotEstimable");
    double sum = 0.0;
    // The first entry spells out its type, from which the braced entries after it take theirs. D
    // is absent because it is not estimable, so the sum is divided by 4, not 5.
    for (const auto& [id, r] : {std::pair<const char*, Eigen::Vector3d>{"A", ra},
                                {"B", rb},
                                {"C", rc},
                                {"E", move(spread(4))}})
        sum += (s.at(id) - r).squaredNorm();
    EXPECT_NEAR(ctrl.getRMS3D(), std::sqrt(sum / 4), 1e-9);
    // Being graded an inlier is not the same as defining the alignment: E is an inlier but only A,
    // B and C are reported as used.
    EXPECT_TRUE(ctrl.getBoolUsedForAlignment("Point3D", "B"));
    EXPECT_FALSE(ctrl.getBoolUsedForAlignment("Point3D", "E"));
}

TEST(AlignmentCtrlPLP, DegenerateTripletIsRefusedAndNothingMoves)
{
    struct Case {
        const char* what;
        Eigen::Vector3d measuredC, referenceC;
    };
    const Eigen::Vector3d a(0, 0, 0), b(100, 0, 0), c(0, 50, 0);
    const Eigen::Vector3d t(10, 20, 30);
    // With A and B referenced at (10, 20, 30) and (110, 20, 30), the first case puts C at (60, 20,
    // 30) on their line and the second puts it on B. In the third the references are fine but the
    // measured points all lie on the x axis. In each case one side spans no plane.
    for (const Case& k : {Case{"collinear references", c, a + 0.5 * (b - a) + t},
                          Case{"coincident references", c, b + t},
                          Case{"collinear measures", Eigen::Vector3d(200, 0, 0), c + t}}) {
        SCOPED_TRACE(k.what);
        Scene s;
        const bdl::Point3D* pa = s.pair("A", a, a + t);
        const bdl::Point3D* pb = s.pair("B", b, b + t);
        const bdl::Point3D* pc = s.pair("C", k.measuredC, k.referenceC);
        AlignmentCtrl ctrl;
        ctrl.init(AlignmentCtrl::PLP, s.refPoints, s.refPoses);
        ctrl.setPLPPoints(pa, pb, pc);
        // Bad geometry gives false, whereas passing the same point twice to setPLPPoints raises an
        // error; callers have to handle both.
        EXPECT_FALSE(ctrl.computeAlignment(s.container));
        EXPECT_EQ((s.at("A") - a).norm(), 0.0);
        EXPECT_EQ((s.at("C") - k.measuredC).norm(), 0.0);
        EXPECT_EQ(ctrl.getPoint3DStatus("Point3D", "A"), "NotDef");
        EXPECT_TRUE(raises<bctrl::AdjustPilotError>([&] { ctrl.getEstimMatrixTH(); },
                                                    "Call computeAlignment before use"));
    }
}

TEST(AlignmentCtrlMove, RefusedMoveLeavesStateAndContainer)
{
    // All references at one place: the fitted scale is 0, which the move refuses.
    Scene s;
    for (int i = 0; i < 4; ++i)
        s.pair("P" + std::to_string(i), spread(i), Eigen::Vector3d(1, 2, 3));
    AlignmentCtrl ctrl;
    ctrl.init(AlignmentCtrl::BestFit, s.refPoints, s.refPoses);
    ctrl.setBestFitPoints(s.used, true);
    // This refusal comes from the container as a BundleError, not as a false return, and it must
    // reach the caller before the controller has stored any result.
    EXPECT_THROW(ctrl.computeAlignment(s.container), bdl::BundleError);
    EXPECT_EQ((s.at("P1") - spread(1)).norm(), 0.0);
    EXPECT_TRUE(raises<bctrl::AdjustPilotError>([&] { ctrl.getEstimScale(); },
                                                "Call computeAlignment before use"));
    // Still ready: a new try with rigid settings succeeds.
    ctrl.setBestFitPoints(s.used, false);
    // With the scale fixed at 1 the same references are acceptable. No new init is needed, because
    // the failed move did not use up the ready state.
    EXPECT_TRUE(ctrl.computeAlignment(s.container));
}

TEST(AlignmentCtrlUse, WrongUseRaisesItsMessage)
{
    Scene s;
    const bdl::Point3D* a = s.pair("A", spread(0), spread(0));
    const bdl::Point3D* b = s.pair("B", spread(1), spread(1));
    const bdl::Point3D* c = s.pair("C", spread(2), spread(2));
    const bdl::Point3D* n = s.point("N", spread(3));
    bdl::SensorTx pose;
    pose.setId("P1");
    pose.setSensorId("S1");
    const std::list<bdl::Parameter*> poses{&pose};
    const std::list<bdl::Parameter*> twice{s.refPoints.front(), s.refPoints.front()};
    // Both are container points, but only A has a reference, so the list must be refused because
    // of N. The const_cast is there because the list type holds non-const pointers.
    const std::list<bdl::Parameter*> withNoRef{const_cast<bdl::Point3D*>(a),
                                               const_cast<bdl::Point3D*>(n)};

    // Four stages are covered: fresh is never successfully initialised, plp and fit are
    // initialised without points, and done has finished. The references equal the positions, so
    // done's run leaves the scene in place up to rounding.
    AlignmentCtrl fresh;
    AlignmentCtrl plp;
    plp.init(AlignmentCtrl::PLP, s.refPoints, poses);
    AlignmentCtrl fit;
    fit.init(AlignmentCtrl::BestFit, s.refPoints, poses);
    AlignmentCtrl done;
    done.init(AlignmentCtrl::PLP, s.refPoints, poses);
    done.setPLPPoints(a, b, c);
    ASSERT_TRUE(done.computeAlignment(s.container));

    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // The cases run in order on shared controllers. A failed init must leave fresh uninitialised,
    // as later cases expect its complaint about init; done gives the same complaint because a
    // successful alignment ends the ready state.
    const Case cases[] = {
        {[&] { fresh.init(AlignmentCtrl::PLP, poses, {}); },
         "Invalid ref pt3DColl, should only have Point3D"},
        {[&] { fresh.init(AlignmentCtrl::PLP, {}, s.refPoints); },
         "Invalid ref sensorTxColl, should only have SensorTx"},
        {[&] {
             // A controller of its own keeps an init that stops halfway through the list away from
             // the cases that use fresh.
             AlignmentCtrl x;
             x.init(AlignmentCtrl::PLP, twice, {});
         },
         "Can't insert Point3D ;A ;, already inserted"},
        {[&] { fresh.setPLPPoints(a, b, c); }, "Call init before use"},
        {[&] { fresh.setBestFitPoints(s.used, true); }, "Call init before use"},
        {[&] { fit.setPLPPoints(a, b, c); }, "Can't set PLP points, BestFit mode"},
        {[&] { plp.setPLPPoints(a, b, a); }, "Invalid point triplet for PLP, should all differs"},
        {[&] { plp.setPLPPoints(a, b, n); }, "Can't find Point3D ;N ; in ref point3D coll"},
        {[&] { plp.setBestFitPoints(s.used, true); }, "Can't set BestFit points, PLP mode"},
        {[&] { fit.computeAlignment(s.container); }, "Set alignment points before use"},
        {[&] { fit.setBestFitPoints(poses, true); },
         "Invalid pt3DColl for bestFit, should only have Point3D"},
        {[&] { fit.setBestFitPoints(withNoRef, true); },
         "Can't find Point3D ;N ; in ref point3D coll"},
        {[&] { fresh.computeAlignment(s.container); }, "Call init before use"},
        {[&] { done.computeAlignment(s.container); }, "Call init before use"},
        {[&] { fresh.getRMS3D(); }, "Call computeAlignment before use"},
        {[&] { done.getLBestFit3D(); }, "Need BestFit mode to acces LBestFit3D object"},
        {[&] { done.getBoolRobustCtrlUsed(); }, "Need BestFit mode to acces RobustCtrl object"},
        {[&] { done.getRobustCtrl(); }, "Need BestFit mode to acces RobustCtrl object"},
        {[&] { fresh.getBoolUsedForAlignment("Point3D", "A"); }, "Set align points before use"},
        {[&] { fresh.getPoint3DStatus("Point3D", "A"); }, "Can't find Point3D A, can't get status"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(raises<bctrl::AdjustPilotError>(c.call, c.message)) << c.message;

    // An empty best-fit list is accepted, then refused by the computation.
    fit.setBestFitPoints({}, true);
    // The complaint is the same as if no points had ever been set, so an empty list does not count
    // as set.
    EXPECT_TRUE(raises<bctrl::AdjustPilotError>([&] { fit.computeAlignment(s.container); },
                                                "Set alignment points before use"));
    // The controller's loggers stay on the caller's path: PLP in a container
    // missing one of its points.
    bdl::Container other;
    // The three points pass setPLPPoints because they have references. They are looked for again
    // in the container given to computeAlignment, and their absence there raises an error, unlike
    // a best fit on an empty container.
    AlignmentCtrl lost;
    lost.init(AlignmentCtrl::PLP, s.refPoints, {});
    lost.setPLPPoints(a, b, c);
    EXPECT_TRUE(raises<bctrl::AdjustPilotError>([&] { lost.computeAlignment(other); },
                                                "Can't find Point3D to compute alignement"));
}

}  // namespace
