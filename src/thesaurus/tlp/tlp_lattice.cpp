#include "thesaurus/tlp/tlp_lattice.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/hooks.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/fso_slot_common.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"

namespace {

constexpr int32_t kAbsent = 100000000;

// The cursor an engine keeps: made for one lattice, and only for layouts
// whose cursors are plain blocks, so that it can be dropped without the
// lattice it was made for.
struct stwpfb_record {
  void *cursor;
  FSOBJECT *lattice;
  uint32_t type;
};

bool plain_cursor(const FSOBJECT *lattice) {
  return lattice->freeTransX == &fso_slots::free_trans_x;
}

// The cursor for this call and whether the call must free it.
void *cursor_for(FSOBJECT *lattice, dt_engine *engine, bool *own) {
  *own = true;
  if (engine == nullptr || engine->functions == nullptr || !plain_cursor(lattice))
    return lattice->getTransX(lattice);
  auto *rec =
      static_cast<stwpfb_record *>(get_function_engine_f_engine(engine->functions, STWPFB_ENGINE_KEY));
  if (rec == nullptr) {
    rec = static_cast<stwpfb_record *>(kx_alloc0(sizeof(stwpfb_record)));
    if (rec == nullptr) return lattice->getTransX(lattice);
    set_lengine_f_engine(engine->functions, STWPFB_ENGINE_KEY, rec, free_stwpfb_lengine);
  }
  if (rec->cursor == nullptr || rec->lattice != lattice || rec->type != lattice->type) {
    if (rec->cursor != nullptr) fso_slots::free_trans_x(nullptr, rec->cursor);
    rec->cursor = lattice->getTransX(lattice);
    rec->lattice = lattice;
    rec->type = lattice->type;
  }
  *own = false;
  return rec->cursor;
}

}  // namespace

void free_stwpfb_lengine(void *record, int32_t) {
  auto *rec = static_cast<stwpfb_record *>(record);
  if (rec == nullptr) return;
  if (rec->cursor != nullptr) fso_slots::free_trans_x(nullptr, rec->cursor);
  kx_free(rec);
}

void state_to_word_pos_fso_buff(dl_tab *positions, dl_tab *boundaries, FSOBJECT *lattice,
                                uint32_t separator, dl_tab *scratch, lstack *stack,
                                dt_engine *engine) {
  const uint32_t n = nbStates_fsobject(lattice);
  bool own = true;
  void *cur = cursor_for(lattice, engine, &own);
  const uint32_t bands = spaceDim_fsobject(lattice);
  std::vector<uint32_t> labels(bands > 0 ? bands : 1);

  clear_dl_tab(scratch);
  dl_tab_adjust_size(scratch, n);
  for (uint32_t s = 0; s < n; ++s) set_at_dl_tab(scratch, s, 0);
  for (uint32_t s = 0; s < n; ++s)
    for (void *c = lattice->firstTransX(lattice, cur, s); c != nullptr;
         c = lattice->nextTransX(lattice, c)) {
      const uint32_t d = lattice->arrStateX(lattice, c);
      if (d < n) add_at_dl_tab(scratch, d, 1);
    }

  clear_dl_tab(positions);
  dl_tab_adjust_size(positions, n);
  for (uint32_t s = 0; s < n; ++s) set_at_dl_tab(positions, s, 0);
  clear_dl_tab(boundaries);
  uint32_t nb = 0;
  clear_lstack(stack);
  if (n > 0) push_lstack(stack, 0);
  while (!eolstack(stack)) {
    const auto s = static_cast<uint32_t>(pop_lstack(stack));
    const int32_t p = get_at_dl_tab(positions, s);
    bool sep_exit = false;
    for (void *c = lattice->firstTransX(lattice, cur, s); c != nullptr;
         c = lattice->nextTransX(lattice, c)) {
      const uint32_t label = lattice->labelsX(lattice, labels.data(), c);
      const uint32_t d = lattice->arrStateX(lattice, c);
      if (d >= n) continue;
      if (add_at_dl_tab(scratch, d, -1) != nullptr && get_at_dl_tab(scratch, d) == 0)
        push_lstack(stack, static_cast<int32_t>(d));
      const int32_t next = label == separator ? p + 1 : p;
      if (label == separator) sep_exit = true;
      if (get_at_dl_tab(positions, d) < next) set_at_dl_tab(positions, d, next);
    }
    if (sep_exit || stateType_fsobject(lattice, s) != 0) set_at_dl_tab(boundaries, nb++, static_cast<int32_t>(s));
  }
  set_at_dl_tab(boundaries, nb, kAbsent);
  if (own) lattice->freeTransX(lattice, cur);
}

