// The universal tokenizer readers: every tokenizer_o kind of the system,
// those of the tokenizers folder, the classifier matcher and the Asian
// byte tokenizers of this folder. The engine driver and every file that
// embeds a tokenizer read it through them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "segment/unitok.h"            // UNITOK_KIND
#include "segment/vietnamese_tkzo.h"   // VIETNAMESE_TKZO_KIND

struct tokenizer_o;

struct universal_tokenizer_kind {
  int32_t kind;
  tokenizer_o *(*make)();  // an empty object its read slot fills
};

// The int32 kind code, then the kind's stream read by a new object of that
// kind; the object, or null. An unknown kind reports the location line
// "[file,line,read_tokenizer_o] error 0.\n" and "Unknown tokenizer type.\n"
// in one message (level 0).
tokenizer_o *universal_read_tokenizer_o(FILE *stream);
// The 8-byte header (any family, type 8872393), then universal_read. Null
// after "I can't open %s." or "Unknown file type in %s." (level 0); the
// file is closed on every path.
tokenizer_o *universal_load_tokenizer_o(const char *path);
// The kinds of the tokenizers folder come from its own table (tkz_find_kind);
// these rows are the others. The count through out.
const universal_tokenizer_kind *universal_tokenizer_kinds(uint32_t *count);
