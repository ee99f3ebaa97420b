#pragma once

#include <boost/shared_ptr.hpp>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "scalebar/ScaleBarObs.h"

namespace sbc {

using ScaleBarObsVect = std::vector<boost::shared_ptr<ScaleBarObs>>;
// The observations of every pair of targets, in key order.
using ScaleBarObsColl = std::map<ScaleBarPairId, ScaleBarObsVect>;

// The record of one observation: 48 fields, each in its column's width and
// followed by ";", without line end.
std::ostream& operator<<(std::ostream& os, const ScaleBarObs& obs);
// Reads one line (48 or 42 fields) into obs, field by field.
std::istream& operator>>(std::istream& is, ScaleBarObs& obs);

// The header line of the column file (42 names), without line end.
std::string obsCollHeader();

// Header, then one record per observation. An identifier holding ";" or a
// line break is refused before anything is written; the file is replaced
// whole or not at all.
void saveObsColl(const std::string& fileName, const ScaleBarObsColl& coll);
// coll becomes the file's observations; it is left as it was when the file
// cannot be read whole.
void readObsColl(const std::string& fileName, ScaleBarObsColl& coll);

std::string toString(ScaleBarObs::Status status);
std::string toString(ScaleBarObs::ObsStatus status);
ScaleBarObs::Status toStatus(const std::string& text);
ScaleBarObs::ObsStatus toObsStatus(const std::string& text);

unsigned int countNbObs(const ScaleBarObsColl& coll);
unsigned int countNbObs(const ScaleBarObsColl& coll, const std::string& scaleBarId);
unsigned int countNbObsByStatus(const ScaleBarObsVect& obs, ScaleBarObs::ObsStatus status);
unsigned int countNbObsByStatus(const ScaleBarObsColl& coll, ScaleBarObs::ObsStatus status);
unsigned int countNbObsByStatus(const ScaleBarObsColl& coll, const std::string& scaleBarId,
                                ScaleBarObs::ObsStatus status);

// Undistorts every observation in key then vector order; an error stops the
// walk and passes through.
void unDistObs(const Vector& cam0, const Vector& cam1, ScaleBarObsColl& coll);

// Four epipolar residuals per inlier whose epipolar residuals are done.
void getValidEpipolarResiduals(const ScaleBarObsVect& obs, Vector& residuals);
// One metric residual per inlier whose metric residual is done.
void getValidMetricResiduals(const ScaleBarObsVect& obs, Vector& residuals);

}  // namespace sbc
