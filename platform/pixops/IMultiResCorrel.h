#pragma once

#include <array>
#include <vector>

#include "platform/pixops/ICorrelationImg.h"
#include "platform/pixops/ILocalMaxima.h"
#include "platform/pixops/IReductionImg.h"

// Two-level correlation of its input image (input 0) with a pattern. The
// reduction (factor f) shrinks the image, or its region while regionFlag is
// set (the reduction's offset in image pixels and size in reduced pixels); the
// coarse correlation scores the reduced image against the coarse kernel; the
// local maxima of those scores are the candidates. Each candidate is mapped
// back to the image and refined by the fine correlation (full-size kernel)
// over a window of setWindowSize pixels around it, with a parabola through the
// best score and its neighbours along x and y (at most half a pixel).
//
// The coarse kernel is taken to be the pattern reduced by f without its first
// reduced row and column (the kernel of the correlation target detector), so a
// coarse maximum at reduced pixel c maps to the image pixel
//   offset + (c - (coarse kernel size - 1) / 2 - 1) f + (fine kernel size - 1) / 2.
// Scores are (score, x, y) in image pixels, best first; candidates ending
// within one pixel of a better one are dropped; at most as many as the local
// maxima keep.
class IMultiResCorrel : public IObject {
public:
    using Score = std::array<double, 3>;

    IMultiResCorrel();
    ~IMultiResCorrel() override;

    IReductionImg* getReduction() { return &_reduction; }
    ICorrelationImg* getCoarseCorrelation() { return &_coarse; }
    ICorrelationImg* getFineCorrelation() { return &_fine; }
    ILocalMaxima* getLocalMaxima() { return &_maxima; }
    // Size of the fine search window (odd values are centred; at least 1 x 1).
    void setWindowSize(int width, int height);

    // Public parameter; call setAltered(1) after writing it.
    bool regionFlag = false;

    // Brings both levels up to date.
    const std::vector<Score>& getScores();

    void resetCheck() override;

protected:
    void update() override;

private:
    IReductionImg _reduction;
    ICorrelationImg _coarse;
    ILocalMaxima _maxima;
    ICorrelationImg _fine;
    int _windowWidth = 5;
    int _windowHeight = 5;
    std::uint64_t _fineVersion = 0;
    std::vector<Score> _scores;
};
