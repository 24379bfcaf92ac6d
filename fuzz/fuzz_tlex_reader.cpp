// Outside bytes into the lexer reader read_tlex. A lexer it accepts lexes a
// few texts from each of its states (so every count, label and offset the
// reader let through is used), displays its tokens and is written and read
// back twice on one stream, the second time through its file cookie.
#include <cstdint>
#include <cstdio>

#include "foundation/file_cookies.h"
#include "fst_fuzz_support.h"
#include "grammar/tlex/tlex.h"

namespace {

void lex_from_every_state(tlex *lexer, FILE *sink) {
  static const char *const texts[] = {"let x = \"a b\" # 12;", "\xff\x01\x80zz", " ", "aaaaab"};
  tlex_token *token = init_tlex_token();
  if (token == nullptr) return;
  for (uint32_t s = 0; s < lexer->nb_states && s < 8; ++s)
    for (const char *text : texts) {
      token->text = token->position = text;
      token->offset = 0;
      token->state = static_cast<int32_t>(s);
      for (int n = 0; n < 64 && next_token_tlex(token, lexer, nullptr); ++n)
        if (sink) display_tlex_token(sink, token, lexer);
    }
  rm_tlex_token(token, 0);
}

void write_twice_and_read_back(tlex *lexer) {
  FILE *stream = tmpfile();
  if (stream == nullptr) return;
  if (write_tlex(stream, lexer) && write_tlex(stream, lexer)) {
    rewind(stream);
    tlex *first = read_tlex(stream);
    tlex *second = first != nullptr ? read_tlex(stream) : nullptr;
    if (second != nullptr) rm_tlex(second, second->owner_tag);
    if (first != nullptr) rm_tlex(first, first->owner_tag);
  }
  p_fclose(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  FILE *stream = fst_fuzz::stream_of(data, size);
  if (stream == nullptr) return 0;
  tlex *lexer = read_tlex(stream);
  p_fclose(stream);
  if (lexer == nullptr) return 0;
  FILE *sink = fopen("/dev/null", "wb");
  lex_from_every_state(lexer, sink);
  if (sink) fclose(sink);
  write_twice_and_read_back(lexer);
  rm_tlex(lexer, lexer->owner_tag);
  return 0;
}
