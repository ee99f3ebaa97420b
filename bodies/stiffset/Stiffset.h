#pragma once

#include <array>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

class Vector;

namespace Rb {

// Result of the consistency tests of a body: the first kind of ambiguity
// found, or FcConsistent.
enum FlagConsistency : uint32_t {
    FcTooFewTargets = 1,
    FcNotVisible = 2,
    FcConfusedTargets = 3,
    FcAllAligned = 4,
    FcAlignedTargets = 5,
    FcEqualDistances = 6,
    FcIsometricTriangles = 7,
    FcConsistent = 8,
};

// A rigid body: a named, rigid set of retro-reflective targets, each known by
// an integer id with a position, optionally a normal and an acceptance angle
// (degrees), and a size; plus the settings its identification and pose use.
// Lengths are in the unit of the target coordinates (mm).
//
// Targets live in slots: a slot indexes four parallel arrays; a removed
// target frees its slot and the next insertion reuses the most recently freed
// one. Every failure throws StiffsetError on the "Stiffset" logger.
//
// A value that names one state of one body: a new body, a copy, an
// assignment and every change take a value never given before (from one
// counter of the process), so that a reader holding derived data sees by one
// comparison whether the body is still the one it read.
class ChangeStamp {
public:
    ChangeStamp() : _value(next()) {}
    ChangeStamp(const ChangeStamp&) : _value(next()) {}
    ChangeStamp& operator=(const ChangeStamp&)
    {
        _value = next();
        return *this;
    }
    void bump() { _value = next(); }
    uint64_t value() const { return _value; }

private:
    static uint64_t next();
    uint64_t _value;
};

// Shared across libraries as boost::shared_ptr<Rb::Stiffset>. Not thread-safe.
class Stiffset {
public:
    // Kind of targets; stored and saved, interpreted by no operation.
    enum TargetType : uint32_t {
        TargetTypeUnknown = 0,
        TargetTypeRetroReflective = 1,
    };

    // Angle of a target without angle.
    static constexpr double kNoAngle = -999.0;

    Stiffset();
    explicit Stiffset(const std::string& id);
    Stiffset(const Stiffset& other);
    Stiffset& operator=(const Stiffset& other);
    virtual ~Stiffset();

    // This state's stamp: it changes with every change of the body.
    uint64_t getChangeStamp() const { return _stamp.value(); }
    const std::string& getId() const { return _sId; }
    void setId(const std::string& id)
    {
        _stamp.bump();
        _sId = id;
    }
    uint32_t getVersionId() const { return _uVersionId; }
    const std::string& getFilename() const { return _sFilename; }
    void setFilename(const std::string& name)
    {
        _stamp.bump();
        _sFilename = name;
    }
    double getRms() const { return _dRms; }
    void setRms(double rms)
    {
        _stamp.bump();
        _dRms = rms;
    }
    bool isPoseValid() const { return _bPoseValid; }
    void setPoseValid(bool valid)
    {
        _stamp.bump();
        _bPoseValid = valid;
    }
    double getBestFitRmsThreshold() const { return _dBestFitRmsThreshold; }
    void setBestFitRmsThreshold(double threshold)
    {
        _stamp.bump();
        _dBestFitRmsThreshold = threshold;
    }
    // Applies to targets inserted later.
    double getDefaultTargetsSize() const { return _dDefaultTargetsSize; }
    void setDefaultTargetsSize(double size)
    {
        _stamp.bump();
        _dDefaultTargetsSize = size;
    }
    TargetType getTargetsType() const { return _eTargetsType; }
    void setTargetsType(TargetType type)
    {
        _stamp.bump();
        _eTargetsType = type;
    }
    int getNbTargets() const { return _nNbTargets; }
    unsigned int getNbMinTargets() const { return _uNbMinTargets; }
    // Refuses n < 3.
    void setNbMinTargets(unsigned int n);
    // Pose (roulis, tangage, lacet in radians, then x, y, z), stored as given.
    void setPose(double a, double b, double c, double x, double y, double z);
    void getPose(double& a, double& b, double& c, double& x, double& y, double& z) const;
    // The class name as the run-time type information spells it.
    std::string getClassName() const;

    // Insertion refuses an id already present ("<id> exist!").
    void insertTarget(int id, double x, double y, double z);
    void insertTarget(int id, double x, double y, double z, double i, double j, double k);
    void insertTarget(int id, double x, double y, double z, double i, double j, double k,
                      double angle);

    void updateTargetPosition(int id, double x, double y, double z);
    void updateTargetNormal(int id, double i, double j, double k);
    void updateTarget(int id, double x, double y, double z, double i, double j, double k);
    void updateTarget(int id, double x, double y, double z, double i, double j, double k,
                      double angle);
    // Only a target with a normal takes an angle.
    void setAngleTarget(int id, double angle);
    void setTargetSize(int id, double size);
    void clearNormal(int id);
    void clearAngle(int id);
    void clearTarget(int id);
    // The target keeps its data under the new id.
    void renameTarget(int oldId, int newId);
    // Every target goes; default size and minimum number of targets return to
    // their defaults; id, file name, pose and settings stay.
    void clearTargets();

