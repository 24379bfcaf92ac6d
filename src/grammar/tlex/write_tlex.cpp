// Writing a lexer in its file form (tlex.h).
#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "fst/alph_o_io.h"
#include "fst/fsobject.h"
#include "grammar/tlex/tlex.h"

namespace {

void write_words(FILE *stream, const int32_t *words, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) kx_write_int32_t(stream, words[i]);
}

}  // namespace

int32_t write_tlex(FILE *stream, tlex *lexer) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(lexer != NULL)) return 0;
  for (uint32_t i = 0; i < lexer->nb_states; ++i)
    if (PUP_FAILED(lexer->states[i] != NULL && lexer->states[i]->fso != NULL)) return 0;
  kx_write_int32_t(stream, TLEX_FILE_TYPE);
  kx_write_int32_t(stream, TLEX_FILE_VERSION);
  int32_t index = 0;
  if (already_cooked_write_file_cookies(stream, lexer, &index)) {
    write_cookie_file_cookies(stream, index);
    return ferror(stream) ? 0 : 1;
  }
  index = get_new_write_cookie_file_cookies(stream, lexer);
  if (index < 0) return 0;
  write_cookie_first_time_file_cookies(stream, index);

  kx_write_int32_t(stream, lexer->alph != nullptr ? 1 : 0);
  if (lexer->alph != nullptr && !write_alph_o(stream, lexer->alph)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(lexer->nb_symbol_ids));
  write_words(stream, lexer->symbol_ids, lexer->nb_symbol_ids);
  kx_write_int32_t(stream, lexer->text_label);
  kx_write_int32_t(stream, lexer->ignore_label);
  kx_write_int32_t(stream, static_cast<int32_t>(lexer->nb_states));
  for (uint32_t i = 0; i < lexer->nb_states; ++i)
    if (!write_fsobject(lexer->states[i]->fso, stream)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(lexer->nb_actions));
  if (lexer->nb_actions > 0) {
    write_words(stream, lexer->action_next, lexer->nb_actions);
    write_words(stream, lexer->action_type, lexer->nb_actions);
    write_words(stream, lexer->action_output, lexer->nb_actions);
  }
  kx_write_int32_t(stream, static_cast<int32_t>(lexer->nb_outputs));
  write_words(stream, lexer->output_offsets, lexer->nb_outputs);
  kx_write_int32_t(stream, static_cast<int32_t>(lexer->pool_size));
  for (uint32_t i = 0; i < lexer->pool_size; ++i)
    kx_write_int32_t(stream, static_cast<unsigned char>(lexer->pool[i]));
  return ferror(stream) ? 0 : 1;
}
