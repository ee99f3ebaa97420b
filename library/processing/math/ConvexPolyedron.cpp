#include "library/processing/math/ConvexPolyedron.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "library/processing/math/LinearAlgebra.h"
#include "library/processing/math/MathError.h"
#include "library/processing/math/Matrix.h"

namespace {

void logPlane(const Vector& p)
{
    LOG4CPLUS_INFO(g_MathLogger, "addPlane : " << p[0] << ".x + " << p[1] << ".y + " << p[2]
                                               << ".z + " << p[3] << " = 0 ");
}

// Grid count along one axis, truncated toward zero as a 32-bit count.
uint32_t axisCount(double step, double low, double high)
{
    return static_cast<uint32_t>((1.0 / step) * (high - low)) + 1u;
}

}  // namespace

ConvexPolyedron::ConvexPolyedron() = default;

ConvexPolyedron::ConvexPolyedron(const ConvexPolyedron& other) = default;

ConvexPolyedron& ConvexPolyedron::operator=(const ConvexPolyedron& other) = default;

ConvexPolyedron::~ConvexPolyedron() = default;

void ConvexPolyedron::setEpsilon(double epsilon)
{
    _epsilon = epsilon;
}

double ConvexPolyedron::getEpsilon() const
{
    return _epsilon;
}

void ConvexPolyedron::addPlane(const Vector& plane)
{
    if (plane.getSize() != 4) {
        MATH_THROW("ConvexPolyedron::addPlane : Bad vector size.");
    }
    _listOfPlanes.push_back(plane);
    _listOfVertices.clear();
    _verticesByPlane.clear();
    logPlane(plane);
}

void ConvexPolyedron::addPlane(const Vector& p1, const Vector& p2, const Vector& p3, double offset)
{
    if (p1.getSize() != 3 || p2.getSize() != 3 || p3.getSize() != 3) {
        MATH_THROW("ConvexPolyedron::addPlane : Bad vector size.");
    }
    const Vector N = (p2 - p1).cross(p3 - p1);
    double d = 0.0;
    if (std::fabs(offset) > _epsilon) {
        const Vector n = N / N.length();  // NaN for collinear points, as the value then is
        const Vector q = p1 - offset * n;
        d = -N.dot(q);
    } else {
        d = -N.dot(p1);
    }
    Vector plane(4);
    plane[0] = N[0];
    plane[1] = N[1];
    plane[2] = N[2];
    plane[3] = d;
    _listOfPlanes.push_back(plane);
    _listOfVertices.clear();
    _verticesByPlane.clear();
    logPlane(plane);
}

unsigned int ConvexPolyedron::getNbPlanes() const
{
    return static_cast<unsigned int>(_listOfPlanes.size());
}

Vector ConvexPolyedron::getPlane(unsigned int index) const
{
    if (index >= _listOfPlanes.size()) {
        MATH_THROW("ConvexPolyedron::getPlane : Plane not in _listOfPlanes !");
    }
    return _listOfPlanes[index];
}

double ConvexPolyedron::planeValue(unsigned int plane, double x, double y, double z) const
{
    const Vector& p = _listOfPlanes[plane];
    return p[0] * x + p[1] * y + p[2] * z + p[3];
}

bool ConvexPolyedron::contain(const double& x, const double& y, const double& z) const
{
    if (_listOfPlanes.empty()) {
        MATH_THROW("ConvexPolyedron::contain : Liste of plane is empty.");
    }
    for (unsigned int i = 0; i < _listOfPlanes.size(); ++i) {
        if (planeValue(i, x, y, z) > _epsilon) {
            return false;
        }
    }
    return true;
}

bool ConvexPolyedron::contain(const Vector& point) const
{
    if (point.getSize() != 3) {
        MATH_THROW("ConvexPolyedron::contain : Bad vector size.");
    }
    return contain(point[0], point[1], point[2]);
}

std::vector<Vector> ConvexPolyedron::getTops()
{
    if (_listOfVertices.empty()) {
        computeTops();
    }
    return _listOfVertices;
}

