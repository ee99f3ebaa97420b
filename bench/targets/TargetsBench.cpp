// Target detection on 1280 x 1024 8-bit frames of 40 targets at random
// sub-pixel centres: area-integrated Gaussian spots (sigma 0.8 - 3 px) and
// discs (radius 2 - 8 px), background 20, amplitude 200, Gaussian noise of
// sigma 0 - 5 grey levels. For every noise level the bias, RMS error and
// detection count of the sub-pixel centres (Gauss and adaptive Gauss-Canny on
// spots, tanh-distance on discs, each behind the binary labelling of the
// target localizer) are printed beside OpenCV's centres (SimpleBlobDetector,
// and the binary and grey-weighted centroids of connectedComponentsWithStats
// blobs); the timed benchmarks compare labelling with
// connectedComponentsWithStats on the same binarised frame, and labelling plus
// refinement with SimpleBlobDetector. OpenCV runs on one thread, as ours does.
// Timed frames have noise sigma 2. --no_accuracy skips the tables.

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "platform/pixops/IImage.h"
#include "platform/pixops/ISeqLabelImg.h"
#include "targets/detection/TargetLocalizer.h"
#include "testing/SpotImages.h"

namespace {

constexpr int kWidth = 1280, kHeight = 1024, kTargets = 40;
constexpr double kBackground = 20.0, kAmplitude = 200.0;
constexpr double kThreshold = 60.0;  // binarisation, every method
const double kNoises[] = {0.0, 1.0, 2.0, 3.0, 5.0};
constexpr int kFramesPerLevel = 10;

enum Kind { Spots = 0, Discs = 1 };

struct Truth {
    double x, y, size;
};

struct Frame {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> binary;  // 255 above the threshold
    std::vector<Truth> truth;
};

// 40 targets on an 8 x 5 grid of cells, each at a random point of its cell.
Frame makeFrame(Kind kind, double noise, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> u(-45.0, 45.0), sigma(0.8, 3.0), radius(2.0, 8.0);
    std::vector<double> values(static_cast<std::size_t>(kWidth) * kHeight, kBackground);
    Frame f;
    const double cw = kWidth / 8.0, ch = kHeight / 5.0;
    for (int i = 0; i < kTargets; ++i) {
        const double x = (i % 8 + 0.5) * cw + u(engine), y = (i / 8 + 0.5) * ch + u(engine);
        if (kind == Spots) {
            const double s = sigma(engine);
            spotimages::addGaussSpot(values, kWidth, kHeight, x, y, s, kAmplitude, static_cast<int>(6 * s + 3));
            f.truth.push_back({x, y, s});
        } else {
            const double r = radius(engine);
            spotimages::addDisc(values, kWidth, kHeight, x, y, r, kAmplitude);
            f.truth.push_back({x, y, r});
        }
    }
    spotimages::addNoise(values, noise, engine);
    f.pixels.resize(values.size());
    f.binary.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        f.pixels[i] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(values[i]), 0.0, 255.0));
        f.binary[i] = f.pixels[i] > kThreshold ? 255 : 0;
    }
    return f;
}

struct Point {
    double x, y;
};

// Matches each truth to the nearest found point within 1.5 px.
struct Score {
    double sumX = 0, sumY = 0, sum2 = 0;
    int found = 0, total = 0;
    void add(const std::vector<Truth>& truth, const std::vector<Point>& points)
    {
        for (const Truth& t : truth) {
            ++total;
            double best = 1.5 * 1.5;
            const Point* match = nullptr;
            for (const Point& p : points) {
                const double d = (p.x - t.x) * (p.x - t.x) + (p.y - t.y) * (p.y - t.y);
                if (d < best) {
                    best = d;
                    match = &p;
                }
            }
            if (!match) continue;
            ++found;
            sumX += match->x - t.x;
            sumY += match->y - t.y;
            sum2 += best;
        }
    }
    double rms() const { return found ? std::sqrt(sum2 / found) : NAN; }
};

// --- ours -------------------------------------------------------------------

struct Ours {
    std::string name;
    tgt::SubPixelMode mode;
    double blurringFactor;
};

// Each model at its default blurring factor and at the one that serves it
// best here (the blur correlates the noise the fit sees, and the raw edge of a
// disc depends on its direction, which the tanh profile cannot follow).
const std::vector<Ours> kOurs[2] = {
    {{"GaussSPD (alpha 1.2, default)", tgt::GaussSubPixel, 1.2},
     {"GaussSPD (alpha 6)", tgt::GaussSubPixel, 6.0},
     {"GaussCannyAdaptativeSPD (adaptive)", tgt::GaussCannySubPixel, 1.0}},
    {{"TanhDistSPD (sigma 0.01, default)", tgt::TanhDistSubPixel, 0.01},
     {"TanhDistSPD (sigma 0.5)", tgt::TanhDistSubPixel, 0.5}},
};

