// Keeping the matrix in line after it changes: the inverted-file update,
// child renumbering, undoing filter and search levels, the per-document
// accumulator, and the configuration data set of the procedure.
#pragma once

#include <cstdint>

#include "zxutil/zx_matrix.h"
#include "zxutil/zx_options.h"

struct zxuSession;

int32_t zxuUpdateInverted(termDocMatrix *matrix, zxuSession *session);
int32_t reindexchildren(termDocMatrix *matrix, zxuSession *session);
int32_t undoFilter(termDocMatrix *matrix, filterState *filter);
int32_t undoAllFilter(termDocMatrix *matrix, filterState *filter);
int32_t undoSearch(termDocMatrix *matrix, filterState *filter);
int32_t undoAllSearch(termDocMatrix *matrix, filterState *filter);
// Makes a zero-filled buffer of `bytes` in the pool of *poolSlot (created
// when missing); 0 or 800.
int32_t getTKPoolAlloc(quv_pool **poolSlot, void **bufferSlot, int64_t bytes);
// Reads language, term and cell weighting from the configuration data
// set; a weighting present in it replaces *termWeighting / *cellWeighting.
int32_t readTheConfig(const zxuDataSet *config, char *language, int32_t *languageLength,
                      int32_t *termWeighting, int32_t *cellWeighting);