unsigned int ConvexPolyedron::getNbTops()
{
    if (_listOfVertices.empty()) {
        computeTops();
    }
    return static_cast<unsigned int>(_listOfVertices.size());
}

Vector ConvexPolyedron::getTop(unsigned int index)
{
    if (_listOfVertices.empty()) {
        computeTops();
    }
    if (index >= _listOfVertices.size()) {
        MATH_THROW("ConvexPolyedron::getTop : Vertex not in _listOfVertices !");
    }
    return _listOfVertices[index];
}

std::vector<Vector> ConvexPolyedron::getTopsOnPlane(unsigned int index)
{
    if (index >= _listOfPlanes.size()) {
        MATH_THROW("ConvexPolyedron::getTopsOnPlane : Plane not in _listOfPlanes !");
    }
    if (_listOfVertices.empty()) {
        computeTops();
    }
    if (_verticesByPlane.empty()) {
        computeTopsByPlane();
    }
    std::vector<Vector> tops;
    for (const auto& entry : _verticesByPlane[index]) {
        tops.push_back(_listOfVertices[entry.second]);
    }
    return tops;
}

void ConvexPolyedron::computeTops()
{
    LOG4CPLUS_TRACE(g_MathLogger, "Computing tops...");
    const unsigned int n = getNbPlanes();
    if (n < 3) {
        LOG4CPLUS_INFO(g_MathLogger, "  Number of planes < 3");
        return;
    }
    std::vector<Vector> vertices;
    Matrix A(3, 3);
    Vector B(3);
    Vector X(3);
    for (unsigned int i = 0; i < n; ++i) {
        for (unsigned int j = i + 1; j < n; ++j) {
            for (unsigned int k = j + 1; k < n; ++k) {
                const unsigned int rows[3] = {i, j, k};
                for (int r = 0; r < 3; ++r) {
                    const Vector& p = _listOfPlanes[rows[r]];
                    A.at(r, 0) = p[0];
                    A.at(r, 1) = p[1];
                    A.at(r, 2) = p[2];
                    B[r] = -p[3];
                }
                if (luSolve(A, B, X) && contain(X)) {
                    vertices.push_back(Vector(X.data(), 3));
                }
            }
        }
    }
    _listOfVertices.swap(vertices);

    const std::size_t count = _listOfVertices.size();
    if (count == 0) {
        LOG4CPLUS_INFO(g_MathLogger, "  An empty polyedron is compute");
    } else if (count == 2 || count == 3) {
        LOG4CPLUS_INFO(g_MathLogger,
                       "  A degenerated polyedron is compute with " << count << " verticies");
    } else {
        LOG4CPLUS_INFO(g_MathLogger, "  A polyedron is compute with " << count << " verticies");
    }
}

void ConvexPolyedron::computeTopsByPlane()
{
    std::vector<std::map<double, unsigned int>> byPlane;
    for (unsigned int p = 0; p < _listOfPlanes.size(); ++p) {
        std::vector<unsigned int> onPlane;
        Vector sum(3);
        for (unsigned int v = 0; v < _listOfVertices.size(); ++v) {
            const Vector& top = _listOfVertices[v];
            if (std::fabs(planeValue(p, top[0], top[1], top[2])) < _epsilon) {
                onPlane.push_back(v);
                sum += top;
            }
        }
        std::map<double, unsigned int> order;
        if (onPlane.size() >= 2) {
            const Vector centroid = sum / static_cast<double>(onPlane.size());
            // Unit vectors; a zero difference stays zero (its angle is 0), so
            // no angle is ever NaN.
            Vector e = _listOfVertices[onPlane[0]] - centroid;
            e /= e.length();
            const Vector u = e.cross(_listOfPlanes[p](0, 3));
            order.emplace(0.0, onPlane[0]);
            for (std::size_t i = 1; i < onPlane.size(); ++i) {
                Vector w = _listOfVertices[onPlane[i]] - centroid;
                w /= w.length();
                // An angle already taken keeps its first vertex.
                order.emplace(std::atan2(u.dot(w), e.dot(w)), onPlane[i]);
            }
        }
        byPlane.push_back(order);
    }
    _verticesByPlane.swap(byPlane);
}

