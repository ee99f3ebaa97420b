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
// own withdrawals for as long as it lives.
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

    void filterAllData();
    // Number of models whose usable flag changed.
    unsigned int filterModels();
    // Number of sets whose estimable flag changed.
    unsigned int filterVariables();
    // Number of outliers of the class after detection.
    unsigned int detectOutliers(const std::string& className);
    // Sum over every observation class of the data set.
    unsigned int detectOutliers();

protected:
    // 2.5 x 1.4826 x median RMS of the usable models of the list.
    double computeRmsThreshold(const bdl::MdlColl& models) const;

private:
    static double rmsThreshold(std::vector<double> rms);

    const DataSet* _pDataSet = nullptr;
    double _dRmsOutliersThreshold = 100.0;
    bool _bFilterData = true;
    bool _bDetectOutliers = true;
    std::unordered_set<const bdl::Model*> _withdrawnModels;
    std::unordered_set<const bdl::VariableSet*> _withdrawnVars;
    std::vector<double> _normal;  // working normal matrix of filterVariables
};

}  // namespace opt
