#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace Rb {

// Result of locating one rigid body in one frame: pose, RMS, acceptance
// flags, occultation and a status per target. A plain value type; nothing
// fails.
class RBEval {
public:
    enum RbTgtStatus : uint32_t {
        TgtStatusNone = 0,            // not identified in the solution
        TgtStatusIdentified = 1,      // matched to an estimated target
        TgtStatusWithdrawn = 2,       // match dropped: outside the stage's planes
        TgtStatusFacingAway = 3,      // turned normal faces away from a camera
        TgtStatusBadOrientation = 4,  // viewing angle beyond the target's angle
        TgtStatusOcculted = 5,
    };

    RBEval();
    // The text is not kept.
    explicit RBEval(const std::string&);
    RBEval(const RBEval& other);
    // Takes the other's target statuses with their nodes.
    RBEval(RBEval&& other) noexcept;
    RBEval& operator=(const RBEval& other);
    virtual ~RBEval();

    std::string getClassName() const;

    void setRms(double rms) { _dRms = rms; }
    double getRms() const { return _dRms; }
    void setPoseValid(bool valid) { _bPoseValid = valid; }
    bool isPoseValid() const { return _bPoseValid; }
    void setSolValid(bool valid) { _bSolValid = valid; }
    bool isSolValid() const { return _bSolValid; }
    // Sets the occultation flag (a setter, despite its name).
    void hasOccultation(bool flag) { _bOccultation = flag; }
    bool hasNoOccultation() const { return !_bOccultation; }

    // Roulis, tangage, lacet (radians), x, y, z; stored as given.
    void setPose(double a, double b, double c, double x, double y, double z);
    void getPose(double& a, double& b, double& c, double& x, double& y, double& z) const;

    void setTgtStatus(unsigned int targetId, RbTgtStatus status);
    // TgtStatusNone for a target without status; creates no entry.
    RbTgtStatus getTgtStatus(unsigned int targetId) const;
    unsigned int getTgtCount() const;
    void clearTgtStatus();

private:
    std::array<double, 6> _vPose{};
    double _dRms = 0.0;
    bool _bSolValid = false;
    bool _bPoseValid = false;
    bool _bOccultation = false;
    std::map<uint32_t, RbTgtStatus> _mTgtStatus;
};

}  // namespace Rb
