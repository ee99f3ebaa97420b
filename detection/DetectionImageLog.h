#pragma once

#include <cstdint>

#include "acquisition/tilestore/RoiDims.h"

// Region stored around one blob of an image log: the blob's bounding box
// (first and last column c0, c1 and row r0, r1, pixels) widened by 15 pixels
// on each side, shifted rather than cut where it would start before the first
// column or row, and cut where it would pass the last column or row of a
// width x height image. The size is 0 when nothing of it lies in the image.
RoiDims blobImageRegion(unsigned long c0, unsigned long c1, unsigned long r0, unsigned long r1,
                        unsigned int width, unsigned int height);
