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
#include <chrono>
#include <iterator>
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

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "platform/pixops/IImage.h"
#include "platform/pixops/ISeqLabelImg.h"
#include "targets/detection/TargetLocalizer.h"
#include "testing/SpotImages.h"

namespace {

// Measures target centre finding against known truth: synthetic frames are drawn with real-valued
// grey levels, given noise, rounded to 8 bits and handed to the localizer and to OpenCV alike. The
// timed benchmarks run first, on two frames that are built once and shared. The accuracy tables
// and the disc grid follow; both match found centres to the true ones and sum the errors over
// several frames. Fixed seeds make the frames repeatable, and each method in a table row group
// sees the same frames. The exit code turns to 1 only when an OpenCV reference fails on the disc
// grid.
constexpr int kWidth = 1280, kHeight = 1024, kTargets = 40;
constexpr double kBackground = 20.0, kAmplitude = 200.0;
// The threshold lies 40 grey levels above the background, a fifth of the amplitude. At the
// strongest noise, sigma 5, that is 8 sigma, so background pixels hardly ever pass it.
constexpr double kThreshold = 60.0;  // binarisation, every method
const double kNoises[] = {0.0, 1.0, 2.0, 3.0, 5.0};
// Ten frames of 40 targets give 400 true centres behind each table row. The seeds in
// accuracyTables leave room for ten frames per noise level.
constexpr int kFramesPerLevel = 10;

// The values index kOurs and the timing frames and travel as benchmark arguments, so they must
// stay 0 and 1.
enum Kind { Spots = 0, Discs = 1 };

// size is the sigma of a spot or the radius of a disc; the scoring reads only x and y.
struct Truth {
    double x, y, size;
};

// Both images are stored row by row without padding. The OpenCV matrices wrap these buffers
// without copying, so a Frame must outlive them.
struct Frame {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> binary;  // 255 above the threshold
    std::vector<Truth> truth;
};

// 40 targets on an 8 x 5 grid of cells, each at a random point of its cell.
Frame makeFrame(Kind kind, double noise, unsigned seed)
{
    // One engine supplies positions, sizes and noise in turn, so an extra draw anywhere changes
    // everything after it in the frame.
    std::mt19937 engine(seed);
    // Cells are 160 x 204.8 px, so an offset of at most 45 px keeps centres at least 35 px inside
    // their cell and 70 px from each other. The largest targets do not touch, and no found point
    // can match two truths.
    std::uniform_real_distribution<double> u(-45.0, 45.0), sigma(0.8, 3.0), radius(2.0, 8.0);
    std::vector<double> values(static_cast<std::size_t>(kWidth) * kHeight, kBackground);
    Frame f;
    const double cw = kWidth / 8.0, ch = kHeight / 5.0;
    for (int i = 0; i < kTargets; ++i) {
        // Column i % 8, row i / 8. Target 10 is in column 2, row 1, so its cell centre is (400,
        // 307.2) before the offset.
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
    // Noise goes onto the real-valued sum before rounding, so the grey levels are quantised only
    // once.
    spotimages::addNoise(values, noise, engine);
    f.pixels.resize(values.size());
    f.binary.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The clamp keeps the cast to 8 bits defined when noise pushes a value below 0 or above
        // 255.
        f.pixels[i] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(values[i]), 0.0, 255.0));
        // Taken from the rounded pixel with a strict comparison, as cv::threshold does: 60 becomes
        // 0 and 61 becomes 255.
        f.binary[i] = f.pixels[i] > kThreshold ? 255 : 0;
    }
    return f;
}

struct Point {
    double x, y;
};

