// Factor matrices, the factorisation block of the session, and the
// factorisation, factor and singular-value steps the driver runs.
#pragma once

#include <cstdint>

#include "zxutil/zx_matrix.h"
#include "zxutil/zx_options.h"

struct quv_pool;
struct zxuSession;

// A factor matrix (U, V or S) held in its own host pool.
struct factorMatrix {
  int64_t rows;
  int64_t columns;
  double *values;    // rows x columns, row by row
  int64_t *rowKeys;
  int64_t rowKeyCount;
  int64_t spareCount;
};

// One cell of the sparse matrix of the Lanczos method.
struct lanczosEntry {
  int64_t column;
  double value;
};

enum : int32_t {
  ZXU_METHOD_NONE = 0, ZXU_METHOD_SVD = 1, ZXU_METHOD_NMF = 2, ZXU_METHOD_ZSVD = 3,
  ZXU_METHOD_SPSVD = 4, ZXU_METHOD_LAPLACIAN = 5,
};

// The factorisation block of the session (FACTOR statement and results).
struct factorState {
  int32_t factorMethod;
  zxuDataSet singularOut;     // S=
  zxuDataSet termFactorsOut;  // OUT_U=
  zxuDataSet docFactorsOut;   // OUT_V=
  int32_t keepMatrix;         // ONKEY
  int32_t docSide;            // ONDOC
  int32_t centerDocs;         // CENTERDOCS$
  int32_t numFactors;         // K=
  int32_t keptFactors;
  int32_t extraVectors;       // P=
  double svdTolerance;        // SVDTOL=
  int32_t iterations;         // ITER=
  int32_t seed;               // SEED=
  int32_t resolution;         // RES=
  double zeroTolerance;       // ZEROTOL=
  char *prefix;               // PREFIX=
  int32_t prefixLength;
  quv_pool *termFactorPool;
  factorMatrix termFactors;
  quv_pool *docFactorPool;
  factorMatrix docFactors;
  quv_pool *singularPool;
  factorMatrix singularValues;
  quv_pool *lanczosEntryPool;
  lanczosEntry *lanczosEntries;
  quv_pool *lanczosCountPool;
  int64_t *lanczosCounts;
  quv_pool *docMeanPool;
  double *docMeans;
  int32_t sampled;
  double sampleRate;          // SAMPLE=
  int64_t maxFittingDocs;
};

// The factorisation: 0 or a return code.
int32_t svdCalc(factorState *factors, termDocMatrix *matrix, int32_t cellWeighting,
                zxuSession *session);
// Term factors of the Lanczos road, from the document factors.
int32_t getU(factorMatrix *u, int32_t k, factorState *factors, termDocMatrix *matrix,
             zxuSession *session, lanczosEntry *entries, int64_t keptCells, int64_t *counts);
// Writers of a factor matrix, of the Lanczos term factors and of the
// singular values.
int32_t zxuwmat(factorMatrix *m, const zxuDataSet *out, int32_t flag1, int32_t flag2);
int32_t writeU(const zxuDataSet *out, int32_t k, factorState *factors, termDocMatrix *matrix,
               zxuSession *session, lanczosEntry *entries, int64_t keptCells, int64_t *counts);
int32_t zxuwsv(factorMatrix *s, const zxuDataSet *out, int32_t keptFactors, int32_t k,
               factorState *factors);
// Readers of the singular-value data set and of a projection data set.
int32_t zxursv(factorState *factors, projectionOptions *score);
int32_t zxlrmat(const zxuDataSet *in, quv_pool **pool, factorMatrix *m, int64_t keySlots,
                const char *prefix, int32_t prefixLength, int32_t k, double *weights);
