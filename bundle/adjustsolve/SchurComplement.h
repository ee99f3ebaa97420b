#pragma once

namespace opt {

// Which registers the reduced-system kernel may use: the widest the
// processor has (256-bit with AVX2, checked at run time) or 128-bit ones.
// Both give the same numbers.
enum class SchurRegisters { Widest, Narrow };

// s = v - y w for y m x inner, w inner x m, v and s m x m, all row-major:
// each element is v minus the plain sum over k of y(a, k) w(k, i) in
// increasing k from 0.0, zero elements of y skipped. y w = W^T U^-1 W is
// symmetric: the upper triangle is computed and mirrored.
void schurComplement(const double* pv, const double* py, const double* pw, unsigned int m,
                     unsigned int inner, double* ps,
                     SchurRegisters registers = SchurRegisters::Widest);

}  // namespace opt