// Matches each truth to the nearest found point within 1.5 px.
struct Score {
    // Signed sums give the bias and squared distances the RMS. They accumulate over all frames
    // passed to add.
    double sumX = 0, sumY = 0, sum2 = 0;
    int found = 0, total = 0;
    void add(const std::vector<Truth>& truth, const std::vector<Point>& points)
    {
        for (const Truth& t : truth) {
            ++total;
            // The search starts at the squared limit, 2.25, with a strict comparison. An offset of
            // (1.2, 0.5) gives 1.69 and matches; (1.2, 1.0) gives 2.44 and counts as a miss.
            double best = 1.5 * 1.5;
            const Point* match = nullptr;
            for (const Point& p : points) {
                const double d = (p.x - t.x) * (p.x - t.x) + (p.y - t.y) * (p.y - t.y);
                if (d < best) {
                    best = d;
                    match = &p;
                }
            }
            // A missed target raises only total and adds no error.
            if (!match) continue;
            ++found;
            sumX += match->x - t.x;
            sumY += match->y - t.y;
            sum2 += best;
        }
    }
    // The mean runs over matched targets only, so a method that drops its hard targets can show a
    // low RMS; read it beside the found count. It is NAN when nothing matched.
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

// Uses the common threshold, so the labelling behind each model starts from the same foreground as
// the OpenCV methods.
std::unique_ptr<tgt::TargetLocalizer> localizer(const Ours& o)
{
    auto l = std::make_unique<tgt::TargetLocalizer>();
    l->setIntensityThreshold(kThreshold);
    l->setSubPixelMode(o.mode);
    l->setBlurringFactor(o.blurringFactor);
    return l;
}

// The wrapper image lives only for this call, so the centres are copied out before it ends and
// each call sets its own image before scanning.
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

// Accuracy-matched: 16 thresholds from 40 to 190. Speed-matched: the one
// threshold of the binarisation every other method uses.
cv::Ptr<cv::SimpleBlobDetector> blobDetector(bool speedMatched = false)
{
    cv::SimpleBlobDetector::Params p;
    p.minThreshold = speedMatched ? static_cast<float>(kThreshold) : 40;
    // The detector steps while the threshold is below this maximum. 40 to 200 by 10 gives 40, 50,
    // ... 190; 60 to 61 gives the single value 60.
    p.maxThreshold = speedMatched ? static_cast<float>(kThreshold) + 1 : 200;
    p.thresholdStep = 10;
    // The number of thresholds at which a blob must appear. With one threshold it has to be 1, or
    // no blob would be reported.
    p.minRepeatability = speedMatched ? 1 : 2;
    // Centres from different thresholds closer than this are grouped as one blob. Targets are at
    // least 70 px apart, so two of them are not merged.
    p.minDistBetweenBlobs = 5;
    p.filterByColor = true;
    // Selects bright blobs; OpenCV's default looks for dark ones.
    p.blobColor = 255;
    p.filterByArea = true;
    // The default minimum area of 25 px would drop the smallest targets: a disc of radius 1.5
    // covers about 7 px. The largest, radius 8, covers about 201 px, far below the maximum.
    p.minArea = 1;
    p.maxArea = 2000;
    // The shape filters are off because a blob of a few pixels has too coarse an outline for them
    // to judge.
    p.filterByCircularity = false;
    p.filterByInertia = false;
    p.filterByConvexity = false;
    return cv::SimpleBlobDetector::create(p);
}

// Key points hold floats. Near x = 1280 their spacing is about 0.00012 px, so the conversion costs
// at most half of that, well below the errors compared here.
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
    // The two output lists are filled in step, so the same index refers to the same component in
    // both.
    cv::Mat labels, stats, centroids;
    // 8-connectivity joins pixels that touch only at a corner. The returned count includes the
    // background, which is label 0, hence the loop from 1.
    const int n = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8, CV_16U);
    binaryCentres.clear();
    greyCentres.clear();
    for (int i = 1; i < n; ++i) {
        // Components of one or two pixels are left out of both lists.
        if (stats.at<int>(i, cv::CC_STAT_AREA) < 3) continue;
        binaryCentres.push_back({centroids.at<double>(i, 0), centroids.at<double>(i, 1)});
        const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                           stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        // Must be a new matrix for each component: a masked copyTo zeroes the destination only
        // when it allocates it, and the pixels outside the mask have to weigh nothing.
        cv::Mat grey;
        image(box).copyTo(grey, labels(box) == static_cast<std::uint16_t>(i));
        // The false flag keeps the grey levels as weights. The background level of 20 is not
        // subtracted, so it is part of each weight.
        const cv::Moments m = cv::moments(grey, false);
        // The moments are relative to the box, so its corner is added back: a box at 400 with m10
        // / m00 = 3.2 gives 403.2. m00 is positive, as the component's pixels all exceed the
        // threshold.
        greyCentres.push_back({box.x + m.m10 / m.m00, box.y + m.m01 / m.m00});
    }
}

// --- accuracy table ---------------------------------------------------------

void printRow(const std::string& name, const Score& s)
{
    // Prints the mean signed error per axis, or NAN when nothing was matched.
    std::printf("  %-36s bias (%+.4f, %+.4f)  RMS %.4f px  found %d/%d\n", name.c_str(),
                s.found ? s.sumX / s.found : NAN, s.found ? s.sumY / s.found : NAN, s.rms(), s.found,
                s.total);
}

