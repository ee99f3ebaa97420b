/*
 * Matches the points of two images by their distance to epipolar lines and keeps all matches
 * instead of choosing the best. setCaptors has to run before pair, because it derives the
 * fundamental matrix from which the lines are made. pair then takes the line of each point of
 * image 0 and tests the points of image 1 against it. Both result lists are filled in the same
 * step, so after pair they describe one relation seen from either side.
 */
#include "vision/sightkit/PtPairing2D2DKeepAll.h"

#include <log4cplus/logger.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "library/processing/math/MatrixTH.h"
#include "vision/sightkit/EpipolarGeometry.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {

void ptPairing2D2DKeepAllNormalisedLine(const Matrix& matFund, const Vector& pt, Vector& line)
{
    if (line.getSize() != 3) line.initVector(nullptr, 3);
    line.zeroed();
    getEpipolarLine(matFund, pt, line);
    double* l = line.data();
    // Dividing by the norm of (a, b) makes a u + b v + c a distance in pixels: (3, 4, 10) becomes
    // (0.6, 0.8, 2), so the point (0, 0) is 2 pixels away. If a and b are both 0, the division
    // gives NaN and throws nothing.
    const double n = std::sqrt(l[0] * l[0] + l[1] * l[1]);
    l[0] /= n;
    l[1] /= n;
    l[2] /= n;
}

}  // namespace

PtPairing2D2DKeepAll::PtPairing2D2DKeepAll() : PtPairing2D2DKeepAll(0.2) {}

// The zero matrix is a placeholder; pair refuses to run until setCaptors has replaced it.
PtPairing2D2DKeepAll::PtPairing2D2DKeepAll(double threshold)
    : _threshold(threshold), _matFund(3, 3, Matrix::ZERO)
{
}

PtPairing2D2DKeepAll::~PtPairing2D2DKeepAll() = default;

void PtPairing2D2DKeepAll::setCaptors(const Vector& camParams0, const Vector& camParams1,
                                      const Vector& rigidTx)
{
    if (camParams0.getSize() != 10 || camParams1.getSize() != 10 || rigidTx.getSize() != 6)
        SIGHTKIT_THROW("bad parameter size");
    // Camera 0 takes places 0 to 9, camera 1 places 10 to 19 and the transform 20 to 25.
    double values[26];
    for (int i = 0; i < 10; ++i) {
        values[i] = camParams0[i];
        values[10 + i] = camParams1[i];
    }
    for (int i = 0; i < 6; ++i) values[20 + i] = rigidTx[i];
    // Compared as bytes: a NaN or a signed zero is a change.
    if (_captorsSet && std::memcmp(values, _captors, sizeof values) == 0) return;
    const MatrixTH tx(rigidTx[0], rigidTx[1], rigidTx[2], rigidTx[3], rigidTx[4], rigidTx[5]);
    Matrix f(3, 3);
    rigidTxToMatFund(camParams0, camParams1, tx, f);
    // The members change after the computation has succeeded, so an exception from it leaves the
    // former matrix together with the values it came from.
    _matFund = f;
    std::memcpy(_captors, values, sizeof values);
    _captorsSet = true;
}

void PtPairing2D2DKeepAll::getEpLine(const Vector& pt, Vector& line) const
{
    ptPairing2D2DKeepAllNormalisedLine(_matFund, pt, line);
}

void PtPairing2D2DKeepAll::getEpLineSecond(const Vector& pt, Vector& line) const
{
    // Transposing swaps the roles of the images: x1^T F x0 = 0 is the same condition as x0^T F^T
    // x1 = 0.
    ptPairing2D2DKeepAllNormalisedLine(_matFund.transpose(), pt, line);
}

double PtPairing2D2DKeepAll::dist(const Vector& line, const Vector& pt)
{
    // Gives pixels only for a normalised line. A third value of pt is ignored and taken as 1.
    return std::fabs(line[0] * pt[0] + line[1] * pt[1] + line[2]);
}

void PtPairing2D2DKeepAll::pair()
{
    // Both checks precede the emptying of the lists, so a call they refuse leaves the former
    // results in place.
    if (!_captorsSet) SIGHTKIT_THROW("sensor parameters not initialized");
    // dist reads two values of every point of image 1.
    for (const Vector& p : _points1)
        if (p.getSize() != 2 && p.getSize() != 3) SIGHTKIT_THROW("bad parameter size");

    // Emptied with their room kept for this pair's candidates.
    const auto emptied = [](std::vector<std::vector<unsigned int>>& lists, std::size_t n) {
        lists.resize(n);
        for (auto& list : lists) list.clear();
    };
    emptied(_pairs0, _points0.size());
    emptied(_pairs1, _points1.size());
    Vector line(3);
    for (unsigned int i = 0; i < _points0.size(); ++i) {
        getEpLine(_points0[i], line);
        // The bound is inclusive, and a point may match several lines. With the threshold 0.2 and
        // the line (0, 1, -100), a point at v = 100.1 is kept and one at v = 100.3 is not.
        for (unsigned int j = 0; j < _points1.size(); ++j) {
            // A degenerate line gives NaN distances: no candidate.
            if (dist(line, _points1[j]) <= _threshold) {
                _pairs0[i].push_back(j);
                _pairs1[j].push_back(i);
            }
        }
    }
    logPairResults();
}

void PtPairing2D2DKeepAll::logPairResults() const
{
    // Tested first because the text grows with the number of pairs.
    if (!g_sightKitLogger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL)) return;
    const std::string stars(63, '*');
    std::ostringstream text;
    text << stars << "\n"
         << "results of PtPairing2D2DKeepAll::pair()\n"
         << stars << "\n"
         << "paired targets image 0 <-> image 1:\n";
    for (std::size_t i = 0; i < _pairs0.size(); ++i)
        for (unsigned int j : _pairs0[i]) text << "  " << i << " <-> " << j << "\n";
    text << "paired targets image 1 <-> image 0:\n";
    for (std::size_t j = 0; j < _pairs1.size(); ++j)
        for (unsigned int i : _pairs1[j]) text << "  " << j << " <-> " << i << "\n";
    // forcedLog does not test the level again.
    g_sightKitLogger.forcedLog(log4cplus::DEBUG_LOG_LEVEL, text.str(), __FILE__, __LINE__);
}

}  // namespace vis
