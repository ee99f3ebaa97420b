// Stereo bundles (two calibrated cameras with distortion, pose 0 fixed)
// solved by the sparse bundle solver and, in the same run, from the same
// start and over the same weighted residuals, by Ceres Solver with DENSE_SCHUR
// and with SPARSE_SCHUR (the better one is compared). Scenes: 12 poses that
// all see every point; 40 poses that each see 30 % of the points and 100
// poses that see 10 %, both with 0.5 px noise and a start 5x further off.
//
// Fairness: one thread on both sides (the program sets OMP_NUM_THREADS=1 and
// OMP_WAIT_POLICY=passive and starts itself again before any library reads
// them); process CPU time, median of the runs; setup (our cost function and
// solver, Ceres's problem) timed apart from the solve on both sides; the
// covariance pass timed apart; both stop on the same relative change of the
// cost and of the parameters. Prints final costs, iterations, time per
// iteration, the ratio per scene and size, and the fitted exponent of time
// against points.
//
// Options: --scene=N (0, 1, 2; all by default), --max-points=N, --points=N
// (that size only), --runs=N,
// --tolerance=T, --ceres-cov (Ceres's covariance of the same blocks, one run;
// slow), --digest (prints a digest of our final
// values and covariances, to compare two builds), --values=FILE (writes them,
// to compare two builds within a tolerance), --ours-only (no Ceres run, for
// profiling), --ceres-lapack (Ceres's dense factorisations by LAPACK, not
// Eigen, to see which is its better one here).

#include <ceres/ceres.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSmoke.h"
#include "bundle/adjustsolve/DataFilter.h"
#include "bundle/adjustsolve/SparseBundleSolver.h"
#include "bundle/adjustsolve/SparseCFBundle.h"
#include "bundle/adjustsolve/SparseResiduals.h"
#include "bundle/adjustsolve/tests/SyntheticBundle.h"

