#include "library/processing/math/Powell.h"

#include <cminpack-1/cminpack.h>

#include <algorithm>
#include <new>

#include "library/processing/math/MathError.h"

namespace {

// hybrd1 with its own fixed settings, returning hybrd's evaluation count
// as well: maxfev 200 (n + 1), full Jacobian by forward differences
// (ml = mu = n - 1, epsfcn 0), diag 1, mode 2, factor 100, no printing.
int hybrd1Counted(cminpack_func_nn fcn, void* p, int n, double* x, double* fvec, double tol,
                  double* wa, int lwa, int& nfev)
{
    nfev = 0;
    if (n <= 0 || tol < 0.0 || lwa < n * (n * 3 + 13) / 2) return 0;
    const int maxfev = (n + 1) * 200;
    const int ml = n - 1;
    const int mu = n - 1;
    const double epsfcn = 0.0;
    const int mode = 2;
    const double factor = 100.0;
    const int nprint = 0;
    for (int j = 0; j < n; ++j) wa[j] = 1.0;
    const int lr = n * (n + 1) / 2;
    const int index = n * 6 + lr;
    int info = hybrd(fcn, p, n, x, fvec, tol, maxfev, ml, mu, epsfcn, wa, mode, factor, nprint,
                     &nfev, &wa[index], n, &wa[n * 6], lr, &wa[n], &wa[2 * n], &wa[3 * n],
                     &wa[4 * n], &wa[5 * n]);
    if (info == 5) info = 4;
    return info;
}

size_t checkedCount(int n)
{
    return n > 0 ? static_cast<size_t>(n) : 0u;
}

}  // namespace

// ---- Powell ----

Powell::Powell() = default;

Powell::Powell(int n) : _n(n)
{
    _vParams = Vector(static_cast<int>(checkedCount(n)));
    allocate();
}

Powell::Powell(const Powell& other) = default;

Powell& Powell::operator=(const Powell& other) = default;

Powell::~Powell() = default;

void Powell::allocate()
{
    const long long n = static_cast<long long>(checkedCount(_n));
    _lwa = static_cast<int>(n * (3 * n + 13) / 2 + 1);
    try {
        _work.assign(static_cast<size_t>(_lwa), 0.0);
        _fvec.assign(static_cast<size_t>(n), 0.0);
    } catch (const std::bad_alloc&) {
        MATH_THROW(memError);
    }
}

void Powell::initPowell(int n)
{
    _n = n;
    _nIterationNb = 0;
    _dTolerance = kDefaultTolerance;
    _vParams = Vector(static_cast<int>(checkedCount(n)));
    allocate();
}

void Powell::reportImproperSize()
{
    _dRmsBefore = 0.0;
    _dRmsAfter = 0.0;
    _nInfo = 0;
}

void Powell::setParams(const Vector& params)
{
    if (params.size() != checkedCount(_n)) MATH_THROW("Invalid params vector size");
    _vParams = params;
}

// ---- NumPowell ----

NumPowell::NumPowell() = default;

NumPowell::NumPowell(int n) : Powell(n) {}

NumPowell::NumPowell(int n, Function function) : Powell(n), _function(function) {}

NumPowell::NumPowell(const NumPowell& other) = default;

NumPowell& NumPowell::operator=(const NumPowell& other) = default;

NumPowell::~NumPowell() = default;

int NumPowell::adaptor(void* self, int n, const double* x, double* fvec, int iflag)
{
    int flag = iflag;
    static_cast<NumPowell*>(self)->_function(&n, const_cast<double*>(x), fvec, &flag);
    return flag < 0 ? flag : 0;
}

void NumPowell::compute()
{
    if (_function == nullptr) MATH_THROW("User function is not defined (setFunction())");
    if (_n <= 0) {
        reportImproperSize();
        return;
    }
    double* x = _vParams.data();
    int n = _n;
    int iflag = _iflag;
    _function(&n, x, _fvec.data(), &iflag);
    _dRmsBefore = enorm(_n, _fvec.data());

    _nInfo = hybrd1Counted(&NumPowell::adaptor, this, _n, x, _fvec.data(), _dTolerance,
                           _work.data(), _lwa, _nIterationNb);

    n = _n;
    iflag = _iflag;
    _function(&n, x, _fvec.data(), &iflag);
    _dRmsAfter = enorm(_n, _fvec.data());
}

// ---- AnalyticPowell ----

AnalyticPowell::AnalyticPowell() = default;

AnalyticPowell::AnalyticPowell(int n) : Powell(n)
{
    try {
        _fjac.assign(checkedCount(n) * checkedCount(n), 0.0);
    } catch (const std::bad_alloc&) {
        MATH_THROW(memError);
    }
}

AnalyticPowell::AnalyticPowell(int n, Function function) : AnalyticPowell(n)
{
    _function = function;
}

AnalyticPowell::AnalyticPowell(const AnalyticPowell& other) = default;

AnalyticPowell& AnalyticPowell::operator=(const AnalyticPowell& other) = default;

AnalyticPowell::~AnalyticPowell() = default;

void AnalyticPowell::initPowell(int n)
{
    Powell::initPowell(n);
    try {
        _fjac.assign(checkedCount(n) * checkedCount(n), 0.0);
    } catch (const std::bad_alloc&) {
        MATH_THROW(memError);
    }
}

int AnalyticPowell::adaptor(void* self, int n, const double* x, double* fvec, double* fjac,
                            int ldfjac, int iflag)
{
    int flag = iflag;
    static_cast<AnalyticPowell*>(self)->_function(&n, const_cast<double*>(x), fvec, fjac, &ldfjac,
                                                  &flag);
    return flag < 0 ? flag : 0;
}

void AnalyticPowell::compute()
{
    if (_function == nullptr) MATH_THROW("User function is not defined (setFunction())");
    if (_n <= 0) {
        reportImproperSize();
        return;
    }
    double* x = _vParams.data();
    int n = _n;
    int ldfjac = _n;
    int iflag = _iflag;
    _function(&n, x, _fvec.data(), _fjac.data(), &ldfjac, &iflag);
    _dRmsBefore = enorm(_n, _fvec.data());

    _nInfo = hybrj1(&AnalyticPowell::adaptor, this, _n, x, _fvec.data(), _fjac.data(), _n,
                    _dTolerance, _work.data(), _lwa);
    if (_nInfo == 5) _nInfo = 4;

    n = _n;
    ldfjac = _n;
    iflag = _iflag;
    _function(&n, x, _fvec.data(), _fjac.data(), &ldfjac, &iflag);
    _dRmsAfter = enorm(_n, _fvec.data());
}
