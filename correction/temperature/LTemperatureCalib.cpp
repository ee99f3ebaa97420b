/*
 * Fits the temperature drift of one camera's image positions and measures how far each stored
 * sample lies from the fitted law. setDataColl hands the same samples to the grid, which serves
 * the random draws, and to the base class, which serves the residuals, so the two sets must stay
 * equal. computeEstimation works only on the samples passed to it, while the residual methods run
 * over the stored set.
 */
#include "correction/temperature/LTemperatureCalib.h"

#include <cmath>

#include "correction/temperature/ThermoKitError.h"

namespace ttool {

// Eight parameters from at least four samples: each sample gives one U and one V equation, so four
// samples fill both systems of four unknowns.
LTemperatureCalib::LTemperatureCalib() { init(8, 4); }

LTemperatureCalib::~LTemperatureCalib() = default;

void LTemperatureCalib::setDataColl(const std::vector<Vector>& data)
{
    // All sizes are checked before anything is stored, so a refused set leaves the former samples
    // in place.
    for (const auto& d : data)
        if (d.size() != 5) THERMOKIT_THROW("Invalid temperature data vector size");
    _buckets.init(5);
    _buckets.setDataColl(data);
    Estimator::setDataColl(data);
}

bool LTemperatureCalib::computeEstimation(const std::vector<Vector>& data)
{
    const int n = static_cast<int>(data.size());
    Matrix a(n, 4);
    Vector bU(n), bV(n);
    double* row = a.data();
    for (int i = 0; i < n; ++i) {
        const Vector& s = data[static_cast<std::size_t>(i)];
        const double dT = s[0];
        // Both systems share this row: dT = 2, u = 100, v = 50 gives 2, 4, 200, 100.
        row[4 * i] = dT;
        row[4 * i + 1] = dT * dT;
        row[4 * i + 2] = dT * s[1];
        row[4 * i + 3] = dT * s[2];
        bU[i] = s[3];
        bV[i] = s[4];
    }
    _solverU.solve(a, bU);
    _solverV.solve(a, bV);
    // If all samples have the same dT, the first two columns are proportional and the rank stays
    // below 4; the former estimate is then kept.
    if (_solverU.getMatRank() != 4 || _solverV.getMatRank() != 4) return false;
    const Vector& pU = _solverU.getVecSol();
    const Vector& pV = _solverV.getVecSol();
    Vector params(8);
    Matrix cov(8, 8);
    const double* cU = _solverU.getCov().data();
    const double* cV = _solverV.getCov().data();
    double* c = cov.data();
    for (int i = 0; i < 4; ++i) {
        params[i] = pU[i];
        params[4 + i] = pV[i];
        for (int j = 0; j < 4; ++j) {
            // U fills rows and columns 0 to 3, V 4 to 7: i = 1, j = 2 writes c[10] and c[46].
            c[8 * i + j] = cU[4 * i + j];
            c[8 * (4 + i) + 4 + j] = cV[4 * i + j];
        }
    }
    _vEstimParams = params;
    _mEstimCov = cov;
    return true;
}

void LTemperatureCalib::computeDataRandomSample(std::vector<Vector>& sample) const
{
    _buckets.getDataRandomSample(sample, getNbMinData());
}

void LTemperatureCalib::computeResiduals(const Vector& params, Vector& residuals, bool forU) const
{
    const std::vector<Vector>& data = getDataColl();
    const int o = forU ? 0 : 4;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const Vector& s = data[i];
        const double dT = s[0];
        // Measured minus predicted drift: dU = 0.25, dT = 2, P0 = 0.1, P1 = 0.01 and P2 = P3 = 0
        // leave 0.25 - 0.24 = 0.01.
        residuals[static_cast<int>(i)] =
            s[forU ? 3 : 4] - dT * (params[o] + params[o + 1] * dT + params[o + 2] * s[1] +
                                    params[o + 3] * s[2]);
    }
}

void LTemperatureCalib::computeResiduals(const Vector& params, Vector& residuals) const
{
    const int n = static_cast<int>(getDataColl().size());
    Vector rU(n), rV(n);
    computeResiduals(params, rU, true);
    computeResiduals(params, rV, false);
    for (int i = 0; i < n; ++i) residuals[i] = std::sqrt(rU[i] * rU[i] + rV[i] * rV[i]);
}

void LTemperatureCalib::checkResidualArgs(const Vector& params, const Vector& residuals) const
{
    // The residuals are written by index without resizing, so the caller's vector must already
    // have the right length.
    if (static_cast<std::size_t>(residuals.size()) != getDataColl().size())
        THERMOKIT_THROW("Invalid residuals vector size");
    if (static_cast<unsigned>(params.size()) != getNbParams())
        THERMOKIT_THROW("Invalid params vector size");
}

void LTemperatureCalib::getResidualsU(const Vector& params, Vector& residuals) const
{
    checkResidualArgs(params, residuals);
    computeResiduals(params, residuals, true);
}

void LTemperatureCalib::getResidualsV(const Vector& params, Vector& residuals) const
{
    checkResidualArgs(params, residuals);
    computeResiduals(params, residuals, false);
}

}  // namespace ttool