void state_to_word_pos_fso(dl_tab *positions, dl_tab *boundaries, FSOBJECT *lattice,
                           uint32_t separator) {
  dl_tab *scratch = init_dl_tab(nbStates_fsobject(lattice) + 1);
  lstack *stack = init_lstack(100);
  state_to_word_pos_fso_buff(positions, boundaries, lattice, separator, scratch, stack, nullptr);
  free_lstack(stack);
  free_dl_tab(scratch);
}

namespace {

bool alpha_word(const char *w) {
  for (const char *c = w; *c != 0; ++c) {
    const auto b = static_cast<unsigned char>(*c);
    if (b != '/' && !(b < 128 && std::isalnum(b))) return false;
  }
  return true;
}

}  // namespace

void add_simple_words(FSOBJECT *lattice, const int32_t *boundaries, dl_tab *positions,
                      const sent_info *sentence) {
  if (boundaries == nullptr || boundaries[0] == kAbsent || boundaries[1] == kAbsent) return;
  ALPH_O *alph = getAlph_fsobject(lattice, 0);
  if (alph == nullptr) return;
  const uint32_t w_label = inString_alph_o(alph, "#w", nullptr);
  const uint32_t cap_label = inString_alph_o(alph, "#cap", nullptr);
  const uint32_t alpha_label = inString_alph_o(alph, "#alpha", nullptr);
  const uint32_t bands = spaceDim_fsobject(lattice);
  std::vector<uint32_t> labels(bands > 0 ? bands : 1, 0);
  auto add = [&](uint32_t from, uint32_t label, uint32_t to) {
    std::fill(labels.begin(), labels.end(), 0);
    labels[0] = label;
    addTrans_fsobject(lattice, from, labels.data(), to);
  };
  const uint32_t words = nb_words_sent_info(sentence);
  for (uint32_t i = 0; boundaries[i] != kAbsent && boundaries[i + 1] != kAbsent; ++i) {
    const auto b = static_cast<uint32_t>(boundaries[i]);
    const int32_t k = get_at_dl_tab(positions, b);
    if (k < 0 || static_cast<uint32_t>(k) >= words) continue;
    // The new state's number is the count before it (layouts answer the
    // count or the number from addState).
    const uint32_t m = nbStates_fsobject(lattice);
    addState_fsobject(lattice);
    set_at_dl_tab(positions, m, k);
    const token *t = si_token(sentence, static_cast<uint32_t>(k));
    const char *text = si_word(sentence, static_cast<uint32_t>(k));
    if (text == nullptr) text = "";
    if (w_label != static_cast<uint32_t>(kAbsent)) add(b, w_label, m);
    if (cap_label != static_cast<uint32_t>(kAbsent) && t != nullptr &&
        (t->case_class == 0 || t->case_class == 1))
      add(b, cap_label, m);
    if (alpha_label != static_cast<uint32_t>(kAbsent) && alpha_word(text)) add(b, alpha_label, m);
    const uint32_t word_label = inAddString_alph_o(alph, text);
    uint32_t j = i + 1;
    while (boundaries[j] != kAbsent && get_at_dl_tab(positions, static_cast<uint32_t>(boundaries[j])) == k) ++j;
    for (; boundaries[j] != kAbsent &&
           get_at_dl_tab(positions, static_cast<uint32_t>(boundaries[j])) == k + 1;
         ++j)
      add(m, word_label, static_cast<uint32_t>(boundaries[j]));
  }
}

