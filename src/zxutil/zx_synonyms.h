// Synonyms: the synonym data set, parent assignments and their undoing,
// and the synonym writer.
#pragma once

#include <cstdint>

#include "zxutil/zx_matrix.h"
#include "zxutil/zx_options.h"

int32_t zxursyn(const zxuDataSet *synData, termDocMatrix *matrix);
struct termLookup;
// Links CHILDLIST= under PARENT=, or under the term whose text is
// PARENTTERM= (found in the look-up; a note when it is not there).
int32_t zxuapplyParentSyn(synonymOptions *syn, termDocMatrix *matrix, termLookup *lookup);
int32_t unsetSyns(synonymOptions *syn, termDocMatrix *matrix);
int32_t zxuwsyn(const zxuDataSet *synOut, termDocMatrix *matrix);
int32_t runset(synonymOptions *syn, termDocMatrix *matrix);
// Takes t out of its family (of parent p when given), or breaks up the
// family of a parent given without p. Returns 0.
int32_t unsetTerm(termDocMatrix *matrix, termEntry *t, termEntry *p);
