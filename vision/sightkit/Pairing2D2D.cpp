#include "vision/sightkit/Pairing2D2D.h"

#include <log4cplus/logger.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>

#include "library/processing/math/MatrixTH.h"
#include "vision/sightkit/EpipolarGeometry.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {

bool debugEnabled()
{
    return g_sightKitLogger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL);
}

void debug(const std::ostringstream& text)
{
    g_sightKitLogger.forcedLog(log4cplus::DEBUG_LOG_LEVEL, text.str(), __FILE__, __LINE__);
}

void trace(const char* text)
{
    if (debugEnabled())
        g_sightKitLogger.forcedLog(log4cplus::DEBUG_LOG_LEVEL, text, __FILE__, __LINE__);
}

// Normalised epipolar line of one point. A degenerate line (a = b = 0) is
// made NaN rather than divided by zero: its distances are then no number and
// it gets no candidate.
void normalisedLine(const Matrix& matFund, const Vector& pt, Vector& line)
{
    if (pt.getSize() != 2) SIGHTKIT_THROW("bad parameter size");
    if (line.getSize() != 3) line.initVector(nullptr, 3);
    getEpipolarLine(matFund, pt, line);
    double* l = line.data();
    const double n = std::sqrt(l[0] * l[0] + l[1] * l[1]);
    if (n == 0.0) {
        l[0] = l[1] = l[2] = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    l[0] /= n;
    l[1] /= n;
    l[2] /= n;
}

void writeLine(std::ostringstream& text, const Vector& l)
{
    text << l[0] << ", " << l[1] << ", " << l[2] << ")";
}

// Traces the fundamental matrix; whether tracing is on.
bool traceFundamental(const Matrix& matFund)
{
    const bool tracing = debugEnabled();
    if (tracing) {
        std::ostringstream text;
        text << "F = " << matFund << "\n";
        debug(text);
    }
    return tracing;
}

using RectPoint = Vector RectPairing2D2D::Rect::*;
using RectLine = Vector RectPairing2D2D::RectLines::*;
const RectPoint kRectPoints[5] = {&RectPairing2D2D::Rect::center, &RectPairing2D2D::Rect::topRight,
                                  &RectPairing2D2D::Rect::topLeft,
                                  &RectPairing2D2D::Rect::bottomLeft,
                                  &RectPairing2D2D::Rect::bottomRight};
const RectLine kRectLines[5] = {
    &RectPairing2D2D::RectLines::center, &RectPairing2D2D::RectLines::topRight,
    &RectPairing2D2D::RectLines::topLeft, &RectPairing2D2D::RectLines::bottomLeft,
    &RectPairing2D2D::RectLines::bottomRight};
const char* const kRectLabels[5] = {"  center       = (", "  top-right    = (",
                                    "  top-left     = (", "  bottom-left  = (",
                                    "  bottom-right = ("};

// Sorts the candidates of a record along its line: by x for a line closer to
// horizontal, else by y in the direction asked.
template <class Lx, class Ly, class Gy, class Points>
void sortAlongLine(std::deque<unsigned long>& candidates, const Vector& line, const Points& others,
                   bool descendingY)
{
    if (candidates.size() < 2) return;
    if (std::fabs(line[1]) >= std::fabs(line[0]))
        std::sort(candidates.begin(), candidates.end(), Lx(others));
    else if (descendingY)
        std::sort(candidates.begin(), candidates.end(), Gy(others));
    else
        std::sort(candidates.begin(), candidates.end(), Ly(others));
}

void traceCandidates(unsigned long k, const Pairing2D2D::PairingData& record)
{
    if (!debugEnabled()) return;
    std::ostringstream text;
    text << "point n°" << k;
    if (record.candidates.empty()) {
        text << ", aucun candidat";
    } else {
        text << ", nearest/all candidates = " << record.nearest << " / ";
        for (std::size_t c = 0; c < record.candidates.size(); ++c)
            text << (c ? ", " : "") << record.candidates[c];
    }
    debug(text);
}

}  // namespace

void Pairing2D2D::PairingData::clear()
{
    candidates.clear();
    nearest = kNoIndex;
    paired = false;
}

Pairing2D2D::Pairing2D2D() : Pairing2D2D(0.01) {}

Pairing2D2D::Pairing2D2D(double threshold) : _threshold(threshold), _matFund(3, 3, Matrix::ZERO) {}

Pairing2D2D::~Pairing2D2D() = default;

