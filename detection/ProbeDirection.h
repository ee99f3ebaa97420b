#pragma once

#include <vector>

#include "library/processing/math/Vector.h"

class MatrixTH;

// True when the probe's -Z axis, turned by the pose's rotation, lies within
// maxAngle degrees of the sensor's Z axis in either direction; false when
// either side of the test is not a number.
bool checkProbeDirection(const MatrixTH& pose, double maxAngle);

// Normalised mean of the directions not flagged as outliers. Raises on an
// empty set or a flag list of another size; false (logged) without inliers or
// for a zero mean.
bool computeMeanDir(const std::vector<Vector>& dirs, Vector& mean, std::vector<bool> outlier);

// Centroid of 3D points with least-median-of-squares rejection. From 4 points
// on, rms, nbOutliers and the flags (true = outlier) are written, then the
// centroid is refused (false, logged) when rms > maxRms or nbOutliers >
// n * maxOutlierRatio; a limit <= 0 switches its test off. Never raises for
// its own refusals.
bool computeRobustCentroid(const std::vector<Vector>& points, Vector& centroid, double maxRms,
                           double maxOutlierRatio, double& rms, int& nbOutliers,
                           std::vector<bool>& outlier);
