#pragma once

// Width and height of an image, in pixels.
struct ISize {
    int width = 0;
    int height = 0;

    ISize() = default;
    ISize(int w, int h) : width(w), height(h) {}

    bool operator==(const ISize& o) const { return width == o.width && height == o.height; }
    bool operator!=(const ISize& o) const { return !(*this == o); }
    // Component-wise integer quotients (a zero divisor is the caller's fault).
    ISize operator/(const ISize& o) const { return ISize(width / o.width, height / o.height); }
    ISize operator/(int d) const { return ISize(width / d, height / d); }
};