// For each kind and noise level, the methods run on the same ten frames and keep one Score each,
// so a row's differences come from the method and not from the scene.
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
                // Kind 1, noise 5, frame 3 gives seed 153. Noise levels are ten seeds apart, so
                // with more than ten frames per level one level would reuse the frames of the
                // next.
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
            // The reference is the best of the three OpenCV results, chosen anew at each noise
            // level.
            const double better = std::min({sbd.rms(), ccBinary.rms(), ccGrey.rms()});
            for (std::size_t m = 0; m < n; ++m)
                std::printf("  -> %-34s RMS / better OpenCV RMS = %.3f (goal <= 0.5)\n",
                            models[m].name.c_str(), ours[m].rms() / better);
            // The bound per axis is noise * sqrt(2 / pi) / amplitude, whatever the spot's sigma;
            // the leading sqrt(2) combines both axes, as the RMS does. Noise 2 gives about 0.0113
            // px. It follows from the Gaussian shape, so discs have no such line.
            if (kind == Spots)
                std::printf("  (Cramer-Rao bound of an unbiased centre: RMS %.4f px)\n",
                            std::sqrt(2.0) * noise * std::sqrt(2.0 / M_PI) / kAmplitude);
        }
    }
}

// --- disc grid --------------------------------------------------------------
// Discs of one radius per frame, blur 0 or 0.7 px, noise 0 to 5; each cell
// prints, per method, RMS, bias, detection rate, false detections and the
// median time per image (one thread), then a digest of the results. A
// reference that misses a disc or finds one that is not there fails the run.

const double kBlurs[] = {0.0, 0.7};
// The frame seeds use twice the radius as an integer, so radii in steps of 0.5 keep their seeds
// apart.
const double kRadii[] = {1.5, 2.0, 3.0, 5.0, 8.0};
// Five frames of 40 discs make 200 per cell, so one missed disc lowers the detection rate by
// 0.005.
constexpr int kGridFrames = 5;

// Radial profile of the disc of radius r blurred by a Gaussian of sigma
// blur: P(rho) = int_0^r t / s^2 exp(-(rho^2 + t^2) / (2 s^2)) I0(rho t / s^2) dt,
// tabulated every 0.005 px (Simpson, 1000 intervals).
struct BlurredProfile {
    // table[i] holds the profile at distance i * step from the centre, for a disc of height 1.
    double r, blur, step = 0.005;
    std::vector<double> table;
    // sigma must be above 0, as the integrand divides by its square; the unblurred case uses no
    // profile at all.
    BlurredProfile(double radius, double sigma) : r(radius), blur(sigma)
    {
        // The table reaches 6 sigma and 2 px beyond the edge. Radius 8 with blur 0.7 reaches 14.2
        // px, about 2840 steps.
        const int n = static_cast<int>(std::ceil((r + 6.0 * blur + 2.0) / step)) + 2;
        table.resize(static_cast<std::size_t>(n));
        const double s2 = blur * blur;
        const int m = 1000;
        for (int i = 0; i < n; ++i) {
            const double rho = i * step;
            // The Bessel term grows about as fast as the exponential falls. Its argument peaks
            // near 14.2 * 8 / 0.49 = 232 for the present radii and blur; a much smaller blur would
            // push it past about 700, where a double overflows.
            auto f = [&](double t) {
                return t / s2 * std::exp(-(rho * rho + t * t) / (2 * s2)) * std::cyl_bessel_i(0.0, rho * t / s2);
            };
            double sum = f(0.0) + f(r);
            // Simpson's weights: 1 at both ends, 4 at odd and 2 at even points. This needs an even
            // number of intervals.
            for (int j = 1; j < m; ++j) sum += (j % 2 ? 4.0 : 2.0) * f(r * j / m);
            table[static_cast<std::size_t>(i)] = sum * r / m / 3.0;
        }
    }
    // Interpolates linearly between entries: rho = 0.0125 gives u = 2.5, the mean of entries 2 and
    // 3. Past the table the profile is 0. rho must not be negative, as it is turned into an
    // unsigned index.
    double operator()(double rho) const
    {
        const double u = rho / step;
        const auto i = static_cast<std::size_t>(u);
        if (i + 1 >= table.size()) return 0.0;
        const double w = u - static_cast<double>(i);
        return table[i] * (1.0 - w) + table[i + 1] * w;
    }
};

