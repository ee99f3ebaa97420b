/*
 * Runs the detection engine on rendered two-camera scenes whose true geometry is known, and
 * compares its reports with that truth. Tests share one path: a Head holds the engine and its
 * limits, setSearchList names the bodies, Samples wraps the rendered frame, detect processes it,
 * and the getters are read afterwards. detect is expected to return false for a judged frame and
 * true for a dazzled one. The thread tests repeat this path with workers, with a throwing filter
 * and with thread creation made to fail.
 */
#include <algorithm>
#include <list>
#include <stdexcept>

#include "detection/tests/OmbrelDetectionTestSupport.h"
#include "platform/win/Faults.h"
#include "targets/detection/TargetFilter.h"
#include "testing/TestSupport.h"

namespace {

using odtest::Head;
using odtest::Samples;

// Probe of 8 targets 1.5 m in front of the head, with two reflections.
probescene::Scene& odfScene()
{
    // Rendered at the first call and not deleted, so the reference stays valid. Tests share the
    // scene and must leave it unchanged, or results would depend on their order.
    static probescene::Scene* s = [] {
        probescene::Settings settings;
        settings.reflections = 2;
        auto* scene = new probescene::Scene(settings);
        scene->render(0.5, 4);
        return scene;
    }();
    return *s;
}

// The order matters: statuses per target are compared position by position with values computed by
// walking these ids.
std::list<int> odfTargetIds(const Rb::Stiffset& body)
{
    std::list<int> ids;
    body.getTargetsList(ids);
    return ids;
}

// A volume and planes, and the statuses they give from the true positions.
struct OdfLimits {
    // Entries 0 to 2 are the full sizes in x, y and z, entries 3 to 5 the centre; the checks here
    // read no further.
    boost::array<double, 10> box;
    unsigned int nearPlane, farPlane;
};

bool odfInBox(const OdfLimits& l, const Vector& p)
{
    // Compares the distance from the centre with half the size: 4000 centred on 0 accepts 1999 and
    // refuses 2000. The negated test also refuses a NaN coordinate.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(p[i] - l.box[3 + i]) < 0.5 * l.box[i])) return false;
    return true;
}

bool odfInPlanes(const OdfLimits& l, const Vector& p)
{
    return l.nearPlane < p[2] && p[2] < l.farPlane;
}

// A split value between two of the sorted values, at the middle of the
// widest gap, so that noise cannot move a point across it.
double odfSplit(std::vector<double> v)
{
    // Sorts its own copy, so the caller's order survives. For 0, 3, 13, 15 the gaps are 3, 10 and
    // 2, best ends at 1 and the result is 8. At least two values are needed, since v[best + 1] is
    // read in any case.
    std::sort(v.begin(), v.end());
    std::size_t best = 0;
    for (std::size_t i = 1; i + 1 < v.size(); ++i)
        if (v[i + 1] - v[i] > v[best + 1] - v[best]) best = i;
    // A gap above 4 leaves more than 2 on either side of the split.
    EXPECT_GT(v[best + 1] - v[best], 4.0);
    return 0.5 * (v[best] + v[best + 1]);
}

TEST(OmbrelDetectionFrame, IdentifiesTheProbeAndJudgesItAsTheTruthSays)
{
    probescene::Scene& scene = odfScene();
    const std::list<int> ids = odfTargetIds(*scene.body);
    std::vector<double> xs, zs;
    for (int id : ids) {
        const Vector p = odtest::truePosition(scene, id);
        xs.push_back(p[0]);
        zs.push_back(p[2]);
    }
    const double xSplit = odfSplit(xs);
    // Rounded down because the planes are whole numbers. That moves the split by less than 1, so
    // no target changes side.
    const double zSplit = std::floor(odfSplit(zs));
    const OdfLimits all{{{4000, 4000, 8000, 0, 0, 0, 0, 0, 0, 0}}, 1000, 2000};
    // Box from x = -1000 to the split, centred between them.
    OdfLimits box = all;
    // With a split at 20 the size is 1020 and the centre -490, which gives -1000 to 20.
    box.box[0] = xSplit + 1000;
    box.box[3] = (xSplit - 1000) / 2;
    OdfLimits planes = all;
    planes.nearPlane = static_cast<unsigned int>(zSplit);

    for (const OdfLimits& limits : {all, box, planes}) {
        Head head;
        head.volume.initVolume(limits.box);
        head.volume.setClippingPlanes(limits.nearPlane, limits.farPlane);
        head.engine.setSearchList({scene.body}, {});
        Samples samples(*scene.frame);
        grabMaster::GrabParams gp;
        EXPECT_FALSE(samples.detect(head.engine, gp));

        unsigned int count = 0;
        boost::array<double, 6> pose{};
        std::vector<std::bitset<7>> bits;
        const std::bitset<4> status = head.engine.getRbDetection("probe", count, pose, bits);
        bool allIn = true, allBetween = true;
        std::vector<std::bitset<7>> expected;
        for (int id : ids) {
            const Vector p = odtest::truePosition(scene, id);
            std::bitset<7> b;
            // A target outside the limits is still expected to be identified; the limits change
            // bits 1 and 2 only.
            b[0] = true;
            b[1] = odfInBox(limits, p);
            b[2] = odfInPlanes(limits, p);
            allIn = allIn && b[1];
            allBetween = allBetween && b[2];
            expected.push_back(b);
        }
        // The two low bits are expected in each round; bit 2 needs all targets in the box, bit 3
        // all between the planes. The three rounds therefore expect 0xF, 0xB and 0x7.
        EXPECT_EQ(status, std::bitset<4>(0x3 | (allIn ? 4 : 0) | (allBetween ? 8 : 0)));
        EXPECT_EQ(bits, expected);
        EXPECT_EQ(count, ids.size());

        // The listed points are the probe's targets, within noise.
        const auto& points = head.engine.getRbDetectedTargets();
        ASSERT_EQ(points.size(), ids.size());
        for (const auto& point : points) {
            EXPECT_EQ(point.second, "probe");
            // A listed point carries the body's name but no target id, so it is matched with the
            // closest true position.
            double nearest = 1e9;
            for (int id : ids) {
                const Vector t = odtest::truePosition(scene, id);
                double d2 = 0;
                for (int r = 0; r < 3; ++r) d2 += (point.first[r] - t[r]) * (point.first[r] - t[r]);
                nearest = std::min(nearest, std::sqrt(d2));
            }
            EXPECT_LT(nearest, 0.3);
        }
        // The pose found is the true one.
        const MatrixTH found(pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]);
        double degrees, distance;
        probescene::poseError(found, scene.pose, degrees, distance);
        EXPECT_LT(degrees, 0.05);
        EXPECT_LT(distance, 0.3);
        // The reflections are the free targets.
        EXPECT_EQ(head.engine.getDetectedTargets().size(), 2u);
    }
}

