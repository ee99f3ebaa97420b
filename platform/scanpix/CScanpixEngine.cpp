/*
 * Finds bright blobs in an 8-bit grey image and keeps their weighted centres as named points.
 * Scanpix derives a white level from the image's own statistics, flood-fills the pixels above it
 * and passes accepted blobs to addPoint. Points pile up over several scans until EmptyPoints.
 * Pixel size and thresholds are read during the scan, so setting them later does not change points
 * already stored. A mutex-guarded script shared by all engines can stand in for the scan.
 */
#include "platform/scanpix/CScanpixEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

struct Script {
    std::mutex mutex;
    bool active = false;
    bool result = true;
    std::vector<CScanpixEngine::ScriptedPoint> points;
};

Script& script()
{
    static Script s;
    return s;
}

}  // namespace

CScanpixEngine::CScanpixEngine() = default;

CScanpixEngine::~CScanpixEngine() = default;

void CScanpixEngine::SetPixelSize(double sx, double sy)
{
    _sx = sx;
    _sy = sy;
}

void CScanpixEngine::GetPixelSize(double& sx, double& sy) const
{
    sx = _sx;
    sy = _sy;
}

void CScanpixEngine::SetWhiteLevel(double factor, double fraction)
{
    _whiteFactor = factor;
    _whiteFraction = fraction;
}

void CScanpixEngine::SetGradient(unsigned int step, unsigned int minArea)
{
    _step = step;
    _minArea = minArea;
}

void CScanpixEngine::EmptyPoints()
{
    _points.clear();
}

unsigned int CScanpixEngine::GetNumberOfPoints() const
{
    return static_cast<unsigned int>(_points.size());
}

PointCoord* CScanpixEngine::GetPoint(unsigned int i)
{
    return i < _points.size() ? &_points[i] : nullptr;
}

void CScanpixEngine::addPoint(const std::string& name, double x, double y)
{
    PointCoord p{};
    // One byte is left for the terminator: a name of 100 bytes gives n = 63, and the zero goes
    // into name[63].
    const std::size_t n = std::min(name.size(), sizeof p.name - 1);
    std::memcpy(p.name, name.data(), n);
    p.name[n] = '\0';
    p.x = x;
    p.y = y;
    _points.push_back(p);
}

void CScanpixEngine::scriptPoints(const std::vector<ScriptedPoint>& points, bool result)
{
    Script& s = script();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.active = true;
    s.result = result;
    s.points = points;
}

void CScanpixEngine::clearScript()
{
    Script& s = script();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.active = false;
    s.points.clear();
}

bool CScanpixEngine::Scanpix(unsigned char* pixels, unsigned int width, unsigned int height)
{
    {
        Script& s = script();
        // Held while the points are copied, so another thread cannot replace the list halfway. An
        // active script also answers before the image arguments are checked.
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.active) {
            if (!s.result) return false;
            for (const ScriptedPoint& p : s.points) addPoint(p.name, p.x, p.y);
            return true;
        }
    }
    if (pixels == nullptr || width == 0 || height == 0) return false;
    // Widened before the multiplication, so the product is not cut to unsigned int.
    const std::size_t n = static_cast<std::size_t>(width) * height;

    double mean = 0.0, sq = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        mean += pixels[i];
        sq += static_cast<double>(pixels[i]) * pixels[i];
    }
    mean /= static_cast<double>(n);
    // Rounding can push the variance of a uniform image just below zero, and its square root would
    // then be NaN.
    const double sd = std::sqrt(std::max(0.0, sq / static_cast<double>(n) - mean * mean));
    const double white = std::max(mean + _whiteFactor * sd, _whiteFraction * 255.0);

    // 8-connected flood fill of the pixels above the white level.
    std::vector<unsigned char> seen(n, 0);
    std::vector<std::size_t> stack;
    const double cx = width * 0.5, cy = height * 0.5;
    unsigned int number = 0;
    for (std::size_t start = 0; start < n; ++start) {
        if (seen[start] || !(pixels[start] > white)) continue;
        // Marked when pushed rather than when popped, so a pixel with several bright neighbours is
        // stacked and weighed once.
        seen[start] = 1;
        stack.assign(1, start);
        double sw = 0.0, sx = 0.0, sy = 0.0, peak = 0.0;
        unsigned int area = 0;
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            const long x = static_cast<long>(i % width), y = static_cast<long>(i / width);
            const double g = pixels[i] - white;
            sw += g;
            sx += g * x;
            sy += g * y;
            peak = std::max(peak, g);
            ++area;
            for (long dy = -1; dy <= 1; ++dy)
                for (long dx = -1; dx <= 1; ++dx) {
                    const long nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= static_cast<long>(width) ||
                        ny >= static_cast<long>(height))
                        continue;
                    const std::size_t j = static_cast<std::size_t>(ny) * width + nx;
                    if (seen[j] || !(pixels[j] > white)) continue;
                    seen[j] = 1;
                    stack.push_back(j);
                }
        }
        // A rejected blob takes no number, so the reported names stay consecutive.
        if (peak < _step || area < _minArea || !(sw > 0.0)) continue;
        // Rows grow downwards but y grows upwards, hence the swapped subtraction for y.
        addPoint("SCAN" + std::to_string(++number), (sx / sw - cx) * _sx, (cy - sy / sw) * _sy);
    }
    return true;
}
