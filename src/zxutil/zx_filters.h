// Term and document filters of the FILTER statement and the filter
// reductions. Each acts at the top level of the filter block.
#pragma once

#include <cstdint>

#include "zxutil/zx_matrix.h"
#include "zxutil/zx_options.h"

int32_t filtByTermData(termDocMatrix *matrix, filterState *filter);
int32_t filtByTermlist(termDocMatrix *matrix, filterState *filter);
int32_t filtOutByDocData(termDocMatrix *matrix, filterState *filter);
int32_t filtInByDocData(termDocMatrix *matrix, filterState *filter);
int32_t filtOutByDoclist(termDocMatrix *matrix, filterState *filter);
int32_t filtInByDoclist(termDocMatrix *matrix, filterState *filter);
int32_t zxuFilterReduceW(termDocMatrix *matrix, filterState *filter);
int32_t zxuFilterReduceF(termDocMatrix *matrix, filterState *filter);
int32_t zxuFilterReduceN(termDocMatrix *matrix, filterState *filter);
int32_t zxuFilterReduceP(termDocMatrix *matrix, filterState *filter);
