// Outside bytes into the sentence-tokenizer reader read_sentence_tkzo.
// Whatever it accepts cuts a text into sentences.
#include <cstdint>

#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  FILE *stream = fst_fuzz::stream_of(data, size);
  if (stream == nullptr) return 0;
  if (sentence_tkzo *rec = read_sentence_tkzo(stream)) {
    dl_tab *positions = init_dl_tab(8);
    get_char_pos_sentence_tkzo(positions, rec, "He left. She stayed! \"Why?\" she said. ushers");
    free_dl_tab(positions);
    rm_sentence_tkzo(rec, rec->owner);
  }
  p_fclose(stream);
  return 0;
}