TEST(OmbrelDetectionFrame, HiddenTargetsAreNotIdentified)
{
    probescene::Settings settings;
    settings.hidden = 2;
    probescene::Scene scene(settings);
    scene.render(0.5, 9);
    Head head;
    head.engine.setSearchList({scene.body}, {});
    Samples samples(*scene.frame);
    grabMaster::GrabParams gp;
    EXPECT_FALSE(samples.detect(head.engine, gp));
    unsigned int count = 0;
    boost::array<double, 6> pose{};
    std::vector<std::bitset<7>> bits;
    // The body still gets all four bits: targets that were not found do not count against the
    // volume or the planes.
    EXPECT_EQ(head.engine.getRbDetection("probe", count, pose, bits), std::bitset<4>(0xF));
    EXPECT_EQ(count, 6u);
    ASSERT_EQ(bits.size(), 8u);
    // The hidden targets are the last two of the list. Bits 1 and 2 stay clear for them along with
    // bit 0.
    for (std::size_t k = 0; k < bits.size(); ++k) {
        EXPECT_EQ(bits[k][0], k < 6) << k;
        EXPECT_EQ(bits[k][1], k < 6) << k;
        EXPECT_EQ(bits[k][2], k < 6) << k;
        EXPECT_FALSE(bits[k][3]);
    }
    EXPECT_EQ(head.engine.getRbDetectedTargets().size(), 6u);
}

