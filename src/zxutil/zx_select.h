// Keep and drop lists, their data sets, the SELECT reductions and the
// stop list writer.
#pragma once

#include <cstdint>

#include "zxutil/zx_matrix.h"
#include "zxutil/zx_options.h"

int32_t zxurkeep(termDocMatrix *matrix, const zxuDataSet *keepData);
int32_t zxurdr(termDocMatrix *matrix, const zxuDataSet *dropData);
int32_t zxuapplykeep(termDocMatrix *matrix, selectOptions *select);
int32_t zxuapplydrop(termDocMatrix *matrix, selectOptions *select);
int32_t zxuSelectReduceW(termDocMatrix *matrix, selectOptions *select);
int32_t zxuSelectReduceF(termDocMatrix *matrix, selectOptions *select);
int32_t zxuSelectReduceN(termDocMatrix *matrix, selectOptions *select);
int32_t zxuSelectReduceNSQR(termDocMatrix *matrix, selectOptions *select);
int32_t zxuSelectReduceP(termDocMatrix *matrix, selectOptions *select);
int32_t zxuwst(termDocMatrix *matrix, const zxuDataSet *stopData);
// Keep or drop the family of the term at `index` (key - 1); 710/853 for
// an index outside the table, an empty entry or a child. Return 0.
int32_t keep(termDocMatrix *matrix, int64_t index);
int32_t drop(termDocMatrix *matrix, int64_t index);
