// One camera frame through the viewer: setImg of a 1280 x 1024 image,
// fitImgToWnd(true) and one paint of a 640 x 512 viewer with 20 circle
// overlays. Reference: QPainter drawImage of the same image as an indexed
// QImage with the same 256-entry colour table, scaled to the same rectangle,
// then 20 drawEllipse calls. Goal: at most 1.5 times the reference.
#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <vector>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "platform/mfc/Gui.h"
#include "ui/components/picturescope/PictureScope.h"
#include "ui/components/picturescope/Shapes2D.h"

namespace {

// Times two ways of drawing the same synthetic grey frame with circles on top, and compares their
// times. Both benchmarks build their pixels and fixed data before the timed loop, so an iteration
// holds only the per-frame work. main creates the application object first, runs both through a
// collector, then looks their times up by function name to form the ratio.
constexpr int kImageWidth = 1280;
constexpr int kImageHeight = 1024;
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 512;
constexpr int kCircles = 20;

// Rows follow each other without padding. The sum is cut to its low 8 bits: x = 300, y = 100 gives
// 328 + 25 = 353, stored as 97.
std::vector<unsigned char> cameraPixels()
{
    std::vector<unsigned char> bits(static_cast<std::size_t>(kImageWidth) * kImageHeight);
    for (int y = 0; y < kImageHeight; ++y)
        for (int x = 0; x < kImageWidth; ++x)
            bits[static_cast<std::size_t>(y) * kImageWidth + x] = static_cast<unsigned char>((x ^ y) + y / 4);
    return bits;
}

void BM_PictureScopeFrame(benchmark::State& state)
{
    const std::vector<unsigned char> bits = cameraPixels();
    imgv::PictureScope viewer;
    viewer.create(nullptr, 0, 0, kWindowWidth, kWindowHeight, win::WS_POPUP | win::WS_VISIBLE);
    for (unsigned int i = 0; i < kCircles; ++i) {
        auto* c = new imgv::Circle2D(i);
        // The last circle, i = 19, lands at (1105, 952), still inside the 1280 x 1024 image.
        c->setPos(60.0 + 55 * i, 40.0 + 48 * i);
        c->setRadius(12);
        c->setColor(imgv::Entity2D::GREEN);
        viewer.addEntity(TCountedPtr<imgv::Entity2D>(c));
    }
    // Handles events pending from the window's creation here, so that the first timed frame does
    // not pay for them.
    mfc::processGuiEvents();
    for (auto _ : state) {
        viewer.setImg(bits.data(), kImageWidth, kImageHeight);
        viewer.fitImgToWnd(true);
        win::UpdateWindow(viewer.getHwnd());
    }
}
BENCHMARK(BM_PictureScopeFrame)->Unit(benchmark::kMillisecond);

void BM_QPainterIndexedReference(benchmark::State& state)
{
    const std::vector<unsigned char> bits = cameraPixels();
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i) table[i] = qRgb(i, i, i);
    QImage target(kWindowWidth, kWindowHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        // QImage wraps the buffer without copying it, so bits must outlive image. The explicit
        // stride of 1280 bytes matches the unpadded rows.
        QImage image(bits.data(), kImageWidth, kImageHeight, kImageWidth, QImage::Format_Indexed8);
        image.setColorTable(table);
        QPainter p(&target);
        p.drawImage(QRect(0, 0, kWindowWidth, kWindowHeight), image);
        p.setPen(QColor(0, 255, 0));
        p.setBrush(Qt::NoBrush);
        // Image coordinates at half scale, with the x step of 27.5 cut to 27: the last centre is
        // (543, 476), radius 6 for 12.
        for (int i = 0; i < kCircles; ++i) p.drawEllipse(QPoint(30 + 27 * i, 20 + 24 * i), 6, 6);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_QPainterIndexedReference)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer logging;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The platform plugin is chosen during this construction, so the variable must be set before
    // it; the 0 keeps a value the caller has already set.
    QApplication app(argc, argv);
    benchsmoke::initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchgoal::Collector runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    // The names must match the registered benchmark functions, or the lookup has no run to find.
    benchgoal::ratioAtMost("viewer frame / QPainter reference", runs.ms("BM_PictureScopeFrame"),
                           runs.ms("BM_QPainterIndexedReference"), 1.5);
    benchmark::Shutdown();
    return 0;
}
