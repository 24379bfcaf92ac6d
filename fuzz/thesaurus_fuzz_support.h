// Shared by the thesaurus fuzz targets: hooks that return, the bytes as a
// seekable stream, and a small word tokenizer for the texts the accepted
// objects are run over.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "quiet_reports.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace thesaurus_fuzz {

using fuzz_reports::ignore_report;

inline void quiet() { fuzz_reports::quiet(); }

// The bytes in a temporary stream at its start; null when it cannot be made.
inline FILE *stream_of(const uint8_t *data, size_t size) {
  FILE *stream = tmpfile();
  if (stream == nullptr) return nullptr;
  if (size > 0 && fwrite(data, 1, size, stream) != size) {
    p_fclose(stream);
    return nullptr;
  }
  rewind(stream);
  return stream;
}

inline const char *const kTexts[] = {"New York in 1999", "a b a b", "", "x@y.org 97 \xc3\xa9t\xc3\xa9 !!",
                                     "////", "0 00 000 0000"};

inline tokenizer_o *word_tokenizer() {
  return charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
}

}  // namespace thesaurus_fuzz
