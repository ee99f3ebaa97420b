#include "platform/camsim/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/timekeep/Clock.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/PixelAndUnit.h"

namespace camsim {

namespace {

void copyPose(const MatrixTH& m, double* rotation, double* position)
{
    const double* p = m.data();  // 4 x 4, row-major
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) rotation[3 * r + c] = p[4 * r + c];
        position[r] = p[4 * r + 3];
    }
}

MatrixTH toMatrix(const double* rotation, const double* position)
{
    double p[16] = {0};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) p[4 * r + c] = rotation[3 * r + c];
        p[4 * r + 3] = position[r];
    }
    p[15] = 1.0;
    return MatrixTH(p);
}

// Unit quaternion (w, x, y, z) of a rotation matrix (Shepperd's method), and back.
void toQuaternion(const double* m, double* q)
{
    const double trace = m[0] + m[4] + m[8];
    if (trace > 0.0) {
        const double s = 2.0 * std::sqrt(1.0 + trace);
        q[0] = 0.25 * s;
        q[1] = (m[7] - m[5]) / s;
        q[2] = (m[2] - m[6]) / s;
        q[3] = (m[3] - m[1]) / s;
    } else if (m[0] > m[4] && m[0] > m[8]) {
        const double s = 2.0 * std::sqrt(1.0 + m[0] - m[4] - m[8]);
        q[0] = (m[7] - m[5]) / s;
        q[1] = 0.25 * s;
        q[2] = (m[1] + m[3]) / s;
        q[3] = (m[2] + m[6]) / s;
    } else if (m[4] > m[8]) {
        const double s = 2.0 * std::sqrt(1.0 + m[4] - m[0] - m[8]);
        q[0] = (m[2] - m[6]) / s;
        q[1] = (m[1] + m[3]) / s;
        q[2] = 0.25 * s;
        q[3] = (m[5] + m[7]) / s;
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m[8] - m[0] - m[4]);
        q[0] = (m[3] - m[1]) / s;
        q[1] = (m[2] + m[6]) / s;
        q[2] = (m[5] + m[7]) / s;
        q[3] = 0.25 * s;
    }
}

void toRotation(const double* q, double* m)
{
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    m[0] = 1 - 2 * (y * y + z * z);
    m[1] = 2 * (x * y - w * z);
    m[2] = 2 * (x * z + w * y);
    m[3] = 2 * (x * y + w * z);
    m[4] = 1 - 2 * (x * x + z * z);
    m[5] = 2 * (y * z - w * x);
    m[6] = 2 * (x * z - w * y);
    m[7] = 2 * (y * z + w * x);
    m[8] = 1 - 2 * (x * x + y * y);
}

// The pose of keyframes at time t: rotation and position.
void interpolate(const std::vector<Motion::Keyframe>& keys, double t, double* rotation,
                 double* position)
{
    static const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (keys.empty()) {
        std::memcpy(rotation, identity, sizeof identity);
        position[0] = position[1] = position[2] = 0.0;
        return;
    }
    if (t <= keys.front().timeMs || keys.size() == 1) {
        std::memcpy(rotation, keys.front().rotation, 9 * sizeof(double));
        std::memcpy(position, keys.front().position, 3 * sizeof(double));
        return;
    }
    if (t >= keys.back().timeMs) {
        std::memcpy(rotation, keys.back().rotation, 9 * sizeof(double));
        std::memcpy(position, keys.back().position, 3 * sizeof(double));
        return;
    }
    const auto next =
        std::upper_bound(keys.begin(), keys.end(), t,
                         [](double v, const Motion::Keyframe& k) { return v < k.timeMs; });
    const Motion::Keyframe& b = *next;
    const Motion::Keyframe& a = *(next - 1);
    const double s = (t - a.timeMs) / (b.timeMs - a.timeMs);
    for (int i = 0; i < 3; ++i) position[i] = a.position[i] + s * (b.position[i] - a.position[i]);
    double qa[4], qb[4], q[4];
    toQuaternion(a.rotation, qa);
    toQuaternion(b.rotation, qb);
    double dot = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
    if (dot < 0.0) {
        dot = -dot;
        for (double& v : qb) v = -v;
    }
    double wa = 1.0 - s, wb = s;
    if (dot < 0.9995) {
        const double omega = std::acos(dot);
        wa = std::sin((1.0 - s) * omega) / std::sin(omega);
        wb = std::sin(s * omega) / std::sin(omega);
    }
    double norm = 0.0;
    for (int i = 0; i < 4; ++i) {
        q[i] = wa * qa[i] + wb * qb[i];
        norm += q[i] * q[i];
    }
    norm = std::sqrt(norm);
    for (double& v : q) v /= norm;
    toRotation(q, rotation);
}