void Pairing2D2D::setCaptors(const Vector& camParams0, const Vector& camParams1,
                             const Vector& rigidTx)
{
    if (camParams0.getSize() != 10 || camParams1.getSize() != 10 || rigidTx.getSize() != 6)
        SIGHTKIT_THROW("bad parameter size");
    const MatrixTH tx(rigidTx[0], rigidTx[1], rigidTx[2], rigidTx[3], rigidTx[4], rigidTx[5]);
    Matrix f(3, 3);
    rigidTxToMatFund(camParams0, camParams1, tx, f);
    _matFund = f;
    _captorsSet = true;
}

void Pairing2D2D::checkReady() const
{
    if (_threshold < 0.0) SIGHTKIT_THROW("bad parameter value");
    // Before setCaptors F is zero and every line degenerate.
    if (!_captorsSet) SIGHTKIT_THROW("sensor parameters not initialized");
}

double Pairing2D2D::dist(const Vector& line, const Vector& pt)
{
    return std::fabs(line[0] * pt[0] + line[1] * pt[1] + line[2]);
}

unsigned long Pairing2D2D::getNbUnpairedCand(const std::deque<unsigned long>& candidates,
                                             const std::vector<PairingData>& others)
{
    unsigned long n = 0;
    for (unsigned long c : candidates)
        if (!others[c].paired) ++n;
    return n;
}

void Pairing2D2D::firstPairingPass()
{
    _pairs0.assign(_data0.size(), kNoIndex);
    _pairs1.assign(_data1.size(), kNoIndex);
    for (unsigned long i = 0; i < _data0.size(); ++i) {
        PairingData& r0 = _data0[i];
        if (r0.candidates.empty()) {
            r0.paired = true;
        } else if (r0.candidates.size() == 1) {
            const unsigned long j = r0.candidates.front();
            PairingData& r1 = _data1[j];
            if (r1.candidates.empty()) {
                r0.paired = true;
                r1.paired = true;
            } else if (r1.candidates.size() == 1) {
                if (r1.candidates.front() == i) {
                    _pairs0[i] = j;
                    _pairs1[j] = i;
                    r1.paired = true;
                }
                r0.paired = true;
            }
        }
    }
    for (PairingData& r1 : _data1)
        if (r1.candidates.empty()) r1.paired = true;
    tracePairs("Résultat 1ère passe : appariement des points non ambigus");
}

void Pairing2D2D::secondPairingPass()
{
    for (unsigned long i = 0; i < _data0.size(); ++i) {
        PairingData& r0 = _data0[i];
        if (r0.paired) continue;
        const unsigned long n = getNbUnpairedCand(r0.candidates, _data1);
        if (n == 0) {
            r0.paired = true;
            continue;
        }
        const PairingData& r1 = _data1[r0.nearest];
        if (n != getNbUnpairedCand(r1.candidates, _data0)) continue;

        auto a = r1.candidates.begin();  // indexes of image 0
        auto b = r0.candidates.begin();  // indexes of image 1
        for (;;) {
            while (a != r1.candidates.end() && _data0[*a].paired) ++a;
            while (b != r0.candidates.end() && _data1[*b].paired) ++b;
            if (a == r1.candidates.end() || b == r0.candidates.end()) break;
            _data0[*a].paired = true;
            _data1[*b].paired = true;
            _pairs0[*a] = *b;
            _pairs1[*b] = *a;
        }
    }
    tracePairs("Résultat 2ème passe : appariement complet");
}

void Pairing2D2D::tracePairs(const char* heading) const
{
    if (!debugEnabled()) return;
    std::ostringstream text;
    const auto partner = [&text](unsigned long p) -> std::ostringstream& {
        if (p == kNoIndex)
            text << "-";
        else
            text << p;
        return text;
    };
    text << heading << "\n  Image 0\n";
    for (unsigned long k = 0; k < _pairs0.size(); ++k) {
        text << "    " << k << ", ";
        partner(_pairs0[k]) << ((k % 2) ? "\n" : "\t\t");
    }
    text << "\n  Image 1\n";
    for (unsigned long k = 0; k < _pairs1.size(); ++k) {
        text << "    ";
        partner(_pairs1[k]) << ", " << k << ((k % 2) ? "\n" : "\t\t");
    }
    debug(text);
}

template <class Lines, class Items, class EpLines, class Candidates>
void Pairing2D2D::pairImages(const char* name, std::vector<Lines>& lines0,
                             std::vector<Lines>& lines1, const std::vector<Items>& items0,
                             const std::vector<Items>& items1, EpLines epLines,
                             Candidates findCandidates)
{
    if (debugEnabled()) {
        std::ostringstream text;
        text << name << "::pair()\nseuil = " << _threshold << " pixels";
        debug(text);
    }
    checkReady();
    trace("droites épipolaires image 0");
    epLines(lines1, items0, _matFund);
    trace("droites épipolaires image 1");
    epLines(lines0, items1, _matFund.transpose());
    trace("Recherche de candidats dans l'image 1");
    findCandidates(_data0, lines1, items1, true);
    trace("Recherche de candidats dans l'image 0");
    findCandidates(_data1, lines0, items0, false);
    firstPairingPass();
    secondPairingPass();
}