    bool testTargetExistence(int id) const;
    bool hasNormal(int id) const;
    bool hasAngle(int id) const;
    double getAngleTarget(int id) const;
    double getTargetSize(int id) const;
    void getTargetPosition(int id, double& x, double& y, double& z) const;
    // A target without normal raises "<id> has no normal !".
    void getTargetNormal(int id, double& i, double& j, double& k) const;
    void getTarget(int id, double& x, double& y, double& z, double& i, double& j, double& k) const;
    // The angle is kNoAngle when the target has none.
    void getTarget(int id, double& x, double& y, double& z, double& i, double& j, double& k,
                   double& angle) const;
    // Ascending ids.
    void getTargetsList(std::list<int>& ids) const;
    // Calls f(id) for the ids of getTargetsList, in their order, while f
    // returns true, without a list; false when f stopped it.
    template <class F>
    bool everyTargetId(F&& f) const
    {
        for (const auto& entry : _mTargetSlots)
            if (!f(entry.first)) return false;
        return true;
    }

    // Every id must be a target; a refused list changes nothing. The minimum
    // number of targets rises to the list's length.
    void setListTargetsToDetect(const std::list<int>& ids);
    void getListTargetsToDetect(std::list<int>& ids) const;
    const std::list<int>& listTargetsToDetect() const { return _lTargetsToDetect; }
    bool belongsToListTargetsToDetect(int id) const;

    // File of one body; see Stiffset.cpp for the layout. A failed save
    // raises and leaves the file as it was.
    void save() const;
    // A new body read from the file, its file name set; "The file may be
    // corrupted!" for a damaged file.
    static boost::shared_ptr<Stiffset> restoreStiffset(const std::string& fileName);

    // Consistency of the body's geometry for identification. Tolerances in
    // order: confusion (free gap between targets), distance, alignment.
    FlagConsistency isConsistent(double confusionThreshold, double distanceTolerance,
                                 double alignmentThreshold);
    FlagConsistency isTargetConsistent(unsigned int targetId, double confusionThreshold,
                                       double distanceTolerance, double alignmentThreshold);
    // strict: only FcConsistent passes; otherwise FcAlignedTargets and above.
    bool canBeIdentified(double confusionThreshold, double distanceTolerance,
                         double alignmentThreshold, bool strict);
    // Accepts every body.
    bool isCompatibleWith(const Stiffset& other, double tolerance) const;
    void getInconsistencyDescription(std::vector<std::list<int>>& description) const;
    void getCompatibilityDescription(std::vector<std::list<int>>& description) const;

protected:
    virtual void writeStream(std::fstream& stream) const;
    virtual void readStream(std::fstream& stream);

    // Distance from p to the infinite line through a and b (3-vectors).
    double computePointLineDistance(Vector p, Vector a, Vector b) const;
    // Removes the free slots from the slot arrays.
    void pack();

    bool areTargetsVisibleSimultaneously(int a, int b) const;
    bool areTargetsVisibleSimultaneously(const std::vector<int>& ids) const;
    bool areTargetsConfused(int a, int b, double threshold) const;
    bool areDistancesEqual(int a, int b, int c, int d, double tolerance) const;
    bool areTargetsAligned(int a, int b, int c, double threshold) const;
    bool areTrianglesIdentical(int a1, int a2, int a3, const Stiffset& other, int b1, int b2,
                               int b3, double tolerance, bool ordered, bool checkNormals) const;

private:
    using Triple = std::array<double, 3>;

    // Slot of a target; throws "<id><suffix>" when id is unknown.
    int slotOf(int id, const char* suffix) const;
    void checkNew(int id) const;
    int takeSlot(int id, const Triple& position, const std::optional<Triple>& normal);
    Triple positionOf(int id) const;
    double distance(int a, int b) const;

    uint32_t _uVersionId = 4;
    std::string _sId;
    std::map<int, int> _mTargetSlots;
    std::vector<std::optional<Triple>> _vPositions;
    std::vector<double> _vSizes;
    std::vector<std::optional<Triple>> _vNormals;
    std::vector<double> _vAngles;
    double _dDefaultTargetsSize = 6.0;
    double _dBestFitRmsThreshold = 0.25;
    std::deque<int> _dqFreeSlots;
    std::array<double, 6> _vPose{};
    double _dRms = 0.0;
    int32_t _nNbTargets = 0;
    std::string _sFilename;
    bool _bPoseValid = false;
    uint32_t _uNbMinTargets = 3;
    std::list<int> _lTargetsToDetect;
    TargetType _eTargetsType = TargetTypeRetroReflective;
    std::vector<std::list<int>> _vInconsistencies;
    std::vector<std::list<int>> _vCompatibilities;
    bool _bConsistencyComputed = false;
    bool _bCompatibilityComputed = false;
    ChangeStamp _stamp;  // bumped first by every member that changes the body
};

}  // namespace Rb
