#pragma once

#include <vector>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace opt {

// Block-diagonal matrix kept as its diagonal blocks; block k starts at the
// row and the column given by the sizes of the blocks before it.
class SparseDiagBloc {
public:
    void push_back(const Matrix& block) { _blocs.push_back(block); }
    // "Invalid bloc idx" for an index not below getNbBlocs.
    const Matrix& getBloc(unsigned int idx) const;
    Matrix& bloc(unsigned int idx) { return _blocs[idx]; }  // unchecked, for rewriting
    unsigned int getNbBlocs() const { return static_cast<unsigned int>(_blocs.size()); }
    unsigned int getNbRow() const;
    unsigned int getNbCol() const;
    void clear() { _blocs.clear(); }

    // The blocks' diagonals, concatenated.
    Vector getDiagVector() const;
    // Consecutive slices into the blocks' diagonals; "Invalid diagonal vector
    // size" unless the length is that of getDiagVector.
    void setDiagVector(const Vector& diag);

    // Block-wise pseudo-inverse (singular values not above DBL_EPSILON times
    // the largest dropped); "SVDInverse failed" when a decomposition fails.
    SparseDiagBloc svdInverse() const;
    // The same into out, whose blocks are rewritten where they are when they
    // have the sizes already.
    void svdInverse(SparseDiagBloc& out) const;

private:
    friend Vector operator*(const SparseDiagBloc& d, const Vector& v);
    friend Matrix operator*(const Matrix& m, const SparseDiagBloc& d);
    // The same into out, whose buffer is kept when it has the size already.
    void multiply(const Matrix& m, const SparseDiagBloc& d, Matrix& out);
    friend void multiply(const Matrix& m, const SparseDiagBloc& d, Matrix& out);
    friend Matrix operator*(const SparseDiagBloc& d, const Matrix& m);

    std::vector<Matrix> _blocs;
};

// "Invalid size for matrix/vector product" unless v has getNbCol values.
Vector operator*(const SparseDiagBloc& d, const Vector& v);
// "Invalid size for matrix product" on a size mismatch.
Matrix operator*(const Matrix& m, const SparseDiagBloc& d);
// The same into out, whose buffer is kept when it has the size already.
void multiply(const Matrix& m, const SparseDiagBloc& d, Matrix& out);
Matrix operator*(const SparseDiagBloc& d, const Matrix& m);

}  // namespace opt