std::unique_ptr<tgt::TargetLocalizer> localizer(const Ours& o)
{
    auto l = std::make_unique<tgt::TargetLocalizer>();
    l->setIntensityThreshold(kThreshold);
    l->setSubPixelMode(o.mode);
    l->setBlurringFactor(o.blurringFactor);
    return l;
}

std::vector<Point> runOurs(tgt::TargetLocalizer& l, Frame& f)
{
    IImage image(f.pixels.data(), ISize(kWidth, kHeight), IDataType::UChar);
    l.setImage(&image);
    l.scan();
    std::vector<Point> out;
    for (const tgt::Target& t : l.getTargets()) out.push_back({t.getMainFeature().x, t.getMainFeature().y});
    return out;
}

// --- OpenCV -----------------------------------------------------------------

cv::Ptr<cv::SimpleBlobDetector> blobDetector()
{
    cv::SimpleBlobDetector::Params p;
    p.minThreshold = 40;
    p.maxThreshold = 200;
    p.thresholdStep = 10;
    p.minRepeatability = 2;
    p.minDistBetweenBlobs = 5;
    p.filterByColor = true;
    p.blobColor = 255;
    p.filterByArea = true;
    p.minArea = 1;
    p.maxArea = 2000;
    p.filterByCircularity = false;
    p.filterByInertia = false;
    p.filterByConvexity = false;
    return cv::SimpleBlobDetector::create(p);
}

std::vector<Point> runBlobDetector(cv::SimpleBlobDetector& d, Frame& f)
{
    const cv::Mat image(kHeight, kWidth, CV_8U, f.pixels.data());
    std::vector<cv::KeyPoint> keys;
    d.detect(image, keys);
    std::vector<Point> out;
    for (const cv::KeyPoint& k : keys) out.push_back({k.pt.x, k.pt.y});
    return out;
}

// Components of the binarised frame: their own (binary) centroids, and the
// grey-weighted centroid of each (cv::moments of the grey levels under it).
void runComponents(const cv::Mat& image, const cv::Mat& binary, std::vector<Point>& binaryCentres,
                   std::vector<Point>& greyCentres)
{
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8, CV_32S);
    binaryCentres.clear();
    greyCentres.clear();
    for (int i = 1; i < n; ++i) {
        if (stats.at<int>(i, cv::CC_STAT_AREA) < 3) continue;
        binaryCentres.push_back({centroids.at<double>(i, 0), centroids.at<double>(i, 1)});
        const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                           stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        cv::Mat grey;
        image(box).copyTo(grey, labels(box) == i);
        const cv::Moments m = cv::moments(grey, false);
        greyCentres.push_back({box.x + m.m10 / m.m00, box.y + m.m01 / m.m00});
    }
}

// --- accuracy table ---------------------------------------------------------

void printRow(const std::string& name, const Score& s)
{
    std::printf("  %-36s bias (%+.4f, %+.4f)  RMS %.4f px  found %d/%d\n", name.c_str(),
                s.found ? s.sumX / s.found : NAN, s.found ? s.sumY / s.found : NAN, s.rms(), s.found,
                s.total);
}

void accuracyTables()
{
    auto blobs = blobDetector();
    for (Kind kind : {Spots, Discs}) {
        std::printf("\n%s\n", kind == Spots ? "Gaussian spots, sigma 0.8 - 3 px" : "Discs, radius 2 - 8 px");
        for (double noise : kNoises) {
            std::printf(" noise sigma %.0f\n", noise);
            const std::vector<Ours>& models = kOurs[kind];
            const std::size_t n = models.size();
            std::vector<Score> ours(n);
            Score sbd, ccBinary, ccGrey;
            std::vector<std::unique_ptr<tgt::TargetLocalizer>> localizers;
            for (const Ours& o : models) localizers.push_back(localizer(o));
            for (int k = 0; k < kFramesPerLevel; ++k) {
                Frame f = makeFrame(kind, noise, 100u * static_cast<unsigned>(kind) + 10u * static_cast<unsigned>(noise) + k);
                for (std::size_t m = 0; m < n; ++m) ours[m].add(f.truth, runOurs(*localizers[m], f));
                sbd.add(f.truth, runBlobDetector(*blobs, f));
                std::vector<Point> b, g;
                runComponents(cv::Mat(kHeight, kWidth, CV_8U, f.pixels.data()),
                              cv::Mat(kHeight, kWidth, CV_8U, f.binary.data()), b, g);
                ccBinary.add(f.truth, b);
                ccGrey.add(f.truth, g);
            }
            for (std::size_t m = 0; m < n; ++m) printRow(models[m].name, ours[m]);
            printRow("OpenCV SimpleBlobDetector", sbd);
            printRow("OpenCV components, centroid", ccBinary);
            printRow("OpenCV components, grey moments", ccGrey);
            const double better = std::min({sbd.rms(), ccBinary.rms(), ccGrey.rms()});
            for (std::size_t m = 0; m < n; ++m)
                std::printf("  -> %-34s RMS / better OpenCV RMS = %.3f (goal <= 0.5)\n",
                            models[m].name.c_str(), ours[m].rms() / better);
            if (kind == Spots)
                std::printf("  (Cramer-Rao bound of an unbiased centre: RMS %.4f px)\n",
                            std::sqrt(2.0) * noise * std::sqrt(2.0 / M_PI) / kAmplitude);
        }
    }
}

