// The owner id of tokenizers, tokens and the records that hold them: the
// kernel's id of the calling thread. Every owner check of the folder asks
// this one helper.
#pragma once

#include <cstdint>

int32_t tkz_owner_id();
