#pragma once

#include <string>
#include <vector>

// One point reported by the engine: a zero-terminated name at the start of the
// record, then its coordinates in the engine's frame.
struct PointCoord {
    char name[64];
    double x;
    double y;
};

// Scan engine over an 8-bit image (rows of width bytes). It reports every
// bright blob as a point named "SCAN" followed by its number (1, 2, ... in the
// raster order of the blobs' first pixels), at the blob's centre in the
// engine's frame: origin at the image centre (width / 2, height / 2), x to the
// right, y up, in units of the pixel size:
//   x = (column - width / 2) * sx,  y = (height / 2 - row) * sy.
// A blob is an 8-connected set of pixels brighter than the white level
// mean + factor * standard deviation of the image (at least fraction * 255),
// whose brightest pixel stands at least the gradient step above that level and
// that holds at least the gradient's minimum area; its centre weighs each pixel
// by its grey level minus the white level.
//
// An engine is used by one thread; engines share nothing but the script.
class CScanpixEngine {
public:
    CScanpixEngine();
    ~CScanpixEngine();
    CScanpixEngine(const CScanpixEngine&) = delete;
    CScanpixEngine& operator=(const CScanpixEngine&) = delete;

    void SetPixelSize(double sx, double sy);
    void GetPixelSize(double& sx, double& sy) const;
    void SetWhiteLevel(double factor, double fraction);
    void SetGradient(unsigned int step, unsigned int minArea);
    void EmptyPoints();

    // Scans the image and appends its points; false (nothing appended) for a
    // null buffer or an empty image, or when the script says so.
    bool Scanpix(unsigned char* pixels, unsigned int width, unsigned int height);

    unsigned int GetNumberOfPoints() const;
    // Point i, or null past the end; the record stays valid until the point
    // list changes.
    PointCoord* GetPoint(unsigned int i);

    // Test hook: from now on every Scanpix call of any engine reports exactly
    // these points (names cut to 63 bytes; coordinates in the engine's frame)
    // and returns result, until clearScript.
    struct ScriptedPoint {
        std::string name;
        double x;
        double y;
    };
    static void scriptPoints(const std::vector<ScriptedPoint>& points, bool result = true);
    static void clearScript();

private:
    void addPoint(const std::string& name, double x, double y);

    double _sx = 1.0, _sy = 1.0;
    double _whiteFactor = 2.0, _whiteFraction = 0.03;
    unsigned int _step = 10, _minArea = 1;
    std::vector<PointCoord> _points;
};
