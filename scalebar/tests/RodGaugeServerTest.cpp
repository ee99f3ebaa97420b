/*
 * Takes the server through its whole flow on rendered images and then checks its settings and
 * state rules. Targets are found in the two images of a pose, matched to a bar, filtered by their
 * 3D position and added; estimRigidTx then solves for the head and writes both logs. init must
 * come before findScaleBar, and the identifier vectors must have the size of the target vectors.
 */
#include "scalebar/RodGaugeServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

#include "library/processing/math/Matrix.h"
#include "platform/pixops/IImage.h"
#include "scalebar/CFRodGauge.h"
#include "scalebar/RodGaugeCtrl.h"
#include "scalebar/RodGaugeError.h"
#include "scalebar/ScaleBar.h"
#include "scalebar/ScaleBarObs.h"
#include "scalebar/ScaleBarPairing.h"
#include "targets/detection/Target.h"
#include "targets/detection/TargetFilter.h"
#include "testing/ScaleBarScenes.h"
#include "testing/SpotImages.h"
#include "testing/TestSupport.h"

using sbc::RodGaugeServer;
using sbc::ScaleBarObs;
using sbc::Tgt2D;
using testsupport::raises;

namespace {

using scalebarscene::bar;
using scalebarscene::Frame;
using scalebarscene::Head;
using scalebarscene::vec;

// Removes the targets of the given indices.
class IndexFilter : public tgt::TargetFilter {
public:
    // Holds identities as strings, since that is what getIdentity is compared with.
    explicit IndexFilter(std::set<std::string> drop) : _drop(std::move(drop)) {}
    bool isValid(const tgt::Target& t) override { return _drop.count(t.getIdentity()) == 0; }

private:
    std::set<std::string> _drop;
};

}  // namespace

TEST(RodGaugeServer, WholeFlowFromRenderedImagePairs)
{
    const Head head;
    const sbc::ScaleBar horiz = bar("horiz"), diagonal = bar("45deg");
    RodGaugeServer server;
    server.init(head.cam0, head.cam1);
    server.setSubPixelDetector(tgt::GaussSubPixel);
    server.initEval3D(head.tx, 1000.0, 5000.0, true);

    std::mt19937 rng(34);
    std::uniform_real_distribution<double> cx(-250, 250), cy(-200, 200), cz(2200, 3200);
    std::uniform_real_distribution<double> tilt(-0.35, 0.35), flat(-0.5, 0.5), steep(0.55, 1.0);
    Frame frame;
    int poses = 0, accepted = 0;
    while (poses < 30) {
        // The angle ranges of the two bars do not overlap: up to 0.5 rad for horiz, 0.55 to 1.0
        // rad for 45deg.
        const bool isHoriz = poses % 2 == 0;
        const double phi = isHoriz ? flat(rng) : steep(rng), psi = tilt(rng);
        const Vector dir =
            vec({std::cos(psi) * std::cos(phi), std::cos(psi) * std::sin(phi), std::sin(psi)});
        const Vector c = vec({cx(rng), cy(rng), cz(rng)});
        const std::vector<Vector> x = scalebarscene::barPoints(c, dir);
        // Drawn again without counting, so 30 poses are rendered whatever the dice say, and the
        // bars still take turns.
        if (!scalebarscene::visible(head.projection(), x)) continue;
        ++poses;
        scalebarscene::render(head.projection(), x, 12, rng, frame);
        std::vector<Tgt2D> t0, t1;
        // Start as true, so that false afterwards shows findTargets wrote them.
        bool dazzled0 = true, dazzled1 = true;
        // Both cameras are searched at the same time on one server. The threads write to separate
        // vectors and flags, and these are read after both joins.
        std::thread th0(
            [&] { server.findTargets(frame.image[0].get(), 0, t0, dazzled0, nullptr); });
        std::thread th1(
            [&] { server.findTargets(frame.image[1].get(), 1, t1, dazzled1, nullptr); });
        th0.join();
        th1.join();
        // Four bar targets and the 12 extra spots asked of render.
        ASSERT_EQ(t0.size(), 16u);
        ASSERT_EQ(t1.size(), 16u);
        EXPECT_FALSE(dazzled0 || dazzled1);
        // Sized beforehand, because findScaleBar refuses a vector that does not match its targets.
        std::vector<std::string> ids0(t0.size()), ids1(t1.size());
        RodGaugeServer::ObsVect obs;
        ASSERT_TRUE(server.findScaleBar(isHoriz ? &horiz : &diagonal, std::to_string(poses), t0, t1,
                                        ids0, ids1, obs))
            << poses;
        ASSERT_EQ(obs.size(), 2u);
        // Spots that belong to no bar keep an empty identifier, so 16 minus the empty ones leaves
        // the four of the bar.
        EXPECT_EQ(16 - std::count(ids0.begin(), ids0.end(), std::string()), 4);
        EXPECT_EQ(obs[0]->getPoseId(), std::to_string(poses));
        // The server does not add observations by itself; a pose that fails the 3D filter is left
        // out here.
        if (server.filter3DScaleBar(obs)) {
            server.addScaleBarObs(obs);
            ++accepted;
            EXPECT_NEAR(obs[0]->getMetricResiduals(), 0.0, 1.0);
        }
    }
    // Leaves room for two poses lost to the 3D filter.
    EXPECT_GE(accepted, 28);
    // Attached before the run, because the server's estimRigidTx writes the data and the status
    // itself.
    testsupport::LogCapture data(sbc::kDataLogName);
    testsupport::LogCapture status(sbc::kCalibStatusName);
    ASSERT_TRUE(server.estimRigidTx());
    const Vector& est = server.getEstimRigidTx();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(est[i], head.tx[i], 2e-4) << i;
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(est[i], head.tx[i], 0.5) << i;
    // One header and two observations per accepted pose, for example 57 lines for 28 poses.
    EXPECT_EQ(data.messages(20000).size(), 1u + 2u * accepted);
    EXPECT_TRUE(status.has(20000, "Algorithm status : ;Estimation successful;"));
    EXPECT_TRUE(status.contains("45deg"));
    EXPECT_TRUE(
        raises<sbc::RodGaugeError>([&] { server.getEstimCamParams0(); },
                                   "Optical centers not estimated, can't get estim cam params"));
}

