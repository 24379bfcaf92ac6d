// Blocked Householder QR of a row-major matrix and the matrix products it
// needs. The dense SVD reduces a long matrix to a square factor with these
// before its own bidiagonalisation, so that the O(n^3) phases run on n x n
// data and the O(mn^2) work is matrix-matrix products that stay in cache.
// Every result depends only on the operands and the fixed block sizes, not
// on timing or memory placement.
#pragma once

#include <cstdint>
#include <vector>

// The hot loops are built twice, for the baseline processor and for one
// with AVX2 and FMA; the loader picks the one the machine runs. A build
// gives the same results on the same machine every time.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define ZX_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define ZX_VECTOR_CLONES
#endif

// C (M x N, row-major, row stride ldc) += alpha * A * B where
// A(i, p) = a[i * ars + p * acs] (M x K) and B(p, j) = b[p * brs + j * bcs]
// (K x N): the strides give any transposition of row- or column-major data.
void zxgemm(int64_t M, int64_t N, int64_t K, double alpha, const double *a, int64_t ars, int64_t acs,
            const double *b, int64_t brs, int64_t bcs, double *c, int64_t ldc);

// Block size of the reflector panels; zxqrfac's t holds one nb x nb
// triangle per panel: ceil(n / nb) * nb * nb values.
constexpr int64_t ZXQR_BLOCK = 32;

// Work buffers of the three routines below for matrices of at most `rows`
// rows and `cols` columns, taken at once so that a shortage shows
// (std::bad_alloc) before any matrix is changed.
struct zxqr_space {
  zxqr_space(int64_t rows, int64_t cols);
  std::vector<double> panel, w, tmp, tri, pa, pb;
};

// QR of the m x n (m >= n) row-major matrix a (row stride lda) in place:
// R on and above the diagonal, the reflectors' tails below it, their
// factors in tau (n values), the panels' triangular factors in t.
void zxqrfac(zxqr_space &ws, int64_t m, int64_t n, double *a, int64_t lda, double *tau, double *t);

// Overwrites the m x ncols matrix a (ncols >= k) with the first ncols
// columns of Q = H_0 ... H_(k-1), from the k reflectors zxqrfac left in
// a's first k columns (its R part is overwritten): reflector j is
// I - tau[j] v v^T, v being 1 at row j and a's column j below it. Without
// t the panels' triangular factors are formed here.
void zxqrorg(zxqr_space &ws, int64_t m, int64_t ncols, int64_t k, double *a, int64_t lda, const double *tau,
             const double *t);

// a (m x k, row stride lda) becomes a * b, b k x k (row stride ldb), row
// block by row block.
void zxtimesright(zxqr_space &ws, int64_t m, int64_t k, double *a, int64_t lda, const double *b, int64_t ldb);