void extracts_sub_at_l44_fso(AT_L44 *out, FSOBJECT *lattice, uint32_t start, uint32_t end,
                             tag_engine *, dl_tab *new_to_old, int32_t flag) {
  clear_at_l44(out);
  const uint32_t n = nbStates_fsobject(lattice);
  if (start >= n) return;
  // The working map: the caller's table with the flag, else our own.
  std::vector<int32_t> own_map;
  auto map_get = [&](uint32_t s) -> int32_t {
    if (flag != 0 && new_to_old != nullptr) return get_at_dl_tab(new_to_old, s);
    return own_map[s];
  };
  auto map_set = [&](uint32_t s, int32_t v) {
    if (flag != 0 && new_to_old != nullptr)
      set_at_dl_tab(new_to_old, s, v);
    else
      own_map[s] = v;
  };
  if (flag == 0 || new_to_old == nullptr) own_map.assign(n, kAbsent);
  std::vector<bool> visited(n, false);
  std::vector<uint32_t> stack{start};
  visited[start] = true;
  void *cur = lattice->getTransX(lattice);
  const uint32_t bands = spaceDim_fsobject(lattice);
  std::vector<uint32_t> labels(bands > 0 ? bands : 1);
  while (!stack.empty()) {
    const uint32_t s = stack.back();
    stack.pop_back();
    const uint32_t m = add_state_at_l44(out) - 1;
    map_set(s, static_cast<int32_t>(m));
    if (new_to_old != nullptr && flag == 0) set_at_dl_tab(new_to_old, m, static_cast<int32_t>(s));
    if (s == end) {
      out->state[m].type = AT_L44_FINAL;
      continue;
    }
    for (void *c = lattice->firstTransX(lattice, cur, s); c != nullptr;
         c = lattice->nextTransX(lattice, c)) {
      const uint32_t label = lattice->labelsX(lattice, labels.data(), c);
      const uint32_t d = lattice->arrStateX(lattice, c);
      if (d >= n) continue;
      add_tr_at_l44_ordered(out, m, label, d);
      if (!visited[d]) {
        visited[d] = true;
        stack.push_back(d);
        map_set(d, kAbsent);
      }
    }
  }
  lattice->freeTransX(lattice, cur);
  for (uint32_t s = 0; s < out->nb_states; ++s)
    for (uint32_t node = out->state[s].first; node != 0;) {
      node_at_l44 *nd = node_at_l44_of(out, node);
      nd->arrival = static_cast<uint32_t>(map_get(nd->arrival));
      node = nd->next;
    }
}

void write_cleaned_first_path(d_string *out, AT_L44 *parse, ALPH_O *alph, tag_engine *) {
  clear_d_string(out);
  const uint32_t hash_label = alph ? inString_alph_o(alph, "##", nullptr) : kAbsent;
  const uint32_t w_label = alph ? inString_alph_o(alph, "#w", nullptr) : kAbsent;
  std::vector<uint32_t> path;
  uint32_t s = 0;
  // An acyclic parse ends; the bound guards a cyclic one.
  while (s < parse->nb_states && parse->state[s].type == 0 && parse->state[s].first != 0 &&
         path.size() <= parse->nb_trans) {
    const node_at_l44 *nd = node_at_l44_of(parse, parse->state[s].first);
    path.push_back(nd->label);
    s = nd->arrival;
  }
  const size_t n = path.size();
  std::vector<char> mark(n, 0);
  d_string *text = init_d_string(32);
  auto mark_back = [&](size_t from) {
    size_t j = from;
    while (j > 0 && mark[j - 1] == 'p') --j;
    if (j > 0 && mark[j - 1] != 'm') mark[j - 1] = 'y';
  };
  for (size_t i = 0; i < n; ++i) {
    if (path[i] == hash_label || path[i] == w_label) {
      mark[i] = 'm';
      mark_back(i);
      continue;
    }
    clear_d_string(text);
    if (alph != nullptr) getDString_alph_o(alph, text, path[i]);
    const char *str = get_buff_d_string(text);
    const size_t len = std::strlen(str);
    if (len > 0 && (str[0] == '(' || str[len - 1] == ')')) mark[i] = 'p';
  }
  mark_back(n);
  for (size_t i = 1; i + 2 < n; ++i) {
    if (mark[i] != 'y' && mark[i] != 'p') continue;
    clear_d_string(text);
    if (alph != nullptr) getDString_alph_o(alph, text, path[i]);
    strcat_d_string(out, get_buff_d_string(text));
    strcat_d_string(out, " ");
  }
  free_d_string(text);
}
