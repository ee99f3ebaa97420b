// Target matching against a brute-force search, blob statuses of couples
// built by hand, and the exposure loop of the engine with a camera model.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "detection/CameraAdaptation.h"
#include "detection/OmbrelDetection.h"
#include "detection/VolumeChecker.h"
#include "detection/tests/OmbrelDetectionTestSupport.h"
#include "settings/RBEditSettings.h"
#include "testing/RigidBodyScenes.h"
#include "testing/SpotImages.h"

namespace {

// The engine with its free targets in reach and rigid bodies whose status
// and pose the test decides (others go to the engine).
class OdqEngine : public OmbrelDetection {
public:
    using OmbrelDetection::identifyTargets;
    using OmbrelDetection::OmbrelDetection;

    struct Body {
        std::bitset<4> status;
        boost::array<double, 6> pose;
    };
    std::map<std::string, Body> bodies;

    DetectedTargets& detected() { return _detectedTargets; }

    std::bitset<4> getRbDetection(std::string rbId, unsigned int& nbTargets,
                                  boost::array<double, 6>& pose,
                                  std::vector<std::bitset<7>>& targets) override
    {
        const auto it = bodies.find(rbId);
        if (it == bodies.end())
            return OmbrelDetection::getRbDetection(rbId, nbTargets, pose, targets);
        if (it->second.status[0]) pose = it->second.pose;
        return it->second.status;
    }
};

using Point = boost::array<double, 3>;

double odqDistance(const Point& a, const Point& b)
{
    double s = 0;
    for (int i = 0; i < 3; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(s);
}

struct OdqHead {
    VolumeChecker volume;
    CameraAdaptation cam0, cam1;
    OdqEngine engine{volume, cam0, cam1, false};
};

TEST(OmbrelDetectionTargets, MatchingEqualsABruteForceSearch)
{
    // Bodies: searched (A, and B outside the volume), beyond the planes (C),
    // pose not valid (D), and E, which nothing holds.
    const std::bitset<4> statuses[4] = {0xF, 0xB, 0x7, 0xD};
    const char* names[5] = {"A", "B", "C", "D", "E"};
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> grid(0, 7);
    std::uniform_real_distribution<double> angle(-3.0, 3.0), unit(-1.0, 1.0);
    int ties = 0, atThreshold = 0, shared = 0, confused = 0, movedFound = 0;
    for (int trial = 0; trial < 300; ++trial) {
        OdqHead head;
        const double threshold = trial % 3 == 0 ? 1.5 : 2.0;
        RBEditSettings rbe;
        rbe._dConfusedTargetsThreshold = threshold;
        head.engine.setParams(rbe);
        double rotation[4][3][3];
        for (int b = 0; b < 4; ++b) {
            OdqEngine::Body body;
            body.status = statuses[b];
            for (int i = 0; i < 3; ++i) body.pose[i] = angle(random);
            for (int i = 3; i < 6; ++i) body.pose[i] = 100.0 * unit(random);
            testsupport::eulerRotation(body.pose[0], body.pose[1], body.pose[2], rotation[b]);
            head.engine.bodies[names[b]] = body;
        }
        // Free targets on a half-millimetre grid: equal distances and
        // distances of exactly the threshold are common.
        const int nDetected = std::uniform_int_distribution<int>(0, 12)(random);
        std::vector<std::pair<Point, std::bitset<7>>> detected;
        for (int k = 0; k < nDetected; ++k) {
            Point p{{0.5 * grid(random), 0.5 * grid(random), 0.5 * grid(random)}};
            std::bitset<7> bits;
            bits[1] = random() % 2;
            bits[2] = random() % 2;
            bits[3] = true;
            detected.emplace_back(p, bits);
        }
        head.engine.detected() = detected;

        // Searched targets: free ones on the grid, the others near a free
        // target or anywhere, given in the frame of their body.
        const int nSearched = std::uniform_int_distribution<int>(0, 10)(random);
        DetectionFrame::TargetSearchList list;
        std::map<std::string, Point> expected;  // in the frame of the points
        std::map<std::string, int> bodyOf;
        for (int s = 0; s < nSearched; ++s) {
            const std::string id = std::string(1, char('a' + random() % 26)) + std::to_string(s);
            const int b = static_cast<int>(random() % 7) - 2;  // free when < 0
            Point w;
            if (b < 0 || b == 4) {
                w = {{0.5 * grid(random), 0.5 * grid(random), 0.5 * grid(random)}};
            } else {
                w = nDetected && random() % 4
                        ? detected[random() % nDetected].first
                        : Point{{6 * unit(random), 6 * unit(random), 6 * unit(random)}};
                for (int i = 0; i < 3; ++i) w[i] += 1.2 * unit(random);
            }
            expected[id] = w;
            Point inBody = w;
            if (b >= 0 && b < 4) {
                // inBody = R^T (w - t)
                const auto& pose = head.engine.bodies[names[b]].pose;
                for (int i = 0; i < 3; ++i) {
                    inBody[i] = 0;
                    for (int k = 0; k < 3; ++k)
                        inBody[i] += rotation[b][k][i] * (w[k] - pose[3 + k]);
                }
            }
            bodyOf[id] = b;
            list[id] = {inBody, b < 0 ? std::string() : std::string(names[b])};
        }
        head.engine.setSearchList(list);
        head.engine.identifyTargets();

        // The brute force: every searched target in id order against every
        // free target; the nearest candidate, lower index first on a tie.
        std::vector<int> takers(detected.size(), 0);
        std::map<std::string, std::pair<std::bitset<7>, int>> truth;
        for (const auto& e : list) {
            const int b = bodyOf[e.first];
            std::bitset<7> bits;
            int best = -1;
            const bool looked =
                b < 0 || (b < 4 && statuses[b][0] && statuses[b][1] && statuses[b][3]);
            if (looked) {
                Point w = e.second.first;
                if (b >= 0) {
                    const auto& pose = head.engine.bodies[names[b]].pose;
                    for (int i = 0; i < 3; ++i) {
                        w[i] = pose[3 + i];
                        for (int k = 0; k < 3; ++k) w[i] += rotation[b][i][k] * e.second.first[k];
                    }
                    for (int i = 0; i < 3; ++i) ASSERT_NEAR(w[i], expected[e.first][i], 1e-9);
                }
                int count = 0;
                for (std::size_t k = 0; k < detected.size(); ++k) {
                    const double d = odqDistance(detected[k].first, w);
                    if (b >= 0) {
                        ASSERT_GT(std::fabs(d - threshold), 1e-6);  // no doubt
                    }
                    if (d == threshold) ++atThreshold;
                    if (d >= threshold) continue;
                    ++count;
                    if (best >= 0) {
                        const double bd = odqDistance(detected[best].first, w);
                        if (d == bd && detected[k].first != detected[best].first) ++ties;
                        // Moved positions are not exact: only equal points tie.
                        if (b >= 0 && detected[k].first != detected[best].first) {
                            ASSERT_GT(std::fabs(d - bd), 1e-6);
                        }
                    }
                    if (best < 0 || d < odqDistance(detected[best].first, w))
                        best = static_cast<int>(k);
                }
                bits[0] = count >= 1;
                bits[3] = count == 1;
                confused += count > 1;
                if (best >= 0) {
                    bits[1] = detected[best].second[1];
                    bits[2] = detected[best].second[2];
                    ++takers[best];
                    movedFound += b >= 0;
                }
            }
            truth[e.first] = {bits, best};
        }

        const auto& result = head.engine.getDetectedTargets();
        ASSERT_EQ(result.size(), detected.size());
        for (std::size_t k = 0; k < detected.size(); ++k) {
            std::bitset<7> bits = detected[k].second;
            bits[0] = takers[k] >= 1;
            bits[3] = takers[k] <= 1;
            shared += takers[k] >= 2;
            EXPECT_EQ(result[k].second, bits) << trial << " " << k;
            EXPECT_EQ(result[k].first, detected[k].first);
        }
        for (const auto& t : truth) {
            Point position{{-1, -1, -1}};
            bool isShared = false;
            const int best = t.second.second;
            if (best < 0) isShared = true;  // left as it was
            EXPECT_EQ(head.engine.getTgtDetection(t.first, position, isShared), t.second.first)
                << trial << " " << t.first;
            if (best < 0) {
                EXPECT_EQ(position[0], -1.0);
                EXPECT_TRUE(isShared);
            } else {
                EXPECT_EQ(position, detected[best].first) << trial << " " << t.first;
                EXPECT_EQ(isShared, takers[best] >= 2) << trial << " " << t.first;
            }
        }
    }
    // The random sets met every case.
    EXPECT_GT(ties, 20);
    EXPECT_GT(atThreshold, 20);
    EXPECT_GT(shared, 20);
    EXPECT_GT(confused, 20);
    EXPECT_GT(movedFound, 20);
}

TEST(OmbrelDetectionTargets, BodyBeyondThePlanesOrUnknownGivesStatusZero)
{
    OdqHead head;
    head.engine.detected() = {{Point{{10, 20, 30}}, std::bitset<7>(0xE)}};
    // Identity pose: the expected position is the free target's own.
    const boost::array<double, 6> at{{0, 0, 0, 0, 0, 0}};
    head.engine.bodies["planes"] = {std::bitset<4>(0x7), at};
    head.engine.bodies["volume"] = {std::bitset<4>(0xB), at};
    head.engine.setSearchList(
        DetectionFrame::TargetSearchList{{"t1", {Point{{10, 20, 30}}, "planes"}},
                                         {"t2", {Point{{10, 20, 30}}, "unknown"}},
                                         {"t3", {Point{{10, 20, 30}}, "volume"}}});
    head.engine.identifyTargets();
    Point p{{0, 0, 0}};
    bool isShared = false;
    EXPECT_EQ(head.engine.getTgtDetection("t1", p, isShared), std::bitset<7>());
    EXPECT_EQ(head.engine.getTgtDetection("t2", p, isShared), std::bitset<7>());
    EXPECT_EQ(p[0], 0.0);
    // Outside the volume is not required of the body.
    EXPECT_EQ(head.engine.getTgtDetection("t3", p, isShared), std::bitset<7>(0xF));
    EXPECT_EQ(p[2], 30.0);
    EXPECT_FALSE(isShared);
    EXPECT_EQ(head.engine.getDetectedTargets()[0].second, std::bitset<7>(0xF));
    // Never searched.
    EXPECT_EQ(head.engine.getTgtDetection("t4", p, isShared), std::bitset<7>());
}

// The engine with the couples of identified targets chosen by hand.
class OdqBlobEngine : public odtest::Engine {
public:
    using odtest::Engine::Engine;
    std::set<unsigned long> handCouples;

    std::bitset<4> getRbStatus(std::string rbId, std::set<unsigned long>& couples) override
    {
        const std::bitset<4> status = odtest::Engine::getRbStatus(rbId, couples);
        couples.insert(handCouples.begin(), handCouples.end());
        return status;
    }
};

struct OdqBlobHead {
    VolumeChecker volume;
    CameraAdaptation cam0, cam1;
    OdqBlobEngine engine{volume, cam0, cam1, false};

    OdqBlobHead()
    {
        Detector2DSettings d2;
        d2._bCorrectResiduals = false;
        d2._pairingThreshold = 1.0;  // px
        Detector3DSettings d3;
        d3._parallaxThreshold = 0.3;  // mm
        d3._nearClippingPlane = 1200;
        d3._farClippingPlane = 1800;
        d3._bConstrainToClipPlanes = true;
        CameraProcessingSettings cps;
        cps._bAdaptativeShutter = false;
        engine.setParams(d3);
        engine.setParams(d2);
        engine.setParams(cps);
        engine.setSensor(odtest::sensor());
        engine.setCamData(CamIdx0, odtest::camData(0));
        engine.setCamData(CamIdx1, odtest::camData(1));
        engine.tcEnable(false);
        // Central frame: 600 mm across, 2 m high and deep about z = 1500.
        volume.initVolume({{600, 2000, 2000, 0, 0, 1500, 0, 0, 0, 0}});
    }
};

TEST(OmbrelDetectionBlobs, StatusesOfCouplesBuiltByHand)
{
    // Spots of points of camera 0's frame (mm) at y = r z: points of one r
    // share an epipolar plane, so A and B (and C and D) also pair crosswise,
    // in two ghost couples beyond the position limits (z about 5100 and 910).
    struct Spot {
        const char* name;
        double r, x, z;
        int cams;         // 1 camera 0 only, 2 camera 1 only, 3 both
        bool identified;  // its couple is an identified target's
        double shift;     // of its camera-1 spot across the epipolar line (px)
        int expected;
    };
    const Spot spots[] = {
        {"single 0", -0.30, 0, 1500, 1, false, 0, BlobSingle},
        {"single 1", -0.26, 0, 1500, 2, false, 0, BlobSingle},
        {"inside", -0.22, 100, 1500, 3, false, 0, BlobInVolume},
        {"outside", -0.18, -300, 1500, 3, false, 0, BlobOutOfVolume},
        {"beyond", -0.14, 100, 2200, 3, false, 0, BlobOutOfPlanes},
        {"parallax", -0.10, 100, 1500, 3, false, 0.7, BlobPaired},
        {"identified inside", -0.06, 100, 1500, 3, true, 0, BlobRbTarget},
        {"identified outside", -0.02, -300, 1500, 3, true, 0, BlobRbTargetOutOfVolume},
        {"identified beyond", 0.02, 100, 2200, 3, true, 0, BlobRbTargetOutOfPlanes},
        {"identified parallax", 0.06, 100, 1500, 3, true, 0.7, BlobRbTarget},
        {"A", 0.10, -100, 1500, 3, false, 0, BlobOutOfPlanes},
        {"B", 0.10, 100, 1600, 3, false, 0, BlobOutOfPlanes},
        {"C", 0.14, -100, 1500, 3, true, 0, BlobRbTarget},
        {"D", 0.14, 100, 1600, 3, false, 0, BlobOutOfPlanes},
    };
    std::vector<Vector> points;
    for (const Spot& s : spots) points.push_back(stereohead::point(s.x, s.r * s.z, s.z));
    stereohead::StereoFrame frame(points);
    const std::size_t n = sizeof(spots) / sizeof(spots[0]);
    for (std::size_t k = 0; k < n; ++k) {
        for (int c = 0; c < 2; ++c)
            if (!(spots[k].cams & (1 << c))) frame.u[c][k] = frame.v[c][k] = -100.0;
        frame.v[1][k] += spots[k].shift;
    }
    frame.render(1.6, 200.0);

    OdqBlobHead head;
    std::mt19937 random(5);
    head.engine.setSearchList(
        {testsupport::makeIdentifiableBody(random, "elsewhere", 6, 150.0, 0.5)}, {});
    odtest::Samples samples(frame);
    grabMaster::GrabParams gp;
    ASSERT_FALSE(samples.detect(head.engine, gp));
    DetectionFrame::Blobs blobs[2];
    head.engine.getBlobs(blobs[0], blobs[1]);

    // Each spot's blob in each image, by position.
    std::vector<int> blobOf[2];
    for (int c = 0; c < 2; ++c) {
        for (std::size_t k = 0; k < n; ++k) {
            int found = -1;
            for (std::size_t b = 0; b < blobs[c].size(); ++b)
                if (std::hypot(blobs[c][b].first[0] - frame.u[c][k],
                               blobs[c][b].first[1] - frame.v[c][k]) < 0.5)
                    found = static_cast<int>(b);
            EXPECT_EQ(found >= 0, (spots[k].cams & (1 << c)) != 0) << spots[k].name << " " << c;
            blobOf[c].push_back(found);
        }
        EXPECT_EQ(blobs[c].size(), n - 1);
    }
    rbL::PoseFinder& localizer = head.engine.localizer();
    for (unsigned long i = 0; i < localizer.getNb2DTargetsCouples(); ++i)
        for (std::size_t k = 0; k < n; ++k)
            if (spots[k].identified && blobOf[0][k] >= 0 &&
                static_cast<int>(localizer.getCorrespBlobIdx(i, 0)) == blobOf[0][k] &&
                static_cast<int>(localizer.getCorrespBlobIdx(i, 1)) == blobOf[1][k])
                head.engine.handCouples.insert(i);
    EXPECT_EQ(head.engine.handCouples.size(), 5u);
    // Eleven couples and the four ghosts.
    EXPECT_EQ(localizer.getNb2DTargetsCouples(), 16u);

    head.engine.getBlobs(blobs[0], blobs[1]);
    std::set<int> seen;
    for (int c = 0; c < 2; ++c)
        for (std::size_t k = 0; k < n; ++k)
            if (blobOf[c][k] >= 0) {
                EXPECT_EQ(blobs[c][blobOf[c][k]].second, spots[k].expected)
                    << spots[k].name << " in image " << c;
                seen.insert(blobs[c][blobOf[c][k]].second);
            }
    EXPECT_EQ(seen.size(), 8u);  // every value
}

TEST(OmbrelDetectionBlobs, BlobsOfTheIdentifiedProbeListItsPointsOnce)
{
    probescene::Scene scene{probescene::Settings()};
    scene.render(0.5, 5);
    odtest::Head head;
    head.engine.setSearchList({scene.body}, {});
    odtest::Samples samples(*scene.frame);
    grabMaster::GrabParams gp;
    ASSERT_FALSE(samples.detect(head.engine, gp));
    const DetectionFrame::RbDetectedTargets listed = head.engine.getRbDetectedTargets();
    ASSERT_EQ(listed.size(), 8u);
    DetectionFrame::Blobs blobs[2];
    // Called twice: the second call finds the same.
    for (int call = 0; call < 2; ++call) {
        blobs[0].assign(3, {});
        head.engine.getBlobs(blobs[0], blobs[1]);
        EXPECT_EQ(head.engine.getRbDetectedTargets(), listed);
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(blobs[c].size(), 8u);
            for (const auto& b : blobs[c]) EXPECT_EQ(b.second, BlobRbTarget);
        }
    }
    unsigned int count = 0;
    boost::array<double, 6> pose{};
    std::vector<std::bitset<7>> bits;
    EXPECT_EQ(head.engine.getRbDetection("probe", count, pose, bits), std::bitset<4>(0xF));
    EXPECT_EQ(count, 8u);
}

// Both cameras over a fixed scene: grey level = intensity x (shutter x time
// base + offset), clipped at 255; each pair records the shutters it was
// taken with and gain 0.
struct OdqCameras {
    static constexpr int w = 1280, h = 1024;
    double intensity[2];
    double timeBase, offset;
    std::vector<double> radiance[2];  // background 0.1, spots of height 1
    std::unique_ptr<ImageSample> img[2];
    double date = 1000.0;