namespace {

struct SceneKind {
    const char* name;
    unsigned int poses;
    double visibility;
    double noise;
    double startScale;  // times the default start perturbation
};

const SceneKind kScenes[] = {
    {"12 poses, all points seen", 12, 1.0, 0.05, 1.0},
    {"40 poses, 30 % visibility", 40, 0.3, 0.5, 5.0},
    {"100 poses, 10 % visibility", 100, 0.1, 0.5, 5.0},
};
const int kSizes[] = {500, 1000, 2000, 4000, 8000, 16000};
constexpr unsigned int kStartSeed = 5;

struct Options {
    int scene = -1;
    int maxPoints = benchsmoke::pick(16000, 500);
    int points = 0;  // one size only when set
    int runs = benchsmoke::pick(3, 1);
    double tolerance = 1e-10;
    bool ceresCov = false;
    bool digest = false;
    bool oursOnly = false;  // for profiling
    bool ceresLapack = false;  // Ceres's dense factorisations by LAPACK instead of Eigen
    std::string values;     // file for our final values and covariances
};

struct Clock {
    double cpu, wall;
    static Clock now()
    {
        timespec t;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        return {t.tv_sec + 1e-9 * t.tv_nsec, wall};
    }
    Clock operator-(const Clock& o) const { return {cpu - o.cpu, wall - o.wall}; }
};

// One run of one solver.
struct Run {
    Clock setup{0, 0}, solve{0, 0}, cov{0, 0};
    double cost = 0.0;
    int iterations = 0;
    std::uint64_t digest = 0;
};

// Medians over the runs, element by element.
struct Result {
    double setup = 0, solve = 0, solveWall = 0, cov = 0;
    double cost = 0;
    int iterations = 0;
    std::uint64_t digest = 0;
    bool ok = false;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

Result summarise(const std::vector<Run>& runs)
{
    Result r;
    if (runs.empty()) return r;
    std::vector<double> setup, solve, wall, cov;
    for (const Run& x : runs) {
        setup.push_back(x.setup.cpu);
        solve.push_back(x.solve.cpu);
        wall.push_back(x.solve.wall);
        cov.push_back(x.cov.cpu);
    }
    r.setup = median(setup);
    r.solve = median(solve);
    r.solveWall = median(wall);
    r.cov = median(cov);
    r.cost = runs.back().cost;
    r.iterations = runs.back().iterations;
    r.digest = runs.back().digest;
    r.ok = true;
    return r;
}

std::unique_ptr<opttest::StereoScene> makeScene(const SceneKind& kind, int points)
{
    opttest::SceneOptions o;
    o.nbPoses = kind.poses;
    o.nbPoints = static_cast<unsigned int>(points);
    o.noise = kind.noise;
    o.seed = 3;
    o.visibility = kind.visibility;
    o.pointPerturb *= kind.startScale;
    o.anglePerturb *= kind.startScale;
    o.transPerturb *= kind.startScale;
    return std::make_unique<opttest::StereoScene>(o);
}

// The sparse solver with the end of its iterations and of its covariance pass
// marked, so that the covariance pass is timed apart.
class TimedSolver : public opt::SparseBundleSolver {
public:
    Clock iterationsEnd{0, 0}, covEnd{0, 0};

protected:
    bool checkEndConditions(double oldNorm, double newNorm, double paramNorm, double stepNorm,
                            double gradNorm) override
    {
        const bool end =
            SparseBundleSolver::checkEndConditions(oldNorm, newNorm, paramNorm, stepNorm, gradNorm);
        if (end) iterationsEnd = Clock::now();
        return end;
    }
    unsigned int updateCov(const opt::SparseJacobian& jacobian) override
    {
        const unsigned int rank = SparseBundleSolver::updateCov(jacobian);
        covEnd = Clock::now();
        return rank;
    }
};

void mix(std::uint64_t& h, double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    for (int i = 0; i < 8; ++i) {
        h ^= (bits >> (8 * i)) & 0xff;
        h *= 0x100000001b3ull;
    }
}

// FNV-1a over the bits of the final values and covariances.
std::uint64_t digestOf(const opttest::StereoScene& s)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    std::vector<const bdl::VariableSet*> sets(s.poses.begin() + 1, s.poses.end());
    sets.insert(sets.end(), s.points.begin(), s.points.end());
    for (const bdl::VariableSet* set : sets) {
        const Vector& p = set->getEstimParams();
        for (unsigned int i = 0; i < p.size(); ++i) mix(h, p[i]);
        const Matrix& c = set->getEstimCov();
        for (unsigned int i = 0; i < c.getNbRow() * c.getNbCol(); ++i) mix(h, c.data()[i]);
    }
    return h;
}

// The final values and covariances, one a line, appended to path.
void writeValues(const opttest::StereoScene& s, const std::string& path, int points)
{
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        std::perror(path.c_str());
        return;
    }
    std::fprintf(f, "# %u poses, %d points\n", s.options.nbPoses, points);
    std::vector<const bdl::VariableSet*> sets(s.poses.begin() + 1, s.poses.end());
    sets.insert(sets.end(), s.points.begin(), s.points.end());
    for (const bdl::VariableSet* set : sets) {
        const Vector& p = set->getEstimParams();
        for (unsigned int i = 0; i < p.size(); ++i) std::fprintf(f, "v %.17g\n", p[i]);
        const Matrix& c = set->getEstimCov();
        for (unsigned int i = 0; i < c.getNbRow() * c.getNbCol(); ++i)
            std::fprintf(f, "c %.17g\n", c.data()[i]);
    }
    std::fclose(f);
}

Run runOurs(opttest::StereoScene& s, const Options& opts)
{
    Run run;
    s.perturb(kStartSeed);
    for (auto* obs : s.observations) obs->setBoolUsable(true);
    const Clock t0 = Clock::now();
    opt::SparseCFBundle costFun;
    costFun.init(s.varColl(), s.mdlColl(), s.updateColl());
    TimedSolver solver;
    solver.setCostFun(&costFun);
    solver.setTolerance(opts.tolerance);
    // Ceres keeps every residual: no outlier is withdrawn here either.
    solver.getDataFilter().setBoolDetectOutliers(false);
    const Clock t1 = Clock::now();
    solver.solve();
    run.setup = t1 - t0;
    run.solve = solver.iterationsEnd - t1;
    run.cov = solver.covEnd - solver.iterationsEnd;
    opt::SparseResiduals r;
    costFun.computeResiduals(r);
    run.cost = 0.5 * r.getLength() * r.getLength();
    run.iterations = static_cast<int>(solver.getNbIter());
    if (opts.digest) run.digest = digestOf(s);
    return run;
}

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

