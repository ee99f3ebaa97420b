/*
 * Treats a list of variable sets as one long vector of unknowns. Slices follow one another in list
 * order, each as long as the set's number of estimated values, so the list order and the
 * estimation flags must not change between gathering and scattering. The flag and conversion
 * functions hand over to the shared collection helpers.
 */
#include "bundle/adjuststore/VarColl.h"

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/CollOps.h"
#include "bundle/adjuststore/VariableSet.h"

namespace bdl {

unsigned int getNbEstimParams(const VarColl& sets)
{
    unsigned int n = 0;
    for (const VariableSet* s : sets) n += s->getNbEstimParams();
    return n;
}

void getEstimParams(const VarColl& sets, Vector& out)
{
    // The caller sizes the vector; it is not resized here.
    if (out.size() != getNbEstimParams(sets))
        BDL_THROW("Invalid vector, size doesn't match varColl");
    unsigned int offset = 0;
    for (const VariableSet* s : sets) {
        out(offset, s->getEstimParams());
        offset += s->getNbEstimParams();
    }
}

void setEstimParams(const VarColl& sets, const Vector& v)
{
    // Checked before the first set is written, so a wrong size changes nothing.
    if (v.size() != getNbEstimParams(sets)) BDL_THROW("Invalid vector, size doesn't match varColl");
    unsigned int offset = 0;
    for (VariableSet* s : sets) {
        const unsigned int n = s->getNbEstimParams();
        s->setEstimParams(v(offset, n));
        offset += n;
    }
}

void setEstimCov(const VarColl& sets, const Matrix& cov)
{
    if (cov.getNbRow() != cov.getNbCol()) BDL_THROW("Need a square matrix");
    if (cov.getNbRow() != getNbEstimParams(sets)) BDL_THROW("Invalid cov matrix dimensions");
    unsigned int offset = 0;
    for (VariableSet* s : sets) {
        const unsigned int n = s->getNbEstimParams();
        // With sets of 6 and 3 estimated values, cov is 9 x 9; the first set gets the block at (0,
        // 0), the second the 3 x 3 block at (6, 6).
        s->setEstimCov(cov(offset, offset, n, n));
        offset += n;
    }
}

void updateParams(const VarColl& sets)
{
    // A set whose values depend on another one in the list must stand after it.
    for (VariableSet* s : sets) s->updateParams();
}

void toParamsColl(const VarColl& sets, ParamsColl& out)
{
    out.assign(sets.begin(), sets.end());
}

unsigned int countNbWithFlag(const VarColl& sets, unsigned int idx, bool value)
{
    return detail::countNbWithFlagOf(sets, idx, value);
}

void extractWithFlag(const VarColl& sets, VarColl& out, unsigned int idx, bool value)
{
    detail::extractWithFlagOf(sets, out, idx, value);
}

void setFlag(const VarColl& sets, unsigned int idx, bool value)
{
    detail::setFlagOf(sets, idx, value);
}

void toVarColl(const ParamsColl& params, VarColl& out)
{
    if (!detail::fromParamsColl(params, out))
        BDL_THROW("Invalid paramsColl, can't convert, not VariableSets");
}

}  // namespace bdl
