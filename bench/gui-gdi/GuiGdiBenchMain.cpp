// The main of the GUI stand-ins' benchmarks: loggers at WARN, an offscreen
// QApplication for the windows.

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <QApplication>

#include <cstdlib>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"

int main(int argc, char** argv)
{
    log4cplus::Initializer logging;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchsmoke::initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchgoal::Collector runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    // The goals of the benchmarks this main runs (gui-gdi's and image-preview's).
    benchgoal::ratioAtMost("SwapBuffers / glReadPixels", runs.ms("BM_SwapBuffers"),
                           runs.ms("BM_GlReadPixelsReference"), 1.3);
    benchgoal::ratioAtMost("grey-level mean / cv::mean", runs.ms("BM_GreyLevelMean"),
                           runs.ms("BM_CvMean"), 1.5);
    benchgoal::ratioAtMost("visible pair / cv::mean and drawImage", runs.ms("BM_VisiblePair"),
                           runs.ms("BM_CvMeanAndDrawImageReference"), 2.0);
    benchmark::Shutdown();
    return 0;
}
