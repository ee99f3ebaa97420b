#pragma once

#include <boost/shared_ptr.hpp>
#include <map>
#include <memory>
#include <vector>

#include "bodies/stiffset/RBEval.h"

class Vector;

namespace Rb {

class Stiffset;

// Last check of an identification: each identified target with a normal and
// an angle must be seen within its cone by every camera that saw its point.
// The nominal normal is turned by the body's pose (from its RBEval) and
// compared with each retro-projection line of the estimated target (unit
// direction from the camera towards the target); a target seen at more than
// half its angle, or half the maximum cut angle (degrees), is withdrawn.
// A body whose remaining solution misses its minimum or a target to detect
// becomes invalid.
//
// Refusals raise OrientationRefinerError before anything changes. Not
// copyable; one refiner serves one caller at a time.
class OrientationRefiner {
public:
    OrientationRefiner();
    OrientationRefiner(const OrientationRefiner&) = delete;
    OrientationRefiner& operator=(const OrientationRefiner&) = delete;
    ~OrientationRefiner();

    void setMaxCutAngle(const unsigned short& degrees);
    void setRbs(const std::vector<boost::shared_ptr<Stiffset>>& rbs);
    int addRb(boost::shared_ptr<Stiffset> rb);
    // Key: estimated target index; value: its lines, camera 0 first.
    void setRetroProjLines(const std::map<int, std::vector<Vector>>& lines);
    // One map (nominal id to estimated index or -1) per body, in body order.
    void addSolution(const std::vector<std::map<int, int>>& solutions);
    // True only when every body's solution stays valid. Withdrawn targets
    // get -1 and TgtStatusBadOrientation; an invalid body gets -1 everywhere
    // and its pose flagged not valid.
    bool refine(std::vector<std::map<int, int>>& solutions, std::vector<RBEval>& evals);
    // Degrees between the turned normal of the target and line axis, from
    // the last refinement.
    double getAngleNormalAxe(unsigned int r, int targetId, unsigned int axis);

protected:
    void addSolution(unsigned int r, const std::map<int, int>& couples);
    bool refine(unsigned int r, std::map<int, int>& out);
    bool refineSolution(unsigned int r);
    void changeNormal(unsigned int r, unsigned int targetId, Vector& normal);
    void changeNormal(unsigned int r, std::vector<Vector>& normals);
    // Angle between the line and the reversed normal, degrees: 0 when the
    // target faces the camera straight along the line.
    void computeAngle(const Vector& line, const Vector& normal, double& angle);
    bool validSolution(double targetAngle, double angle);
    void displayResultRefiner(unsigned int r);

private:
    bool _bDone = false;
    std::vector<boost::shared_ptr<Stiffset>> _vRbs;
    std::vector<RBEval> _vRbEval;
    std::unique_ptr<std::vector<unsigned int>> _vNbIdentified;
    std::unique_ptr<std::vector<std::map<int, int>>> _vCouples;
    std::unique_ptr<std::map<int, std::vector<Vector>>> _mRetroProjLines;
    std::unique_ptr<std::vector<std::map<int, Vector>>> _vTargetAngles;
    double _dMaxCutAngle = 180.0;
};

}  // namespace Rb
