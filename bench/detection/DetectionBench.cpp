// The detection engine on two rendered 1280 x 1024 8-bit frames of a probe of
// 8 targets over 250 mm, 1.5 m in front of the head of testing/StereoHead.h
// (spots of sigma 1.6 px, amplitude 200 on 20, noise sigma 2), logs off:
// `detect` on one thread and with two workers, and the engine's localizer
// alone on the same stages (blobs, sub-pixel centres, pairing,
// triangulation, identification, pose and the per-target queries of the
// status). Printed after the timings: engine / localizer (goal <= 1.1) and
// the 2D stage (blobs and sub-pixel centres of both images) with two workers
// / on one thread (goal <= 0.6 on two or more cores), the 2D stage with
// workers timed directly: on the engine's own workers, woken as its detect
// wakes them. Also timed: the 2D stage on two standard threads started per
// frame, and starting and joining two workers (platform threads) or two
// standard threads, which is what workers started per frame would cost
// beside their work. Also counted: the heap allocations of one detect in the
// steady state (goal: none per target). The run fails when the engine's pose (one thread and two
// workers) is not the localizer's, or a 2D stage finds other blob counts.

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <cstdio>
#include <list>
#include <thread>

#include "acquisition/grabmaster/GrabParams.h"
#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "cameras/ImageSample.h"
#include "detection/CameraAdaptation.h"
#include "detection/OmbrelDetection.h"
#include "detection/VolumeChecker.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "sensor/CamData.h"
#include "sensor/SensorDesc.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/Detector2DSettings.h"
#include "settings/Detector3DSettings.h"
#include "settings/RBEditSettings.h"
#include "testing/ProbeScenes.h"
#include "testing/StereoHeadSensor.h"
#include "vision/sightkit/Distortions.h"

// Every allocation of the process, counted.
std::atomic<unsigned long> g_allocations{0};

void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// The replaced new takes from malloc, so free is its match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
#pragma GCC diagnostic pop
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

probescene::Scene& scene()
{
    static probescene::Scene s = [] {
        probescene::Settings settings;
        settings.targets = 8;
        return probescene::Scene(settings);
    }();
    return s;
}

using stereohead::camData;

// The engine with its 2D stage on its two workers reachable alone.
class Engine : public OmbrelDetection {
public:
    using OmbrelDetection::OmbrelDetection;
    // The localizer's images, then both 2D detections on the engine's own
    // workers, as detect runs them; the blob counts.
    std::pair<unsigned, unsigned> blobsOnWorkers(IImage* image0, IImage* image1)
    {
        _localizer.resetDetection();
        _localizer.setImages(image0, image1);
        if (!detectBlobsInWorkers()) throw std::runtime_error("workers not started");
        for (auto& e : _workerError)
            if (e) std::rethrow_exception(e);
        return {_localizer.getNbBlobs(0), _localizer.getNbBlobs(1)};
    }
};

struct Head {
    VolumeChecker volume;
    CameraAdaptation cam0, cam1;
    Engine engine;
    explicit Head(bool multiThread) : engine(volume, cam0, cam1, multiThread)
    {
        Detector2DSettings d2;
        d2._bCorrectResiduals = false;
        Detector3DSettings d3;
        CameraProcessingSettings cps;
        cps._bAdaptativeShutter = false;
        RBEditSettings rbe;
        engine.setParams(rbe);
        engine.setParams(d3);
        engine.setParams(d2);
        engine.setParams(cps);
        engine.setSensor(stereohead::sensorDesc());
        engine.setCamData(CamIdx0, camData(0));
        engine.setCamData(CamIdx1, camData(1));
        engine.tcEnable(false);
        engine.enableLogs(false);
        volume.initVolume({{4000, 4000, 8000, 0, 0, 0, 0, 0, 0, 0}});
        volume.setClippingZ(true);
        volume.setClippingPlanes(1000, 2000);
        engine.setSearchList({scene().body}, {});
    }
};

