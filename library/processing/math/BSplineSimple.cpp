#include "library/processing/math/BSplineSimple.h"

BSplineSimple::BSplineSimple() = default;

BSplineSimple::BSplineSimple(const BSplineSimple& other) = default;

BSplineSimple& BSplineSimple::operator=(const BSplineSimple& other) = default;

BSplineSimple::~BSplineSimple() = default;

void BSplineSimple::init(int order, const std::vector<Vector>& controlPoints, bool open)
{
    _open = open;
    _initialised = true;
    _order = order;
    setControlPoints(controlPoints);
    computeAttributes();
}

void BSplineSimple::setControlPoints(const std::vector<Vector>& points)
{
    _controlPoints = points;
    computeXYControlPoints();
}

void BSplineSimple::computeAttributes()
{
    computeNbBSplines();
    computeNbKnots();
    computeNbSpans();
    computeMaxS();
    initBreakPoints();
    computeBreakPoints();
    computeKnotMultiplicities();
    initKnots();
    computeKnots();
    initVectorSpanMatrix();
    computeVectorSpanMatrix();
    computeMetricMatrixAndBis();
}

void BSplineSimple::computeNbBSplines()
{
    _nbBSplines = static_cast<int>(_controlPoints.size());
}

void BSplineSimple::computeNbKnots()
{
    _nbKnots = _open ? _nbBSplines + _order : _nbBSplines + 1;
}

void BSplineSimple::computeNbSpans()
{
    _nbSpans = _open ? _nbBSplines - _order + 1 : _nbBSplines;
}

void BSplineSimple::computeMaxS()
{
    _maxS = static_cast<double>(_nbSpans);
}

void BSplineSimple::initBreakPoints()
{
    _breakPoints = Vector(_nbSpans + 1);
}

void BSplineSimple::computeBreakPoints()
{
    for (int i = 0; i <= _nbSpans; ++i) {
        _breakPoints[i] = i;
    }
}

void BSplineSimple::computeKnotMultiplicities()
{
    const int end = _open ? _order : 1;
    _knotMultiplicities.clear();
    _knotMultiplicities.push_back(end);
    while (static_cast<int>(_knotMultiplicities.size()) < _nbSpans) {
        _knotMultiplicities.push_back(1);
    }
    _knotMultiplicities.push_back(end);
}
