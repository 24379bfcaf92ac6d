// Term weightings and the term-weight data set.
#pragma once

#include <cstdint>

#include "zxutil/zx_matrix.h"
#include "zxutil/zx_options.h"

struct zxuSession;

int32_t zxucwgt(termDocMatrix *matrix, weightingOptions *weighting, procedureBlock *proc,
                filterState *filter, zxuSession *session);
int32_t zxurwgt(const zxuDataSet *weights, termDocMatrix *matrix);
// Documents whose target is missing leave for a target-based weighting
// on a filter level of their own, and come back after it.
int32_t filterMissingTargsDocs(zxuSession *session, filterState *filter, termDocMatrix *matrix);
int32_t unFilterMissingTargsDocs(zxuSession *session, filterState *filter, termDocMatrix *matrix);