// The localizer configured as the engine configures its own.
void configure(rbL::PoseFinder& pf)
{
    Detector2DSettings d2;
    Detector3DSettings d3;
    for (unsigned char img = 0; img < 2; ++img) {
        pf.setBinThreshold(img, d2._binaryThreshold);
        pf.setBlobMaxArea(img, d2._maxBlobArea);
        pf.setBlobMinArea(img, d2._minBlobArea);
        pf.setBinLabelEncodingSize(img,
                                   static_cast<rbL::BinLabelEncodingSize>(d2._binLabelEncoding));
        pf.setBinLabelBlackWhiteRatio(img, d2._BWRatio);
        pf.setBinLabelAspectRatio(img, d2._AspectRatio);
        pf.setCameraParams(img, stereohead::cameraParams(img));
    }
    pf.setNbMaxBlobsToDetect(d2._maxBlobCount);
    pf.setPairing2DThreshold(d2._pairingThreshold);
    pf.setStatusGaussModel(d2._useGaussModel);
    pf.setGaussModel(d2._eGaussModelType);
    pf.setParallaxThreshold(d3._parallaxThreshold);
    pf.setIdentifierDistThreshold(d3._IdentifyDistanceThreshold);
    pf.setPositionLimits(d3._nearClippingPlane, d3._farClippingPlane, d3._bConstrainToClipPlanes);
    pf.setCamerasRigidTransform(stereohead::stereoTx());
    pf.setSensorCompensation(probescene::triangulationModel());
    pf.setReferentialOnCam0(false);
    pf.setRigidBodies({scene().body}, {});
}

std::unique_ptr<ImageSample> sample(int cam)
{
    std::unique_ptr<ImageSample> s(new ImageSample);
    const IImage& image = *scene().frame->image[cam];
    IImage* copy = new IImage(image.getSize(), image.getDataType());
    copy->copy(const_cast<IImage*>(&image));
    s->setImage(copy);
    s->setSWDate(1000.0);
    return s;
}

double g_msEngine[2] = {0, 0}, g_msLocalizer = 0, g_msBlobs = 0, g_msBlobsWorkers = 0;
// Poses (Euler angles, translation) of the engine on one thread and with
// workers, and of the localizer; blob counts of the 2D stages.
boost::array<double, 6> g_enginePose[2]{};
boost::array<double, 6> g_localizerPose{};
bool g_havePose[3] = {false, false, false};
std::pair<unsigned, unsigned> g_blobs{0, 0}, g_blobsWorkers{0, 0};

// Allocations of one detect on one thread after a few passes.
double allocationsPerDetect(unsigned& targets)
{
    Head head(false);
    auto img0 = sample(0), img1 = sample(1);
    grabMaster::GrabParams gp;
    for (int i = 0; i < 5; ++i) head.engine.detect(gp, *img0, *img1);
    constexpr int kPasses = 50;
    const unsigned long before = g_allocations.load();
    for (int i = 0; i < kPasses; ++i) head.engine.detect(gp, *img0, *img1);
    const unsigned long after = g_allocations.load();
    targets = static_cast<unsigned>(scene().points.size());
    return double(after - before) / kPasses;
}

double msPerIteration(const benchmark::State& state, std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count() / state.iterations();
}

void BM_Detect(benchmark::State& state)
{
    const bool workers = state.range(0) != 0;
    Head head(workers);
    auto img0 = sample(0), img1 = sample(1);
    grabMaster::GrabParams gp;
    head.engine.detect(gp, *img0, *img1);
    unsigned int n = 0;
    boost::array<double, 6> pose{};
    std::vector<std::bitset<7>> bits;
    if (head.engine.getRbDetection("probe", n, pose, bits) != std::bitset<4>(0xF))
        state.SkipWithError("probe not identified");
    g_enginePose[workers] = pose;
    g_havePose[workers] = true;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(head.engine.detect(gp, *img0, *img1));
    g_msEngine[workers] = msPerIteration(state, std::chrono::steady_clock::now() - start);
}

