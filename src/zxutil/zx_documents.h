// The documents data set: the DOC= reader (targets) and the documents
// writer of OUTPUT DOC=.
#pragma once

#include <cstdint>

#include "zxutil/zx_factors.h"
#include "zxutil/zx_lookup.h"
#include "zxutil/zx_matrix.h"
#include "zxutil/zx_options.h"
#include "zxutil/zx_topics.h"

struct zxuSession;

// One level of the target variable (procedureBlock::targetLevels).
struct zxuTargetLevel {
  int32_t levelNumber;
  int32_t levelDocs;   // active documents of the level (recounted by the update)
  int32_t termDocs;    // active documents of the current term family with it
  char *value;         // a character target's value (target width), else null
};

// The target level of a document whose target is missing.
constexpr int32_t ZXU_NO_LEVEL = 2147483647;

int32_t zxurdoc(termDocMatrix *matrix, procedureBlock *proc, zxuSession *session);
int32_t zxuwdoc(outputOptions *output, termDocMatrix *matrix, factorState *factors,
                int32_t cellWeighting, projectionOptions *score, termLookup *lookup,
                topicState *topics, zxuSession *session);
// A document's cells (row, value pairs) spread over n values by row, and
// its values for the n topics of `table` (0.0 where it has no cell);
// unless noScale, each positive value v becomes ln(v) + 1.
void getTopicsForDoc(double *out, int64_t n, const double *cells, int64_t count, int32_t noScale);
void getSomeTopicsForDoc(double *out, int32_t n, const topicEntry *table, const double *cells,
                         int64_t count, int32_t noScale);
