// Full singular value decomposition A = U diag(s) V^T of a dense m x n
// matrix by Householder bidiagonalisation and implicit-shift QR.
// A is stored row by row (row stride n) and is overwritten by U (m x n);
// V is n x n, row stride n; column j of U and V belongs to s[j].
// zsvd reduces a matrix with more rows than columns (or more columns than
// rows) to a square one by QR first (zx_householder.h); zsvd1, zsvd2 and
// zsvdsor work on what they are given.
#pragma once

#include <cstdint>

// Flags of the three phases: which vector sets are formed.
enum : int32_t {
  ZSVD_WANT_U = 0x1,
  ZSVD_WANT_V = 0x2,
};

// Codes of zsvd: 0 on success; ZSVD_FAILED (the number of its host message)
// when the QR phase did not converge or met a degenerate rotation; the
// message carries the phase's own code.
constexpr int32_t ZSVD_FAILED = 61;

// U, V and s sorted in descending order with their sign rule. work holds n
// values. Returns 0 or ZSVD_FAILED (host message 710/61 written).
int32_t zsvd(int64_t m, int64_t n, double *a, double *v, double *s, double *work);

// Householder reduction to bidiagonal form: s gets the diagonal, work the
// superdiagonal (work[0] = 0); the left transformations are accumulated in
// place of A, the right ones in V. Returns the bidiagonal norm
// max |s_i| + |work_i|.
double zsvd1(int32_t flags, int64_t m, int64_t n, int64_t lda, int64_t ldv, double *a, double *v,
             double *s, double *work);

// Implicit-shift QR on the bidiagonal matrix, rotations applied to U and V,
// singular values made non-negative. Returns 0; 1 when a superdiagonal
// element above sqrt(t) is left; -(i + 1) when value i took more than 50
// sweeps or a rotation of length 0 was met.
int32_t zsvd2(int32_t flags, int64_t m, int64_t n, int64_t lda, int64_t ldv, double anorm,
              double *a, double *v, double *s, double *work);

// Cleans tiny entries of the vectors, fixes each column pair's sign and
// sorts the values in descending order with their columns.
void zsvdsor(int32_t flags, int64_t m, int64_t n, int64_t lda, int64_t ldv, double *a, double *v,
             double *s);
