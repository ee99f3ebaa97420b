#pragma once

#include <list>

#include "bundle/adjuststore/MdlColl.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace bdl {

using VarColl = std::list<VariableSet*>;

unsigned int getNbEstimParams(const VarColl& sets);
// Stacked estimated values; out must already have getNbEstimParams elements.
void getEstimParams(const VarColl& sets, Vector& out);
// Hands each set its slice of v.
void setEstimParams(const VarColl& sets, const Vector& v);
// Hands each set its diagonal block of cov; blocks between sets are dropped.
void setEstimCov(const VarColl& sets, const Matrix& cov);
// Each set's updateParams, in order.
void updateParams(const VarColl& sets);
void toParamsColl(const VarColl& sets, ParamsColl& out);
unsigned int countNbWithFlag(const VarColl& sets, unsigned int idx, bool value);
void extractWithFlag(const VarColl& sets, VarColl& out, unsigned int idx, bool value);
void setFlag(const VarColl& sets, unsigned int idx, bool value);

// Every element must be a variable set; out is left as it was otherwise.
void toVarColl(const ParamsColl& params, VarColl& out);

}  // namespace bdl
