#pragma once

// Internal to SpotKit: the detection sequence shared by the model detectors.
// Included by their units only.

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "library/processing/math/LMSolver.h"
#include "library/processing/math/Vector.h"
#include "platform/pixops/IOpImg.h"
#include "targets/detection/SpotKitError.h"
#include "targets/detection/SubPixelDetector.h"

namespace tgt {

namespace detail {
// trunc(v) as an int, false when v is not finite or out of the int range.
inline bool truncToInt(double v, int& out)
{
    const double t = std::trunc(v);
    if (!(t > -2147483648.0 && t < 2147483647.0)) return false;
    out = static_cast<int>(t);
    return true;
}
}  // namespace detail

template <class Ctrl>
bool SubPixelDetector::runDetection(Ctrl& ctrl, IOpImg& blur, IImage*& blurred,
                                    const Sequence& sequence)
{
    auto outOfImage = [this]() {
        LOG4CPLUS_TRACE(g_spotKitLogger, "Window out of image bound");
        _estimated = false;
        return false;
    };
    // Window from the initial centre and size.
    int x0, y0, x1, y1;
    if (!detail::truncToInt(_cx - _sx / 2, x0) || !detail::truncToInt(_cy - _sy / 2, y0) ||
        !detail::truncToInt(_cx + _sx / 2, x1) || !detail::truncToInt(_cy + _sy / 2, y1) ||
        !std::isfinite(_cx) || !std::isfinite(_cy))
        return outOfImage();
    if (!adaptToWindow()) {
        _estimated = false;
        return false;
    }
    // Enlarged window, then the region of interest with the blur margin.
    const long long c = sequence.farCorner, e0 = sequence.extraBorder;
    computeBlurMargin();
    const long long m = _blurMargin;
    _image->resetCheck();
    const long long w = _image->getWidth(), h = _image->getHeight();
    if (x0 - e0 - m < 0 || y0 - e0 - m < 0 || x1 + c + e0 + m > w || y1 + c + e0 + m > h ||
        x0 - e0 >= x1 + c + e0 || y0 - e0 >= y1 + c + e0)
        return outOfImage();
    // The model's wider border, as far as the image allows it on every side
    // alike.
    const long long room = std::min({x0 - e0 - m, y0 - e0 - m, w - (x1 + c + e0 + m), h - (y1 + c + e0 + m)});
    const long long e = e0 + std::min<long long>(std::max(windowBorder(sequence.extraBorder) - e0, 0LL), room);
    const long long wx0 = x0 - e, wy0 = y0 - e, wx1 = x1 + c + e, wy1 = y1 + c + e;
    const long long rx0 = wx0 - m, ry0 = wy0 - m, rx1 = wx1 + m, ry1 = wy1 + m;
    _x0 = static_cast<int>(wx0);
    _y0 = static_cast<int>(wy0);
    _x1 = static_cast<int>(wx1);
    _y1 = static_cast<int>(wy1);

    const int W = static_cast<int>(rx1 - rx0), H = static_cast<int>(ry1 - ry0);
    const int mi = static_cast<int>(m);
    ctrl.setROI(static_cast<int>(rx0), static_cast<int>(ry0), static_cast<int>(rx1),
                static_cast<int>(ry1));
    ctrl.initCtrl(&blur);
    ctrl.setAnalysisWindows(mi, mi, W - mi, H - mi);
    blurred = ctrl.getBlurringImg();
    computeInitialParams();
    ctrl.setInitialParams(*_initParams);
    bool estimated = ctrl.estim();

    const bool debug = g_spotKitLogger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL);
    // The stream only when its line is written.
    std::optional<std::ostringstream> text;
    if (debug) text.emplace();
    if (debug) {
        *text << ";";
        for (unsigned int i = 0; i < _initParams->size(); ++i) *text << (*_initParams)[i] << ";";
    }
    if (estimated) {
        LMSolver* solver = ctrl.getSolver();
        if (solver->getJacRank() != solver->getNbVariables()) {
            LOG4CPLUS_TRACE(g_spotKitLogger, "Not a full rank system");
            _estimated = false;
            return false;
        }
        const Vector& p = ctrl.getParams();
        if (debug) {
            for (unsigned int i = 0; i < p.size(); ++i) *text << p[i] << ";";
            *text << solver->getNbIter() << ";";
        }
        const double x = p[sequence.centreX], y = p[sequence.centreY];
        estimated = rx0 < x && x < rx1 && ry0 < y && y < ry1;
        if (estimated) _estimParams->initVector(p);
    }
    _estimated = estimated;
    if (debug) g_spotKitLogger.forcedLog(log4cplus::DEBUG_LOG_LEVEL, text->str(), __FILE__, __LINE__);
    return _estimated;
}

}  // namespace tgt