// The localizer's stages of a pass, and the queries the status makes.
void localizerPass(rbL::PoseFinder& pf, const std::list<int>& ids)
{
    pf.resetDetection();
    pf.setImages(scene().frame->image[0].get(), scene().frame->image[1].get());
    pf.getNbTargetsTriangulation();
    benchmark::DoNotOptimize(pf.isCameraDazzled(0) || pf.isCameraDazzled(1));
    if (!pf.isRbIdentified("probe") || !pf.isRbPoseValid("probe")) return;
    for (int id : ids)
        if (pf.isRbTargetIdentified("probe", id)) {
            unsigned int b0 = 0, b1 = 0;
            pf.getRbIdentifiedTargetPair("probe", 0, id, b0);
            pf.getRbIdentifiedTargetPair("probe", 1, id, b1);
            Vector p(3);
            pf.get3DTargetPosition(pf.getCoupleIdx(b0, b1), p);
        }
    MatrixTH pose;
    pf.getRbPose("probe", pose);
    const unsigned int n = pf.getNb2DTargetsCouples();
    for (unsigned long i = 0; i < n; ++i)
        if (pf.isTargetsCoupleTriangulated(i)) {
            Vector p(3);
            pf.get3DTargetPosition(i, p);
        }
}

void BM_Localizer(benchmark::State& state)
{
    rbL::PoseFinder pf;
    configure(pf);
    std::list<int> ids;
    scene().body->getTargetsList(ids);
    localizerPass(pf, ids);
    if (!pf.isRbPoseValid("probe")) state.SkipWithError("pose not valid");
    MatrixTH m;
    pf.getRbPose("probe", m);
    const Euler e = m.getEuler();
    const Vector t = m.getVectorPos();
    for (int i = 0; i < 3; ++i) {
        g_localizerPose[i] = e[i];
        g_localizerPose[3 + i] = t[i];
    }
    g_havePose[2] = true;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) localizerPass(pf, ids);
    g_msLocalizer = msPerIteration(state, std::chrono::steady_clock::now() - start);
}

// The 2D detection of one image, as the engine's worker runs it: the blobs,
// then their sub-pixel centres.
unsigned stage2D(rbL::PoseFinder& pf, unsigned char image)
{
    const unsigned blobs = pf.getNbBlobs(image);
    if (pf.getStatusGaussModel()) pf.getNbValidTargetsGauss(image);
    return blobs;
}

// The 2D stage alone on one thread: both images.
void BM_Blobs(benchmark::State& state)
{
    rbL::PoseFinder pf;
    configure(pf);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        pf.resetDetection();
        pf.setImages(scene().frame->image[0].get(), scene().frame->image[1].get());
        benchmark::DoNotOptimize(stage2D(pf, 0) + stage2D(pf, 1));
    }
    g_msBlobs = msPerIteration(state, std::chrono::steady_clock::now() - start);
    g_blobs = {pf.getNbBlobs(0), pf.getNbBlobs(1)};
}

// The 2D stage on the engine's two workers, timed directly.
void BM_BlobsWorkers(benchmark::State& state)
{
    Head head(true);
    IImage* a = scene().frame->image[0].get();
    IImage* b = scene().frame->image[1].get();
    head.engine.blobsOnWorkers(a, b);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(head.engine.blobsOnWorkers(a, b));
    g_msBlobsWorkers = msPerIteration(state, std::chrono::steady_clock::now() - start);
    g_blobsWorkers = head.engine.blobsOnWorkers(a, b);
}

// The 2D stage on two standard threads, one image each.
void BM_BlobsTwoThreads(benchmark::State& state)
{
    rbL::PoseFinder pf;
    configure(pf);
    for (auto _ : state) {
        pf.resetDetection();
        pf.setImages(scene().frame->image[0].get(), scene().frame->image[1].get());
        std::thread a([&] { stage2D(pf, 0); }), b([&] { stage2D(pf, 1); });
        a.join();
        b.join();
    }
}

// What two workers cost beside their work: start two platform threads that
// signal their events, wait for both, release them.
unsigned signalOnly(void* event)
{
    win::SetEvent(static_cast<win::HANDLE>(event));
    return 0;
}