// Adds the disc, blurred or not, averaged over each pixel: exact areas
// without blur; with blur, s x s point samples of the profile per pixel, s
// doubling from 4 until the rendered area is within 1e-4 of pi r^2 (at most
// 64). Returns the relative area error.
double addBlurredDisc(std::vector<double>& values, double cx, double cy, const BlurredProfile* profile,
                      double r)
{
    if (profile == nullptr) {
        spotimages::addDisc(values, kWidth, kHeight, cx, cy, r, kAmplitude);
        return 0.0;
    }
    // The extra pixel makes room for the fractional part of the centre. Radius 3 with blur 0.7
    // gives half = 9, a window of 19 x 19 pixels.
    const int half = static_cast<int>(std::ceil(r + 6.0 * profile->blur)) + 1;
    const int x0 = static_cast<int>(std::floor(cx)) - half, y0 = static_cast<int>(std::floor(cy)) - half;
    const int n = 2 * half + 1;
    std::vector<double> pix(static_cast<std::size_t>(n) * n);
    double error = 1.0;
    // error starts at 1 so that at least one pass runs. Each pass refills the whole window, so the
    // finest one stands. After 64 samples per side the loop ends even if the limit is not met, and
    // the caller sees the remaining error.
    for (int s = 4; s <= 64 && error > 1e-4; s *= 2) {
        double area = 0.0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                double a = 0.0;
                for (int v = 0; v < s; ++v)
                    for (int u = 0; u < s; ++u) {
                        // Pixel centres lie on whole coordinates, so a pixel spans half a unit to
                        // each side. With s = 4 the samples sit at -0.375, -0.125, 0.125 and 0.375
                        // from its centre.
                        const double x = x0 + i - 0.5 + (u + 0.5) / s, y = y0 + j - 0.5 + (v + 0.5) / s;
                        a += (*profile)(std::hypot(x - cx, y - cy));
                    }
                pix[static_cast<std::size_t>(j) * n + i] = a / (s * s);
                area += a / (s * s);
            }
        // Blurring keeps the area of a disc of height 1, so the sum of the window should equal pi
        // r^2.
        error = std::abs(area - M_PI * r * r) / (M_PI * r * r);
    }
    // Clipping to the frame happens only here, after the area check, so a disc reaching over the
    // border would not look like a rendering error.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int x = x0 + i, y = y0 + j;
            if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
                values[static_cast<std::size_t>(y) * kWidth + x] += kAmplitude * pix[static_cast<std::size_t>(j) * n + i];
        }
    return error;
}

// The frame before noise and rounding. Rendering blurred discs is costly, so one clean frame
// serves all five noise levels.
struct CleanFrame {
    std::vector<double> values;
    std::vector<Truth> truth;
};

// Uses the cell layout of makeFrame with one radius for all discs. areaError is a running maximum
// owned by the caller: it is raised here and not reset.
CleanFrame makeCleanDiscFrame(double radius, const BlurredProfile* profile, unsigned seed, double& areaError)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> u(-45.0, 45.0);
    CleanFrame c;
    c.values.assign(static_cast<std::size_t>(kWidth) * kHeight, kBackground);
    const double cw = kWidth / 8.0, ch = kHeight / 5.0;
    for (int i = 0; i < kTargets; ++i) {
        const double x = (i % 8 + 0.5) * cw + u(engine), y = (i / 8 + 0.5) * ch + u(engine);
        areaError = std::max(areaError, addBlurredDisc(c.values, x, y, profile, radius));
        c.truth.push_back({x, y, radius});
    }
    return c;
}

// Works on a copy of the values, so the clean frame can be used again. The noise has its own seed,
// independent of the disc positions.
Frame withNoise(const CleanFrame& c, double noise, unsigned seed)
{
    std::mt19937 engine(seed);
    std::vector<double> values = c.values;
    spotimages::addNoise(values, noise, engine);
    Frame f;
    f.truth = c.truth;
    f.pixels.resize(values.size());
    f.binary.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        f.pixels[i] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(values[i]), 0.0, 255.0));
        f.binary[i] = f.pixels[i] > kThreshold ? 255 : 0;
    }
    return f;
}

