/*
 * Holds one image line, given by two pixel points, and measures how far these lie from the
 * projection of a 3D line in Plücker coordinates. init validates the input and prepares the
 * projection matrices; computePt2DToProjDists then fills the two distances. One flag guards each
 * stage, and the getters throw when theirs is not set. Objects can be printed as rows under a
 * matching header, and two free functions summarise a collection.
 */
#include "vision/sightkit/Line2DData.h"

#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "library/processing/math/LineUtils.h"
#include "library/processing/math/MatrixTH.h"
#include "vision/sightkit/EpipolarGeometry.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {

// Columns of the text form: width and header.
struct Column {
    int width;
    const char* header;
};
// The order is shared: getStreamHeader walks this table, while operator<< addresses the columns by
// index. Adding or moving a column means changing those indices, the loop bounds and the count of
// 13 as well.
constexpr Column kColumns[13] = {
    {10, "InitDone"},
    {15, "Line3DId"},
    {15, "CamId"},
    {15, "PoseId"},
    {10, "ObsStatus"},
    {15, "U0"},
    {15, "V0"},
    {15, "U1"},
    {15, "V1"},
    {10, "ResStatus"},
    {15, "Pt2D0ProjDist"},
    {15, "Pt2D1ProjDist"},
    {15, "Pt2DProjDistRms"},
};

template <class T>
void cell(std::ostream& os, int column, const T& value)
{
    // setw applies to the next insertion only, so the value is padded and the semicolon is not.
    // The width is a minimum: a longer id shifts the rest of the row and is not cut.
    os << std::setw(kColumns[column].width) << value << ";";
}

void emptyCell(std::ostream& os, int column)
{
    // Padding and separator are still written, which keeps the following columns in their places.
    cell(os, column, "");
}

const char* statusText(Line2DData::Status status)
{
    switch (status) {
        case Line2DData::NotDef:
            return "NotDef";
        case Line2DData::Inlier:
            return "Inlier";
        case Line2DData::Outlier:
            return "Outlier";
    }
    return "";
}

}  // namespace

Line2DData::Line2DData() : _mPt3DMatProj(3, 4, Matrix::ZERO), _mLine3DMatProj(3, 6, Matrix::ZERO) {}

Line2DData::Line2DData(const Line2DData& other)
{
    copy(other);
}

Line2DData& Line2DData::operator=(const Line2DData& other)
{
    if (this != &other) copy(other);
    return *this;
}

Line2DData::~Line2DData() = default;

// The copy constructor and the assignment both rely on this list, so a new member has to be added
// here or copies will lack it.
void Line2DData::copy(const Line2DData& other)
{
    _dU0 = other._dU0;
    _dV0 = other._dV0;
    _dU1 = other._dU1;
    _dV1 = other._dV1;
    _sLine3DId = other._sLine3DId;
    _sCamId = other._sCamId;
    _sPoseId = other._sPoseId;
    _mPt3DMatProj = other._mPt3DMatProj;
    _mLine3DMatProj = other._mLine3DMatProj;
    _dPt2D0ProjDist = other._dPt2D0ProjDist;
    _dPt2D1ProjDist = other._dPt2D1ProjDist;
    _bDistsComputed = other._bDistsComputed;
    _status = other._status;
    _bInit = other._bInit;
}

void Line2DData::init(const std::string& line3DId, const std::string& camId,
                      const std::string& poseId, double u0, double v0, double u1, double v1,
                      const Vector& camParams, const Vector& poseParams)
{
    // The flags are cleared before the checks and _bInit is set last. A refused init therefore
    // leaves the object uninitialised, even if it held a valid line before.
    _status = NotDef;
    _bInit = false;
    _bDistsComputed = false;
    // A single point does not fix a line. The comparison is exact, so (10, 20) and (10, 20.001)
    // are accepted.
    if (u0 == u1 && v0 == v1)
        SIGHTKIT_THROW("Invalid line 2D support points, points should differ");
    if (camParams.getSize() != 10) SIGHTKIT_THROW("Invalid camParams vector size");
    if (poseParams.getSize() != 6) SIGHTKIT_THROW("Invalid poseParams vector size");

    Matrix k(3, 3);
    getMatK(camParams, k);
    const MatrixTH pose(poseParams[0], poseParams[1], poseParams[2], poseParams[3], poseParams[4],
                        poseParams[5]);
    // p takes homogeneous 3D points to pixels. The 3 x 6 matrix derived from it takes a Plücker
    // line straight to the three coefficients of its image line, so each later distance
    // computation needs just one product.
    const Matrix p = k * static_cast<const Matrix&>(pose)(0, 0, 3, 4);
    Matrix lineProj(3, 6);
    pluckerLine3DMatProj(p, lineProj);

    _sLine3DId = line3DId;
    _sCamId = camId;
    _sPoseId = poseId;
    _dU0 = u0;
    _dV0 = v0;
    _dU1 = u1;
    _dV1 = v1;
    _mPt3DMatProj = p;
    _mLine3DMatProj = lineProj;
    _bInit = true;
}

void Line2DData::reset()
{
    // Only the flags and the status change; the ids, points and matrices keep their values but the
    // getters refuse to return them.
    _bInit = false;
    _bDistsComputed = false;
    _status = NotDef;
}

void Line2DData::checkInit() const
{
    if (!_bInit) SIGHTKIT_THROW("Call init before use");
}

void Line2DData::checkDists() const
{
    // No checkInit is needed here: init and reset clear this flag, and computePt2DToProjDists sets
    // it only after its own checkInit.
    if (!_bDistsComputed) SIGHTKIT_THROW("Call computePt2DToProjDists before use");
}