// splitmix64: a counter-based generator, so noise does not depend on the order
// in which frames or pixels are rendered.
std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

double gaussian(std::uint64_t key)
{
    const std::uint64_t a = mix(key), b = mix(a);
    const double u1 = (static_cast<double>(a >> 11) + 0.5) * (1.0 / 9007199254740992.0);
    const double u2 = static_cast<double>(b >> 11) * (1.0 / 9007199254740992.0);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

// What one camera sees, in plain numbers: frame sources are shared between
// threads, and the numeric library's values share storage on copy.
class SceneFrameSource : public FrameSource {
public:
    double params[10];
    double camRotation[9];  // camFromWorld
    double camPosition[3];
    std::vector<RigidBody> bodies;  // plain numbers only
    SceneLighting lighting;

    void render(const FrameContext& frame, std::uint8_t* pixels,
                std::size_t rowBytes) const override;
};

struct Sphere {
    double centre[3];  // camera frame, mm
    double centre2;    // its squared distance from the camera centre
    double invNorm;    // 1 / that distance
    double sinAlpha, cosAlpha;  // of the half angle under which the camera sees it
    double radius2;
    double reflectance;
    int box[4];  // first and past-last column and row of the image, clipped
};

// A ray (u, v, 1) from the camera centre.
struct Ray {
    double u, v;
    double invNorm;  // 1 / |(u, v, 1)|
};

// The reflectance the ray meets first, 0 when it meets no sphere.
double trace(double u, double v, const std::vector<const Sphere*>& near)
{
    const double d2 = u * u + v * v + 1.0;
    if (near.size() == 1) {
        // One sphere: whether the ray meets it is enough.
        const Sphere* s = near.front();
        const double dc = u * s->centre[0] + v * s->centre[1] + s->centre[2];
        return dc > 0.0 && (s->centre2 - s->radius2) * d2 < dc * dc ? s->reflectance : 0.0;
    }
    double nearest = 1e300, value = 0.0;
    for (const Sphere* s : near) {
        const double dc = u * s->centre[0] + v * s->centre[1] + s->centre[2];
        const double miss2 = s->centre2 - dc * dc / d2;
        if (miss2 >= s->radius2 || dc <= 0.0) continue;
        const double depth = dc / d2 - std::sqrt((s->radius2 - miss2) / d2);
        if (depth < nearest) {
            nearest = depth;
            value = s->reflectance;
        }
    }
    return value;
}

// The centres of a pixel's n cells along a side, (i + 0.5) / n, and 1
// minus each.
struct CellSteps {
    int n = 0;
    std::vector<double> at, rest;

    void set(int cells)
    {
        if (cells == n) return;
        n = cells;
        at.resize(std::size_t(n));
        rest.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            at[i] = (i + 0.5) / n;
            rest[i] = 1 - at[i];
        }
    }
};

// The rays of a row of cells, from (lu, lv) to (ru, rv), that meet the
// sphere: W at a time, each computed as one ray alone would be.
template <int W>
struct Lanes;
template <>
struct Lanes<2> {
    using Doubles = double __attribute__((vector_size(16)));
    using Masks = long long __attribute__((vector_size(16)));
};
template <>
struct Lanes<4> {
    using Doubles = double __attribute__((vector_size(32)));
    using Masks = long long __attribute__((vector_size(32)));
};