Run runCeres(opttest::StereoScene& s, ceres::LinearSolverType type, bool withCov,
             const Options& opts)
{
    Run run;
    s.perturb(kStartSeed);
    const Clock t0 = Clock::now();
    std::vector<std::array<double, 6>> poses(s.poses.size());
    std::vector<std::array<double, 3>> pts(s.points.size());
    for (std::size_t k = 0; k < poses.size(); ++k)
        for (int j = 0; j < 6; ++j) poses[k][j] = s.poses[k]->getParams()[j];
    for (std::size_t i = 0; i < pts.size(); ++i)
        for (int j = 0; j < 3; ++j) pts[i][j] = s.points[i]->getParams()[j];
    ceres::Problem problem;
    for (std::size_t n = 0; n < s.observations.size(); ++n) {
        const opttest::ObsRef& o = s.obsRefs[n];
        const Vector& uv = s.observations[n]->getParams();
        auto* cost = new ceres::AutoDiffCostFunction<Reprojection, 2, 6, 3>(
            new Reprojection(s.rigid[o.cam], s.camParams[o.cam], uv[0], uv[1], s.options.noise));
        problem.AddResidualBlock(cost, nullptr, poses[o.pose].data(), pts[o.point].data());
    }
    problem.SetParameterBlockConstant(poses[0].data());
    ceres::Solver::Options options;
    options.linear_solver_type = type;
    if (opts.ceresLapack) options.dense_linear_algebra_library_type = ceres::LAPACK;
    options.num_threads = 1;
    options.max_num_iterations = 500;
    options.function_tolerance = opts.tolerance;
    options.parameter_tolerance = opts.tolerance;
    options.gradient_tolerance = 1e-30;
    options.logging_type = ceres::SILENT;
    ceres::Solver::Summary summary;
    const Clock t1 = Clock::now();
    ceres::Solve(options, &problem, &summary);
    const Clock t2 = Clock::now();
    run.setup = t1 - t0;
    run.solve = t2 - t1;
    run.cost = summary.final_cost;
    run.iterations = static_cast<int>(summary.iterations.size()) - 1;
    if (withCov) {
        // The same blocks as ours: each estimated set's diagonal block.
        ceres::Covariance::Options covOptions;
        covOptions.num_threads = 1;
        ceres::Covariance covariance(covOptions);
        std::vector<std::pair<const double*, const double*>> blocks;
        for (std::size_t k = 1; k < poses.size(); ++k)
            blocks.emplace_back(poses[k].data(), poses[k].data());
        for (auto& p : pts) blocks.emplace_back(p.data(), p.data());
        if (!covariance.Compute(blocks, &problem))
            std::fprintf(stderr, "ceres covariance failed\n");
        run.cov = Clock::now() - t2;
    }
    return run;
}

// Least-squares slope of log(time) against log(points).
double slope(const std::vector<std::pair<int, double>>& points)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (const auto& p : points) {
        if (p.second <= 0) continue;
        const double x = std::log(double(p.first)), y = std::log(p.second);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        ++n;
    }
    if (n < 2) return 0.0;
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