// Components (CV_16U labels) of the binarised frame, each with cv::moments
// of its grey levels and the median-background centroid: the grey levels of
// its box grown by 2 px minus the median of the one-pixel ring around that
// box, negatives dropped.
void runReferences(const cv::Mat& image, const cv::Mat& binary, std::vector<Point>& moments,
                   std::vector<Point>& medianBackground)
{
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8, CV_16U);
    moments.clear();
    medianBackground.clear();
    const cv::Rect frame(0, 0, image.cols, image.rows);
    std::vector<std::uint8_t> ring;
    for (int i = 1; i < n; ++i) {
        if (stats.at<int>(i, cv::CC_STAT_AREA) < 3) continue;
        const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                           stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        cv::Mat grey;
        // The fresh matrix is zeroed when allocated, so pixels of other components in the box get
        // no weight.
        image(box).copyTo(grey, labels(box) == i);
        const cv::Moments m = cv::moments(grey, false);
        moments.push_back({box.x + m.m10 / m.m00, box.y + m.m01 / m.m00});

        // Intersecting with the frame keeps both boxes inside the image. A 10 x 10 box grows to 14
        // x 14 and its outer box to 16 x 16, so the ring has 256 - 196 = 60 pixels; at a border it
        // loses a side.
        const cv::Rect grown = cv::Rect(box.x - 2, box.y - 2, box.width + 4, box.height + 4) & frame;
        const cv::Rect outer = cv::Rect(grown.x - 1, grown.y - 1, grown.width + 2, grown.height + 2) & frame;
        ring.clear();
        for (int y = outer.y; y < outer.y + outer.height; ++y)
            for (int x = outer.x; x < outer.x + outer.width; ++x)
                if (!grown.contains(cv::Point(x, y))) ring.push_back(image.at<std::uint8_t>(y, x));
        double background = 0.0;
        if (!ring.empty()) {
            // Partial sorting is enough for a median. For an even count this takes the upper of
            // the two middle values, for 60 pixels the one at index 30.
            std::nth_element(ring.begin(), ring.begin() + ring.size() / 2, ring.end());
            background = ring[ring.size() / 2];
        }
        cv::Mat f;
        // No label mask is applied here, so the soft edge below the threshold, which the moments
        // above leave out, contributes to the centre. Floats hold the negative differences until
        // the next step drops them.
        image(grown).convertTo(f, CV_32F, 1.0, -background);
        cv::threshold(f, f, 0.0, 0.0, cv::THRESH_TOZERO);
        const cv::Moments mb = cv::moments(f, false);
        medianBackground.push_back({grown.x + mb.m10 / mb.m00, grown.y + mb.m01 / mb.m00});
    }
}

// Gathers the results of one method over the frames of one grid cell, with one time per frame.
struct Cell {
    Score score;
    int falseDetections = 0;
    std::vector<double> ms;
    void add(const std::vector<Truth>& truth, const std::vector<Point>& points, double t)
    {
        const int before = score.found;
        score.add(truth, points);
        // Points that matched no disc count as false, and so does a second point on a disc already
        // matched. With 42 points and 39 new matches, 3 are false and one of the 40 discs is
        // missed.
        falseDetections += static_cast<int>(points.size()) - (score.found - before);
        ms.push_back(t);
    }
    double rate() const { return score.total ? static_cast<double>(score.found) / score.total : NAN; }
    // Works on a copy, since nth_element reorders its input. With five frames it returns the third
    // smallest time.
    double medianMs() const
    {
        std::vector<double> v = ms;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v.empty() ? NAN : v[v.size() / 2];
    }
};