    OdqCameras(const stereohead::StereoFrame* spots, double i0, double i1, double tb, double off)
        : intensity{i0, i1}, timeBase(tb), offset(off)
    {
        for (int c = 0; c < 2; ++c) {
            radiance[c].assign(static_cast<std::size_t>(w) * h, 0.1);
            if (!spots) continue;
            for (std::size_t k = 0; k < spots->u[c].size(); ++k)
                spotimages::addGaussSpot(radiance[c], w, h, spots->u[c][k], spots->v[c][k], 1.6,
                                         1.0, 12);
        }
    }

    void take(unsigned long s0, unsigned long s1)
    {
        const unsigned long shutter[2] = {s0, s1};
        for (int c = 0; c < 2; ++c) {
            const double gain = intensity[c] * (shutter[c] * timeBase + offset);
            std::vector<double> values(radiance[c]);
            for (double& v : values) v *= gain;
            IImage image(ISize(w, h), IDataType::UChar);
            spotimages::fill(image, values);  // rounds and clips at 255
            img[c] = odtest::sample(image, date);
            img[c]->setShutter(shutter[c]);
            img[c]->setGain(0);
        }
        date += 40.0;
    }

    // The pair taken with the shutters in force in gp.
    void takeWith(grabMaster::GrabParams& gp)
    {
        take(gp.camVideoCfg(su::Camera0).getShutter(), gp.camVideoCfg(su::Camera1).getShutter());
    }

