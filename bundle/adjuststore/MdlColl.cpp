/*
 * Stacks the residuals of a list of models into one vector, derives RMS figures from it, and
 * counts, selects, flags and converts lists. Flag 0 decides whether a model takes part, and the
 * count of used equations sets the vector's size, so flags and model sizes must not change between
 * counting and filling. Lists hold pointers, so a flag set through one list shows in any other
 * that holds the same object.
 */
#include "bundle/adjuststore/MdlColl.h"

#include <cmath>

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/CollOps.h"
#include "bundle/adjuststore/Model.h"

namespace bdl {

namespace {

// Residuals of one model, weighted on request, written at offset.
void putResiduals(const Model& model, bool weighted, Vector& out, unsigned int offset)
{
    // Since W^T W = C^-1, the squared length of W r is r^T C^-1 r. For one value with variance
    // 0.25, W is 2 and a residual of 1 becomes 2.
    const Vector& r = model.getResiduals();
    if (weighted)
        out(offset, model.getWeightMatrix() * r);
    else
        out(offset, r);
}

}  // namespace

unsigned int countNbEquations(const MdlColl& models)
{
    unsigned int n = 0;
    for (const Model* m : models) n += m->getNbParams();
    return n;
}

unsigned int countNbEquationsUsedInBundle(const MdlColl& models)
{
    unsigned int n = 0;
    for (const Model* m : models)
        if (m->getFlag(0)) n += m->getNbParams();
    return n;
}

void computeVecResiduals(const MdlColl& models, bool weighted, Vector& out)
{
    if (out.size() != countNbEquationsUsedInBundle(models))
        BDL_THROW("Invalid residuals vector size");
    unsigned int offset = 0;
    for (const Model* m : models) {
        if (!m->getFlag(0)) continue;
        putResiduals(*m, weighted, out, offset);
        // Only used models advance the offset. With three models of two values and the middle one
        // unused, the third starts at 2 and the vector has 4 elements.
        offset += m->getNbParams();
    }
}

void computeFullVecResiduals(const MdlColl& models, bool weighted, Vector& out)
{
    if (out.size() != countNbEquations(models)) BDL_THROW("Invalid residuals vector size");
    // Clears what out held before, since unused models are skipped below and write nothing.
    out.zeroed();
    unsigned int offset = 0;
    for (const Model* m : models) {
        if (m->getFlag(0)) putResiduals(*m, weighted, out, offset);
        // Advances for unused models too, so positions do not depend on flag 0: the third of three
        // two-value models starts at 4 whatever the flags.
        offset += m->getNbParams();
    }
}

double computeRMS(const MdlColl& models)
{
    const unsigned int n = countNbEquationsUsedInBundle(models);
    if (n == 0) return -1.0;
    Vector r(n, Vector::ZERO);
    computeVecResiduals(models, false, r);
    // The mean is over equations, not models: one model with residuals 3 and 4 gives sqrt(25 / 2),
    // about 3.54.
    return std::sqrt(r.dot(r) / n);
}

double computeSEUW(const MdlColl& models, unsigned int nbUnknowns)
{
    const unsigned int n = countNbEquationsUsedInBundle(models);
    // Both counts are unsigned, so this test also keeps n - nbUnknowns from wrapping around or
    // being a zero divisor.
    if (n <= nbUnknowns) return -1.0;
    Vector w(n, Vector::ZERO);
    computeVecResiduals(models, true, w);
    return std::sqrt(w.dot(w) / (n - nbUnknowns));
}

void computeDirRMS(const MdlColl& models, Vector& vecDirRms)
{
    const unsigned int d = vecDirRms.size();
    // Unused models are checked as well. Equal sizes make r[k * d + j] the direction j of the k-th
    // used model.
    for (const Model* m : models)
        if (m->getNbParams() != d) BDL_THROW("vecDirRms size doesn't match mdlColl nbParams");
    vecDirRms.zeroed();
    const unsigned int n = countNbEquationsUsedInBundle(models);
    if (n == 0) {
        for (unsigned int k = 0; k < d; ++k) vecDirRms[k] = -1.0;
        return;
    }
    Vector r(n, Vector::ZERO);
    computeVecResiduals(models, false, r);
    const unsigned int used = n / d;
    for (unsigned int k = 0; k < used; ++k)
        for (unsigned int j = 0; j < d; ++j) vecDirRms[j] += r[k * d + j] * r[k * d + j];
    // Used residuals (1, 2) and (3, 4) give sqrt(10 / 2) and sqrt(20 / 2), about 2.24 and 3.16.
    for (unsigned int j = 0; j < d; ++j) vecDirRms[j] = std::sqrt(vecDirRms[j] / used);
}

void toParamsColl(const MdlColl& models, ParamsColl& out)
{
    out.assign(models.begin(), models.end());
}

unsigned int countNbWithFlag(const MdlColl& models, unsigned int idx, bool value)
{
    return detail::countNbWithFlagOf(models, idx, value);
}

void extractWithFlag(const MdlColl& models, MdlColl& out, unsigned int idx, bool value)
{
    detail::extractWithFlagOf(models, out, idx, value);
}

void setFlag(const MdlColl& models, unsigned int idx, bool value)
{
    detail::setFlagOf(models, idx, value);
}

void toMdlColl(const ParamsColl& params, MdlColl& out)
{
    if (!detail::fromParamsColl(params, out))
        BDL_THROW("Invalid paramsColl, can't convert, not Models");
}

unsigned int countNbWithFlag(const ParamsColl& params, unsigned int idx, bool value)
{
    unsigned int n = 0;
    for (const Parameter* p : params)
        if (p->getFlag(idx) == value) ++n;
    return n;
}

void extractWithFlag(const ParamsColl& params, ParamsColl& out, unsigned int idx, bool value)
{
    // Collected apart and swapped in at the end, so params and out may be the same list.
    ParamsColl selected;
    for (Parameter* p : params)
        if (p->getFlag(idx) == value) selected.push_back(p);
    out.swap(selected);
}

void setFlag(const ParamsColl& params, unsigned int idx, bool value)
{
    for (Parameter* p : params) p->setFlag(idx, value);
}

bool checkNbParams(const ParamsColl& params, unsigned int n)
{
    for (const Parameter* p : params)
        if (p->getNbParams() != n) return false;
    return true;
}

}  // namespace bdl