const std::string& Line2DData::getLine3DId() const
{
    checkInit();
    return _sLine3DId;
}

const std::string& Line2DData::getCamId() const
{
    checkInit();
    return _sCamId;
}

const std::string& Line2DData::getPoseId() const
{
    checkInit();
    return _sPoseId;
}

double Line2DData::getU0() const
{
    checkInit();
    return _dU0;
}

double Line2DData::getV0() const
{
    checkInit();
    return _dV0;
}

double Line2DData::getU1() const
{
    checkInit();
    return _dU1;
}

double Line2DData::getV1() const
{
    checkInit();
    return _dV1;
}

const Matrix& Line2DData::getPt3DMatProj() const
{
    checkInit();
    return _mPt3DMatProj;
}

Line2DData::Status Line2DData::getStatus() const
{
    checkInit();
    return _status;
}

void Line2DData::setStatus(Status status)
{
    checkInit();
    // An enum variable can hold a number outside its named values, for example after a cast from
    // an integer, and such a value is refused.
    if (status != NotDef && status != Inlier && status != Outlier)
        SIGHTKIT_THROW("Invalid Line2DData status enum value");
    _status = status;
}

void Line2DData::computePt2DToProjDists(const Vector& pluckerLine)
{
    if (pluckerLine.getSize() != 6) SIGHTKIT_THROW("Invalid plucker line 3D params size");
    checkInit();
    // Clearing the flag first means that, if a step below throws, distances from an earlier 3D
    // line cannot be read as if they belonged to this one.
    _bDistsComputed = false;
    const Vector l = _mLine3DMatProj * pluckerLine;
    Vector p(2);
    p[0] = _dU0;
    p[1] = _dV0;
    const double d0 = pointToLine2DDist(p, l);
    p[0] = _dU1;
    p[1] = _dV1;
    const double d1 = pointToLine2DDist(p, l);
    _dPt2D0ProjDist = d0;
    _dPt2D1ProjDist = d1;
    _bDistsComputed = true;
}

bool Line2DData::isPt2DToProjDistComputed() const
{
    checkInit();
    return _bDistsComputed;
}

double Line2DData::getPt2D0ProjDist() const
{
    checkDists();
    return _dPt2D0ProjDist;
}

double Line2DData::getPt2D1ProjDist() const
{
    checkDists();
    return _dPt2D1ProjDist;
}

double Line2DData::getPt2DProjDistRms() const
{
    checkDists();
    // Squaring makes the sign of the distances irrelevant: 3 and 4, or -3 and 4, give sqrt(12.5) =
    // 3.54.
    return std::sqrt((_dPt2D0ProjDist * _dPt2D0ProjDist + _dPt2D1ProjDist * _dPt2D1ProjDist) * 0.5);
}

void Line2DData::getStreamHeader(std::string& header)
{
    std::ostringstream os;
    // Left alignment matches the rows written by operator<<, so the titles stand above their
    // values.
    os << std::left;
    for (int c = 0; c < 13; ++c) cell(os, c, kColumns[c].header);
    header = os.str();
}

std::ostream& operator<<(std::ostream& os, const Line2DData& data)
{
    // Unlike setw, these settings persist on the caller's stream after the row is written.
    os << std::fixed << std::setprecision(10) << std::left;
    if (data._bInit) {
        cell(os, 0, "TRUE");
        cell(os, 1, data._sLine3DId);
        cell(os, 2, data._sCamId);
        cell(os, 3, data._sPoseId);
        cell(os, 4, statusText(data._status));
        cell(os, 5, data._dU0);
        cell(os, 6, data._dV0);
        cell(os, 7, data._dU1);
        cell(os, 8, data._dV1);
    } else {
        // An uninitialised object still fills its columns, so each row has the same 13 cells as
        // the header.
        cell(os, 0, "FALSE");
        for (int c = 1; c <= 8; ++c) emptyCell(os, c);
    }
    // getPt2DProjDistRms throws without distances, so it is reached only when both flags are set.
    if (data._bInit && data._bDistsComputed) {
        cell(os, 9, "TRUE");
        cell(os, 10, data._dPt2D0ProjDist);
        cell(os, 11, data._dPt2D1ProjDist);
        cell(os, 12, data.getPt2DProjDistRms());
    } else {
        cell(os, 9, "FALSE");
        for (int c = 10; c <= 12; ++c) emptyCell(os, c);
    }
    return os;
}

double computeRms(const std::vector<Line2DData>& coll)
{
    // An empty collection yields 0 and avoids dividing zero by zero.
    if (coll.empty()) return 0.0;
    double sum = 0.0;
    for (const Line2DData& d : coll) {
        // Throws if an element has no computed distances. r * r is the mean square of that line's
        // two distances, so the result is the RMS over all 2n end points: lines with 1 and 7 give
        // sqrt(50 / 2) = 5.
        const double r = d.getPt2DProjDistRms();
        sum += r * r;
    }
    return std::sqrt(sum / static_cast<double>(coll.size()));
}

unsigned int computeNbOutliers(const std::vector<Line2DData>& coll)
{
    unsigned int count = 0;
    // getStatus throws on an uninitialised element, so isInit is tested first and such elements
    // are skipped, whereas computeRms would throw on them.
    for (const Line2DData& d : coll)
        if (d.isInit() && d.getStatus() == Line2DData::Outlier) ++count;
    return count;
}

}  // namespace vis
