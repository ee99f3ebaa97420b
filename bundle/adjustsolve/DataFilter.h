#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "bundle/adjuststore/MdlColl.h"

namespace bdl {
class Model;
class VariableSet;
}  // namespace bdl

namespace opt {

class DataSet;

// Keeps a bundle solvable while it is solved: flags as outliers the
// observations far above the robust spread of their class, and withdraws
// the models that depend on sets that cannot be estimated and the sets whose
// normal matrix is rank-deficient. Works only through the flags: estimable
// (flag 0 of a set), used in bundle (0) and usable (1) of a model, outlier
// (2) of an observation.
//
// The filter re-admits only what it withdrew itself: a model the caller made
// unusable, or a set the caller made not estimable, stays so. It remembers its
// own withdrawals for as long as it lives, and which of the withdrawn
// observations were outliers.
//
// Within one solve (up to retestWithdrawn) it also remembers the selections
// it made: when its outlier detection brings the selection back to an
// earlier one for the second time, observations near the threshold are
// flipping in and out as the fit follows them, and the solver would restart
// on every flip until its evaluation limit. The outlier flags are then held
// as they stand for the rest of the solve; models and sets are still
// filtered.
class DataFilter {
public:
    DataFilter();
    ~DataFilter();
    DataFilter(const DataFilter&);
    DataFilter& operator=(const DataFilter&);

    // Forgets the withdrawals of objects that the data set does not hold.
    void setDataSet(const DataSet* dataSet);
    const DataSet& getDataSet() const;

    void setRmsOutliersThreshold(double threshold) { _dRmsOutliersThreshold = threshold; }
    double getRmsOutliersThreshold() const { return _dRmsOutliersThreshold; }
    void setBoolFilterData(bool value) { _bFilterData = value; }
    bool getBoolFilterData() const { return _bFilterData; }
    void setBoolDetectOutliers(bool value) { _bDetectOutliers = value; }
    bool getBoolDetectOutliers() const { return _bDetectOutliers; }

    // True when it changed which models are used in the bundle or which sets
    // are estimable.
    bool filterAllData();
    // Number of models whose usable flag changed.
    unsigned int filterModels();
    // Number of sets whose estimable flag changed.
    unsigned int filterVariables();
    // Number of outliers of the class after detection.
    unsigned int detectOutliers(const std::string& className);
    // Sum over every observation class of the data set.
    unsigned int detectOutliers();

    // At the end of a solve: the observations that this filter withdrew
    // while they were outliers (their set had lost every used observation
    // and could no longer be estimated) are tested again. With readmit (the
    // solve converged and may go on) and outlier detection on, such a set is
    // fitted to them with everything else held; it comes back, with them,
    // when those within their class's outlier threshold make it estimable,
    // the others being outliers. Whatever stays withdrawn is an outlier
    // again (usable, not used), so that the outlier counts hold it, and is
    // logged at warning level with its set. Returns the number of
    // observations used again; the solve must then go on.
    unsigned int retestWithdrawn(bool readmit);

protected:
    // 2.5 x 1.4826 x median RMS of the usable models of the list.
    double computeRmsThreshold(const bdl::MdlColl& models) const;

private:
    static double rmsThreshold(std::vector<double> rms);
    static bool isOutlier(const bdl::Model* model);
    // Fits the set alone to the models; keeps the fit and uses the models
    // again when those passing the outlier test make it estimable, else
    // restores its values. The number used again.
    unsigned int readmitWith(bdl::VariableSet* set, const std::vector<bdl::Model*>& models);

    const DataSet* _pDataSet = nullptr;
    double _dRmsOutliersThreshold = 100.0;
    bool _bFilterData = true;
    bool _bDetectOutliers = true;
    std::unordered_set<const bdl::Model*> _withdrawnModels;
    std::unordered_set<const bdl::VariableSet*> _withdrawnVars;
    std::unordered_set<const bdl::Model*> _withdrawnOutliers;  // outliers when withdrawn
    std::vector<double> _normal;                 // working normal matrix of filterVariables
    std::vector<std::vector<bool>> _selections;  // of this solve, in order
    unsigned int _nbReturns = 0;                 // changes back to an earlier selection
    bool _bOutliersHeld = false;
    bool _bUseFlagsChanged = false;  // by filterModels, its count aside
};

}  // namespace opt
