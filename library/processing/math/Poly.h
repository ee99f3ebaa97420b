#pragma once

// Roots of the real polynomial a[0] + a[1] x + ... + a[n-1] x^(n-1), by
// Bairstow's method (successive quadratic factors). Trailing zero
// coefficients are ignored; with M the count left, the degree is M - 1.
//
// rr, ri and w hold at least M doubles. rr[0..M-2] / ri[0..M-2] receive the
// real and imaginary parts of the roots (zero roots first, then each factor's
// pair, conjugate pairs with the positive imaginary part first); rr[M-1] the
// largest relative deviation of the rebuilt polynomial from the normalised
// one, ri[M-1] = 0. w ends as the monic polynomial rebuilt from the roots.
// a is normalised in place (divided by its leading coefficient).

// Status codes of dprbm.
enum DprbmStatus {
    DPRBM_OK = 0,               // all roots, rebuilt polynomial within 1e-6
    DPRBM_INACCURATE = -1,      // all roots, deviation above 1e-6
    DPRBM_ITERATION_LIMIT = 1,  // all roots, a factor accepted at the iteration limit
    DPRBM_NO_POLYNOMIAL = 2,    // fewer than two significant coefficients
    DPRBM_NO_FACTOR = 3         // no factor from any start; rootCount roots delivered
};

// As dprbm; raises MathError "dprbm_() failed" for every status but 0. The
// arrays keep what dprbm wrote.
void poly(double* a, int n, double* rr, double* ri, double* w, int& rootCount);

// Reports through status and rootCount only; n is read only.
void dprbm(double* a, const int* n, double* rr, double* ri, double* w, int* rootCount, int* status);
