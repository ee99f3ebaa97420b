#pragma once

#include <array>
#include <boost/shared_ptr.hpp>
#include <map>
#include <memory>
#include <vector>

#include "bodies/stiffset/RBEval.h"

class MatrixTH;
class Vector;

namespace Rb {

class Stiffset;

// Final choice of identification in one frame. Of the solutions proposed for
// each rigid body (maps of nominal id to estimated index or -1), a solution
// is valid when it identifies at least 3 targets and, in the pose it gives
// itself (least-squares rigid fit of nominal onto estimated positions), every
// identified target with a normal faces each of its retro-projection lines
// (scalar product <= 0). Of several valid solutions the strictly longest is
// chosen, none on a tie. The chosen solution is then kept only when it fits
// one pose within the distance threshold and no consistent assignment other
// than the proposals contradicts it (isUnambiguousAssignment). Bodies whose
// chosen solutions share an estimated target are all rejected.
//
// Refusals raise IdentificationRefinerError before anything changes. The copy
// constructor takes the other refiner's containers over; assignment copies
// them. One refiner serves one thread at a time.
class IdentificationRefiner {
public:
    IdentificationRefiner();
    // other keeps no container and may afterwards only be destroyed.
    IdentificationRefiner(IdentificationRefiner& other);
    IdentificationRefiner& operator=(const IdentificationRefiner& other);
    ~IdentificationRefiner();

    void setRbs(const std::vector<boost::shared_ptr<Stiffset>>& rbs);
    // The identifier's tolerance on distances (mm), 1 by default.
    void setDistThreshold(double threshold);
    int addRb(boost::shared_ptr<Stiffset> rb);
    // Copies x, y, z of each point.
    void setEstmTargets(const std::vector<double*>& targets);
    // Key: estimated target index; value: its lines, camera 0 first.
    void setRetroProjLines(const std::map<int, std::vector<Vector>>& lines);
    // Entry i: the solutions of rigid body i.
    void setSolution(const std::vector<std::vector<std::map<int, int>>>& solutions);
    // One map and one record per body; true only when every body got a
    // solution and no two share an estimated target.
    bool refine(std::vector<std::map<int, int>>& solutions, std::vector<RBEval>& evals);

protected:
    void setSolution(unsigned int rb, const std::vector<std::map<int, int>>& solutions);
    void computePose(unsigned int rb, unsigned int sol, const std::vector<Vector>& nominal,
                     const std::vector<Vector>& estimated);
    void computeBestPose(unsigned int rb, unsigned int sol, const std::vector<Vector>& nominal,
                         const std::vector<Vector>& estimated);
    // The nominal normal turned into the frame of the estimated targets.
    void changeNormal(unsigned int rb, unsigned int sol, unsigned int targetId, Vector& normal);
    bool keepPassingPart(unsigned int rb, unsigned int chosen);
    int refineSolution(unsigned int rb);
    int findLongestSolution(unsigned int rb);
    bool refine(unsigned int rb, std::map<int, int>& solution);
    bool haveRigidBodiesCommonTargets(const std::vector<std::map<int, int>>& solutions,
                                      unsigned int i, unsigned int j);

private:
    using Point = std::array<double, 3>;

    void copyContainers(const IdentificationRefiner& other);

    std::vector<boost::shared_ptr<Stiffset>> _vRbs;
    std::vector<RBEval> _vRbEvals;
    std::unique_ptr<std::vector<std::vector<unsigned int>>> _pSolLengths;
    std::unique_ptr<std::vector<std::vector<std::map<int, int>>>> _pSolutions;
    std::unique_ptr<std::vector<Point>> _pEstmTargets;
    std::unique_ptr<std::vector<std::vector<MatrixTH>>> _pSolPoses;
    std::unique_ptr<std::vector<std::vector<RBEval>>> _pSolEvals;
    std::unique_ptr<std::map<int, std::vector<Vector>>> _pRetroProjLines;
    double _dDistThreshold = 1.0;
};

}  // namespace Rb