template <int W>
__attribute__((always_inline)) inline int rowHitsBy(const CellSteps& steps, double lu, double lv,
                                                    double ru, double rv, const Sphere& s, double k)
{
    using Doubles = typename Lanes<W>::Doubles;
    using Masks = typename Lanes<W>::Masks;
    const int n = steps.n;
    int i = 0;
    Masks met = {};
    for (; i + W <= n; i += W) {
        Doubles a, rest;
        std::memcpy(&a, steps.at.data() + i, sizeof a);
        std::memcpy(&rest, steps.rest.data() + i, sizeof rest);
        const Doubles u = rest * lu + a * ru, v = rest * lv + a * rv;
        const Doubles dc = u * s.centre[0] + v * s.centre[1] + s.centre[2];
        met += (dc > 0.0) & (k * (u * u + v * v + 1.0) < dc * dc);
    }
    int hits = 0;
    for (int w = 0; w < W; ++w) hits -= static_cast<int>(met[w]);
    for (; i < n; ++i) {
        const double a = steps.at[i], rest = steps.rest[i];
        const double u = rest * lu + a * ru, v = rest * lv + a * rv;
        const double dc = u * s.centre[0] + v * s.centre[1] + s.centre[2];
        hits += dc > 0.0 && k * (u * u + v * v + 1.0) < dc * dc;
    }
    return hits;
}

#if defined(__x86_64__)
const bool hasAvx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();
#endif

int rowHitsSse2(const CellSteps& steps, double lu, double lv, double ru, double rv,
                const Sphere& s, double k)
{
    return rowHitsBy<2>(steps, lu, lv, ru, rv, s, k);
}

#if defined(__x86_64__)
// The same operations four rays at a time (no fused multiply-add: the same bits).
__attribute__((target("avx"))) int rowHitsAvx(const CellSteps& steps, double lu, double lv,
                                              double ru, double rv, const Sphere& s, double k)
{
    return rowHitsBy<4>(steps, lu, lv, ru, rv, s, k);
}
#endif

using RowHits = int (*)(const CellSteps&, double, double, double, double, const Sphere&, double);
const RowHits rowHits =
#if defined(__x86_64__)
    hasAvx ? rowHitsAvx :
#endif
           rowHitsSse2;

// The rays of one pixel: bilinear between the rays of its corners, so every
// ray of the pixel lies in the cone of directions within the widest corner's
// angle of the centre ray.
class PixelRays {
public:
    PixelRays(const Ray& topLeft, const Ray& topRight, const Ray& bottomLeft,
              const Ray& bottomRight)
        : _c{topLeft, topRight, bottomLeft, bottomRight}
    {
    }

    double sample(double a, double b, const std::vector<const Sphere*>& near) const
    {
        const double top = (1 - a), bottom = a;
        const double u = (1 - b) * (top * _c[0].u + bottom * _c[1].u) +
                         b * (top * _c[2].u + bottom * _c[3].u);
        const double v = (1 - b) * (top * _c[0].v + bottom * _c[1].v) +
                         b * (top * _c[2].v + bottom * _c[3].v);
        return trace(u, v, near);
    }

    // The mean of n x n rays at the centres of the pixel's n x n cells.
    double mean(const CellSteps& steps, const std::vector<const Sphere*>& near) const
    {
        const int n = steps.n;
        if (near.size() != 1) {
            double sum = 0.0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) sum += sample((i + 0.5) / n, (j + 0.5) / n, near);
            return sum / (n * n);
        }
        // One sphere: count the rays that meet it, a row of cells at a time.
        const Sphere& s = *near.front();
        const double k = s.centre2 - s.radius2;
        int hits = 0;
        for (int j = 0; j < n; ++j) {
            const double b = (j + 0.5) / n;
            const double lu = (1 - b) * _c[0].u + b * _c[2].u, lv = (1 - b) * _c[0].v + b * _c[2].v;
            const double ru = (1 - b) * _c[1].u + b * _c[3].u, rv = (1 - b) * _c[1].v + b * _c[3].v;
            hits += rowHits(steps, lu, lv, ru, rv, s, k);
        }
        return s.reflectance * hits / (n * n);
    }

    // True when every ray of the pixel meets the same thing: each sphere is
    // missed by the whole cone or covers it, and at most one covers it;
    // value is then what they all meet.
    bool uniform(const std::vector<const Sphere*>& near, double& value) const
    {
        double centre[3] = {0, 0, 1};
        for (const Ray& r : _c) {
            centre[0] += 0.25 * r.u;
            centre[1] += 0.25 * r.v;
        }
        const double centreNorm = norm(centre);
        const double invCentreNorm = 1.0 / centreNorm;
        double cosCone = 1.0;
        for (const Ray& r : _c) {
            const double d[3] = {r.u, r.v, 1.0};
            cosCone = std::min(cosCone, dot(centre, d) * invCentreNorm * r.invNorm);
        }
        cosCone = std::min(1.0, cosCone - 1e-12);
        const double sinCone = std::sqrt(std::max(0.0, 1.0 - cosCone * cosCone));
        int covering = 0;
        value = 0.0;
        for (const Sphere* s : near) {
            const double c2 = s->centre2;
            if (c2 <= s->radius2) return false;
            const double cosTheta = dot(centre, s->centre) * invCentreNorm * s->invNorm;
            // Missed by the cone: theta > alpha + cone.
            const double cosSum = s->cosAlpha * cosCone - s->sinAlpha * sinCone;
            if (cosTheta < cosSum - 1e-12) continue;
            // Covering it: its picture is convex and holds the four corners,
            // so it holds every ray between them.
            int corners = 0;
            for (const Ray& r : _c) {
                const double d2 = r.u * r.u + r.v * r.v + 1.0;
                const double dc = r.u * s->centre[0] + r.v * s->centre[1] + s->centre[2];
                corners += dc > 0.0 && (c2 - s->radius2) * d2 < dc * dc;
            }
            if (corners < 4) return false;
            ++covering;
            value = s->reflectance;
        }
        return covering <= 1;
    }

