#pragma once

#include <deque>
#include <vector>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace vis {

// One-to-one pairing of the detections of image 0 and image 1 along
// epipolar lines: candidates within the threshold (pixels) of a detection's
// line, ordered along it; a first pass pairs unambiguous detections, a second
// one resolves groups sharing their candidates by their order along the
// lines. Positions are undistorted pixel positions. kNoIndex: no partner.
class Pairing2D2D {
public:
    static constexpr unsigned long kNoIndex = static_cast<unsigned long>(-1);

    // Candidate record of one detection.
    struct PairingData {
        PairingData() = default;
        void clear();

        std::deque<unsigned long> candidates;  // indexes in the other image, sorted along the line
        unsigned long nearest = kNoIndex;      // candidate nearest to the line
        bool paired = false;                   // paired or given up by a pass
    };

    Pairing2D2D();  // threshold 0.01 pixel
    explicit Pairing2D2D(double threshold);
    Pairing2D2D(const Pairing2D2D& other) = default;
    Pairing2D2D& operator=(const Pairing2D2D& other) = default;
    virtual ~Pairing2D2D();

    // Cameras (10 values each) and the rigid transform from camera 0 to
    // camera 1 (6 values: Euler angles, then translation).
    void setCaptors(const Vector& camParams0, const Vector& camParams1, const Vector& rigidTx);

    // Rebuilds lines, candidates and both pair lists from the detections.
    virtual void pair() = 0;

    // Results: partner in image 1 of each detection of image 0, and the
    // converse; kNoIndex when unpaired.
    std::vector<unsigned long> _pairs0;
    std::vector<unsigned long> _pairs1;

protected:
    static double dist(const Vector& line, const Vector& pt);
    static unsigned long getNbUnpairedCand(const std::deque<unsigned long>& candidates,
                                           const std::vector<PairingData>& others);
    void firstPairingPass();
    void secondPairingPass();
    // Refuses a negative threshold and a pairing before setCaptors.
    void checkReady() const;
    void tracePairs(const char* heading) const;
    // Lines of both images, candidates of both, then both passes.
    template <class Lines, class Items, class EpLines, class Candidates>
    void pairImages(const char* name, std::vector<Lines>& lines0, std::vector<Lines>& lines1,
                    const std::vector<Items>& items0, const std::vector<Items>& items1,
                    EpLines epLines, Candidates findCandidates);

    double _threshold;
    Matrix _matFund;
    std::vector<PairingData> _data0;  // detections of image 0, candidates in image 1
    std::vector<PairingData> _data1;  // detections of image 1, candidates in image 0
    bool _captorsSet = false;
};

// Pairing of image points (2 values each).
class PointPairing2D2D : public Pairing2D2D {
public:
    class LesserX {
    public:
        explicit LesserX(const std::vector<Vector>& points) : _points(points) {}
        bool operator()(unsigned long i, unsigned long j) const
        {
            return _points[i][0] < _points[j][0];
        }

    private:
        const std::vector<Vector>& _points;
    };
    class LesserY {
    public:
        explicit LesserY(const std::vector<Vector>& points) : _points(points) {}
        bool operator()(unsigned long i, unsigned long j) const
        {
            return _points[i][1] < _points[j][1];
        }

    private:
        const std::vector<Vector>& _points;
    };
    class GreaterY {
    public:
        explicit GreaterY(const std::vector<Vector>& points) : _points(points) {}
        bool operator()(unsigned long i, unsigned long j) const
        {
            return _points[i][1] > _points[j][1];
        }

    private:
        const std::vector<Vector>& _points;
    };

    PointPairing2D2D();
    explicit PointPairing2D2D(double threshold);
    PointPairing2D2D(const PointPairing2D2D& other) = default;
    PointPairing2D2D& operator=(const PointPairing2D2D& other) = default;
    ~PointPairing2D2D() override;

    void pair() override;

    // Inputs, filled by the caller before pair.
    std::vector<Vector> _points0;
    std::vector<Vector> _points1;

protected:
    // Normalised epipolar line of each point with matFund.
    static void epLines(std::vector<Vector>& lines, const std::vector<Vector>& points,
                        const Matrix& matFund);
    void findCandidates(std::vector<PairingData>& records, const std::vector<Vector>& lines,
                        const std::vector<Vector>& others, bool descendingY) const;

    std::vector<Vector> _lines0;  // one per point of image 1: its line in image 0
    std::vector<Vector> _lines1;  // one per point of image 0: its line in image 1
};

// Pairing of rectangles given by their centre and four corners; a rectangle is
// a candidate only when all five points are within the threshold.
class RectPairing2D2D : public Pairing2D2D {
public:
    struct Rect {
        Vector center, topRight, topLeft, bottomLeft, bottomRight;
    };
    struct RectLines {
        Vector center, topRight, topLeft, bottomLeft, bottomRight;
    };

    class LesserX {
    public:
        explicit LesserX(const std::vector<Rect>& rects) : _rects(rects) {}
        bool operator()(unsigned long i, unsigned long j) const
        {
            return _rects[i].center[0] < _rects[j].center[0];
        }

    private:
        const std::vector<Rect>& _rects;
    };
    class LesserY {
    public:
        explicit LesserY(const std::vector<Rect>& rects) : _rects(rects) {}
        bool operator()(unsigned long i, unsigned long j) const
        {
            return _rects[i].center[1] < _rects[j].center[1];
        }

    private:
        const std::vector<Rect>& _rects;
    };
    class GreaterY {
    public:
        explicit GreaterY(const std::vector<Rect>& rects) : _rects(rects) {}
        bool operator()(unsigned long i, unsigned long j) const
        {
            return _rects[i].center[1] > _rects[j].center[1];
        }

    private:
        const std::vector<Rect>& _rects;
    };

    RectPairing2D2D();
    explicit RectPairing2D2D(double threshold);
    RectPairing2D2D(const RectPairing2D2D& other) = default;
    RectPairing2D2D& operator=(const RectPairing2D2D& other) = default;
    ~RectPairing2D2D() override;

    void pair() override;

    std::vector<Rect> _points0;
    std::vector<Rect> _points1;

protected:
    static void epLines(std::vector<RectLines>& lines, const std::vector<Rect>& rects,
                        const Matrix& matFund);
    void findCandidates(std::vector<PairingData>& records, const std::vector<RectLines>& lines,
                        const std::vector<Rect>& others, bool descendingY) const;

    std::vector<RectLines> _lines0;
    std::vector<RectLines> _lines1;
};

}  // namespace vis