void ConvexPolyedron::computeBoundingBox(Vector& min, Vector& max)
{
    if (_listOfPlanes.empty()) {
        MATH_THROW("ConvexPolyedron::computeBoundingBox : Liste of plane is empty.");
    }
    if (min.getSize() != 3 || max.getSize() != 3) {
        MATH_THROW("ConvexPolyedron::computeBoundingBox : Bad vector size.");
    }
    if (_listOfVertices.empty()) {
        computeTops();
    }
    if (_listOfVertices.empty()) {
        MATH_THROW("ConvexPolyedron::computeBoundingBox : Le polyedre est vide.");
    }
    const Vector& first = _listOfVertices[0];
    for (int c = 0; c < 3; ++c) {
        min[c] = first[c];
        max[c] = first[c];
    }
    for (std::size_t v = 1; v < _listOfVertices.size(); ++v) {
        const Vector& top = _listOfVertices[v];
        for (int c = 0; c < 3; ++c) {
            if (top[c] < min[c]) {
                min[c] = top[c];
            }
            if (top[c] > max[c]) {
                max[c] = top[c];
            }
        }
    }
}

double ConvexPolyedron::computeVolume(double step)
{
    return estimateVolume(step, nullptr, "computeVolume");
}

double ConvexPolyedron::computeVolumeAndMaxErr(double& maxErr, double step)
{
    return estimateVolume(step, &maxErr, "computeVolumeAndMaxErr");
}

double ConvexPolyedron::estimateVolume(double step, double* maxErr, const char* unit)
{
    // The sampling advances by step: zero, negative or NaN never ends.
    if (!(step > 0.0)) {
        MATH_THROW(std::string("ConvexPolyedron::") + unit + " : Bad step value.");
    }
    Vector min(3);
    Vector max(3);
    computeBoundingBox(min, max);
    const uint32_t total = axisCount(step, min[2], max[2]) * axisCount(step, min[1], max[1]) *
                           axisCount(step, min[0], max[0]);
    if (maxErr) {
        LOG4CPLUS_TRACE(g_MathLogger, "Computing volume and max error...");
    } else {
        LOG4CPLUS_TRACE(g_MathLogger, "Computing volume...");
    }

    const double h = step / 2.0;
    uint32_t inside = 0;
    uint32_t border = 0;
    uint32_t interior = 0;
    for (double x = min[0]; x <= max[0]; x += step) {
        for (double y = min[1]; y <= max[1]; y += step) {
            for (double z = min[2]; z <= max[2]; z += step) {
                if (!contain(x, y, z)) {
                    continue;
                }
                ++inside;
                if (!maxErr) {
                    continue;
                }
                // Interior when every corner of the sample's cell is inside.
                bool allInside = true;
                for (double cx = x - h; allInside && cx <= x + h; cx += step) {
                    for (double cy = y - h; allInside && cy <= y + h; cy += step) {
                        for (double cz = z - h; allInside && cz <= z + h; cz += step) {
                            allInside = contain(cx, cy, cz);
                        }
                    }
                }
                if (allInside) {
                    ++interior;
                } else {
                    ++border;
                }
            }
        }
    }

    const double ratio = static_cast<double>(inside) / static_cast<double>(total);
    LOG4CPLUS_INFO(g_MathLogger, "  in/tot = " << ratio << "%");
    const double box = (max[2] - min[2]) * (max[1] - min[1]) * (max[0] - min[0]);
    LOG4CPLUS_INFO(g_MathLogger, "  bounding box = " << box);
    const double volume = box * ratio;
    LOG4CPLUS_INFO(g_MathLogger, "  estimate volume = " << volume);
    if (maxErr) {
        *maxErr = 50.0 * static_cast<double>(border) / static_cast<double>(border + interior);
        LOG4CPLUS_INFO(g_MathLogger, "  max error = " << *maxErr);
    }
    return volume;
}