// Wall time of a single call, including whatever the callable allocates or copies.
template <class F>
double timed(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// FNV-1a over the centres, rounded to 1e-9 px.
void digestPoints(std::uint64_t& h, const std::vector<Point>& points)
{
    // The result depends on the order of the points as well as their values, so the same centres
    // listed differently give another digest.
    for (const Point& p : points)
        for (double v : {p.x, p.y}) {
            // Rounding removes differences in the last bits. The largest coordinate, about 1280,
            // becomes 1.28e12, which fits easily in 64 bits.
            const auto q = static_cast<std::int64_t>(std::llround(v * 1e9));
            // Bytes are taken by shifting, lowest first, so the digest does not depend on the
            // machine's byte order.
            for (int b = 0; b < 8; ++b) {
                h ^= static_cast<std::uint64_t>(q >> (8 * b)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
}

// Entry 0 must stay Gauss-Canny: the goals, the false detection count and the first digest in
// discGrid all read index 0.
const std::vector<Ours> kGridOurs = {
    {"GaussCanny (adaptive)", tgt::GaussCannySubPixel, 1.0},
    {"Gauss (alpha 1.2)", tgt::GaussSubPixel, 1.2},
    {"Gauss (alpha 6)", tgt::GaussSubPixel, 6.0},
    {"TanhDist (sigma 0.01)", tgt::TanhDistSubPixel, 0.01},
    {"TanhDist (sigma 0.5)", tgt::TanhDistSubPixel, 0.5},
};

// False when a reference missed a disc or found one that is not there.
bool discGrid()
{
    std::printf("\nDisc grid: 40 discs of one radius per frame, %d frames per cell, background %.0f, "
                "step %.0f, threshold %.0f; SimpleBlobDetector accuracy-matched = 16 thresholds 40..190, "
                "speed-matched = one threshold at %.0f; components with CV_16U labels\n",
                kGridFrames, kBackground, kAmplitude, kThreshold, kThreshold);
    const std::size_t nOurs = kGridOurs.size();
    // The order must match the refs indices filled below. Entry 3, the median-background centroid,
    // is the one the goals are measured against.
    const std::vector<std::string> refNames = {"SimpleBlobDetector (16 thresholds)",
                                               "SimpleBlobDetector (1 threshold)", "components + cv::moments",
                                               "median-background centroid"};
    std::vector<std::unique_ptr<tgt::TargetLocalizer>> localizers;
    for (const Ours& o : kGridOurs) localizers.push_back(localizer(o));
    // The same models with the RMS and standard-deviation checks opened, to
    // tell which check drops a fit.
    std::vector<std::unique_ptr<tgt::TargetLocalizer>> open;
    for (const Ours& o : kGridOurs) {
        open.push_back(localizer(o));
        open.back()->setRMSThreshold(1e9);
        open.back()->setStdThreshold(1e9);
    }
    auto sbdAcc = blobDetector(false), sbdSpeed = blobDetector(true);
    std::uint64_t digest = 1469598103934665603ull;
    std::uint64_t modelsDigest = digest;  // every model's centres, to compare two builds
    int goalFails = 0, rateFails = 0, falseFails = 0, refFails = 0;
    // Each worst value starts at its best end: 0 for those raised by max, 1 for the rate, which is
    // lowered by min.
    double worstRatio = 0.0, worstSmallRatio = 0.0, worstNoiseFree = 0.0, worstRate = 1.0, worstArea = 0.0;
    // Two blurs, five radii and five noise levels make 50 cells.
    for (double blur : kBlurs)
        for (double radius : kRadii) {
            // Stays null without blur, which tells addBlurredDisc to use exact pixel areas.
            std::unique_ptr<BlurredProfile> profile;
            if (blur > 0.0) profile = std::make_unique<BlurredProfile>(radius, blur);
            std::vector<CleanFrame> clean;
            // Radius 1.5, blur 0.7 and frame 2 give seed 1000 + 300 + 70 + 2 = 1372, so each
            // combination has its own disc positions.
            for (int k = 0; k < kGridFrames; ++k)
                clean.push_back(makeCleanDiscFrame(radius, profile.get(),
                                                   1000u + 100u * static_cast<unsigned>(radius * 2) +
                                                       10u * static_cast<unsigned>(blur * 10) + static_cast<unsigned>(k),
                                                   worstArea));
            for (double noise : kNoises) {
                std::vector<Cell> ours(nOurs), opened(nOurs), refs(refNames.size());
                for (int k = 0; k < kGridFrames; ++k) {
                    // The seed depends on noise level and frame only, so cells that differ just in
                    // blur or radius start from the same noise seed.
                    Frame f = withNoise(clean[static_cast<std::size_t>(k)], noise,
                                        77u + 10u * static_cast<unsigned>(noise) + static_cast<unsigned>(k));
                    for (std::size_t m = 0; m < nOurs; ++m) {
                        std::vector<Point> p;
                        // The time covers the whole run: wrapping the image, scanning and copying
                        // the centres out.
                        const double t = timed([&] { p = runOurs(*localizers[m], f); });
                        ours[m].add(f.truth, p, t);
                        if (m == 0) digestPoints(digest, p);
                        digestPoints(modelsDigest, p);
                        // The opened models run on the same frame but are not timed; the zero only
                        // fills the slot.
                        opened[m].add(f.truth, runOurs(*open[m], f), 0.0);
                    }
                    const cv::Mat image(kHeight, kWidth, CV_8U, f.pixels.data());
                    std::vector<Point> p, q;
                    double t = timed([&] { p = runBlobDetector(*sbdAcc, f); });
                    refs[0].add(f.truth, p, t);
                    t = timed([&] { p = runBlobDetector(*sbdSpeed, f); });
                    refs[1].add(f.truth, p, t);
                    cv::Mat binary;
                    // Thresholding is inside the timing, because the other methods also start from
                    // the grey frame.
                    t = timed([&] {
                        cv::threshold(image, binary, kThreshold, 255, cv::THRESH_BINARY);
                        runReferences(image, binary, p, q);
                    });
                    // Both component references come out of one call, so they share one time,
                    // which covers the work of both.
                    refs[2].add(f.truth, p, t);
                    refs[3].add(f.truth, q, t);
                }
                std::printf(" blur %.1f radius %.1f noise %.0f\n", blur, radius, noise);
                auto row = [](const std::string& name, const Cell& c) {
                    const Score& s = c.score;
                    std::printf("  %-36s RMS %.4f  bias (%+.4f, %+.4f)  rate %.3f  false %d  %.2f ms\n",
                                name.c_str(), s.rms(), s.found ? s.sumX / s.found : NAN,
                                s.found ? s.sumY / s.found : NAN, c.rate(), c.falseDetections, c.medianMs());
                };
                for (std::size_t m = 0; m < nOurs; ++m) {
                    row(kGridOurs[m].name, ours[m]);
                    // A higher rate with the checks opened shows that discs were located but their
                    // fits were then dropped by the RMS or deviation limit.
                    if (opened[m].rate() > ours[m].rate())
                        std::printf("    (checks opened: rate %.3f, RMS %.4f)\n", opened[m].rate(),
                                    opened[m].score.rms());
                    // Counted for every model. 198 of 200 discs gives exactly 0.99 and passes; 197
                    // does not.
                    if (ours[m].rate() < 0.99) ++rateFails;
                    worstRate = std::min(worstRate, ours[m].rate());
                }
                for (std::size_t r = 0; r < refs.size(); ++r) {
                    row(refNames[r], refs[r]);
                    // A reference that misses discs would make the RMS comparison meaningless, so
                    // it must find each disc and nothing else. This is what decides the return
                    // value.
                    if (refs[r].rate() < 1.0 || refs[r].falseDetections > 0) {
                        std::printf("    REFERENCE FAILED: %s did not find the %d discs alone\n",
                                    refNames[r].c_str(), refs[r].score.total);
                        ++refFails;
                    }
                }
                // Each RMS covers the discs its own method found, so the ratio should be read
                // together with the rates.
                const double ratio = ours[0].score.rms() / refs[3].score.rms();
                const bool small = noise >= 2.0 && radius <= 3.0;
                // Written as negated comparisons so that a NAN ratio, from a method that found
                // nothing, counts as a failure. Noise 2 at radius 3 has to reach 0.5; noise 1 at
                // the same radius only 1.0.
                bool fail = !(ratio <= 1.0) || (small && !(ratio <= 0.5));
                // Without noise an absolute limit applies as well. Radius 1.5 is exempt from it.
                if (noise == 0.0 && radius >= 2.0) {
                    worstNoiseFree = std::max(worstNoiseFree, ours[0].score.rms());
                    if (!(ours[0].score.rms() <= 0.003)) fail = true;
                }
                if (ours[0].falseDetections > 0) ++falseFails;
                worstRatio = std::max(worstRatio, ratio);
                if (small) worstSmallRatio = std::max(worstSmallRatio, ratio);
                goalFails += fail;
                std::printf(
                    "  -> GaussCanny RMS / median-background centroid RMS = %.3f (goal <= %s)%s\n",
                    ratio, small ? "0.5" : "1.0",
                    fail ? "  NOT MET (docs/target-accuracy.md says why)" : "");
            }
        }
    std::printf("\nDigest: GaussCanny cells not meeting the RMS goals %d of %zu; worst RMS ratio to the "
                "median-background centroid %.3f (goal 1.0), worst where noise >= 2 and radius <= 3 %.3f "
                "(goal 0.5); worst noise-free RMS at radius >= 2 %.4f px (goal 0.003); cells with false "
                "detections %d; model cells with detection rate < 0.99: %d (worst %.3f); largest relative "
                "area error of the renderer %.2g; centres digest %016llx\n",
                goalFails, std::size(kBlurs) * std::size(kRadii) * std::size(kNoises), worstRatio, worstSmallRatio,
                worstNoiseFree, falseFails, rateFails, worstRate, worstArea,
                static_cast<unsigned long long>(digest));
    std::printf("Centres digest of every model above: %016llx\n", static_cast<unsigned long long>(modelsDigest));
    // Gauss-Canny's limits on noisy small and large discs are the model's own.
    const char* const why = "docs/target-accuracy.md";
    // The document's name is passed along only when the goal is missed.
    benchgoal::atMost("GaussCanny RMS / centroid RMS, worst cell", worstRatio, 1.0, 3, "",
                      worstRatio <= 1.0 ? "" : why);
    benchgoal::atMost("  the same where noise >= 2 and radius <= 3", worstSmallRatio, 0.5, 3, "",
                      worstSmallRatio <= 0.5 ? "" : why);
    benchgoal::atMost("GaussCanny noise-free RMS at radius >= 2", worstNoiseFree, 0.003, 4, "px");
    benchgoal::row("GaussCanny cells with false detections", std::to_string(falseFails), "0",
                   falseFails == 0);
    if (refFails > 0) std::printf("REFERENCE FAILED in %d reference cells\n", refFails);
    // Only the references decide the result; missed accuracy goals of the models are reported
    // above but do not change it.
    return refFails == 0;
}

// --- timed ------------------------------------------------------------------

Frame& timingFrame(Kind kind)
{
    // Both frames are built on the first call. The benchmarks call this before their loops, so the
    // rendering is not timed. The order of the two entries must follow Kind.
    static Frame frames[2] = {makeFrame(Spots, 2.0, 7), makeFrame(Discs, 2.0, 8)};
    return frames[kind];
}

void BM_LabelOurs(benchmark::State& state)
{
    Frame& f = timingFrame(Spots);
    const bool binarised = state.range(0) != 0;
    IImage image(binarised ? f.binary.data() : f.pixels.data(), ISize(kWidth, kHeight), IDataType::UChar);
    ISeqLabelImg label(&image);
    // 127 separates the 0 and 255 of the binarised frame, so both variants label the same
    // foreground.
    label.intensityThreshold = binarised ? 127.0 : kThreshold;
    // 16-bit labels, as in the CV_16U variant of the OpenCV benchmark.
    label.setDataType(IDataType::UShort);
    int n = 0;
    for (auto _ : state) {
        // The frame does not change between iterations, so the operator is marked altered before
        // each count is asked for.
        label.setAltered(1);
        n = label.getNumberOfObjects();
        benchmark::DoNotOptimize(n);
    }
    state.counters["blobs"] = n;
}

// The argument here selects the label type, 0 for CV_32S and 1 for CV_16U, not the input frame as
// in BM_LabelOurs. The input is already binarised.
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
    // OpenCV counts the background as a label; subtracting it makes the counter comparable with
    // ours.
    state.counters["blobs"] = n - 1;
}

// Starts from the grey frame, so it is the counterpart of our labelling on grey input, which
// applies the threshold itself.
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

// The first argument is the Kind, the second an index into kOurs for that kind: 0 to 2 for spots,
// 0 or 1 for discs. The index is not checked.
void BM_LabelAndRefineOurs(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    const Ours& o = kOurs[kind][static_cast<std::size_t>(state.range(1))];
    Frame& f = timingFrame(kind);
    auto l = localizer(o);
    IImage image(f.pixels.data(), ISize(kWidth, kHeight), IDataType::UChar);
    l->setImage(&image);
    for (auto _ : state) {
        // The image is set once, outside the loop, so the labelling is marked altered before each
        // scan to have it count as new input.
        l->getBinLabelOp()->setAltered(1);
        l->scan();
    }
    state.counters["targets"] = static_cast<double>(l->getTargets().size());
    state.SetLabel(o.name);
}

// Times the accuracy-matched detector with its 16 thresholds, including the copy of the key points
// into a new list.
void BM_SimpleBlobDetector(benchmark::State& state)
{
    Frame& f = timingFrame(static_cast<Kind>(state.range(0)));
    auto d = blobDetector();
    std::vector<Point> points;
    for (auto _ : state) points = runBlobDetector(*d, f);
    state.counters["targets"] = static_cast<double>(points.size());
}

// runComponents fills both lists, so the time includes the binary centroids as well as the grey
// moments.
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
    // Set before anything runs, so it holds for the timings and the tables alike.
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
    // One Args line for each entry of kOurs for spots; a model added there is timed only if it
    // gets a line here too.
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
    // --no_accuracy skips the accuracy tables (for profiling the timed part),
    // as a smoke run does.
    bool tables = !benchsmoke::on();
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--no_accuracy") {
            tables = false;
            // Closes the gap by moving the later arguments down, so the flag is gone before the
            // remaining ones are parsed. Only its first occurrence is removed.
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    benchsmoke::initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (tables) {
        accuracyTables();
        // The grid's verdict is the only one that reaches the exit code; accuracyTables just
        // prints.
        if (!discGrid()) return 1;
    }
    return 0;
}
