#pragma once

#include <vector>

#include "library/processing/math/TVector.h"

// Dynamic vector of doubles over the shared copy-on-write storage. Copies and
// assignment share; every in-place operation unshares first. Size mismatches
// raise "Bad vector dimensions"; a failed operation leaves the vector as it was.
class Vector : public TVector<double> {
public:
    enum InitValueType {
        ZERO = 0,     // every element 0.0
        NO_INIT = 1,  // elements left unset (every value other than ZERO)
    };

    Vector() = default;
    explicit Vector(int n, InitValueType t = ZERO);
    explicit Vector(unsigned int n, InitValueType t = ZERO);
    // n elements copied from p (unset when p is null).
    Vector(const double* p, int n);
    Vector(const double* p, unsigned int n);
    Vector(const Vector& v) = default;
    Vector& operator=(const Vector& v) = default;
    ~Vector() override;

    Vector& initVector(const double* p, int n);
    Vector& initVector(const double* p, unsigned int n);
    // Private value copy of v, resized as needed.
    Vector& initVector(const Vector& v);

    Vector& operator+=(const Vector& v);
    Vector& operator-=(const Vector& v);
    Vector& operator*=(const Vector& v);  // element-wise
    Vector& operator/=(const Vector& v);  // element-wise
    Vector& operator*=(double x);         // x == 1.0: nothing done, storage stays shared
    Vector& operator/=(double x);         // x == 0.0: nothing done
    // Writes v into this vector from position i on; "Bad start index" when it
    // does not fit.
    Vector& operator()(int i, const Vector& v);
    Vector& operator()(unsigned int i, const Vector& v);

    Vector operator+(const Vector& v) const;
    Vector operator-(const Vector& v) const;
    Vector operator*(const Vector& v) const;  // element-wise
    Vector operator/(const Vector& v) const;  // element-wise
    // Multiplies by 1.0 / x, without the zero test of operator/=.
    Vector operator/(double x) const;
    Vector operator-() const;
    // The n elements from position i on; "Bad start index" outside the vector.
    Vector operator()(int i, int n) const;
    Vector operator()(unsigned int i, unsigned int n) const;
    // Cross product of the first three elements of both operands.
    Vector cross(const Vector& v) const;

    double dot(const Vector& v) const;
    double length() const;
    // Index of the first smallest element; 0 when empty.
    int minPos() const;
    // 1 when |this - v| <= tol, else 0.
    int equals(const Vector& v, double tol) const;
    int operator==(const Vector& v) const;  // equals(v, 1e-15)

protected:
    static const char* const badDim;  // "Bad vector dimensions"
};

Vector operator*(double x, const Vector& v);
Vector operator*(const Vector& v, double x);

Vector toVector(const std::vector<double>& v);
std::vector<double> toStlVector(const Vector& v);
// The std::valarray conversions are in VectorValarray.h.
