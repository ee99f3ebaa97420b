#pragma once

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "bodies/bodypose/RBSolution.h"

namespace RbP {

class PoseComputer;

using RBSolutionList = std::vector<boost::shared_ptr<RBSolution>>;

// Changes the solutions of one frame in place: filters record their verdict
// on each target under their class name (or set a status item), the pose
// modifier stores a pose. The list shares the caller's solution objects.
class RBSolModifier {
public:
    RBSolModifier();
    virtual ~RBSolModifier();

    virtual void setRBSolution(boost::shared_ptr<RBSolution> pSolution);
    virtual void setRBSolutions(RBSolutionList solutions);
    virtual RBSolutionList getRBSolutions() const;
    virtual void update() = 0;

    static std::string getClassName();

protected:
    // "rb solutions collection is empty" when empty.
    void checkNotEmpty() const;
    // "rigid body was not initialized!" at the first solution without one.
    void checkRigidBodies() const;

    RBSolutionList _solutions;
};

// Leave-one-out test of each candidate against the rigid transform fitted on
// the others, with a tolerance linear in depth (z): thresholdNear at zNear,
// thresholdFar at zFar, extended beyond both. Lengths in the targets' unit.
class RBSolBadQualityTgtsFilter : public RBSolModifier {
public:
    void update() override;
    static std::string getClassName();

    void setThresholds(double zNear, double thresholdNear, double zFar, double thresholdFar);
    double thresholdNear() const { return _dThresholdNear; }
    double thresholdFar() const { return _dThresholdFar; }
    double zNear() const { return _dZNear; }
    double zFar() const { return _dZFar; }

protected:
    void update(RBSolution& solution);

private:
    double _dThresholdNear = 0.25;
    double _dThresholdFar = 0.55;
    double _dZNear = 1800.0;
    double _dZFar = 3800.0;
};

// Sets BestFitRMSTooHigh on solutions with a pose: threshold < RMS.
class RBSolBestFitRMSFilter : public RBSolModifier {
public:
    void update() override;
    static std::string getClassName();

protected:
    void update(RBSolution& solution);
};

// Keeps the largest group of candidates whose measured inter-target
// distances all match the nominal ones within the threshold (inclusive).
class RBSolDistanceFilter : public RBSolModifier {
public:
    void update() override;
    static std::string getClassName();

    void setThreshold(double dThreshold);
    double getThreshold() const { return _dThreshold; }

protected:
    void update(RBSolution& solution);
    void setAllRBTargetsNotIdentified(RBSolution& solution);

private:
    double _dThreshold = 0.5;
};

// Fails a target whose rotated normal does not point toward every optical
// centre ((R n) . (m - o) >= 0).
class RBSolDotProductFilter : public RBSolModifier {
public:
    void update() override;
    static std::string getClassName();

protected:
    void update(boost::shared_ptr<RBSolution> pSolution);
};

// Per camera, the angle (degrees) between the rotated normal and the
// direction to the optical centre; fails a target beyond half its angle.
class RBSolOrientationFilter : public RBSolModifier {
public:
    void update() override;
    static std::string getClassName();

protected:
    void update(boost::shared_ptr<RBSolution> pSolution);
};

// Runs a pose computer on each solution whose pose is computable and stores
// the pose and its RMS. Copies share the pose computer.
class RBSolPoseComputer : public RBSolModifier {
public:
    void update() override;
    static std::string getClassName();

    void setPoseComputer(boost::shared_ptr<PoseComputer> pPoseComputer);
    boost::shared_ptr<PoseComputer> getPoseComputer();

protected:
    void update(RBSolution& solution);

private:
    boost::shared_ptr<PoseComputer> _pPoseComputer;
};

// Fails every target that shares its estimated target with another couple
// of the collection; passes the others.
class RBSolRedundancyCleaner : public RBSolModifier {
public:
    void update() override;
    static std::string getClassName();
};

// Runs its modifiers in order over one solution list; modifiers and
// solutions are shared with their owners.
class RBSolModifiers {
public:
    RBSolModifiers();
    ~RBSolModifiers();

    void setRBSolution(boost::shared_ptr<RBSolution> pSolution);
    void setRBSolutions(RBSolutionList solutions);
    RBSolutionList getRBSolutions() const;
    void pushModifier(boost::shared_ptr<RBSolModifier> pModifier);
    void clearModifiers();
    void update();

private:
    RBSolutionList _solutions;
    std::vector<boost::shared_ptr<RBSolModifier>> _modifiers;
};

// Interface for a caller's own pose filter; nothing in the library uses it.
class RBPoseFilter {
public:
    virtual ~RBPoseFilter();
    virtual bool filter(const RBSolution& solution) = 0;
};

}  // namespace RbP
