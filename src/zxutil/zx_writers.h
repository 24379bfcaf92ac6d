// The term (KEY) data set writer of OUTPUT KEY= and the term-by-document
// writers of OUT= and OUTCHILD=.
#pragma once

#include <cstdint>

#include "zxutil/zx_factors.h"
#include "zxutil/zx_lookup.h"
#include "zxutil/zx_matrix.h"
#include "zxutil/zx_options.h"

int32_t zxuwkey(outputOptions *output, factorState *factors, termDocMatrix *matrix,
                termLookup *lookup, projectionOptions *score);
// A null cell weighting writes the raw counts with the child terms.
int32_t zxuwsp(outputOptions *output, termDocMatrix *matrix, const int32_t *cellWeighting);
