#pragma once

#include <array>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Rb {

class Node;
class Stiffset;
class Tree;

// Distance identifier: finds which estimated 3D point is which nominal target
// of each rigid body by comparing the distances between every two targets
// with those between every two points. For each body it grows a tree of
// partial assignments, nominal target by nominal target (ascending ids), each
// new assignment agreeing in distance (within the distance threshold,
// inclusive) with every target already assigned, and keeps the complete
// assignments that identify the most targets, at least the body's minimum,
// with every target to detect identified.
//
// A body is its index r in the vector loaded; nominal target k is its k-th
// target in ascending id; estimated target e is its index in the vector of
// points loaded. A solution has one entry per nominal target: the estimated
// index identified as it, or -1. Refusals raise IdentifierError. One
// identifier serves one caller at a time.
class Identifier {
public:
    Identifier();
    Identifier(const Identifier&) = delete;
    Identifier& operator=(const Identifier&) = delete;
    ~Identifier();

    // Refuses a negative or not-a-number value (" DistThreshold < 0 !").
    void setDistThreshold(double threshold);
    double getDistThreshold() const { return _dDistThreshold; }
    // Degrees; read only by checkAngles, which the identification does not run.
    void setAngleThreshold(double threshold) { _dAngleThreshold = threshold; }
    double getAngleThreshold() const { return _dAngleThreshold; }

    // Loads the bodies (ids unique, 3 targets or more each) and discards the
    // solutions; a refused load leaves no body loaded.
    void initFromNominalTargets(std::vector<boost::shared_ptr<Stiffset>>* rigidBodies);
    // Copies the points (x, y, z each); 3 to 32768 of them.
    void initFromEstmTargets(const std::vector<double*>& targets);
    void doIt();
    void clearIdentifiedTargets();

    unsigned int getNbSolutions(unsigned int r) const;
    void getIdentifiedTargets(unsigned int r, unsigned int s, std::vector<int>& out) const;
    void getIdentifiedTargets(unsigned int r, std::vector<std::vector<int>>& out) const;
    // Nominal id to estimated index or -1, every nominal target present.
    void getIdentifiedCouples(unsigned int r, unsigned int s, std::map<int, int>& out) const;
    // One map per solution; one empty map when there is none.
    void getIdentifiedCouples(unsigned int r, std::vector<std::map<int, int>>& out) const;
    // Entry k (a nominal position) of solution s.
    void getCorrespEstmTarget(unsigned int r, unsigned int s, unsigned int k, int& e) const;
    int getCorrespEstmTarget(unsigned int r, unsigned int s, unsigned int k) const;
    void getCorrespEstmTarget(unsigned int r, unsigned int k, std::vector<int>& out) const;
    // Nominal id given to estimated target e in solution s, or -1.
    void getCorrespNominTarget(unsigned int r, unsigned int s, unsigned int e, int& id) const;
    int getCorrespNominTarget(unsigned int r, unsigned int s, unsigned int e) const;
    void getCorrespNominTarget(unsigned int r, unsigned int e, std::vector<int>& out) const;
    void getNbIdentifiedTargets(unsigned int r, std::vector<unsigned int>& out) const;

protected:
    void findCandidates();
    void findSolutions(unsigned int r);
    void findChildren(unsigned int r, Node* node, unsigned int nbMin);
    bool isChildCriticalTarget(unsigned int r, Node* node, unsigned int nbMin);
    void validateSolution(unsigned int r, Node* firstLeaf, unsigned int& nbMin);
    // Drops the solutions of bodies with several whose angles between
    // identified targets differ from the nominal ones by more than the angle
    // threshold.
    void checkAngles();
    // Angle at b between a and c, degrees.
    double computeAngle(const double* a, const double* b, const double* c) const;
    double computeEstmAngle(int i, int j, int k) const;
    double computeNominAngle(unsigned int r, int i, int j, int k) const;
    bool compare(double a, double b, double threshold) const;
    void displayVectEstmDist();
    void displayVectNominDist();
    void displayResult();
    void freeEstmTargetsParams();
    void freeNominTargetsParams();
    // The bodies are those of the last load, unchanged since (their stamps).
    bool sameNominal(const std::vector<boost::shared_ptr<Stiffset>>& rigidBodies) const;

private:
    using Point = std::array<double, 3>;
    // An identified node of a path to the root: its estimated target and its
    // nominal position.
    struct Assigned {
        int estimated;
        unsigned int position;
    };

    void checkBody(unsigned int r) const;
    void checkSolution(unsigned int r, unsigned int s) const;
    double estmDistance(int a, int b) const;
    // Empties a body's solutions into the spare ones.
    void dropSolutions(std::vector<std::vector<int>>& solutions);
    // Appends a copy of solution to body r's, in a spare one's room.
    void keepSolution(unsigned int r, const std::vector<int>& solution);

    uint32_t _nbEstmTargets = 0;
    std::unique_ptr<Tree> _pTree;
    std::vector<Assigned> _path;  // findChildren's, kept between its calls
    std::vector<Node*> _stack;    // findSolutions', kept between its calls
    uint32_t _nbRb = 0;
    double _dDistThreshold = 1.0;
    double _dAngleThreshold = 1.0;
    std::vector<unsigned int> _vNbMinTargets;
    std::vector<std::vector<std::vector<int>>> _vSolutions;
    std::vector<int> _solutionScratch;  // validateSolution's path, kept for its room
    std::vector<std::list<int>> _vTargetsToDetect;
    std::vector<int> _vEstmTargetsId;
    std::vector<Point> _vEstmTargets;
    std::vector<std::vector<int>> _vNominTargetsId;
    std::vector<std::vector<Point>> _vNominTargets;
    std::vector<double> _vectEstmTargetsDist;
    std::vector<std::vector<double>> _vNominTargetsDist;
    std::vector<std::vector<std::vector<std::pair<int, int>>>> _vCandidates;
    // Per body and nominal position: whether that target must be detected.
    std::vector<std::vector<bool>> _vMustDetect;
    // The change stamps of the loaded bodies, in their order (none when the
    // last load failed or loaded none).
    std::vector<uint64_t> _nominalStamps;
    // Emptied lists of the bodies, kept with their room for the next load.
    struct {
        std::vector<std::list<int>> toDetect;
        std::vector<std::vector<int>> ids;
        std::vector<std::vector<Point>> nominal;
        std::vector<std::vector<double>> distances;
        std::vector<std::vector<bool>> mustDetect;
        std::vector<std::vector<int>> solutions;
    } _spare;
};

}  // namespace Rb
