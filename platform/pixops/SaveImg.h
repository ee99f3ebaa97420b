#pragma once

#include "platform/pixops/ICompressionMode.h"

class IImage;

// Writes an 8- or 16-bit grey image to `path` as a baseline TIFF with the
// compression of `mode` (none, PackBits, LZW, Deflate). Raises
// std::invalid_argument for another pixel type and std::runtime_error when the
// file cannot be written.
void saveImg(IImage* image, const char* path, ICompressionMode mode);
