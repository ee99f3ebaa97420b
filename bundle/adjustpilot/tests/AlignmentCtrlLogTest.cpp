/*
 * Pins the text that computeAlignment writes to the alignment logger and its Point3D and Pose
 * children, for PLP and best-fit runs that succeed, fail or meet an empty container. LogScene
 * builds a container with known points, poses and observations plus separate references; a test
 * initialises the controller, sets its points, opens the log captures and then runs the alignment.
 * Captures must be open before computeAlignment, because that call does the logging. Lines are
 * compared as whole strings, so a changed width, sign or order fails a test.
 */
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <algorithm>
#include <initializer_list>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "bundle/adjustpilot/AlignmentCtrl.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/Observation.h"
#include "bundle/adjuststore/Point3D.h"
#include "bundle/adjuststore/SensorTx.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

namespace {

using bctrl::AlignmentCtrl;
using testsupport::LogCapture;
using testsupport::vec;

const int kInfo = log4cplus::INFO_LOG_LEVEL;

// A small bundle whose alignment is exact in binary: the PLP frames of
// A (0, 0, 0), B (2, 0, 0), C (0, 3, 0) are axis-aligned and the references
// are the points moved by (10, 20, 30).
struct LogScene {
    bdl::Container container;
    // Owns the reference objects. refPoints and refPoses hold bare pointers to them, which stay
    // valid while this vector grows because only the unique_ptrs move, not the objects.
    std::vector<std::unique_ptr<bdl::Parameter>> owned;
    std::list<bdl::Parameter*> refPoints;
    std::list<bdl::Parameter*> refPoses;
    bdl::Point3D* a;
    bdl::Point3D* b;
    bdl::Point3D* c;

