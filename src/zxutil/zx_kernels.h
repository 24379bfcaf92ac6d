// Small loops over f64 vectors shared by the dense SVD, the tridiagonal
// routines and the Lanczos method, and three integer helpers.
#pragma once

#include <cstdint>

// Sum of x[i]*y[i] over n elements; 0 when n <= 0. When x and y share their
// 16-byte alignment the pairs run two lanes wide (two partial sums).
double zinner(const double *x, const double *y, int64_t n);
// Sum of x[i*sx]*y[i]; 0 when n <= 0.
double zvdotj1(const double *x, int64_t sx, const double *y, int64_t n);
// Sum of x[i*sx]*y[i*sy]; 0 when n <= 0.
double zvdotjj(const double *x, int64_t sx, const double *y, int64_t sy, int64_t n);
// Row r of a symmetric n x n matrix held as a packed lower triangle, dotted
// with x. `row` points at the start of packed row r (offset r(r+1)/2); the
// row's first r+1 values are consecutive, the rest run down column r.
// r is limited to n-1; 0 when n <= 0.
double zvdots1(const double *row, int64_t r, const double *x, int64_t n);
// Sum of |x[i*s]|.
double zvasumj(const double *x, int64_t s, int64_t n);
// max |x[i]|; 0 when n < 1.
double zvamx(const double *x, int64_t n);
// y += a*x (unit strides); nothing when n <= 0 or a == 0 (x is not read).
void zvxay11(double *y, const double *x, int64_t n, double a);
// y[i*sy] += a*x[i*sx]; nothing when n <= 0 or a == 0.
void zvxayjj(double *y, int64_t sy, const double *x, int64_t sx, int64_t n, double a);
// z = x + a*y; with a == 0 z becomes a copy of x (nothing when z is x);
// nothing when n <= 0.
void zvaxpy(double *z, const double *x, const double *y, int64_t n, double a);
// Plane rotation of the pairs: x' = c x + s y, y' = c y - s x, with c and s
// read from *c and *s (left as they are, so the caller has them back).
void zvrotg(double *x, int64_t sx, double *y, int64_t sy, int64_t n, double *c, double *s);

int32_t max(int32_t a, int32_t b);
int32_t min(int32_t a, int32_t b);
int64_t lmin(int64_t a, int64_t b);
