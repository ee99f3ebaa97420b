#pragma once

#include "platform/pixops/IKernel.h"

namespace drw {

// Pattern kernels of targets for least-squares matching: an odd
// patternSize x patternSize kernel (data type 64) of the shape drawn at 255 on
// 0, centred on the middle pixel, then smoothed by the recursive blur with
// alpha = blurFactor. The caller owns the kernel.

// A disc of that radius in pixels; radius <= (patternSize - 1) / 2.
IKernel* getCircularTargetPattern(int patternSize, float blurFactor, double radius);

// A square of that side in pixels; length <= patternSize.
IKernel* getSquareTargetPattern(int patternSize, float blurFactor, double length);

}  // namespace drw
