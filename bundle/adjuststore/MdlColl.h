#pragma once

#include <list>

#include "library/processing/math/Vector.h"

namespace bdl {

class Model;
class Parameter;
class VariableSet;

// Lists of plain pointers that callers build, usually from a container; the
// functions below own nothing. Stacking follows list order, then value order.
using ParamsColl = std::list<Parameter*>;
using MdlColl = std::list<Model*>;

unsigned int countNbEquations(const MdlColl& models);
unsigned int countNbEquationsUsedInBundle(const MdlColl& models);
// Residuals of the models used in the bundle, stacked; out must already have
// countNbEquationsUsedInBundle elements. Weighted: W r per model.
void computeVecResiduals(const MdlColl& models, bool weighted, Vector& out);
// Residuals at the position of every model, zeros for the models not used;
// out must already have countNbEquations elements.
void computeFullVecResiduals(const MdlColl& models, bool weighted, Vector& out);
// sqrt(r.r / n) of the unweighted residuals; -1 when no equation is used.
double computeRMS(const MdlColl& models);
// sqrt(w.w / (n - nbUnknowns)) of the weighted residuals; -1 unless n > nbUnknowns.
double computeSEUW(const MdlColl& models, unsigned int nbUnknowns);
// RMS per direction over models of vecDirRms.size() values each.
void computeDirRMS(const MdlColl& models, Vector& vecDirRms);
void toParamsColl(const MdlColl& models, ParamsColl& out);
unsigned int countNbWithFlag(const MdlColl& models, unsigned int idx, bool value);
void extractWithFlag(const MdlColl& models, MdlColl& out, unsigned int idx, bool value);
void setFlag(const MdlColl& models, unsigned int idx, bool value);

// Every element must be a model; out is left as it was otherwise.
void toMdlColl(const ParamsColl& params, MdlColl& out);
unsigned int countNbWithFlag(const ParamsColl& params, unsigned int idx, bool value);
void extractWithFlag(const ParamsColl& params, ParamsColl& out, unsigned int idx, bool value);
void setFlag(const ParamsColl& params, unsigned int idx, bool value);
// True when every element has n values (also for an empty list).
bool checkNbParams(const ParamsColl& params, unsigned int n);

}  // namespace bdl
