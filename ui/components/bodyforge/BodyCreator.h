#pragma once

#include <list>
#include <map>
#include <vector>

#include "library/processing/math/Vector.h"

// Index of the element nearest to `point` among those strictly closer than
// `maxDistance`; the first on ties, -1 when none is.
int nearestTargetIndex(const std::vector<Vector>& targets, const Vector& point, double maxDistance);
// The same; the distance of the element found is written to *distance.
int nearestTargetIndexAndDistance(const std::vector<Vector>& targets, const Vector& point,
                                  double maxDistance, double* distance);

// The rigid body under construction: targets by id (lists in ascending id
// order), averaging of measured samples, and the integrity verdict.
class BodyCreator {
public:
    BodyCreator();
    ~BodyCreator();
    BodyCreator(const BodyCreator&) = delete;
    BodyCreator& operator=(const BodyCreator&) = delete;

    // The new id, or -2 when `check` and the position lies closer than the
    // confused distance threshold to a target (which sets the confused index).
    int addTarget(const Vector& position, bool check);
    void removeTarget(int id);
    int getNbTargets() const { return static_cast<int>(_targets.size()); }
    void getTargetIds(std::vector<int>& ids) const;
    void getTargetPositions(std::vector<Vector>& positions) const;
    const Vector& getTargetPosition(int id) const;
    int getConfusedTargetIndex() const { return _nConfusedIndex; }
    void setConfusedTargetsDistanceThreshold(double threshold) { _fConfusedThreshold = threshold; }
    double getConfusedTargetsDistanceThreshold() const { return _fConfusedThreshold; }
    void setNextTargetId(int id) { _nNextId = id; }

    void resetSamples() { _nSamples = 0; }
    // One position per target, in ascending id order.
    void addSample(const std::vector<Vector>& sample);
    int getNbSamples() const { return _nSamples; }
    void computeMean();
    // Identified once among its own points, with every target, and not within
    // 5 degrees of its longest axis seen from both ends.
    bool checkIntegrity();

private:
    std::map<int, Vector> _targets;
    int _nNextId = 0;
    double _fConfusedThreshold = 2.0;
    int _nConfusedIndex = -1;
    std::list<Vector> _sums;
    int _nSamples = 0;
};
