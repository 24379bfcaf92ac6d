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

int32_t zxurdoc(termDocMatrix *matrix, procedureBlock *proc, zxuSession *session);
int32_t zxuwdoc(outputOptions *output, termDocMatrix *matrix, factorState *factors,
                int32_t cellWeighting, projectionOptions *score, termLookup *lookup,
                topicState *topics, zxuSession *session);