TEST(RodGaugeServer, SettingsAndSubPixelModes)
{
    RodGaugeServer server;
    EXPECT_EQ(server.getSubPixelDetector(), tgt::GaussSubPixel);
    EXPECT_EQ(server.getTgtLoc1().getAspectRatio(), 0.6);
    EXPECT_EQ(server.getTgtLoc0().getNbMaxBlobs(), 20u);
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { server.setBinLabelIntensityThreshold(0); },
                                           "bin label intensity threshold must be greater than 0"));
    // One call sets the threshold on both localizers.
    server.setBinLabelIntensityThreshold(0.5);
    EXPECT_EQ(server.getTgtLoc0().getIntensityThreshold(), 0.5);
    EXPECT_EQ(server.getTgtLoc1().getIntensityThreshold(), 0.5);
    EXPECT_TRUE(raises<sbc::RodGaugeError>(
        [&] { server.setDistoCorrection(nullptr); },
        "invalid disto correction pointer in function 'setDistoCorrection'"));
    // Tried twice, since a refused mode must not be remembered: a second call that took it for the
    // current mode would return without an error.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(raises<sbc::RodGaugeError>(
            [&] { server.setSubPixelDetector(static_cast<tgt::SubPixelMode>(5)); },
            "Invalid subpixel detector type"));
    EXPECT_EQ(server.getSubPixelDetector(), tgt::GaussSubPixel);

    server.setSubPixelDetector(tgt::AlsmSubPixel);
    // Choosing the current mode again must keep the detector object, so the pointer stays the
    // same.
    const tgt::SubPixelDetector* detector = server.getTgtLoc0().getSubPixelDetector();
    server.setSubPixelDetector(tgt::AlsmSubPixel);
    EXPECT_EQ(server.getTgtLoc0().getSubPixelDetector(), detector);
    EXPECT_EQ(server.getTgtLoc1().getBlurringFactor(), 3.0);
    const Head head;
    // init puts both localizers back to the Gaussian detector with its own settings, whatever mode
    // was chosen before.
    server.init(head.cam0, head.cam1);
    for (sbc::Tgt2DLocalizer* loc : {&server.getTgtLoc0(), &server.getTgtLoc1()}) {
        EXPECT_EQ(loc->getSubPixelMode(), tgt::GaussSubPixel);
        EXPECT_EQ(loc->getBlurringFactor(), 1.2);
        EXPECT_EQ(loc->getRMSThreshold(), 40.0);
        EXPECT_EQ(loc->getStdThreshold(), 0.1);
        EXPECT_EQ(loc->getIntensityThreshold(), 0.5);  // survives init
    }
    // Five values instead of the six of a rigid transform.
    EXPECT_THROW(server.initEval3D(Vector(5), 0, 1, false), Error);
}

