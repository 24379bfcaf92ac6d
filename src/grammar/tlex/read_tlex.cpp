// Reading a lexer from its file form (tlex.h). Every count is checked
// against the bytes the stream still holds before anything is allocated,
// and every number the lexer will index with (next states, type labels,
// output ids, pool offsets, the action numbers of the acceptors) against
// what it indexes, so that lexing a read lexer stays inside its tables.
#include <climits>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/stream_words.h"
#include "grammar/tlex/tlex.h"
#include "grammar/tlex/tlex_internal.h"

namespace {

tlex *bad_body(tlex *lexer) {
  if (lexer != nullptr) rm_tlex(lexer, lexer->owner_tag);
  pup_exeption(KX_LEVEL_ERROR, "Bad tlex in file.\n");
  return nullptr;
}

// A count of items of `words` int32 each that the stream can still hold.
bool get_count(FILE *stream, uint32_t words, uint32_t *count) {
  uint32_t n = 0;
  if (!fst_get_u32(stream, &n) || n > INT32_MAX) return false;
  int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && uint64_t{n} * words * 4 > static_cast<uint64_t>(left)) return false;
  *count = n;
  return true;
}

bool get_words(FILE *stream, uint32_t n, int32_t **out) {
  auto *words = static_cast<int32_t *>(kx_alloc0(uint64_t{n} * sizeof(int32_t) + 1));
  if (words == nullptr) return false;
  *out = words;  // the caller's record owns it from here
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t w = 0;
    if (!fst_get_u32(stream, &w)) return false;
    words[i] = static_cast<int32_t>(w);
  }
  return true;
}

bool in_range(int32_t value, uint32_t limit) {
  return value >= 0 && static_cast<uint32_t>(value) < limit;
}

// Every final value of the acceptor is an action of the lexer.
bool finals_are_actions(FSOBJECT *fso, uint32_t nb_actions) {
  if (fso->type == FSO_TYPE_AT_DIR_13) {
    const auto *dir = static_cast<const AT_DIR_13 *>(fso->fso_object);
    for (uint32_t i = 0; i < dir->length; ++i) {
      if (dir->check[i] != dir->final_mark) continue;
      uint32_t v = dir->wide != nullptr ? static_cast<uint32_t>(dir->wide[i]) : dir->narrow[i];
      if (v == 0 || v >= nb_actions) return false;
    }
    return true;
  }
  const auto *aut = static_cast<const AT_L13 *>(fso->fso_object);
  for (uint32_t s = 0; s < aut->nb_states; ++s) {
    int32_t t = aut->state[s].type;
    if (t != 0 && !in_range(t, nb_actions)) return false;
  }
  return true;
}

// The acceptor of a lexer state: a byte acceptor in the direct-access or
// the editable layout, the two a builder makes.
FSOBJECT *read_state_acceptor(FILE *stream) {
  uint32_t code = 0;
  if (!fst_get_u32(stream, &code)) return nullptr;
  if (code != FSO_TYPE_AT_DIR_13 && code != FSO_TYPE_AT_L13) return nullptr;
  return read_internal_fsobject(stream, code);
}

bool read_alphabet(FILE *stream, tlex *lexer) {
  uint32_t present = 0;
  if (!fst_get_u32(stream, &present) || present > 1) return false;
  if (present == 0) return true;
  ALPH_O *alph = read_alph_o(stream);
  // A cookie may name any object met before on the stream: never a lexer.
  if (alph == nullptr || is_live_tlex(alph)) return false;
  add_count_alph_o(alph);
  lexer->alph = alph;
  return true;
}

bool read_states(FILE *stream, tlex *lexer) {
  uint32_t s = 0;
  if (!get_count(stream, 1, &s)) return false;
  lexer->states = static_cast<tlex_state **>(kx_alloc0(uint64_t{s} * sizeof(tlex_state *) + 1));
  if (lexer->states == nullptr) return false;
  lexer->nb_states = s;
  for (uint32_t i = 0; i < s; ++i) {
    lexer->states[i] = init_tlex_state();
    if (lexer->states[i] == nullptr) return false;
    lexer->states[i]->fso = read_state_acceptor(stream);
    if (lexer->states[i]->fso == nullptr || !lay_out_rows_tlex_state(lexer->states[i]))
      return false;
  }
  return true;
}