bool envIs(const char* name, const char* value)
{
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&](const char* key) -> const char* {
            const std::size_t n = std::strlen(key);
            return a.compare(0, n, key) == 0 ? a.c_str() + n : nullptr;
        };
        if (const char* v = value("--scene="))
            o.scene = std::atoi(v);
        else if (const char* v = value("--max-points="))
            o.maxPoints = std::atoi(v);
        else if (const char* v = value("--points="))
            o.points = std::atoi(v);
        else if (const char* v = value("--runs="))
            o.runs = std::max(1, std::atoi(v));
        else if (const char* v = value("--tolerance="))
            o.tolerance = std::atof(v);
        else if (a == "--ceres-cov")
            o.ceresCov = true;
        else if (a == "--ours-only")
            o.oursOnly = true;
        else if (a == "--ceres-lapack")
            o.ceresLapack = true;
        else if (a == "--digest")
            o.digest = true;
        else if (const char* v = value("--values="))
            o.values = v;
        else
            std::fprintf(stderr, "bench_bundle: unknown option %s (ignored)\n", a.c_str());
    }
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    // Ceres's sparse back end reads these when its libraries load: the
    // program starts itself again with them set.
    if (!envIs("OMP_NUM_THREADS", "1") || !envIs("OMP_WAIT_POLICY", "passive") ||
        !envIs("OPENBLAS_NUM_THREADS", "1")) {
        setenv("OMP_NUM_THREADS", "1", 1);
        setenv("OMP_WAIT_POLICY", "passive", 1);
        setenv("OPENBLAS_NUM_THREADS", "1", 1);
        execv("/proc/self/exe", argv);
        std::perror("bench_bundle: cannot start again with one thread");
        return 1;
    }
    log4cplus::Initializer initializer;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    const Options opts = parse(argc, argv);

    std::printf(
        "process CPU seconds, median of %d runs; OMP_NUM_THREADS=1 "
        "OMP_WAIT_POLICY=passive; relative cost and parameter tolerance %g\n",
        opts.runs, opts.tolerance);
    for (int k = 0; k < int(std::size(kScenes)); ++k) {
        if (opts.scene >= 0 && opts.scene != k) continue;
        const SceneKind& kind = kScenes[k];
        std::printf("\n== %s (noise %.2f px, start x%.0f)\n", kind.name, kind.noise,
                    kind.startScale);
        std::printf(
            "%6s %7s | %8s %8s %5s %7s %8s | %8s %8s %5s %7s %8s %2s | %6s %6s | %8s %8s"
            " | %9s %9s\n",
            "P", "obs", "ours", "setup", "it", "ms/it", "cov", "ceres", "setup", "it", "ms/it",
            "cov", "ls", "ratio", "+setup", "dense", "sparse", "rel cost", "cpu/wall");
        std::vector<std::pair<int, double>> ours, ceresBest, oursTotal, ceresTotal;
        for (const int points : kSizes) {
            if (points > opts.maxPoints || (opts.points && points != opts.points)) continue;
            auto scene = makeScene(kind, points);
            std::vector<Run> a, dense, sparse;
            for (int r = 0; r < opts.runs; ++r) {
                a.push_back(runOurs(*scene, opts));
                if (opts.oursOnly) continue;
                dense.push_back(runCeres(*scene, ceres::DENSE_SCHUR, false, opts));
                sparse.push_back(runCeres(*scene, ceres::SPARSE_SCHUR, false, opts));
            }
            const Result o = summarise(a), d = summarise(dense), sp = summarise(sparse);
            if (!opts.values.empty()) {
                // The scene holds the last run's solution: ours unless Ceres ran after.
                if (!opts.oursOnly) runOurs(*scene, opts);
                writeValues(*scene, opts.values, points);
            }
            if (opts.oursOnly) {
                std::printf("%6d %7zu | %8.4f %8.4f %5d %7.2f %8.4f\n", points,
                            scene->observations.size(), o.solve, o.setup, o.iterations,
                            1e3 * o.solve / std::max(1, o.iterations), o.cov);
                if (opts.digest)
                    std::printf("       our cost %.17g, digest %016llx\n", o.cost,
                                static_cast<unsigned long long>(o.digest));
                std::fflush(stdout);
                ours.emplace_back(points, o.solve);
                oursTotal.emplace_back(points, o.solve + o.setup);
                continue;
            }
            const bool denseBetter = d.solve <= sp.solve;
            Result c = denseBetter ? d : sp;
            if (opts.ceresCov)
                c.cov = runCeres(*scene, denseBetter ? ceres::DENSE_SCHUR : ceres::SPARSE_SCHUR,
                                 true, opts)
                            .cov.cpu;
            std::printf(
                "%6d %7zu | %8.4f %8.4f %5d %7.2f %8.4f | %8.4f %8.4f %5d %7.2f %8.4f %2s"
                " | %6.2f %6.2f | %8.4f %8.4f | %9.1e %9.3f\n",
                points, scene->observations.size(), o.solve, o.setup, o.iterations,
                1e3 * o.solve / std::max(1, o.iterations), o.cov, c.solve, c.setup, c.iterations,
                1e3 * c.solve / std::max(1, c.iterations), c.cov, denseBetter ? "D" : "S",
                o.solve / c.solve, (o.solve + o.setup) / (c.solve + c.setup), d.solve, sp.solve,
                (o.cost - c.cost) / c.cost, o.solve / o.solveWall);
            if (opts.digest)
                std::printf("       our cost %.17g, ceres cost %.17g, digest %016llx\n", o.cost,
                            c.cost, static_cast<unsigned long long>(o.digest));
            std::fflush(stdout);
            ours.emplace_back(points, o.solve);
            ceresBest.emplace_back(points, c.solve);
            oursTotal.emplace_back(points, o.solve + o.setup);
            ceresTotal.emplace_back(points, c.solve + c.setup);
        }
        if (opts.oursOnly)
            std::printf(
                "growth exponent of solve time against points: ours %.3f; with setup: ours %.3f\n",
                slope(ours), slope(oursTotal));
        else
            std::printf(
                "growth exponent of solve time against points: ours %.3f, ceres %.3f; "
                "with setup: ours %.3f, ceres %.3f\n",
                slope(ours), slope(ceresBest), slope(oursTotal), slope(ceresTotal));
    }
    std::printf(
        "\nours, ceres: solve (setup, covariance apart); ls: Ceres's better linear "
        "solver (Dense or Sparse Schur); ratio = ours / ceres solve, +setup with the "
        "setup on both sides; rel cost = (ours - ceres) / ceres final cost\n");
    return 0;
}