private:
    static double dot(const double* a, const double* b)
    {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    }
    static double norm(const double* a) { return std::sqrt(dot(a, a)); }

    Ray _c[4];
};

// Everything the values of a lone sphere's pixels depend on, compared bit
// for bit.
struct PatchKey {
    double numbers[17];
    int whole[7];

    PatchKey() { std::memset(this, 0, sizeof *this); }
    PatchKey(const Sphere& s, const double* params, std::uint32_t left, std::uint32_t top, int n)
    {
        std::memset(this, 0, sizeof *this);
        std::memcpy(numbers, s.centre, sizeof s.centre);
        numbers[3] = s.centre2;
        numbers[4] = s.radius2;
        numbers[5] = s.reflectance;
        numbers[6] = s.invNorm;
        std::memcpy(numbers + 7, params, 10 * sizeof(double));
        std::memcpy(whole, s.box, sizeof s.box);
        whole[4] = static_cast<int>(left);
        whole[5] = static_cast<int>(top);
        whole[6] = n;
    }
    bool operator==(const PatchKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

// The values (what each ray meets, before light and exposure) of a lone
// sphere's box, row by row.
struct Patch {
    PatchKey key;
    std::vector<double> values;
};

// The patches of a thread's previous render and of its current one; their
// room is kept from render to render.
class Patches {
public:
    void begin() { _current.clear(); }
    Patch* previous(const PatchKey& key)
    {
        for (Patch& p : _previous)
            if (p.key == key) return &p;
        return nullptr;
    }
    // A previous patch that serves again: its values go to the current list.
    void keep(Patch& p)
    {
        Patch& kept = add(p.key);
        kept.values.swap(p.values);
    }
    Patch& add(const PatchKey& key)
    {
        _current.grow();
        Patch& p = _current.back();
        p.key = key;
        return p;
    }
    void end() { _previous.swap(_current); }

private:
    // Patches whose vectors keep their room when the list is emptied.
    class List {
    public:
        void clear() { _size = 0; }
        void grow()
        {
            if (_size == _patches.size()) _patches.emplace_back();
            ++_size;
        }
        Patch& back() { return _patches[_size - 1]; }
        Patch* begin() { return _patches.data(); }
        Patch* end() { return _patches.data() + _size; }
        void swap(List& o)
        {
            _patches.swap(o._patches);
            std::swap(_size, o._size);
        }

    private:
        std::vector<Patch> _patches;
        std::size_t _size = 0;
    };
    List _previous, _current;
};

// A thread may start with the upper halves of the vector registers marked in
// use (it inherits its creator's state, which outside libraries can leave
// so); on such processors every SSE instruction then waits on them, which
// doubles the cost of a render. Clearing them changes no value.
void clearUpperVectorState()
{
#if defined(__x86_64__)
    if (hasAvx) asm volatile("vzeroupper");
#endif
}

void SceneFrameSource::render(const FrameContext& frame, std::uint8_t* pixels,
                              std::size_t rowBytes) const
{
    clearUpperVectorState();
    const Vector cam(params, 10);
    const double timeMs = timekeep::toMs(frame.exposureStart);
    const double exposure =
        frame.shutterMs * std::pow(10.0, frame.gainDb / 20.0) / lighting.referenceMs;
    const double lit = (lighting.alwaysLit || frame.strobeOn) ? 1.0 : 0.0;
    const int w = static_cast<int>(frame.width), h = static_cast<int>(frame.height);

    // The lists of a render, kept per rendering thread with their room, and
    // the patches of its previous render.
    struct Scratch {
        std::vector<Sphere> spheres;
        std::vector<std::size_t> meeting;
        std::vector<const Sphere*> near;
        std::vector<Ray> corners;
        Patches patches;
        CellSteps steps;
    };
    thread_local Scratch scratch;
    // Targets in the camera frame, each with the image box its picture may cover.
    std::vector<Sphere>& spheres = scratch.spheres;
    spheres.clear();
    const Stage& stage = Stage::instance();
    const Act act = stage.current();
    const std::vector<PastAct> past = stage.past();
    for (const RigidBody& body : bodies) {
        double r[9], t[3];
        if (!body.poseIn(act, past, timeMs, r, t)) continue;
        for (const SceneTarget& target : body.targets()) {
            double world[3], c[3];
            for (int i = 0; i < 3; ++i)
                world[i] = r[3 * i] * target.position[0] + r[3 * i + 1] * target.position[1] +
                           r[3 * i + 2] * target.position[2] + t[i];
            for (int i = 0; i < 3; ++i)
                c[i] = camRotation[3 * i] * world[0] + camRotation[3 * i + 1] * world[1] +
                       camRotation[3 * i + 2] * world[2] + camPosition[i];
            if (c[2] <= target.radius) continue;
            const double u = params[0] * c[0] / c[2] + params[2];
            const double v = params[1] * c[1] / c[2] + params[3];
            const double extent = std::max(std::fabs(params[0]), std::fabs(params[1])) *
                                  target.radius /
                                  std::sqrt(c[2] * c[2] - target.radius * target.radius);
            // The picture's box on the sensor: the undistorted extremes put
            // back through the model, widened for the model's local stretch.
            double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
            const double du[5] = {0, extent, -extent, 0, 0}, dv[5] = {0, 0, 0, extent, -extent};
            for (int k = 0; k < 5; ++k) {
                double pu = u + du[k], pv = v + dv[k];
                vis::invDisto(cam, pu, pv);
                lo[0] = std::min(lo[0], pu);
                hi[0] = std::max(hi[0], pu);
                lo[1] = std::min(lo[1], pv);
                hi[1] = std::max(hi[1], pv);
            }
            const double margin = 0.25 * extent + 2.0;
            // A picture reaching a million pixels out (a target all but
            // touching the camera) is left out of the frame.
            const double edges[4] = {lo[0] - margin, hi[0] + margin, lo[1] - margin, hi[1] + margin};
            if (!std::all_of(edges, edges + 4, [](double e) { return std::fabs(e) < 1e6; })) continue;
            Sphere s;
            std::memcpy(s.centre, c, sizeof c);
            s.centre2 = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
            s.radius2 = target.radius * target.radius;
            s.invNorm = 1.0 / std::sqrt(s.centre2);
            s.sinAlpha = std::sqrt(s.radius2 / s.centre2);
            s.cosAlpha = std::sqrt(1.0 - s.radius2 / s.centre2);
            s.reflectance = target.reflectance;
            s.box[0] = std::max(
                0, static_cast<int>(std::floor(lo[0] - margin)) - static_cast<int>(frame.left));
            s.box[1] = std::min(
                w, static_cast<int>(std::ceil(hi[0] + margin)) + 1 - static_cast<int>(frame.left));
            s.box[2] = std::max(
                0, static_cast<int>(std::floor(lo[1] - margin)) - static_cast<int>(frame.top));
            s.box[3] = std::min(
                h, static_cast<int>(std::ceil(hi[1] + margin)) + 1 - static_cast<int>(frame.top));
            if (s.box[0] < s.box[1] && s.box[2] < s.box[3]) spheres.push_back(s);
        }
    }

    const std::uint32_t bpp = frame.bytesPerPixel;
    auto store = [&](int col, int row, double grey) {
        if (lighting.noiseSigma > 0.0) {
            const std::uint64_t key = lighting.noiseSeed ^ (std::uint64_t(frame.serial) << 32) ^
                                      mix(frame.frameCounter) ^
                                      mix(std::uint64_t(row) * 65536u + col);
            grey += lighting.noiseSigma * gaussian(key);
        }
        storeGrey(grey, bpp, pixels + row * rowBytes + col * bpp);
    };
    const double backgroundGrey = lighting.background * exposure;
    if (lighting.noiseSigma > 0.0) {
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) store(col, row, backgroundGrey);
    } else if (w > 0 && h > 0) {
        // Without noise every background pixel holds the same bytes.
        std::uint8_t pixel[8] = {0};
        storeGrey(backgroundGrey, bpp, pixel);
        const bool oneByte = std::all_of(pixel, pixel + bpp, [&](std::uint8_t b) { return b == pixel[0]; });
        if (oneByte && rowBytes == std::size_t(w) * bpp) {
            std::memset(pixels, pixel[0], rowBytes * h);
        } else if (oneByte) {
            for (int row = 0; row < h; ++row) std::memset(pixels + row * rowBytes, pixel[0], std::size_t(w) * bpp);
        } else {
            for (int col = 0; col < w; ++col) std::memcpy(pixels + col * bpp, pixel, bpp);
            for (int row = 1; row < h; ++row)
                std::memcpy(pixels + row * rowBytes, pixels, std::size_t(w) * bpp);
        }
    }

    const int n = std::max(1, lighting.supersampling);
    CellSteps& steps = scratch.steps;
    steps.set(n);
    std::vector<std::size_t>& meeting = scratch.meeting;
    std::vector<const Sphere*>& near = scratch.near;
    near.clear();
    std::vector<Ray>& corners = scratch.corners;
    Patches& patches = scratch.patches;
    patches.begin();
    for (std::size_t b = 0; b < spheres.size(); ++b) {
        const Sphere& box = spheres[b];
        const int bw = box.box[1] - box.box[0], bh = box.box[3] - box.box[2];
        // The spheres whose boxes meet this one (itself among them), in order.
        meeting.clear();
        for (std::size_t k = 0; k < spheres.size(); ++k) {
            const Sphere& o = spheres[k];
            if (o.box[0] < box.box[1] && box.box[0] < o.box[1] && o.box[2] < box.box[3] &&
                box.box[2] < o.box[3])
                meeting.push_back(k);
        }
        // A sphere whose box no other box meets: its pixels' values are its
        // own, the same as at the previous render when it has not moved.
        Patch* patch = nullptr;
        if (meeting.size() == 1) {
            PatchKey key(box, params, frame.left, frame.top, n);
            if (Patch* was = patches.previous(key)) {
                std::size_t k = 0;
                for (int row = box.box[2]; row < box.box[3]; ++row)
                    for (int col = box.box[0]; col < box.box[1]; ++col)
                        store(col, row, (lighting.background + lit * was->values[k++]) * exposure);
                patches.keep(*was);
                continue;
            }
            patch = &patches.add(key);
            patch->values.resize(std::size_t(bw) * bh);
        }
        // The rays through the corners of the box's pixels; a ray inside a
        // pixel is interpolated between its four corners (the camera model
        // is smooth at that scale).
        corners.resize(std::size_t(bw + 1) * (bh + 1));
        for (int j = 0; j <= bh; ++j)
            for (int i = 0; i <= bw; ++i) {
                // Pixel centres lie on whole coordinates.
                double u = frame.left + box.box[0] + i - 0.5;
                double v = frame.top + box.box[2] + j - 0.5;
                vis::unDisto(cam, u, v);
                vis::pixelToUnit(cam, u, v);
                corners[std::size_t(j) * (bw + 1) + i] = Ray{u, v, 1.0 / std::sqrt(u * u + v * v + 1.0)};
            }
        for (int row = box.box[2]; row < box.box[3]; ++row)
            for (int col = box.box[0]; col < box.box[1]; ++col) {
                // A pixel of an earlier sphere's box was rendered with it.
                near.clear();
                bool earlier = false;
                for (const std::size_t k : meeting) {
                    const Sphere& s = spheres[k];
                    if (col >= s.box[0] && col < s.box[1] && row >= s.box[2] && row < s.box[3]) {
                        if (k < b) {
                            earlier = true;
                            break;
                        }
                        near.push_back(&s);
                    }
                }
                if (earlier) continue;
                const std::size_t at =
                    std::size_t(row - box.box[2]) * (bw + 1) + (col - box.box[0]);
                const PixelRays pixel(corners[at], corners[at + 1], corners[at + bw + 1],
                                      corners[at + bw + 2]);
                double value = 0.0;
                if (!pixel.uniform(near, value)) value = pixel.mean(steps, near);
                if (patch)
                    patch->values[std::size_t(row - box.box[2]) * bw + (col - box.box[0])] = value;
                store(col, row, (lighting.background + lit * value) * exposure);
            }
    }
    patches.end();
}

}  // namespace

