#pragma once

#include <boost/shared_ptr.hpp>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "library/processing/math/Vector.h"

namespace Rb {
class Stiffset;
}
namespace ocip {
class Target3DHistory;
}

namespace RbP {

class RBSolution;

// One node of the identification tree: the estimated target chosen for its
// level's nominal target (-1 for none) and its links by storage index.
struct TreeElement {
    TreeElement(int nId = 0) : id(nId) {}
    int id;
    int nextSibling = -1;
    int firstChild = -1;
    int lastChild = -1;
};

// Search tree whose storage is kept between resets; element 0 is the root.
class Tree {
public:
    Tree();

    void reset();
    // Appends a child of curElt after its existing children.
    void addChild(int curElt, int childId);

    std::vector<TreeElement> elements;
    int last = 0;
};

// Identifies the targets of one rigid body among the estimated targets of a
// frame by inter-target distances: every distance-consistent assignment is a
// branch of a tree; the largest branches are tried with a pose and the
// dot-product filter, and the result is accepted only when exactly one
// branch of that size survives, it fits one pose within the threshold and no
// other consistent assignment contradicts it. Single use per frame.
class Identifier {
public:
    Identifier();
    virtual ~Identifier();
    Identifier(const Identifier&) = delete;
    Identifier& operator=(const Identifier&) = delete;

    unsigned int addOpticalCenter(double x, double y, double z);
    unsigned int getNbOpticalCenters() const;
    void getOpticalCenter(unsigned int index, double& x, double& y, double& z) const;
    void setDistThreshold(double threshold);
    double getDistThreshold() const;
    void setRB(boost::shared_ptr<Rb::Stiffset> pRB);
    boost::shared_ptr<Rb::Stiffset> getRB() const;
    unsigned int add3DTarget(boost::shared_ptr<ocip::Target3DHistory> pTarget);
    void clear3DTargets();
    unsigned int getNb3DTargets() const;
    boost::shared_ptr<ocip::Target3DHistory> get3DTarget(unsigned int index) const;

    void doIt();
    const RBSolution& getSolution() const;
    RBSolution& getSolution();
    void displayTree();

protected:
    bool compare(double d1, double d2, double threshold) const;
    void findCandidates();
    void initTree();
    void findChildren(int curElt, unsigned int range);
    void updateDepth(unsigned int idx);
    void sortTreeBranches();
    void sortTreeBranches(int elt, std::vector<int>& branch, int& missing);
    void findLongestBranch();
    bool isUnambiguous(const std::vector<int>& branch) const;
    void displayVectEstmDist() const;
    void displayVectNominDist() const;
    void displayResult() const;
    void displayTreeElt(int curElt, unsigned int range);
    void displayTreeElt(int elt, std::vector<int>& branch);

    std::size_t nominalPair(unsigned int i, unsigned int j) const;
    double estmDist(int a, int b) const;

    std::vector<std::pair<unsigned int, int>> _branchLevels;
    Tree _tree;
    double _dDistThreshold = 1.0;
    boost::shared_ptr<Rb::Stiffset> _pRB;
    std::vector<Vector> _vectEstmPos;
    std::map<int, int> _nominalIds;
    std::vector<double> _vectEstmDist;
    std::vector<double> _vectNominDist;
    std::vector<std::vector<std::pair<int, int>>> _nearCouples;
    std::unique_ptr<RBSolution> _pSolution;
    std::vector<std::vector<std::vector<int>>> _sortedBranches;
};

}  // namespace RbP
