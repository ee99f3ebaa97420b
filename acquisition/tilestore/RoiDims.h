#pragma once

#include <cstdint>

// A rectangle of an image, in pixels: origin column and row of its top-left
// pixel, width and height.
struct RoiDims {
    std::uint16_t _xOrg = 0;
    std::uint16_t _yOrg = 0;
    std::uint16_t _xSz = 0;
    std::uint16_t _ySz = 0;

    RoiDims() = default;
    RoiDims(std::uint16_t xOrg, std::uint16_t yOrg, std::uint16_t xSz, std::uint16_t ySz)
        : _xOrg(xOrg), _yOrg(yOrg), _xSz(xSz), _ySz(ySz)
    {
    }
};

// True when a and b share at least one pixel (rectangles that only touch do
// not); out then gets the common rectangle, else it is left as it was.
bool computeIntersection(const RoiDims& a, const RoiDims& b, RoiDims& out);