void Motion::insert(const Keyframe& k)
{
    // The keyframes stay ordered by time only when every time compares.
    if (!std::isfinite(k.timeMs)) throw std::invalid_argument("camsim::Motion: a keyframe's time must be finite");
    const auto at = std::upper_bound(_keyframes.begin(), _keyframes.end(), k.timeMs,
                                     [](double v, const Keyframe& e) { return v < e.timeMs; });
    _keyframes.insert(at, k);
}

void Motion::addKeyframe(double timeMs, const MatrixTH& worldFromBody)
{
    Keyframe k;
    k.timeMs = timeMs;
    copyPose(worldFromBody, k.rotation, k.position);
    insert(k);
}

void Motion::addTurn(double timeMs, const double* axis, double angle)
{
    if (_keyframes.empty()) throw std::logic_error("camsim::Motion: a turn needs a keyframe before it");
    const Keyframe& last = _keyframes.back();
    const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (!(n > 0)) throw std::invalid_argument("camsim::Motion: a turn about no axis");
    // Rodrigues: the turn in the body frame, after the last rotation.
    const double x = axis[0] / n, y = axis[1] / n, z = axis[2] / n;
    const double c = std::cos(angle), s = std::sin(angle), v = 1.0 - c;
    const double turn[9] = {c + x * x * v,     x * y * v - z * s, x * z * v + y * s,
                            y * x * v + z * s, c + y * y * v,     y * z * v - x * s,
                            z * x * v - y * s, z * y * v + x * s, c + z * z * v};
    Keyframe k = last;
    k.timeMs = timeMs;
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) {
            double sum = 0.0;
            for (int i = 0; i < 3; ++i) sum += last.rotation[3 * r + i] * turn[3 * i + col];
            k.rotation[3 * r + col] = sum;
        }
    insert(k);
}

