// The image preview in visible mode on two 1280 x 1024 samples. Goals: the
// grey-level mean within 1.5 times cv::mean of the same buffer; a whole
// visible pair within 2 times cv::mean of both buffers plus a QPainter
// drawImage of both (Indexed8, same colour table) into windows of the
// preview's size. Both pair benchmarks count the CPU time of the whole
// process (every thread: Qt spreads its drawImage over a pool) beside the
// wall time. The main is the GUI benchmarks' (offscreen).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <boost/make_shared.hpp>
#include <cstring>
#include <memory>
#include <opencv2/core.hpp>

#include "acquisition/grabmaster/GrabParams.h"
#include "cameras/ImageSample.h"
#include "detection/CameraAdaptation.h"
#include "detection/OmbrelDetection.h"
#include "detection/VolumeChecker.h"
#include "frame/OmbrelMonitor.h"
#include "platform/mfc/Gui.h"
#include "platform/pixops/IImage.h"
#include "server/conductor/modules/ImagePreview.h"
#include "server/conductor/modules/ImagePreviewCameraParams.h"
#include "settings/ImagePreviewSettings.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RFDetectorSettings.h"
#include "testing/VideoHub.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
// The preview's windows on a 1920-pixel work area with 300 pixels left free.
constexpr int kWndWidth = 810;
constexpr int kWndHeight = 763;

std::unique_ptr<ImageSample> cameraSample(int seed)
{
    std::unique_ptr<ImageSample> s(new ImageSample);
    auto* image = new IImage(ISize(kWidth, kHeight), IDataType::UChar);
    auto* px = static_cast<unsigned char*>(image->getData());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            px[static_cast<std::size_t>(y) * kWidth + x] =
                static_cast<unsigned char>((x ^ y) + y / 4 + seed);
    s->setImage(image);
    return s;
}

void BM_GreyLevelMean(benchmark::State& state)
{
    const auto s = cameraSample(0);
    double mean = 0.0;
    for (auto _ : state) {
        oapm::ImagePreviewCameraParams::greyLevelMean(*s, mean);
        benchmark::DoNotOptimize(mean);
    }
}
BENCHMARK(BM_GreyLevelMean)->Unit(benchmark::kMicrosecond);

void BM_CvMean(benchmark::State& state)
{
    const auto s = cameraSample(0);
    const cv::Mat m(kHeight, kWidth, CV_8UC1, s->getImage()->getData());
    for (auto _ : state) benchmark::DoNotOptimize(cv::mean(m)[0]);
}
BENCHMARK(BM_CvMean)->Unit(benchmark::kMicrosecond);

// One visible pair through onImages: the simulated FlyCapture cameras use
// their automatic exposure, so the two means and adaptations are run beside
// it, as a pair without automatic exposure runs them.
void BM_VisiblePair(benchmark::State& state)
{
    testsupport::VideoHubThread video;
    OmbrelMonitor::getInstance().setSensorStatus(StatusData::SensorStatus(13), 0.0);
    VolumeChecker volume;
    CameraAdaptation cam0, cam1;
    OmbrelDetection engine(volume, cam0, cam1, false);
    std::set<std::string> names;
    boost::shared_ptr<StiffsetDB> db;
    ImagePreviewSettings grey;
    auto preview = boost::make_shared<oapm::ImagePreview>(
        video->hub, engine, volume, names, db, ProbeDetectorSettings(), RFDetectorSettings(), grey,
        "ImagePreviewBench", "1.1", nullptr);
    preview->onVisible(300);
    mfc::processGuiEvents();
    const auto a = cameraSample(0), b = cameraSample(7);
    const std::uint32_t shutter = preview->cameraParams()._uiShutterVisible;
    for (const auto* s : {a.get(), b.get()}) const_cast<ImageSample*>(s)->setShutter(shutter);
    a->setGain(preview->cameraParams()._camParams[0].lGainVisible);
    b->setGain(preview->cameraParams()._camParams[1].lGainVisible);
    grabMaster::GrabParams gp;
    oapm::ImagePreviewCameraParams rules;
    rules.init(grey);
    for (auto _ : state) {
        preview->onImages(gp, *a, *b);
        for (const auto* s : {b.get(), a.get()}) {
            double mean = 0.0;
            oapm::ImagePreviewCameraParams::greyLevelMean(*s, mean);
            unsigned short shutterOut = 0;
            long gainOut = 0;
            rules.adaptShutterAndGain(mean, 1000, 20, 0.0, 3200, 1, 300, 600, 0, shutterOut, gainOut);
            benchmark::DoNotOptimize(shutterOut);
        }
    }
    preview->clearCB(false);
}
BENCHMARK(BM_VisiblePair)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_CvMeanAndDrawImageReference(benchmark::State& state)
{
    const auto a = cameraSample(0), b = cameraSample(7);
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i) table[i] = qRgb(i, i, i);
    QImage target(kWndWidth, kWndHeight, QImage::Format_RGB32);
    const double zoom = static_cast<double>(kWndWidth) / kWidth;
    const QRect area(0, 0, kWndWidth, static_cast<int>(kHeight * zoom));
    for (auto _ : state) {
        for (const auto* s : {b.get(), a.get()}) {
            const cv::Mat m(kHeight, kWidth, CV_8UC1, s->getImage()->getData());
            benchmark::DoNotOptimize(cv::mean(m)[0]);
            QImage image(static_cast<const uchar*>(s->getImage()->getData()), kWidth, kHeight,
                         kWidth, QImage::Format_Indexed8);
            image.setColorTable(table);
            QPainter p(&target);
            p.drawImage(area, image);
            p.end();
            benchmark::DoNotOptimize(target.constBits());
        }
    }
}
BENCHMARK(BM_CvMeanAndDrawImageReference)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
