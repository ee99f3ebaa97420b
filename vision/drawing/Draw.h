#pragma once

#include "platform/pixops/IImage.h"
#include "platform/pixops/Point.h"
#include "vision/drawing/Mapping2D.h"
#include "vision/drawing/Shape2D.h"

namespace drw {

// Anti-aliased drawing of a shape into an image. Pixel (i, j) is column i,
// row j and covers [i - 0.5, i + 0.5] x [j - 0.5, j + 0.5] of the image
// frame. Pixels whose square lies inside the shape get the inside value, edge
// pixels the outside value plus the covered fraction of (inside - outside),
// and pixels outside the shape keep what the image held. Only the pixels of
// the image are visited: the rest of the shape is clipped away. A null image
// or mapping raises "Bad pointer".

// mapping goes from the shape's frame to the image (toRef); every edge pixel
// is sampled on an n x n grid ("Invalid subdivision" for n = 0).
void draw(IImage* image, const AbstractShape2D& shape, const AbstractMapping2D* mapping,
          double inside, double outside, unsigned int n);

// The shape's frame turned by angle (degrees) and its origin placed at centre
// (image coordinates).
void draw(IImage* image, const AbstractShape2D& shape, const Ipp::Point<double>& centre,
          double angle, double inside, double outside, unsigned int n);

// Edge pixels are refined as a quadtree down to cells of 1 / 2^depth pixel,
// only the cells that straddle the outline being split.
void drawQuadTree(IImage* image, const AbstractShape2D& shape, const AbstractMapping2D* mapping,
                  double inside, double outside, unsigned int depth);

}  // namespace drw
