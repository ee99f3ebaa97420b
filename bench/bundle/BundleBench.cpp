// Stereo reconstruction (two calibrated cameras with distortion, 12 poses,
// P points, 0.05 px noise, pose 0 fixed) solved by the sparse bundle solver
// and, in the same run and from the same start, by Ceres Solver (SPARSE_SCHUR)
// over the same weighted residuals; each solve runs kRuns times and the
// fastest run counts. Prints the time ratio, both final costs (0.5 |W r|^2)
// and the slope of log time against log P.

#include <benchmark/benchmark.h>
#include <ceres/ceres.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "bundle/adjustsolve/DataFilter.h"
#include "bundle/adjustsolve/SparseBundleSolver.h"
#include "bundle/adjustsolve/SparseCFBundle.h"
#include "bundle/adjustsolve/SparseResiduals.h"
#include "bundle/adjustsolve/tests/SyntheticBundle.h"

namespace {

constexpr unsigned int kPoses = 12;
constexpr double kNoise = 0.05;
constexpr unsigned int kStartSeed = 5;
const int kSizes[] = {500, 1000, 2000, 4000};
// Each solve runs this many times from the same start; the fastest run counts,
// so that neither solver pays for growing the heap of the process.
constexpr int kRuns = 3;

opttest::StereoScene& scene(int points)
{
    static std::map<int, std::unique_ptr<opttest::StereoScene>> scenes;
    auto& s = scenes[points];
    if (!s) {
        opttest::SceneOptions o;
        o.nbPoses = kPoses;
        o.nbPoints = static_cast<unsigned int>(points);
        o.noise = kNoise;
        o.seed = 3;
        s = std::make_unique<opttest::StereoScene>(o);
    }
    return *s;
}

struct Result {
    double seconds = 0.0;
    double cost = 0.0;
    int iterations = 0;
};
std::map<int, Result> g_ours, g_ceres;

// Residual of one image observation, as the bundle model writes it: the
// projection of the point through pose and rigid transformation minus the
// undistorted measurement, divided by the measurement's sigma.
struct Reprojection {
    Reprojection(const opttest::Rigid& rigid, const double* cam, double u, double v, double sigma)
        : rigid(rigid), au(cam[0]), av(cam[1]), cu(cam[2]), cv(cam[3]), sigma(sigma)
    {
        double du, dv;
        opttest::distortionShift(cam, u, v, du, dv);
        uc = u + du;
        vc = v + dv;
    }

    template <class T>
    bool operator()(const T* pose, const T* point, T* residual) const
    {
        using std::cos;
        using std::sin;
        const T cc = cos(pose[0]), sc = sin(pose[0]);
        const T cb = cos(pose[1]), sb = sin(pose[1]);
        const T ca = cos(pose[2]), sa = sin(pose[2]);
        const T r[3][3] = {{cb * cc, cc * sb * sa - ca * sc, cc * sb * ca + sa * sc},
                           {cb * sc, sc * sb * sa + cc * ca, sc * sb * ca - cc * sa},
                           {-sb, cb * sa, cb * ca}};
        T ps[3], pc[3];
        for (int i = 0; i < 3; ++i)
            ps[i] = r[i][0] * point[0] + r[i][1] * point[1] + r[i][2] * point[2] + pose[3 + i];
        for (int i = 0; i < 3; ++i)
            pc[i] =
                rigid.r[i][0] * ps[0] + rigid.r[i][1] * ps[1] + rigid.r[i][2] * ps[2] + rigid.t[i];
        residual[0] = (au * pc[0] / pc[2] + cu - uc) / sigma;
        residual[1] = (av * pc[1] / pc[2] + cv - vc) / sigma;
        return true;
    }