    bool detect(OmbrelDetection& engine, grabMaster::GrabParams& gp)
    {
        return engine.detect(gp, *img[0], *img[1]);
    }
};

const double odqTimeBase = 10.0, odqOffset = 20.4;

// Time base 10, offset 20.4: shutters 1 to 22, default 10 (exposure 125),
// aiming at grey level 128.
void odqRegulators(odtest::Head& head, bool on)
{
    for (CameraAdaptation* a : {&head.cam0, &head.cam1}) {
        a->setShutterTimeBase(static_cast<unsigned short>(odqTimeBase));
        a->setOffset(odqOffset);
        unsigned short def = 125;
        a->setDefaultExposureTimes(250, def);
        a->setGreyLevel(128);
        a->initShutter(14);
    }
    head.cps._bAdaptativeShutter = on;
    head.engine.setParams(head.cps);
}

void odqGrab(grabMaster::GrabParams& gp, unsigned long s0, unsigned long s1)
{
    gp.camVideoCfg(su::Camera0).setShutter(s0);
    gp.camVideoCfg(su::Camera1).setShutter(s1);
    gp.camVideoCfg(su::Camera0).setGain(0);
    gp.camVideoCfg(su::Camera1).setGain(0);
}

unsigned long odqShutter(grabMaster::GrabParams& gp, int c)
{
    return gp.camVideoCfg(c == 0 ? su::Camera0 : su::Camera1).getShutter();
}

TEST(OmbrelDetectionExposure, LoopThroughACameraModel)
{
    probescene::Scene scene{probescene::Settings()};
    odtest::Head head;
    odqRegulators(head, true);
    ASSERT_EQ(head.cam0.getShutterDefault(), 10);
    ASSERT_EQ(head.cam0.getShutterMax(), 22);
    head.engine.setSearchList({scene.body}, {});
    OdqCameras cameras(scene.frame.get(), 1.2, 0.6, odqTimeBase, odqOffset);
    grabMaster::GrabParams gp;
    odqGrab(gp, 14, 14);

    // Camera 0 too bright, camera 1 too dark.
    cameras.takeWith(gp);
    ASSERT_FALSE(cameras.detect(head.engine, gp));
    EXPECT_TRUE(head.engine.shouldShutterChange());
    const unsigned long next[2] = {odqShutter(gp, 0), odqShutter(gp, 1)};
    EXPECT_LT(next[0], 10u);  // the defaults are not the answer
    EXPECT_GT(next[1], 14u);
    EXPECT_TRUE(head.cam0.isShutterReached(static_cast<unsigned short>(next[0])));

    // A pair still taken with the old shutters is not regulated.
    cameras.take(14, 14);
    ASSERT_FALSE(cameras.detect(head.engine, gp));
    EXPECT_FALSE(head.engine.shouldShutterChange());
    EXPECT_EQ(odqShutter(gp, 0), next[0]);
    EXPECT_EQ(odqShutter(gp, 1), next[1]);

    // Taken with the new shutters: the probe's grey level is the nearest to
    // the aim that a shutter step allows, and nothing changes any more.
    cameras.takeWith(gp);
    ASSERT_FALSE(cameras.detect(head.engine, gp));
    EXPECT_FALSE(head.engine.shouldShutterChange());
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(odqShutter(gp, c), next[c]);
        const double g = head.engine.localizer().getStiffsetMeanGreyLevel("probe", c);
        const double exposure = next[c] * odqTimeBase + odqOffset;
        for (double step : {-1.0, 1.0}) {
            const double other = g * (exposure + step * odqTimeBase) / exposure;
            EXPECT_LE(std::fabs(g - 128.0), std::fabs(other - 128.0) + 1.0) << c << " " << step;
        }
        EXPECT_NEAR(g, 128.0, 0.6 * odqTimeBase * g / exposure + 1.0) << c;
    }

