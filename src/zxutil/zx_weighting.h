// Term weightings and the term-weight data set.
#pragma once

#include <cstdint>

#include "zxutil/zx_matrix.h"
#include "zxutil/zx_options.h"

struct zxuSession;

int32_t zxucwgt(termDocMatrix *matrix, weightingOptions *weighting, procedureBlock *proc,
                filterState *filter, zxuSession *session);
int32_t zxurwgt(const zxuDataSet *weights, termDocMatrix *matrix);