void BM_StartTwoWorkers(benchmark::State& state)
{
    win::HANDLE events[2] = {win::CreateEvent(false, false), win::CreateEvent(false, false)};
    for (auto _ : state) {
        std::uintptr_t t[2];
        for (int i = 0; i < 2; ++i)
            t[i] = win::_beginthreadex(nullptr, 0, &signalOnly, events[i], 0, nullptr);
        win::WaitForMultipleObjects(2, events, 1, win::INFINITE);
        win::HANDLE h[2] = {reinterpret_cast<win::HANDLE>(t[0]),
                            reinterpret_cast<win::HANDLE>(t[1])};
        win::WaitForMultipleObjects(2, h, 1, win::INFINITE);
        win::CloseHandle(h[0]);
        win::CloseHandle(h[1]);
    }
    win::CloseHandle(events[0]);
    win::CloseHandle(events[1]);
}

// The same with the standard library's threads, for comparison.
void BM_StartTwoStdThreads(benchmark::State& state)
{
    for (auto _ : state) {
        std::thread a([] {}), b([] {});
        a.join();
        b.join();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    log4cplus::Logger::getRoot().addAppender(
        log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
    scene().render(2.0, 1);
    benchmark::RegisterBenchmark("Detection/localizer alone (reference)", BM_Localizer)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Detection/detect, one thread", BM_Detect)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Detection/detect, two workers", BM_Detect)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Detection/2D stage alone, one thread", BM_Blobs)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Detection/2D stage alone, the engine's two workers", BM_BlobsWorkers)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Detection/2D stage alone, two std::threads", BM_BlobsTwoThreads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Detection/start and join two workers", BM_StartTwoWorkers)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Detection/start and join two std::threads", BM_StartTwoStdThreads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchsmoke::initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (g_msLocalizer > 0 && g_msEngine[0] > 0) {
        std::printf("\ndetect on one thread / localizer alone: %.3f (goal <= 1.1)\n",
                    g_msEngine[0] / g_msLocalizer);
        benchgoal::atMost("detect on one thread / localizer alone", g_msEngine[0] / g_msLocalizer,
                          1.1, 3);
    }
    if (g_msBlobs > 0 && g_msBlobsWorkers > 0)
        std::printf("2D stage: one thread %.3f ms; on the engine's two workers %.3f ms (measured): %.2f "
                    "(goal <= 0.6 on two or more cores; %u cores); detect with workers %+.3f ms against one "
                    "thread\n",
                    g_msBlobs, g_msBlobsWorkers, g_msBlobsWorkers / g_msBlobs, std::thread::hardware_concurrency(),
                    g_msEngine[1] - g_msEngine[0]);
    if (g_msBlobs > 0 && g_msBlobsWorkers > 0 && std::thread::hardware_concurrency() >= 2)
        benchgoal::atMost("2D stage: two workers / one thread", g_msBlobsWorkers / g_msBlobs, 0.6,
                          3);
    unsigned targets = 0;
    const double allocations = allocationsPerDetect(targets);
    std::printf("heap allocations of one detect in the steady state (one thread, %u targets): %.1f, "
                "%.1f per target (goal: none per target)\n",
                targets, allocations, allocations / std::max(1u, targets));
    // None per target: fewer allocations in all than there are targets.
    benchgoal::row("heap allocations of a detect, per target",
                   benchgoal::figure(allocations / std::max(1u, targets), 1), "none per target",
                   allocations < targets);
    // The references must have found the same thing.
    int failures = 0;
    if (g_blobsWorkers != g_blobs) {
        std::printf("REFERENCE FAILED: blobs on one thread %u + %u, on the workers %u + %u\n", g_blobs.first,
                    g_blobs.second, g_blobsWorkers.first, g_blobsWorkers.second);
        ++failures;
    }
    for (int w = 0; w < 2; ++w) {
        if (!g_havePose[w] || !g_havePose[2]) continue;
        double worst = 0.0;
        for (int i = 0; i < 6; ++i) worst = std::max(worst, std::fabs(g_enginePose[w][i] - g_localizerPose[i]));
        std::printf("engine pose (%s) against the localizer's: largest difference %.3g\n",
                    w ? "two workers" : "one thread", worst);
        if (!(worst <= 1e-9)) {
            std::printf("REFERENCE FAILED: the engine's pose is not the localizer's\n");
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