// --- timed ------------------------------------------------------------------

Frame& timingFrame(Kind kind)
{
    static Frame frames[2] = {makeFrame(Spots, 2.0, 7), makeFrame(Discs, 2.0, 8)};
    return frames[kind];
}

void BM_LabelOurs(benchmark::State& state)
{
    Frame& f = timingFrame(Spots);
    const bool binarised = state.range(0) != 0;
    IImage image(binarised ? f.binary.data() : f.pixels.data(), ISize(kWidth, kHeight), IDataType::UChar);
    ISeqLabelImg label(&image);
    label.intensityThreshold = binarised ? 127.0 : kThreshold;
    label.setDataType(IDataType::UShort);
    int n = 0;
    for (auto _ : state) {
        label.setAltered(1);
        n = label.getNumberOfObjects();
        benchmark::DoNotOptimize(n);
    }
    state.counters["blobs"] = n;
}

void BM_LabelOpenCV(benchmark::State& state)
{
    Frame& f = timingFrame(Spots);
    const cv::Mat binary(kHeight, kWidth, CV_8U, f.binary.data());
    const int ltype = state.range(0) == 0 ? CV_32S : CV_16U;
    cv::Mat labels, stats, centroids;
    int n = 0;
    for (auto _ : state) {
        n = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8, ltype);
        benchmark::DoNotOptimize(n);
    }
    state.counters["blobs"] = n - 1;
}

void BM_ThresholdAndLabelOpenCV(benchmark::State& state)
{
    Frame& f = timingFrame(Spots);
    const cv::Mat image(kHeight, kWidth, CV_8U, f.pixels.data());
    cv::Mat binary, labels, stats, centroids;
    for (auto _ : state) {
        cv::threshold(image, binary, kThreshold, 255, cv::THRESH_BINARY);
        benchmark::DoNotOptimize(cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8, CV_16U));
    }
}

void BM_LabelAndRefineOurs(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    const Ours& o = kOurs[kind][static_cast<std::size_t>(state.range(1))];
    Frame& f = timingFrame(kind);
    auto l = localizer(o);
    IImage image(f.pixels.data(), ISize(kWidth, kHeight), IDataType::UChar);
    l->setImage(&image);
    for (auto _ : state) {
        l->getBinLabelOp()->setAltered(1);
        l->scan();
    }
    state.counters["targets"] = static_cast<double>(l->getTargets().size());
    state.SetLabel(o.name);
}

void BM_SimpleBlobDetector(benchmark::State& state)
{
    Frame& f = timingFrame(static_cast<Kind>(state.range(0)));
    auto d = blobDetector();
    std::vector<Point> points;
    for (auto _ : state) points = runBlobDetector(*d, f);
    state.counters["targets"] = static_cast<double>(points.size());
}

void BM_ComponentsAndMomentsOpenCV(benchmark::State& state)
{
    Frame& f = timingFrame(static_cast<Kind>(state.range(0)));
    const cv::Mat image(kHeight, kWidth, CV_8U, f.pixels.data());
    std::vector<Point> b, g;
    cv::Mat binary;
    for (auto _ : state) {
        cv::threshold(image, binary, kThreshold, 255, cv::THRESH_BINARY);
        runComponents(image, binary, b, g);
    }
    state.counters["targets"] = static_cast<double>(g.size());
}

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    cv::setNumThreads(1);

    benchmark::RegisterBenchmark("Label/ours/grey frame", BM_LabelOurs)->Arg(0)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Label/ours/binarised frame", BM_LabelOurs)->Arg(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Label/connectedComponentsWithStats/CV_32S", BM_LabelOpenCV)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Label/connectedComponentsWithStats/CV_16U", BM_LabelOpenCV)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Label/threshold+connectedComponentsWithStats", BM_ThresholdAndLabelOpenCV)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LabelAndRefine/ours/spots", BM_LabelAndRefineOurs)
        ->Args({Spots, 0})
        ->Args({Spots, 1})
        ->Args({Spots, 2})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LabelAndRefine/ours/discs", BM_LabelAndRefineOurs)
        ->Args({Discs, 0})
        ->Args({Discs, 1})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LabelAndRefine/SimpleBlobDetector/spots", BM_SimpleBlobDetector)
        ->Arg(Spots)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LabelAndRefine/SimpleBlobDetector/discs", BM_SimpleBlobDetector)
        ->Arg(Discs)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LabelAndRefine/components+moments/spots", BM_ComponentsAndMomentsOpenCV)
        ->Arg(Spots)
        ->Unit(benchmark::kMillisecond);
    // --no_accuracy skips the accuracy tables (for profiling the timed part).
    bool tables = true;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--no_accuracy") {
            tables = false;
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (tables) accuracyTables();
    return 0;
}