TEST(OmbrelDetectionFrame, NothingSearchedStillTriangulates)
{
    probescene::Scene& scene = odfScene();
    Head head;
    Samples samples(*scene.frame);
    grabMaster::GrabParams gp;
    EXPECT_FALSE(samples.detect(head.engine, gp));
    EXPECT_EQ(head.engine.getDetectedTargets().size(), scene.points.size());
    // Read from the right: bit 0 is clear because no searched target took the point, bits 1 and 2
    // say it lies in the volume and between the planes, bit 3 that it is not taken twice.
    for (const auto& t : head.engine.getDetectedTargets())
        EXPECT_EQ(t.second, std::bitset<7>("0001110"));
    EXPECT_TRUE(head.engine.getRbDetectedTargets().empty());
}

// 60 small bright squares in one image: more blobs than the limit of 50.
void odfDazzle(IImage& image)
{
    // Ten columns and six rows at a step of 8 pixels. Squares 3 wide leave 5 pixels between
    // neighbours, so they stay separate blobs.
    for (int k = 0; k < 60; ++k)
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx)
                image.setPixel(20 + 8 * (k % 10) + dx, 20 + 8 * (k / 10) + dy, 250);
}

TEST(OmbrelDetectionFrame, DazzledCameraGivesTrueAndEmptyResults)
{
    probescene::Scene& scene = odfScene();
    for (int cam : {0, 1}) {
        Head head;
        head.engine.setSearchList({scene.body}, {});
        Samples samples(*scene.frame);
        // Painted on these Samples only: the second Samples below, built from the same frame, must
        // not show the squares.
        odfDazzle(*samples.img[cam]->getImage());
        grabMaster::GrabParams gp;
        EXPECT_TRUE(samples.detect(head.engine, gp)) << cam;
        EXPECT_TRUE(head.engine.getDetectedTargets().empty());
        EXPECT_TRUE(head.engine.getRbDetectedTargets().empty());
        unsigned int count = 7;
        boost::array<double, 6> pose{};
        std::vector<std::bitset<7>> bits;
        EXPECT_EQ(head.engine.getRbDetection("probe", count, pose, bits), std::bitset<4>());
        EXPECT_EQ(count, 0u);
        // Empty, whereas a body searched in a judged frame and not found gets one cleared entry
        // per target.
        EXPECT_TRUE(bits.empty());
        EXPECT_TRUE(head.engine.nbIdentified().empty());

        // The next clean frame is judged again.
        Samples clean(*scene.frame);
        EXPECT_FALSE(clean.detect(head.engine, gp));
        EXPECT_EQ(head.engine.getRbDetectedTargets().size(), 8u);
    }
}

TEST(OmbrelDetectionFrame, TemperaturesOfTheSamples)
{
    probescene::Scene& scene = odfScene();
    Head head;
    grabMaster::GrabParams gp;
    Samples warm(*scene.frame, 1000.0, 31.5, 32.5);
    warm.detect(head.engine, gp);
    EXPECT_EQ(head.engine.getTC(CamIdx0)->temperature(), 31.5);
    EXPECT_EQ(head.engine.getTC(CamIdx1)->temperature(), 32.5);
    EXPECT_EQ(head.engine.tcXYZ().temperature("0"), 31.5);
    EXPECT_EQ(head.engine.tcXYZ().temperature("1"), 32.5);
    // Only camera 1 reports: camera 0 keeps its last temperature.
    Samples next(*scene.frame, 1001.0, -1.0, 33.0);
    // The -1 for camera 0 counts as no reading and must not replace the stored 31.5.
    next.detect(head.engine, gp);
    EXPECT_EQ(head.engine.getTC(CamIdx0)->temperature(), 31.5);
    EXPECT_EQ(head.engine.tcXYZ().temperature("0"), 31.5);
    EXPECT_EQ(head.engine.getTC(CamIdx1)->temperature(), 33.0);
    EXPECT_EQ(head.engine.tcXYZ().temperature("1"), 33.0);
}