void Motion::addShift(double timeMs, const double* shift)
{
    if (_keyframes.empty()) throw std::logic_error("camsim::Motion: a shift needs a keyframe before it");
    Keyframe k = _keyframes.back();
    k.timeMs = timeMs;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 3; ++i) k.position[r] += k.rotation[3 * r + i] * shift[i];
    insert(k);
}

void Motion::setRepeatPeriod(double periodMs)
{
    if (!(periodMs >= 0.0)) throw std::invalid_argument("camsim::RigidBody: negative period");
    _periodMs = periodMs;
}

void Motion::poseAt(double timeMs, double* rotation, double* position) const
{
    if (_periodMs > 0.0) {
        timeMs = std::fmod(timeMs, _periodMs);
        if (timeMs < 0.0) timeMs += _periodMs;
    }
    interpolate(_keyframes, timeMs, rotation, position);
    // The interpolated translation is the pivot's: the origin is R p away.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) position[i] -= rotation[3 * i + j] * _pivot[j];
}

void Motion::setPivot(double x, double y, double z)
{
    _pivot[0] = x, _pivot[1] = y, _pivot[2] = z;
    _bPivot = true;
}

MatrixTH Motion::poseAt(double timeMs) const
{
    double r[9], t[3];
    poseAt(timeMs, r, t);
    return toMatrix(r, t);
}

