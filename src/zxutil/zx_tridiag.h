// Eigen routines for small symmetric tridiagonal matrices and the
// Householder reduction of a packed symmetric matrix, as the Lanczos method
// needs them. Arrays are 0-based; a tridiagonal matrix of order n is its
// diagonal d and off-diagonal e (e[0] unused, e[i] couples rows i-1 and i).
#pragma once

#include <cstdint>

// Eigenvalues by the implicit QL method, largest first, each with the
// number (from 1) of the unreduced submatrix it belongs to. d is not
// changed; negligible off-diagonal elements are set to 0 in e, so that the
// vector routine sees the same splitting. Returns 0, or -(l + 1) when the
// eigenvalue at 0-based position l took more than 50 sweeps.
int32_t zxlzimtq(int32_t n, const double *d, double *e, double *eigenvalues, int16_t *submatrix,
                 double *work);

// Eigenvectors for `count` eigenvalues (as zxlzimtq left them, with their
// submatrix numbers) by inverse iteration. Vector r is written to
// vectors[r*n .. r*n + n - 1] with unit length. work holds 5n values.
// Returns 0, or -10, -20 or -30 when a vector was accepted on a weaker test.
int32_t zxlztinv(int32_t n, int32_t count, const double *d, const double *e,
                 const double *eigenvalues, const int16_t *submatrix, double *vectors,
                 double *work);

// Householder reduction of a symmetric matrix held as a packed lower
// triangle (row r from 1 at offset r(r-1)/2) to tridiagonal form d, e
// (e[0] = 0), from the last row upwards: the last coordinate is never mixed
// with the others. The packed array keeps the reflections.
void zxlztred(int32_t n, double *packed, double *d, double *e);