// ---- points ---------------------------------------------------------------

PointPairing2D2D::PointPairing2D2D() = default;

PointPairing2D2D::PointPairing2D2D(double threshold) : Pairing2D2D(threshold) {}

PointPairing2D2D::~PointPairing2D2D() = default;

void PointPairing2D2D::pair()
{
    pairImages("PointPairing2D2D", _lines0, _lines1, _points0, _points1, &PointPairing2D2D::epLines,
               [this](auto&&... args) { findCandidates(args...); });
}

void PointPairing2D2D::epLines(std::vector<Vector>& lines, const std::vector<Vector>& points,
                               const Matrix& matFund)
{
    const bool tracing = traceFundamental(matFund);
    lines.resize(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        normalisedLine(matFund, points[k], lines[k]);
        if (tracing) {
            std::ostringstream text;
            text << "\n  point = (" << points[k][0] << ", " << points[k][1] << ")"
                 << "\n  line  = (";
            writeLine(text, lines[k]);
            debug(text);
        }
    }
}

void PointPairing2D2D::findCandidates(std::vector<PairingData>& records,
                                      const std::vector<Vector>& lines,
                                      const std::vector<Vector>& others, bool descendingY) const
{
    records.resize(lines.size());
    for (unsigned long k = 0; k < lines.size(); ++k) {
        PairingData& record = records[k];
        record.clear();
        double dmin = DBL_MAX;
        for (unsigned long j = 0; j < others.size(); ++j) {
            const double d = dist(lines[k], others[j]);
            if (!(d <= _threshold)) continue;
            record.candidates.push_back(j);
            if (d < dmin) {
                record.nearest = j;
                dmin = d;
            }
        }
        sortAlongLine<LesserX, LesserY, GreaterY>(record.candidates, lines[k], others, descendingY);
        traceCandidates(k, record);
    }
}

// ---- rectangles -----------------------------------------------------------

RectPairing2D2D::RectPairing2D2D() = default;

RectPairing2D2D::RectPairing2D2D(double threshold) : Pairing2D2D(threshold) {}

RectPairing2D2D::~RectPairing2D2D() = default;

void RectPairing2D2D::pair()
{
    pairImages("RectPairing2D2D", _lines0, _lines1, _points0, _points1, &RectPairing2D2D::epLines,
               [this](auto&&... args) { findCandidates(args...); });
}

void RectPairing2D2D::epLines(std::vector<RectLines>& lines, const std::vector<Rect>& rects,
                              const Matrix& matFund)
{
    const bool tracing = traceFundamental(matFund);
    lines.resize(rects.size());
    for (std::size_t k = 0; k < rects.size(); ++k) {
        for (int m = 0; m < 5; ++m)
            normalisedLine(matFund, rects[k].*kRectPoints[m], lines[k].*kRectLines[m]);
        if (tracing) {
            std::ostringstream text;
            for (int m = 0; m < 5; ++m) {
                const Vector& p = rects[k].*kRectPoints[m];
                text << "\n"
                     << kRectLabels[m] << p[0] << ", " << p[1] << ")"
                     << "\n  line         = (";
                writeLine(text, lines[k].*kRectLines[m]);
            }
            debug(text);
        }
    }
}

void RectPairing2D2D::findCandidates(std::vector<PairingData>& records,
                                     const std::vector<RectLines>& lines,
                                     const std::vector<Rect>& others, bool descendingY) const
{
    records.resize(lines.size());
    for (unsigned long k = 0; k < lines.size(); ++k) {
        PairingData& record = records[k];
        record.clear();
        double dmin = DBL_MAX;
        for (unsigned long j = 0; j < others.size(); ++j) {
            double d = 0.0;
            bool candidate = true;
            for (int m = 0; m < 5 && candidate; ++m) {
                const double dm = dist(lines[k].*kRectLines[m], others[j].*kRectPoints[m]);
                if (!(dm <= _threshold))
                    candidate = false;
                else
                    d += dm;
            }
            if (!candidate) continue;
            record.candidates.push_back(j);
            if (d < dmin) {
                record.nearest = j;
                dmin = d;
            }
        }
        sortAlongLine<LesserX, LesserY, GreaterY>(record.candidates, lines[k].center, others,
                                                  descendingY);
        traceCandidates(k, record);
    }
}

}  // namespace vis