const Motion* RigidBody::motionOf(const std::string& act) const
{
    if (act.empty()) return nullptr;
    auto it = _acts.find(act);
    if (it == _acts.end()) {
        const std::size_t colon = act.find(':');
        if (colon != std::string::npos) it = _acts.find(act.substr(0, colon));
    }
    return it == _acts.end() ? nullptr : &it->second;
}

std::vector<std::string> RigidBody::acts() const
{
    std::vector<std::string> names;
    for (const auto& a : _acts) names.push_back(a.first);
    return names;
}

bool RigidBody::poseIn(const Act& current, const std::vector<PastAct>& past, double timeMs, double* rotation,
                       double* position) const
{
    if (const Motion* m = motionOf(current.name)) {
        if (m->hidden()) return false;
        m->poseAt(timeMs - current.startMs, rotation, position);
        return true;
    }
    for (const PastAct& p : past)
        if (const Motion* m = motionOf(p.act.name)) {
            if (!m->stays()) continue;
            if (m->hidden()) return false;
            m->poseAt(p.endMs - p.act.startMs, rotation, position);
            return true;
        }
    if (_motion.hidden() || (_motion.offstage() && current.name.empty() && past.empty())) return false;
    _motion.poseAt(timeMs, rotation, position);
    return true;
}