    // The probe gone: both shutters go back to their defaults.
    OdqCameras empty(nullptr, 1.2, 0.6, odqTimeBase, odqOffset);
    empty.takeWith(gp);
    ASSERT_FALSE(empty.detect(head.engine, gp));
    EXPECT_TRUE(head.engine.shouldShutterChange());
    for (int c = 0; c < 2; ++c) EXPECT_EQ(odqShutter(gp, c), 10u);
    EXPECT_TRUE(head.cam0.isShutterReached(10));
    EXPECT_TRUE(head.cam1.isShutterReached(10));
    // At the defaults already: no change asked.
    empty.takeWith(gp);
    ASSERT_FALSE(empty.detect(head.engine, gp));
    EXPECT_FALSE(head.engine.shouldShutterChange());
}

TEST(OmbrelDetectionExposure, RegulationOffNeverChangesTheGrabParameters)
{
    probescene::Scene scene{probescene::Settings()};
    odtest::Head head;
    odqRegulators(head, false);
    head.engine.setSearchList({scene.body}, {});
    OdqCameras cameras(scene.frame.get(), 1.2, 0.6, odqTimeBase, odqOffset);
    OdqCameras empty(nullptr, 1.2, 0.6, odqTimeBase, odqOffset);
    grabMaster::GrabParams gp;
    odqGrab(gp, 14, 14);
    for (int frame = 0; frame < 4; ++frame) {
        OdqCameras& c = frame == 2 ? empty : cameras;  // once with nothing identified
        c.takeWith(gp);
        ASSERT_FALSE(c.detect(head.engine, gp));
        EXPECT_FALSE(head.engine.shouldShutterChange());
        EXPECT_EQ(odqShutter(gp, 0), 14u);
        EXPECT_EQ(odqShutter(gp, 1), 14u);
    }
    EXPECT_TRUE(head.cam0.isShutterReached(14));
}

