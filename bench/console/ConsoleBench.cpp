// Four threads write 20 000 lines of 80 characters each; the time runs until
// the last line is in the edit control, while the GUI thread runs its loop
// (one window message dispatched a pass, then Qt's events).
// Ours: std::cout into the console window (stream buffers, edit log, the
// edit control, the window's line metrics and scroll bars).
// Reference: the same threads hand their lines to the GUI thread in blocks
// (one queued call per pending block); each block is joined and appended to a
// QPlainTextEdit in one call (undo off), its best form: appending line by
// line was tried and is about 20 times slower.
// longestLoopPassUs: the longest single pass of the GUI loop.

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <QApplication>
#include <QMetaObject>
#include <QPlainTextEdit>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSmoke.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/Windows.h"
#include "ui/components/tools/LogDlg.h"
#include "ui/components/tools/ToolsLibrary.h"

namespace {

constexpr int kWriters = 4;
constexpr int kLines = 20000;
constexpr int kWidth = 80;

using BenchClock = std::chrono::steady_clock;

std::string lineOf(int writer, int n)
{
    std::string s = std::to_string(writer) + ":" + std::to_string(n) + " ";
    s.resize(kWidth, static_cast<char>('a' + writer));
    return s;
}

// The longest single pass of the GUI loop, in microseconds.
void noteGap(BenchClock::time_point from, double* longest)
{
    const double us = std::chrono::duration<double, std::micro>(BenchClock::now() - from).count();
    *longest = std::max(*longest, us);
}

void BM_ConsoleThroughCout(benchmark::State& state)
{
    LogDlg dlg(uitools::moduleInstance(), -16);
    dlg.showIt(true);
    const std::size_t expected = static_cast<std::size_t>(kWriters) * kLines * (kWidth + 2);
    double longest = 0;
    for (auto _ : state) {
        dlg.clean();
        dlg.startLog();
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([w] {
                for (int n = 0; n < kLines; ++n) std::cout << lineOf(w, n) << '\n';
                std::cout.flush();
            });
        // The programs' loop: one message dispatched a pass, and Qt's events.
        while (static_cast<std::size_t>(GetWindowTextLength(dlg.editWindow())) < expected) {
            MSG msg;
            for (;;) {
                const auto from = BenchClock::now();
                if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) break;
                TranslateMessage(&msg);
                DispatchMessage(&msg);
                noteGap(from, &longest);
            }
            const auto from = BenchClock::now();
            QCoreApplication::processEvents();
            noteGap(from, &longest);
        }
        for (auto& t : writers) t.join();
        dlg.stopLog();
    }
    state.counters["longestLoopPassUs"] = longest;
}

void BM_ReferenceBatchedPlainTextEdit(benchmark::State& state)
{
    QPlainTextEdit edit;
    edit.setUndoRedoEnabled(false);
    edit.show();
    double longest = 0;
    for (auto _ : state) {
        edit.clear();
        std::mutex mutex;
        std::vector<std::string> pending;
        std::atomic<int> appended{0};
        auto flush = [&] {
            std::vector<std::string> block;
            {
                std::lock_guard<std::mutex> lock(mutex);
                block.swap(pending);
            }
            if (block.empty()) return;
            std::string joined;
            joined.reserve(block.size() * (kWidth + 1));
            for (const std::string& s : block) {
                if (!joined.empty()) joined += '\n';
                joined += s;
            }
            edit.appendPlainText(QString::fromStdString(joined));
            appended += static_cast<int>(block.size());
        };
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([&, w] {
                for (int n = 0; n < kLines; ++n) {
                    bool first;
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        first = pending.empty();
                        pending.push_back(lineOf(w, n));
                    }
                    if (first) QMetaObject::invokeMethod(&edit, flush, Qt::QueuedConnection);
                }
            });
        while (appended.load() < kWriters * kLines) {
            const auto from = BenchClock::now();
            QCoreApplication::processEvents();
            noteGap(from, &longest);
        }
        for (auto& t : writers) t.join();
    }
    state.counters["longestLoopPassUs"] = longest;
}

}  // namespace

BENCHMARK(BM_ConsoleThroughCout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReferenceBatchedPlainTextEdit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    log4cplus::Initializer logging;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchsmoke::initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
