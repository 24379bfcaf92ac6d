// Phonetic rewriting of the hypotheses.
#include "spell/speller/phonetic.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "grammar/gene_map/gene_map_fso.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/speller_word_state.h"

namespace {

constexpr uint32_t kNone = 100000000;

uint32_t band1_epsilon(FSOBJECT *fso) {
  if (fso == nullptr || fso->props == nullptr) return kNone;
  props *p = fso->props(fso);
  if (p == nullptr || p->dim < 2 || p->epsilon == nullptr) return kNone;
  return p->epsilon[1];
}

}  // namespace

uint32_t apply_phonetic_core(speller_word_state *state, const speller_core *core) {
  speller_word_engine *e = state->word_engine;
  if (e == nullptr || core == nullptr || core->map == nullptr) return kNone;
  strcpy_d_string(e->d2s, state->word->buffer);
  for (uint64_t i = 0; i < e->d2s->length; ++i) {
    const char c = e->d2s->buffer[i];
    if (c >= 'A' && c <= 'Z') e->d2s->buffer[i] = static_cast<char>(c - 'A' + 'a');
  }
  apply_to_string_gene_map_fso(e->ds3, e->d2s->buffer, core->map, 1, e->ds4);
  return apply_basic_phonetic_core(state, e->ds3->buffer, core);
}

uint32_t apply_basic_phonetic_core(speller_word_state *state, const char *transcription,
                                   const speller_core *core) {
  FSOBJECT *h = state->hypotheses;
  speller_word_engine *e = state->word_engine;
  if (h == nullptr || e == nullptr) return kNone;
  const uint32_t n = h->nb_states;
  const uint64_t t_len = strlen(transcription);
  dl_tab *depth = e->dl;
  if (n > 0) {
    adjust_size_dl_tab(depth, n);
    memset(depth->cells, 0, sizeof(int32_t) * n);
    depth->cells[0] = 1;
  }
  // A depth of n + 10 or more marks a state already labelled.
  const uint64_t done = uint64_t(n) + 10;
  void *cursor = h->getTransX(h);
  for (uint32_t q = 0; q < n; ++q) {
    const uint64_t v = static_cast<uint32_t>(depth->cells[q]);
    if (v == 0 || v >= done) continue;
    for (void *c = h->firstTransX(h, cursor, q); c != nullptr; c = h->nextTransX(h, c)) {
      const uint32_t to = h->arrStateX(h, c);
      if (to < n && depth->cells[to] == 0) depth->cells[to] = static_cast<int32_t>(v + 1);
      if (v - 1 < t_len)
        h->chgLabelX(h, c, 1, static_cast<unsigned char>(transcription[v - 1]));
    }
    depth->cells[q] = static_cast<int32_t>(v + n + 9);
  }
  h->freeTransX(h, cursor);
  const uint32_t eps = band1_epsilon(core != nullptr ? core->main_fso : nullptr);
  props *hp = h->props(h);
  if (hp != nullptr && hp->dim >= 2 && hp->epsilon != nullptr) hp->epsilon[1] = eps;
  return eps;
}

int32_t remove_epsilon_string(d_string *text) {
  uint64_t out = 0;
  for (uint64_t i = 0; i < text->length; ++i)
    if (text->buffer[i] != '-') text->buffer[out++] = text->buffer[i];
  text->length = out;
  text->buffer[out] = 0;
  return 0;
}
