// Synonyms: the synonym data set, parent assignments and their undoing,
// and the synonym writer.
#pragma once

#include <cstdint>

#include "zxutil/zx_matrix.h"
#include "zxutil/zx_options.h"

int32_t zxursyn(const zxuDataSet *synData, termDocMatrix *matrix);
int32_t zxuapplyParentSyn(synonymOptions *syn, termDocMatrix *matrix);
int32_t unsetSyns(synonymOptions *syn, termDocMatrix *matrix);
int32_t zxuwsyn(const zxuDataSet *synOut, termDocMatrix *matrix);