bool RigidBody::poseIn(const Act& current, const std::vector<PastAct>& past, double timeMs, MatrixTH& pose) const
{
    double r[9], t[3];
    if (!poseIn(current, past, timeMs, r, t)) return false;
    pose = toMatrix(r, t);
    return true;
}

Stage& Stage::instance()
{
    static Stage stage;
    return stage;
}

void Stage::begin(const std::string& name) { begin(name, timekeep::Clock::instance().nowMs()); }

void Stage::begin(const std::string& name, double startMs)
{
    constexpr std::size_t kKept = 32;
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_current.name.empty()) _past.insert(_past.begin(), PastAct{_current, startMs});
    if (_past.size() > kKept) _past.resize(kKept);
    _current = Act{name, startMs};
}

Act Stage::current() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _current;
}

std::vector<PastAct> Stage::past() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _past;
}

void Stage::clear()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _current = Act{};
    _past.clear();
}

Scene::Scene()
{
    // A 2448 x 2048 sensor with 5000 px focal length, no distortion.
    const double defaults[10] = {5000.0, 5000.0, 1224.0, 1024.0, 0, 0, 0, 0, 0, 0};
    _params[0] = Vector(defaults, 10);
    _params[1] = Vector(defaults, 10);
}

void Scene::setCameraParams(int camera, const Vector& params)
{
    if (camera < 0 || camera > 1) throw std::invalid_argument("camsim::Scene: camera 0 or 1");
    if (params.size() != 10) throw std::invalid_argument("camsim::Scene: 10 camera parameters");
    _params[camera] = Vector(params.data(), 10);
}

const Vector& Scene::cameraParams(int camera) const
{
    if (camera < 0 || camera > 1) throw std::invalid_argument("camsim::Scene: camera 0 or 1");
    return _params[camera];
}

void Scene::setCam0FromWorld(const MatrixTH& cam0FromWorld)
{
    _cam0FromWorld = cam0FromWorld;
}

void Scene::setStereoTransform(const MatrixTH& cam1FromCam0)
{
    _cam1FromCam0 = cam1FromCam0;
}

void Scene::setStereoTransform(const Vector& rigid)
{
    if (rigid.size() != 6)
        throw std::invalid_argument("camsim::Scene: 6 values of a rigid transform");
    _cam1FromCam0 = MatrixTH(rigid[0], rigid[1], rigid[2], rigid[3], rigid[4], rigid[5]);
}

MatrixTH Scene::camFromWorld(int camera) const
{
    if (camera < 0 || camera > 1) throw std::invalid_argument("camsim::Scene: camera 0 or 1");
    if (camera == 0) return _cam0FromWorld;
    return MatrixTH(_cam1FromCam0 * _cam0FromWorld);
}

std::shared_ptr<const FrameSource> Scene::frameSource(int camera) const
{
    auto source = std::make_shared<SceneFrameSource>();
    const Vector& p = cameraParams(camera);
    for (int i = 0; i < 10; ++i) source->params[i] = p[i];
    copyPose(camFromWorld(camera), source->camRotation, source->camPosition);
    source->bodies = _bodies;
    source->lighting = _lighting;
    return source;
}

}  // namespace camsim