bool read_actions(FILE *stream, tlex *lexer) {
  uint32_t a = 0;
  if (!get_count(stream, 3, &a)) return false;
  lexer->nb_actions = a;
  if (a == 0) return true;
  return get_words(stream, a, &lexer->action_next) && get_words(stream, a, &lexer->action_type) &&
         get_words(stream, a, &lexer->action_output);
}

bool read_pool(FILE *stream, tlex *lexer) {
  uint32_t p = 0;
  if (!get_count(stream, 1, &p)) return false;
  lexer->pool = static_cast<char *>(kx_alloc0(uint64_t{p} + 1));
  if (lexer->pool == nullptr) return false;
  lexer->pool_size = p;
  for (uint32_t i = 0; i < p; ++i) {
    uint32_t byte = 0;
    if (!fst_get_u32(stream, &byte) || byte > 255) return false;
    lexer->pool[i] = static_cast<char>(byte);
  }
  return true;
}

// What lexing indexes with stays inside what it indexes.
bool holds_together(const tlex *lexer) {
  uint32_t labels = UINT32_MAX;
  if (lexer->alph != nullptr && lexer->alph->nbStrings != nullptr)
    labels = lexer->alph->nbStrings(lexer->alph);
  for (uint32_t a = 1; a < lexer->nb_actions; ++a)
    if (!in_range(lexer->action_next[a], lexer->nb_states) ||
        !in_range(lexer->action_type[a], labels) ||
        !in_range(lexer->action_output[a], lexer->nb_outputs))
      return false;
  // Every output string ends inside the pool.
  if (lexer->pool_size > 0 && lexer->pool[lexer->pool_size - 1] != '\0') return false;
  for (uint32_t o = 0; o < lexer->nb_outputs; ++o)
    if (!in_range(lexer->output_offsets[o], lexer->pool_size)) return false;
  for (uint32_t s = 0; s < lexer->nb_states; ++s)
    if (!finals_are_actions(lexer->states[s]->fso, lexer->nb_actions)) return false;
  return true;
}

}  // namespace

tlex *read_tlex(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t type = 0, version = 0;
  if (!fst_get_u32(stream, &type) || type != static_cast<uint32_t>(TLEX_FILE_TYPE)) {
    pup_exeption(KX_LEVEL_ERROR, "Incorrect file type\n");
    return nullptr;
  }
  if (!fst_get_u32(stream, &version) || version != static_cast<uint32_t>(TLEX_FILE_VERSION)) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown version\n");
    return nullptr;
  }
  uint32_t flag = 0, index = 0;
  if (!fst_get_u32(stream, &flag) || !fst_get_u32(stream, &index) || index > INT32_MAX)
    return bad_body(nullptr);
  if (flag == 0) {
    void *object = get_object_from_file_cookies(static_cast<int32_t>(index), stream);
    if (object == nullptr) return nullptr;
    if (!is_live_tlex(object)) return bad_body(nullptr);
    auto *lexer = static_cast<tlex *>(object);
    ++lexer->ref_count;
    return lexer;
  }

  tlex *lexer = init_tlex();
  if (lexer == nullptr) return nullptr;
  uint32_t text_label = 0, ignore_label = 0;
  if (!read_alphabet(stream, lexer) || !get_count(stream, 1, &lexer->nb_symbol_ids) ||
      !get_words(stream, lexer->nb_symbol_ids, &lexer->symbol_ids) ||
      !fst_get_u32(stream, &text_label) || !fst_get_u32(stream, &ignore_label) ||
      !read_states(stream, lexer) || !read_actions(stream, lexer) ||
      !get_count(stream, 1, &lexer->nb_outputs) ||
      !get_words(stream, lexer->nb_outputs, &lexer->output_offsets) ||
      !read_pool(stream, lexer) || !holds_together(lexer))
    return bad_body(lexer);
  lexer->text_label = static_cast<int32_t>(text_label);
  lexer->ignore_label = static_cast<int32_t>(ignore_label);
  if (lexer->nb_symbol_ids == 0) {
    kx_free(lexer->symbol_ids);
    lexer->symbol_ids = nullptr;
  }
  lay_out_leaves_tlex(lexer);
  add_object_file_cookies(static_cast<int32_t>(index), lexer, stream);
  return lexer;
}
