#pragma once

#include "platform/pixops/IObject.h"
#include "platform/pixops/ListPoint.h"

// Merges neighbouring candidate points into one point per target. The parent
// (input 0) is the response image the points were taken from: a point whose
// response magnitude (at its nearest pixel) is below minScore is dropped; the
// others, strongest first, join the first group whose strongest point lies
// within distance pixels (along x and along y), or start one. Each group gives
// the response-weighted mean of its points; groups in order of their strongest
// point.
class IGroupPointsNeighborhoodMethod : public IObject {
public:
    IGroupPointsNeighborhoodMethod();
    ~IGroupPointsNeighborhoodMethod() override;

    // Public parameters; call setAltered(1) after writing them.
    int minScore = 80;
    int distance = 10;

    // Copies the points to group.
    void setInputListPoints(const Ipp::ListPoint<double>& points);
    // Brings the grouping up to date.
    const Ipp::ListPoint<double>& getResultListPoints();

protected:
    void update() override;

private:
    Ipp::ListPoint<double> _input;
    Ipp::ListPoint<double> _result;
};