    LogScene()
    {
        // These three get references shifted exactly, so their errors print as 0 and the PLP
        // result is the pure shift (10, 20, 30) with scale 1.
        a = point("A", 0, 0, 0, true);
        b = point("B", 2, 0, 0, true);
        c = point("C", 0, 3, 0, true);
        point("D", 1, 1, 1, false);  // reference at (11.5, 20.75, 31)
        // E has a reference but its flag 0 is off, which makes its row NotEstimable. F below is
        // the opposite case: estimable without a reference, hence NoRefPoint.
        point("E", 5, 5, 5, true)->setFlag(0, false);
        point("F", 0, 0, 7, false);
        refPoint("D", 11.5, 20.75, 31);

        container.createCameraAndRigidTx("0", "S");
        container.createSensorTx("P1", "S");
        // P2 has no reference pose either, yet its row reads NotEstimable: the flag takes
        // precedence over the missing reference. P3 keeps its flag and so gets NoRefPose.
        container.createSensorTx("P2", "S")->setFlag(0, false);
        container.createSensorTx("P3", "S");
        // P3 gets no frame and therefore no observation, so its three counts are 0.
        for (const char* pose : {"P1", "P2"}) container.createFrameTx(pose, "0", "S");
        bdl::Observation* seen = container.createObservation("P1", "0", "S", "Point3D", "A");
        bdl::Observation* rejected = container.createObservation("P2", "0", "S", "Point3D", "A");
        // Flag 1 shows up in the NbUsedInBundle column and flag 2 in NbOutliers. Point A, seen by
        // both observations, reads 2;1;1, while P1 reads 1;0;1 and P2 reads 1;1;0.
        seen->setFlag(1, true);
        rejected->setFlag(1, false);
        rejected->setFlag(2, true);

        auto ref = std::make_unique<bdl::SensorTx>();
        ref->setId("P1");
        ref->setSensorId("S");
        // Shifting the points by (10, 20, 30) turns the pose translation into (-10, -20, -30).
        // Against -29.5 here, the TzError column must show -30 + 29.5 = -0.5, and the other five
        // errors are zero.
        ref->setParams(vec({0, 0, 0, -10, -20, -29.5}));
        refPoses.push_back(ref.get());
        owned.push_back(std::move(ref));
    }
    bdl::Point3D* point(const char* id, double x, double y, double z, bool withRef)
    {
        auto* p = static_cast<bdl::Point3D*>(container.createObject3D("Point3D", id));
        p->setParams(vec({x, y, z, 1}));
        if (withRef) refPoint(id, x + 10, y + 20, z + 30);
        return p;
    }
    void refPoint(const char* id, double x, double y, double z)
    {
        auto ref = std::make_unique<bdl::Point3D>();
        ref->setId(id);
        ref->setParams(vec({x, y, z, 1}));
        refPoints.push_back(ref.get());
        owned.push_back(std::move(ref));
    }
};

std::vector<std::string> infos(const LogCapture& log)
{
    return log.messages(kInfo);
}

// The summary's own lines: children of the alignment logger pass their table
// lines up as well.
std::vector<std::string> ownLines(const LogCapture& summary,
                                  std::initializer_list<const LogCapture*> tables)
{
    // A line is dropped when its text equals any table line, whichever logger wrote it. This works
    // as long as no summary line has the same text as a table line; the empty line after the RMS
    // stays for that reason.
    std::vector<std::string> own;
    for (const std::string& line : infos(summary)) {
        bool table = false;
        for (const LogCapture* t : tables) {
            const std::vector<std::string> lines = infos(*t);
            table = table || std::find(lines.begin(), lines.end(), line) != lines.end();
        }
        if (!table) own.push_back(line);
    }
    return own;
}

TEST(AlignmentLog, PLPReportHasItsFixedLayout)
{
    LogScene s;
    AlignmentCtrl ctrl;
    ctrl.init(AlignmentCtrl::PLP, s.refPoints, s.refPoses);
    ctrl.setPLPPoints(s.a, s.b, s.c);
    LogCapture summary("AdjustPilot.AlignmentCtrl");
    LogCapture points("AdjustPilot.AlignmentCtrl.Point3D");
    LogCapture poses("AdjustPilot.AlignmentCtrl.Pose");
    ASSERT_TRUE(ctrl.computeAlignment(s.container));

    const std::vector<std::string> own = ownLines(summary, {&points, &poses});
    const std::vector<std::string> pointLines = infos(points);
    const std::vector<std::string> poseLines = infos(poses);
    // The angle printed as -0 is a negative zero. Rewriting the angle extraction so that the sign
    // flips leaves the value equal but changes this text.
    const std::vector<std::string> expectedSummary = {
        "Starting Alignment log...\n",
        "General informations : ",
        "Alignment status :            Success",
        "Alignment method :            PLP",
        "PLP Points Used : \n"
        "        - Point3D             A                   \n"
        "        - Point3D             B                   \n"
        "        - Point3D             C                   \n",
        "Estimated Transformation parameters : ",
        "Chi (deg)      Beta (deg)     Alpha (deg)    Tx             Ty             Tz             "
        "Scale",
        "0              -0             0              10             20             30             "
        "1",
        "RMS 3D :                      0.279508",  // sqrt((0.25 + 0.0625) / 4), D off
        "",
        "Points 3D Log : ",
        "End of Point 3D Log",
        "Poses Log : ",
        "End of Pose Log",
        "End of alignment log\n",
    };
    EXPECT_EQ(own, expectedSummary);

    // Each column is as wide as its longest cell, so Status is padded to the 12 characters of
    // NotEstimable. D moves from (1, 1, 1) to (11, 21, 31), and estimate minus reference gives
    // -0.5, 0.25 and 0. E prints blanks for its coordinates, sigmas and errors but keeps its
    // counts; F has coordinates and sigmas but no errors, as there is nothing to compare with.
    const std::vector<std::string> expectedPoints = {
        "ClassName;Id;Status      "
        ";XEstim;YEstim;ZEstim;SigmaX;SigmaY;SigmaZ;XError;YError;ZError;NbObs;NbOutliers;"
        "NbUsedInBundle;",
        "Point3D  ;A ;Inlier      ;10    ;20    ;30    ;1     ;1     ;1     ;0     ;0     ;0     "
        ";2    ;1         ;1             ;",
        "Point3D  ;B ;Inlier      ;12    ;20    ;30    ;1     ;1     ;1     ;0     ;0     ;0     "
        ";0    ;0         ;0             ;",
        "Point3D  ;C ;Inlier      ;10    ;23    ;30    ;1     ;1     ;1     ;0     ;0     ;0     "
        ";0    ;0         ;0             ;",
        "Point3D  ;D ;Inlier      ;11    ;21    ;31    ;1     ;1     ;1     ;-0.5  ;0.25  ;0     "
        ";0    ;0         ;0             ;",
        "Point3D  ;E ;NotEstimable;      ;      ;      ;      ;      ;      ;      ;      ;      "
        ";0    ;0         ;0             ;",
        "Point3D  ;F ;NoRefPoint  ;10    ;20    ;37    ;1     ;1     ;1     ;      ;      ;      "
        ";0    ;0         ;0             ;",
    };
    EXPECT_EQ(pointLines, expectedPoints);

    // Errors are filled for P1 only, the one pose with a reference. P2 and P3 still print their
    // observation counts, which do not depend on the alignment.
    const std::vector<std::string> expectedPoses = {
        "SensorId;PoseId;Status      ;Chi (deg);Beta  (deg);Alpha  (deg);Tx ;Ty ;Tz "
        ";SigmaChi;SigmaBeta;SigmaAlpha;SigmaTx;SigmaTy;SigmaTz;ChiError;BetaError;AlphaError;"
        "TxError;TyError;TzError;NbObs;NbOutliers;NbUsedInBundle;",
        "S       ;P1    ;Inlier      ;0        ;-0         ;0           ;-10;-20;-30;1       ;1    "
        "    ;1         ;1      ;1      ;1      ;0       ;-0       ;0         ;0      ;0      "
        ";-0.5   ;1    ;0         ;1             ;",
        "S       ;P2    ;NotEstimable;         ;           ;            ;   ;   ;   ;        ;     "
        "    ;          ;       ;       ;       ;        ;         ;          ;       ;       ;    "
        "   ;1    ;1         ;0             ;",
        "S       ;P3    ;NoRefPose   ;0        ;-0         ;0           ;-10;-20;-30;1       ;1    "
        "    ;1         ;1      ;1      ;1      ;        ;         ;          ;       ;       ;    "
        "   ;0    ;0         ;0             ;",
    };
    EXPECT_EQ(poseLines, expectedPoses);
}

TEST(AlignmentLog, FailedBestFitReportsFailureOnly)
{
    LogScene s;
    AlignmentCtrl ctrl;
    ctrl.init(AlignmentCtrl::BestFit, s.refPoints, s.refPoses);
    ctrl.setBestFitPoints({s.a, s.b}, true);
    // Only A, B, C and D are usable pairs: make it two.
    s.c->setFlag(0, false);
    // Switched off after setBestFitPoints and still reported NotEstimable: the flags count as they
    // stand when the alignment runs.
    static_cast<bdl::Point3D*>(s.container.getObject3D("Point3D", "D"))->setFlag(0, false);
    LogCapture summary("AdjustPilot.AlignmentCtrl");
    LogCapture points("AdjustPilot.AlignmentCtrl.Point3D");
    LogCapture poses("AdjustPilot.AlignmentCtrl.Pose");
    ASSERT_FALSE(ctrl.computeAlignment(s.container));

    // No transformation block, no counts: the status, the method and the tables.
    const std::vector<std::string> expectedSummary = {
        "Starting Alignment log...\n",
        "General informations : ",
        "Alignment status :            Failure",
        "Alignement method :           BestFit",
        "Points 3D Log : ",
        "End of Point 3D Log",
        "Poses Log : ",
        "End of Pose Log",
        "End of alignment log\n",
    };
    EXPECT_EQ(ownLines(summary, {&points, &poses}), expectedSummary);
    // Without a transformation the coordinates are the untouched ones, such as B at (2, 0, 0)
    // instead of (12, 20, 30). Estimable points read NotDef whether or not they have a reference,
    // so F is no longer NoRefPoint, and all error cells stay blank.
    const std::vector<std::string> expectedPoints = {
        "ClassName;Id;Status      "
        ";XEstim;YEstim;ZEstim;SigmaX;SigmaY;SigmaZ;XError;YError;ZError;NbObs;NbOutliers;"
        "NbUsedInBundle;",
        "Point3D  ;A ;NotDef      ;0     ;0     ;0     ;1     ;1     ;1     ;      ;      ;      "
        ";2    ;1         ;1             ;",
        "Point3D  ;B ;NotDef      ;2     ;0     ;0     ;1     ;1     ;1     ;      ;      ;      "
        ";0    ;0         ;0             ;",
        "Point3D  ;C ;NotEstimable;      ;      ;      ;      ;      ;      ;      ;      ;      "
        ";0    ;0         ;0             ;",
        "Point3D  ;D ;NotEstimable;      ;      ;      ;      ;      ;      ;      ;      ;      "
        ";0    ;0         ;0             ;",
        "Point3D  ;E ;NotEstimable;      ;      ;      ;      ;      ;      ;      ;      ;      "
        ";0    ;0         ;0             ;",
        "Point3D  ;F ;NotDef      ;0     ;0     ;7     ;1     ;1     ;1     ;      ;      ;      "
        ";0    ;0         ;0             ;",
    };
    EXPECT_EQ(infos(points), expectedPoints);
}

TEST(AlignmentLog, BestFitSummaryCountsDataAndOutliers)
{
    struct Case {
        int extra;  // pairs beyond A, B, C, D
        std::vector<std::string> lines;
    };
    // Four pairs run without robust control, so the outlier count is left out and the
    // transformation heading moves up into the fourth place. Six pairs switch it on, and the
    // single outlier is D, the one point whose reference is off the common shift.
    const Case cases[] = {
        {0,
         {"Nb Data :                     4", "Scale Estimation :            0",
          "RobustCtrl Used :             0", "Estimated Transformation parameters : "}},
        {2,
         {"Nb Data :                     6", "Scale Estimation :            0",
          "RobustCtrl Used :             1", "Number of outliers found :    1"}},
    };
    for (const Case& c : cases) {
        LogScene s;
        for (int i = 0; i < c.extra; ++i) {
            const std::string id = "G" + std::to_string(i);
            // G0 lies at (0, 0, 5) and G1 at (1, 2, 4), with exactly shifted references, so the
            // extra pairs raise the data count without adding outliers.
            s.point(id.c_str(), i, 2.0 * i * i, 5 - i, true);
        }
        AlignmentCtrl ctrl;
        ctrl.init(AlignmentCtrl::BestFit, s.refPoints, s.refPoses);
        // One point is listed, yet Nb Data is 4 or 6: the fit takes in every usable pair of the
        // container, not just the points named here.
        ctrl.setBestFitPoints({s.a}, false);
        LogCapture summary("AdjustPilot.AlignmentCtrl");
        ASSERT_TRUE(ctrl.computeAlignment(s.container));
        const std::vector<std::string> all = infos(summary);
        // Guards the iterator range below, which reaches up to index 7. The tables come after
        // these lines, so the child loggers need no filtering here.
        ASSERT_GE(all.size(), 8u);
        EXPECT_EQ(all[3], "Alignement method :           BestFit");
        EXPECT_EQ(std::vector<std::string>(all.begin() + 4, all.begin() + 8), c.lines);
    }
}

TEST(AlignmentLog, EmptyContainerLogsTheHeadingsAndNoPoseTable)
{
    bdl::Container empty;
    LogScene s;
    AlignmentCtrl ctrl;
    // No reference poses and, below, no container points: the computation returns false instead of
    // raising, although the listed point belongs to another container.
    ctrl.init(AlignmentCtrl::BestFit, s.refPoints, {});
    ctrl.setBestFitPoints({s.a}, true);
    LogCapture points("AdjustPilot.AlignmentCtrl.Point3D");
    LogCapture poses("AdjustPilot.AlignmentCtrl.Pose");
    ASSERT_FALSE(ctrl.computeAlignment(empty));
    // With no rows the columns shrink to their headings, so Status carries no padding. The pose
    // logger writes nothing at all, not even its heading row.
    const std::vector<std::string> expected = {
        "ClassName;Id;Status;XEstim;YEstim;ZEstim;SigmaX;SigmaY;SigmaZ;XError;YError;ZError;NbObs;"
        "NbOutliers;NbUsedInBundle;"};
    EXPECT_EQ(infos(points), expected);
    EXPECT_TRUE(infos(poses).empty());
}

}  // namespace