TEST(OmbrelDetectionFrame, FrameNumbers)
{
    // The fraction is dropped, not rounded, and the whole part wraps at 2^32: 4294967295.9 gives
    // 4294967295, while 4294967301.5 gives 5.
    const struct {
        double date;
        unsigned long frame;
    } cases[] = {{123456.75, 123456},
                 {0.0, 0},
                 {4294967295.9, 4294967295ul},
                 {4294967296.0 + 5.5, 5},
                 {3 * 4294967296.0 + 7.0, 7}};
    for (const auto& c : cases) EXPECT_EQ(OmbrelDetection::frameNumber(c.date), c.frame) << c.date;
}

// Two workers and one thread: the same results, to the bit.
TEST(OmbrelDetectionThreads, WorkersGiveTheResultsOfOneThread)
{
    probescene::Scene& scene = odfScene();
    Head one(false), two(true);
    EXPECT_TRUE(two.engine.multiThread());
    grabMaster::GrabParams gp;
    // Three frames, so the workers are used again after the frame that starts them.
    for (int frame = 0; frame < 3; ++frame)
        for (Head* h : {&one, &two}) {
            h->engine.setSearchList({scene.body}, {});
            Samples samples(*scene.frame, 1000.0 + frame);
            EXPECT_FALSE(samples.detect(h->engine, gp));
        }
    EXPECT_TRUE(two.engine.multiThread());
    unsigned int c1 = 0, c2 = 0;
    boost::array<double, 6> p1{}, p2{};
    std::vector<std::bitset<7>> b1, b2;
    EXPECT_EQ(one.engine.getRbDetection("probe", c1, p1, b1),
              two.engine.getRbDetection("probe", c2, p2, b2));
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(b1, b2);
    EXPECT_EQ(one.engine.getRbDetectedTargets(), two.engine.getRbDetectedTargets());
    EXPECT_EQ(one.engine.getDetectedTargets(), two.engine.getDetectedTargets());
    // Keeps two equally empty results from passing.
    EXPECT_EQ(c1, 8u);
}

class OdfFailingFilter : public tgt::TargetFilter {
public:
    bool isValid(const tgt::Target&) override { throw std::runtime_error("filter failed"); }
};

TEST(OmbrelDetectionThreads, WorkerErrorReachesTheCaller)
{
    probescene::Scene& scene = odfScene();
    // Image 0 runs on the calling thread, image 1 on its worker.
    for (unsigned char image : {0, 1})
        for (bool multi : {true, false}) {
            Head head(multi);
            head.engine.setSearchList({scene.body}, {});
            head.engine.localizer().setImageFilter2D(image, boost::make_shared<OdfFailingFilter>());
            grabMaster::GrabParams gp;
            Samples samples(*scene.frame);
            try {
                samples.detect(head.engine, gp);
                ADD_FAILURE() << "no error";
            } catch (const std::exception& e) {
                // The 2D stage's error as it was raised; on one thread the
                // localizer's pairing stage wraps it.
                if (multi) {
                    // An exception does not cross threads by itself, so the worker's error has to
                    // be carried over; the text shows that it arrives unchanged.
                    EXPECT_STREQ(e.what(), "filter failed");
                }
            }
            // An error in a frame does not cost the engine its workers, unlike a failed thread
            // start.
            EXPECT_EQ(head.engine.multiThread(), multi);
            // Once the filter is gone the engine detects again.
            head.engine.localizer().setImageFilter2D(image, boost::shared_ptr<tgt::TargetFilter>());
            EXPECT_FALSE(samples.detect(head.engine, gp));
            EXPECT_EQ(head.engine.getRbDetectedTargets().size(), 8u);
        }
}