TEST(RodGaugeServer, TargetsFilterAndStateRules)
{
    const Head head;
    RodGaugeServer server;
    const sbc::ScaleBar horiz = bar("horiz");
    std::vector<Tgt2D> t0, t1;
    std::vector<std::string> ids0, ids1;
    RodGaugeServer::ObsVect obs;
    EXPECT_TRUE(raises<sbc::RodGaugeError>(
        [&] { server.findScaleBar(&horiz, "1", t0, t1, ids0, ids1, obs); },
        "Set camera parameters before use"));
    server.init(head.cam0, head.cam1);
    server.initEval3D(head.tx, 500.0, 5000.0, true);
    // One identifier against no targets.
    ids0.resize(1);
    EXPECT_TRUE(raises<sbc::RodGaugeError>(
        [&] { server.findScaleBar(&horiz, "1", t0, t1, ids0, ids1, obs); },
        "Invalid valid target id vector size"));

    // Seven spots in a row; the filter drops 2 and 5; camera 7 is camera 1.
    Frame frame;
    std::vector<double> values(1280 * 1024, 20.0);
    // Spots at u = 100, 200 up to 700. Identities count from 0, so dropping 2 and 5 removes those
    // at 300 and 600.
    for (int i = 0; i < 7; ++i)
        spotimages::addGaussSpot(values, 1280, 1024, 100.0 + 100 * i, 300.0, 1.6, 200, 12);
    spotimages::fill(*frame.image[1], values);
    IndexFilter filter({"2", "5"});
    bool dazzled = false;
    std::vector<Tgt2D> targets;
    server.findTargets(frame.image[1].get(), 7, targets, dazzled, &filter);
    ASSERT_EQ(targets.size(), 5u);
    const double expectedU[5] = {100, 200, 400, 500, 700};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(targets[i].getImgPos().u, expectedU[i], 0.5) << i;

    // Not found: every identifier empty, observations unchanged.
    ids0.assign(targets.size(), "x");
    ids1.assign(targets.size(), "y");
    obs.assign(1, boost::shared_ptr<ScaleBarObs>(new ScaleBarObs));
    EXPECT_FALSE(server.findScaleBar(&horiz, "1", targets, targets, ids0, ids1, obs));
    EXPECT_EQ(std::count(ids0.begin(), ids0.end(), std::string()), 5);
    EXPECT_EQ(obs.size(), 1u);

    // 3D limits: z 500 passes, 499.9 fails.
    RodGaugeServer::ObsVect empty;
    testsupport::LogCapture log("RodGauge");
    // An empty set is refused quietly, without a log event.
    EXPECT_FALSE(server.filter3DScaleBar(empty));
    EXPECT_TRUE(log.events().empty());
    // One end of the bar stays at depth 1000 and the other sits on the limit or just below it.
    for (double z : {500.0, 499.9}) {
        const Vector a = vec({-100, 0, 1000}), b = vec({100, 0, z});
        auto o = boost::shared_ptr<ScaleBarObs>(new ScaleBarObs);
        o->set2DPoints(head.pixel(a, 0), head.pixel(b, 0), head.pixel(a, 1), head.pixel(b, 1));
        // The true length, 538.5 for z = 500, keeps the distance right, so the depth decides the
        // outcome.
        o->setRealDist((b - a).length());
        RodGaugeServer::ObsVect one{o};
        EXPECT_EQ(server.filter3DScaleBar(one), z == 500.0) << z;
    }
    // Logged for the pose at 499.9.
    EXPECT_TRUE(log.contains("Bad SB position Z "));

    // A failed estimation: the getters stay closed.
    EXPECT_THROW(server.estimRigidTx(), Error);  // no data at all
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { server.getEstimRigidTx(); },
                                           "Call estimRigidTx before use"));
}
