#pragma once

#include "platform/pixops/IObject.h"
#include "platform/pixops/ListPoint.h"

class ISpokeDirectionImg;

// Candidate points of a spoke response image (input 0): the local maxima of
// the response above 0 (form 1, spoke centres) or its local minima below 0
// (form 0, centres of radial gradients such as discs), each refined by a
// parabola through its neighbours along x and y (at most half a pixel). Points
// in the response's coordinates, in raster order.
class ISpokeResultsExtractor : public IObject {
public:
    explicit ISpokeResultsExtractor(ISpokeDirectionImg* spoke = nullptr);
    ~ISpokeResultsExtractor() override;

    // 1 or 0 (std::invalid_argument otherwise).
    void setFormSearched(int form);
    int getFormSearched() const { return _form; }

    // Brings the points up to date.
    const Ipp::ListPoint<double>& getListPtResult();

protected:
    void update() override;

private:
    int _form = 1;
    Ipp::ListPoint<double> _points;
};