// The workers start with the first frame and serve the next ones: no
// thread starts after it.
TEST(OmbrelDetectionThreads, WorkersServeEveryFrameOnceStarted)
{
    probescene::Scene& scene = odfScene();
    testsupport::LogCapture log("Analyzer");
    Head head(true);
    head.engine.setSearchList({scene.body}, {});
    grabMaster::GrabParams gp;
    Samples samples(*scene.frame);
    EXPECT_FALSE(samples.detect(head.engine, gp));
    // From here thread creation fails, so an attempt to start another worker would show: it logs
    // the message counted below and puts the engine on one thread.
    win::injectFailure(win::WinCall::CreateThread, 8, 100);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(samples.detect(head.engine, gp));
        EXPECT_EQ(head.engine.getRbDetectedTargets().size(), 8u);
    }
    // The injection has to be lifted by hand. An ASSERT that failed before this line would return
    // early and leave it in force for later tests.
    win::clearInjectedFailures();
    EXPECT_TRUE(head.engine.multiThread());
    EXPECT_TRUE(head.engine.eventsOpen());
    EXPECT_EQ(log.count("OmbrelDetection::detect could not launch 2D thread "), 0);
}

TEST(OmbrelDetectionThreads, WorkersThatCannotStartLeaveOneThreadForGood)
{
    probescene::Scene& scene = odfScene();
    // The first start fails, or only the second.
    for (unsigned passing : {0u, 1u}) {
        testsupport::LogCapture log("Analyzer");
        Head head(true);
        head.engine.setSearchList({scene.body}, {});
        grabMaster::GrabParams gp;
        Samples samples(*scene.frame);
        // The last argument is the number of starts let through first. With 1, one worker already
        // runs when the other fails, and the engine must still end on one thread.
        win::injectFailure(win::WinCall::CreateThread, 8, 1, passing);
        EXPECT_FALSE(samples.detect(head.engine, gp));
        win::clearInjectedFailures();
        EXPECT_EQ(log.count("OmbrelDetection::detect could not launch 2D thread "), 1);
        EXPECT_FALSE(head.engine.multiThread());
        EXPECT_FALSE(head.engine.eventsOpen());
        EXPECT_EQ(head.engine.getRbDetectedTargets().size(), 8u);
        // Later frames run on the calling thread without trying again.
        EXPECT_FALSE(samples.detect(head.engine, gp));
        EXPECT_EQ(log.count("OmbrelDetection::detect could not launch 2D thread "), 1);
        EXPECT_EQ(head.engine.getRbDetectedTargets().size(), 8u);
    }
}

}  // namespace

// The camera data's area of interest leaves a one-pixel border out of the
// blob detection, frame after frame: a bright spot on the last column and
// one on the last row are never blobs.
TEST(OmbrelDetectionFrame, AreaOfInterestOfTheCameraDataHoldsEveryFrame)
{
    probescene::Scene& scene = odfScene();
    Head head;
    Samples samples(*scene.frame);
    for (int c = 0; c < 2; ++c) {
        IImage& image = *samples.img[c]->getImage();
        const ISize size = image.getSize();
        // Both spots touch only the outermost line, so an area one pixel too wide would let them
        // in.
        for (int d = 0; d < 3; ++d) {
            image.setPixel(size.width - 1, 300 + d, 250);
            image.setPixel(400 + d, size.height - 1, 250);
        }
    }
    // The second pass would reveal an area that is lost or changed by the first.
    for (int frame = 0; frame < 2; ++frame) {
        grabMaster::GrabParams gp;
        samples.detect(head.engine, gp);
        for (unsigned char c = 0; c < 2; ++c) {
            int x0, y0, x1, y1;
            head.engine.localizer().getAreaInterest(c, x0, y0, x1, y1);
            EXPECT_EQ(x0, 1) << frame;
            EXPECT_EQ(y0, 1) << frame;
            EXPECT_EQ(x1, 1279) << frame;
            EXPECT_EQ(y1, 1023) << frame;
            // 1279 and 1023 are exclusive ends, so no blob may reach them.
            for (unsigned int b = 0; b < head.engine.localizer().getNbBlobs(c); ++b) {
                unsigned long bx0, bx1, by0, by1;
                head.engine.localizer().getMargeBlob(c, b, bx0, bx1, by0, by1);
                EXPECT_LT(bx1, 1279u) << frame;
                EXPECT_LT(by1, 1023u) << frame;
            }
        }
    }
}