TEST(OmbrelDetectionTargets, TargetFixedToTheProbeFollowsItsPose)
{
    probescene::Settings settings;
    settings.reflections = 2;
    probescene::Scene scene(settings);
    scene.render(0.5, 5);
    // The two reflections in the frame of the points, the first also in the
    // probe's frame by its true pose.
    std::vector<Point> reflections;
    for (std::size_t k = 0; k < scene.points.size(); ++k)
        if (scene.truth[k] < 0) {
            const Vector c = probescene::moved(probescene::centralRef(), scene.points[k]);
            reflections.push_back(Point{{c[0], c[1], c[2]}});
        }
    ASSERT_EQ(reflections.size(), 2u);
    Vector first(3);
    for (int i = 0; i < 3; ++i) first[i] = reflections[0][i];
    const Vector inProbe = probescene::moved(MatrixTH(scene.pose.inverse()), first);
    const DetectionFrame::TargetSearchList list{
        {"fixed", {Point{{inProbe[0], inProbe[1], inProbe[2]}}, "probe"}},
        {"free", {reflections[1], ""}},
        // Where the first reflection is, but taken in the probe's frame.
        {"misplaced", {reflections[0], "probe"}}};
    for (bool beyond : {false, true}) {
        odtest::Head head;
        if (beyond) head.volume.setClippingPlanes(1000, 1400);  // the probe is at 1500
        head.engine.setSearchList({scene.body}, {});
        head.engine.setSearchList(list);
        odtest::Samples samples(*scene.frame);
        grabMaster::GrabParams gp;
        ASSERT_FALSE(samples.detect(head.engine, gp));
        Point p{{0, 0, 0}};
        bool isShared = true;
        const std::bitset<7> fixed = head.engine.getTgtDetection("fixed", p, isShared);
        if (beyond) {
            EXPECT_EQ(fixed, std::bitset<7>());
            EXPECT_EQ(p[2], 0.0);
        } else {
            EXPECT_TRUE(fixed[0] && fixed[3]) << fixed;
            EXPECT_LT(odqDistance(p, reflections[0]), 0.5);
            EXPECT_FALSE(isShared);
        }
        const std::bitset<7> free = head.engine.getTgtDetection("free", p, isShared);
        EXPECT_TRUE(free[0] && free[3]) << free;
        EXPECT_LT(odqDistance(p, reflections[1]), 0.5);
        EXPECT_EQ(head.engine.getTgtDetection("misplaced", p, isShared), std::bitset<7>());
    }
}

}  // namespace