    opttest::Rigid rigid;
    double au, av, cu, cv, sigma, uc = 0.0, vc = 0.0;
};

double ourCost(const opt::SparseCFBundle& costFun)
{
    opt::SparseResiduals r;
    costFun.computeResiduals(r);
    const double l = r.getLength();
    return 0.5 * l * l;
}

void BM_SparseBundleSolver(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    opttest::StereoScene& s = scene(points);
    Result result;
    for (auto _ : state) {
        state.PauseTiming();
        s.perturb(kStartSeed);
        for (auto* obs : s.observations) obs->setBoolUsable(true);
        opt::SparseCFBundle costFun;
        costFun.init(s.varColl(), s.mdlColl(), s.updateColl());
        opt::SparseBundleSolver solver;
        solver.setCostFun(&costFun);
        // Ceres keeps every residual: no outlier is withdrawn here either.
        solver.getDataFilter().setBoolDetectOutliers(false);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        solver.solve();
        const auto t1 = std::chrono::steady_clock::now();
        state.PauseTiming();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        if (result.seconds == 0.0 || seconds < result.seconds) result.seconds = seconds;
        result.cost = ourCost(costFun);
        result.iterations = static_cast<int>(solver.getNbIter());
        state.ResumeTiming();
    }
    g_ours[points] = result;
    state.counters["cost"] = result.cost;
    state.counters["iterations"] = result.iterations;
}

void BM_Ceres(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    opttest::StereoScene& s = scene(points);
    Result result;
    for (auto _ : state) {
        state.PauseTiming();
        s.perturb(kStartSeed);
        std::vector<std::array<double, 6>> poses(s.poses.size());
        std::vector<std::array<double, 3>> pts(s.points.size());
        for (std::size_t k = 0; k < poses.size(); ++k)
            for (int j = 0; j < 6; ++j) poses[k][j] = s.poses[k]->getParams()[j];
        for (std::size_t i = 0; i < pts.size(); ++i)
            for (int j = 0; j < 3; ++j) pts[i][j] = s.points[i]->getParams()[j];
        ceres::Problem problem;
        std::size_t n = 0;
        for (std::size_t k = 0; k < poses.size(); ++k)
            for (int c = 0; c < 2; ++c)
                for (std::size_t i = 0; i < pts.size(); ++i, ++n) {
                    const Vector& uv = s.observations[n]->getParams();
                    auto* cost = new ceres::AutoDiffCostFunction<Reprojection, 2, 6, 3>(
                        new Reprojection(s.rigid[c], s.camParams[c], uv[0], uv[1], kNoise));
                    problem.AddResidualBlock(cost, nullptr, poses[k].data(), pts[i].data());
                }
        problem.SetParameterBlockConstant(poses[0].data());
        ceres::Solver::Options options;
        options.linear_solver_type = ceres::SPARSE_SCHUR;
        options.num_threads = 1;
        options.max_num_iterations = 200;
        options.function_tolerance = 1e-12;
        options.gradient_tolerance = 1e-16;
        options.parameter_tolerance = 1e-14;
        options.logging_type = ceres::SILENT;
        ceres::Solver::Summary summary;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        ceres::Solve(options, &problem, &summary);
        const auto t1 = std::chrono::steady_clock::now();
        state.PauseTiming();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        if (result.seconds == 0.0 || seconds < result.seconds) result.seconds = seconds;
        result.cost = summary.final_cost;
        result.iterations = static_cast<int>(summary.iterations.size()) - 1;
        state.ResumeTiming();
    }
    g_ceres[points] = result;
    state.counters["cost"] = result.cost;
    state.counters["iterations"] = result.iterations;
}

// Least-squares slope of log(time) against log(P).
double slope(const std::map<int, Result>& results)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (const auto& r : results) {
        if (r.second.seconds <= 0) continue;
        const double x = std::log(double(r.first)), y = std::log(r.second.seconds);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        ++n;
    }
    if (n < 2) return 0.0;
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);

    for (const int p : kSizes) {
        benchmark::RegisterBenchmark("SparseBundleSolver", BM_SparseBundleSolver)
            ->Arg(p)
            ->Iterations(kRuns)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("CeresSparseSchur", BM_Ceres)
            ->Arg(p)
            ->Iterations(kRuns)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%8s %12s %12s %8s %22s %22s %10s %6s %6s\n", "P", "ours [s]", "ceres [s]",
                "ratio", "our cost", "ceres cost", "rel diff", "it", "it");
    for (const auto& r : g_ours) {
        const auto c = g_ceres.find(r.first);
        if (c == g_ceres.end()) continue;
        const Result& a = r.second;
        const Result& b = c->second;
        std::printf("%8d %12.4f %12.4f %8.3f %22.15g %22.15g %10.2e %6d %6d\n", r.first, a.seconds,
                    b.seconds, a.seconds / b.seconds, a.cost, b.cost,
                    std::fabs(a.cost - b.cost) / b.cost, a.iterations, b.iterations);
    }
    std::printf("slope of log time against log P: ours %.3f, ceres %.3f\n", slope(g_ours),
                slope(g_ceres));
    return 0;
}
