/*
 * Thins a list of points to one averaged point per cluster, using the response image as weight. An
 * update filters the points, sorts them by strength and assigns each to a group greedily, so the
 * sort order decides which points found groups.
 */
#include "platform/pixops/IGroupPointsNeighborhoodMethod.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/pixops/IImage.h"

IGroupPointsNeighborhoodMethod::IGroupPointsNeighborhoodMethod() = default;

IGroupPointsNeighborhoodMethod::~IGroupPointsNeighborhoodMethod() = default;

void IGroupPointsNeighborhoodMethod::setInputListPoints(const Ipp::ListPoint<double>& points)
{
    _input = points;
    setAltered();
}

const Ipp::ListPoint<double>& IGroupPointsNeighborhoodMethod::getResultListPoints()
{
    resetCheck();
    return _result;
}

void IGroupPointsNeighborhoodMethod::update()
{
    const auto* image = dynamic_cast<const IImage*>(getInput(0));
    if (image == nullptr) throw std::logic_error("Grouping without a response image");
    struct Candidate {
        double x, y, score;
    };
    std::vector<Candidate> candidates;
    for (const Ipp::Point<double>& p : _input) {
        const double px = std::round(p.x), py = std::round(p.y);
        // The negated test also rejects NaN coordinates, and it runs before the casts to int,
        // which need a value in range.
        if (!(px >= 0 && py >= 0 && px < image->getWidth() && py < image->getHeight())) continue;
        // The magnitude counts, so strong negative responses are kept too.
        const double s = std::abs(image->getPixel(static_cast<int>(px), static_cast<int>(py)));
        if (s >= minScore) candidates.push_back(Candidate{p.x, p.y, s});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    struct Group {
        double seedX, seedY, sx, sy, sw;
    };
    std::vector<Group> groups;
    for (const Candidate& c : candidates) {
        Group* g = nullptr;
        // Distance is measured to the founding point, not to the running mean, so a group cannot
        // drift. With distance 10 and points at x 0, 8 and 16 in falling strength, 8 joins 0 but
        // 16 starts its own group.
        for (Group& o : groups)
            if (std::abs(o.seedX - c.x) <= distance && std::abs(o.seedY - c.y) <= distance) {
                g = &o;
                break;
            }
        if (g == nullptr) {
            // Adding a group may move the vector's elements, so g is taken only afterwards.
            groups.push_back(Group{c.x, c.y, 0.0, 0.0, 0.0});
            g = &groups.back();
        }
        g->sx += c.score * c.x;
        g->sy += c.score * c.y;
        g->sw += c.score;
    }
    _result.clear();
    // Points at x 10 and 14 with scores 300 and 100 give (3000 + 1400) / 400 = 11.
    for (const Group& g : groups) _result.push_back(Ipp::Point<double>(g.sx / g.sw, g.sy / g.sw));
}