// A stray spot on the epipolar plane of a probe target (the plane of both
// cameras' centres and the target): each camera's image of the spot pairs
// with the other's image of the target too, and the two couples triangulate
// far from anything. The free targets are the spot alone: a couple that
// shares a blob of an identified target is none.
TEST(OmbrelDetectionBlobs, CouplesSharingABlobOfTheIdentifiedProbeAreNoFreeTargets)
{
    probescene::Scene scene{probescene::Settings()};
    // Camera 1's centre is at (300, 0, 0) of camera 0: a point of the plane.
    const Vector& target = scene.points[0];
    const Vector spot = stereohead::point(1.1 * target[0] + 80.0, 1.1 * target[1], 1.1 * target[2]);
    scene.points.push_back(spot);
    scene.truth.push_back(-1);
    scene.owner.push_back(-1);
    scene.frame.reset(new stereohead::StereoFrame(scene.points));
    scene.render(0.5, 5);
    odtest::Head head;
    head.engine.setSearchList({scene.body}, {});
    odtest::Samples samples(*scene.frame);
    grabMaster::GrabParams gp;
    ASSERT_FALSE(samples.detect(head.engine, gp));
    ASSERT_EQ(head.engine.getRbDetectedTargets().size(), 8u);
    const auto& free = head.engine.getDetectedTargets();
    std::string listed;
    for (const auto& f : free)
        listed += " (" + std::to_string(f.first[0]) + ", " + std::to_string(f.first[1]) + ", " +
                  std::to_string(f.first[2]) + ")";
    ASSERT_EQ(free.size(), 1u) << listed;
    // The detection's points are in the head's central frame.
    const Vector at = probescene::moved(probescene::centralRef(), spot);
    EXPECT_LT(odqDistance(free[0].first, Point{{at[0], at[1], at[2]}}), 0.5) << listed;
}
