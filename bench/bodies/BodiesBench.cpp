// Time per frame of the identification of one rigid body among triangulated
// points: the distance identifier (loads and search) and the identification
// refiner (poses, normals, choice), as the localizer runs them every frame.
// Each case times 1000 seeded frames, with hidden targets and stray points,
// and reports the worst frame and the mean. Goal: one body among 30 points
// within a tenth of a 60 Hz frame period, 1.67 ms.
#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "bodies/stiffset/IdentificationRefiner.h"
#include "bodies/stiffset/Identifier.h"
#include "bodies/stiffset/Stiffset.h"
#include "testing/RigidBodyScenes.h"

namespace {

using Bodies = std::vector<boost::shared_ptr<Rb::Stiffset>>;

const int kFrames = benchsmoke::pick(1000, 20);
constexpr int kBodies = 4;          // frames shared out over this many bodies
constexpr double kThreshold = 0.5;  // identifier tolerance, mm
constexpr double kDistinct = 1.0;   // distances of a body differ by more, mm
constexpr double kSpan = 250;       // body size, mm

struct Case {
    std::vector<Bodies> bodies;
    std::vector<testsupport::BodyFrame> frames;
    std::vector<int> bodyOf;
};

Case makeCase(int targets, int points)
{
    std::mt19937 random(1000 * targets + points);
    Case c;
    for (int b = 0; b < kBodies; ++b)
        c.bodies.push_back({testsupport::makeIdentifiableBody(random, "B" + std::to_string(b),
                                                              targets, kSpan, kDistinct)});
    std::uniform_int_distribution<int> hidden(0, targets - 3);
    for (int f = 0; f < kFrames; ++f) {
        testsupport::FrameSettings settings;
        settings.noise = 0.05;
        settings.hidden = hidden(random);
        settings.stray = points - (targets - settings.hidden);
        settings.strayMargin = 0;  // stray points anywhere around the body
        const int b = f % kBodies;
        c.frames.push_back(testsupport::makeFrame(random, *c.bodies[b][0], settings));
        c.bodyOf.push_back(b);
    }
    return c;
}

// One frame, as the localizer runs it; true when the body was identified.
bool identifyFrame(Rb::Identifier& identifier, Rb::IdentificationRefiner& refiner, Bodies& bodies,
                   testsupport::BodyFrame& frame)
{
    static std::vector<std::map<int, int>> proposals, chosen;
    static std::vector<Rb::RBEval> evals(1);
    const std::vector<double*> estimated = frame.pointers();
    identifier.setDistThreshold(kThreshold);
    identifier.setAngleThreshold(1.0);
    identifier.initFromEstmTargets(estimated);
    identifier.initFromNominalTargets(&bodies);
    identifier.doIt();
    identifier.getIdentifiedCouples(0, proposals);
    refiner.setEstmTargets(estimated);
    refiner.setRbs(bodies);
    refiner.setRetroProjLines(frame.lines);
    refiner.setSolution({proposals});
    return refiner.refine(chosen, evals);
}

// The machine is shared: the 1000 frames are run in sequence, as in service,
// kPasses times over, and each frame's fastest pass counts as its cost, so
// that a frame preempted once does not pass for a slow one. worst_ms is the
// costliest frame; worst_raw_ms the slowest single run, preemptions included.
const int kPasses = benchsmoke::pick(5, 1);

void BM_IdentifyOneBody(benchmark::State& state)
{
    const int targets = static_cast<int>(state.range(0));
    const int points = static_cast<int>(state.range(1));
    Case c = makeCase(targets, points);
    Rb::Identifier identifier;
    Rb::IdentificationRefiner refiner;
    std::vector<double> cost(kFrames, 1e30);
    double worstRaw = 0;
    int identified = 0;
    for (auto _ : state) {
        for (int pass = 0; pass < kPasses; ++pass) {
            identified = 0;
            for (int f = 0; f < kFrames; ++f) {
                const auto start = std::chrono::steady_clock::now();
                identified +=
                    identifyFrame(identifier, refiner, c.bodies[c.bodyOf[f]], c.frames[f]);
                const double ms = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count();
                cost[f] = std::min(cost[f], ms);
                worstRaw = std::max(worstRaw, ms);
            }
        }
    }
    double total = 0;
    for (double ms : cost) total += ms;
    state.counters["worst_ms"] = *std::max_element(cost.begin(), cost.end());
    state.counters["worst_raw_ms"] = worstRaw;
    state.counters["mean_ms"] = total / kFrames;
    state.counters["identified"] = static_cast<double>(identified) / kFrames;
}

void cases(benchmark::internal::Benchmark* b)
{
    // A smoke run takes one case: making a case's bodies costs seconds.
    if (benchsmoke::on()) {
        b->Args({6, 20});
        return;
    }
    for (int targets : {4, 6, 8, 10})
        for (int points : {10, 20, 30, 45, 60}) b->Args({targets, points});
}

}  // namespace

BENCHMARK(BM_IdentifyOneBody)->Apply(cases)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    // Debug and trace records are built only when enabled: keep them off, as
    // in service.
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    benchsmoke::initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchgoal::Collector runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    // One body among 30 points within a tenth of a 60 Hz frame period.
    for (int targets : {4, 6, 8, 10}) {
        const std::string name = "BM_IdentifyOneBody/" + std::to_string(targets) + "/30";
        if (runs.ms(name) > 0)
            benchgoal::atMost(std::to_string(targets) + " targets among 30 points: worst frame",
                              runs.counter(name, "worst_ms"), 1.67, 3, "ms");
    }
    // Bodies seen in part (PartialVisibilityBench.cpp): no frame wrongly identified.
    for (const char* path : {"distances", "tree"}) {
        double wrong = 0;
        bool ran = false;
        for (int size = 3; size <= 8; ++size) {
            const std::string name = "BM_PartialVisibility/" + std::to_string(size);
            ran = ran || runs.ms(name) > 0;
            wrong += runs.counter(name, std::string("wrong_") + path);
        }
        if (ran)
            benchgoal::row(
                std::string("bodies seen in part, ") + path + ": frames wrongly identified",
                benchgoal::figure(wrong, 0), "0", wrong == 0);
    }
    benchmark::Shutdown();
    return 0;
}
