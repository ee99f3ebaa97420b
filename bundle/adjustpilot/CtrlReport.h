#pragma once

#include <string>

#include "bundle/adjuststore/MdlColl.h"

namespace opt {
class DataSet;
}

// What the dense and the sparse base controllers share: their statistics
// over a data set, the frame transformations of an update list and their two
// standard log tables.
namespace bctrl {
namespace report {

// Observations of the model list whose outlier flag is set.
unsigned int countOutliers(const opt::DataSet& dataSet);
// RMS of the u (0) or v (1) residuals of the image observations used in the
// bundle; -1 when there is none.
double obsPoint3DRms(const opt::DataSet& dataSet, unsigned int direction);

// The distinct frame transformations of the observations among models whose
// sensor transformation is one of sensorTxs; errors are raised as from file.
void collectFrameTx(const bdl::ParamsColl& models, const bdl::ParamsColl& sensorTxs,
                    bdl::ParamsColl& frames, const char* file);

// The INFO messages before and after a run on the "AdjustPilot" logger.
void logBefore(const opt::DataSet& dataSet, const std::string& bundleType);
void logAfter(const opt::DataSet& dataSet, double rmsU, double rmsV, double solverTime);

}  // namespace report
}  // namespace bctrl
