#pragma once

#include "platform/pixops/ICompressionMode.h"

class IImage;

// Writes an 8- or 16-bit grey image to `path` as a baseline TIFF with the
// compression of `mode` (none, PackBits, LZW, Deflate). Raises Error when
// the image has another pixel type or the file cannot be written.
void saveImg(IImage* image, const char* path, ICompressionMode mode);
