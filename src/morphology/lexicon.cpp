#include "morphology/lexicon.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/lset.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/det_fsobject.h"
#include "fst/edit_fso.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/props.h"
#include "fst/prune_fso.h"
#include "fst/sequ_fso.h"
#include "fst/union_fso.h"
#include "grammar/fso_algorithms/anagram_fso.h"
#include "grammar/rtn/rtn.h"
#include "grammar/rtn/rtn_expand.h"
#include "grammar/treg/treg.h"

namespace {

constexpr uint32_t ABSENT = 100000000;

// The text from `from` up to the first byte of `stops` (or the end).
size_t span_until(const char *text, size_t from, const char *stops) {
  size_t i = from;
  while (text[i] != '\0' && std::strchr(stops, text[i]) == nullptr) ++i;
  return i;
}

void set_item(d_string *out, const char *text, size_t from, size_t to) {
  strncpy_d_string(out, text + from, to - from);
}

uint32_t add_label(FSOBJECT *fso, const char *text) {
  ALPH_O *a = fso->getAlph(fso, 0);
  return a->inAddString(a, text);
}

// Band 0 takes "?" as its default symbol.
void declare_default(FSOBJECT *fso, uint32_t label) {
  props *p = fso->props(fso);
  p->defaults[0] = label;
  p->default_band = 0;
}

// A chain of labels from a fresh state 0; the last state final.
void chain(FSOBJECT *fso, const std::vector<uint32_t> &labels) {
  const uint32_t bands = fso->spaceDim(fso);
  std::vector<uint32_t> vec(bands + 1, 0);
  for (uint32_t b = 1; b < bands; ++b) vec[b] = fso->props(fso)->epsilon[b];
  fso->addState(fso);
  for (size_t i = 0; i < labels.size(); ++i) {
    fso->addState(fso);
    vec[0] = labels[i];
    fso->addTrans(fso, static_cast<uint32_t>(i), vec.data(), static_cast<uint32_t>(i + 1));
  }
  fso->setStateType(fso, static_cast<uint32_t>(labels.size()), 5);
}

bool is_marker(const char *label) {
  const auto *u = reinterpret_cast<const unsigned char *>(label);
  return u[0] == '#' && u[1] > 96 && (u[2] == 0 || u[2] <= 122);
}

void compile_entry(FSOBJECT *result, const char *label, FSOBJECT *lexicon, d_string *s1,
                   d_string *s2, dl_tab *items, lset *lists, dl_tab *t1, dl_tab *t2, void *cursor) {
  ALPH_O *alph = lexicon->getAlph(lexicon, 0);
  d_string *item = init_d_string(100);
  bool has_word = false, has_can = false;
  uint32_t n = 0;
  int32_t state = L2I_START, used = 0;
  const char *p = label;
  for (;;) {
    int32_t kind = next_l2i_token(item, p, &state, &used);
    if (kind == L2I_NONE) break;
    p += used;
    const char *text = get_buff_d_string(item);
    uint32_t id;
    if (kind == L2I_WORD) {
      has_word = true;
      strcpy_d_string(s1, text);
      id = alph->inAddString(alph, "WORD");
    } else if (kind == L2I_CAN) {
      has_can = true;
      strcpy_d_string(s2, text);
      id = alph->inAddString(alph, "CAN");
    } else {
      id = alph->inAddString(alph, text);
    }
    set_at_dl_tab(items, n++, static_cast<int32_t>(id));
    if (state == L2I_DONE) break;
  }
  free_d_string(item);
  std::vector<uint32_t> letters(n);
  for (uint32_t i = 0; i < n; ++i) letters[i] = static_cast<uint32_t>(get_at_dl_tab(items, i));
  FSOBJECT *paths = init_fso_from_fso_model(lexicon, 1);
  anagram_fso_buff(paths, lexicon, letters.data(), n, 2, lists, t1, t2, cursor);
  dl_tab *map = init_dl_tab(paths->nb_states + 1);
  prune_fso_buff(result, paths, map, 0);
  free_dl_tab(map);
  rm_fsobject(paths);
  if (result->nb_states == 0) return;
  const uint32_t open = add_label(result, "?");
  uint32_t f, g;
  if (has_word) {
    f = add_label(result, get_buff_d_string(s1));
    if (has_can) {
      g = add_label(result, get_buff_d_string(s2));
    } else {
      g = open;
      declare_default(result, open);
    }
  } else {
    f = g = open;
    declare_default(result, open);
    if (has_can) g = add_label(result, get_buff_d_string(s2));
  }
  ALPH_O *ra = result->getAlph(result, 0);
  const uint32_t word = ra->inString(ra, "WORD", nullptr), can = ra->inString(ra, "CAN", nullptr);
  if (word != ABSENT) replace_let_fso(result, word, f, 0);
  if (can != ABSENT) replace_let_fso(result, can, g, 0);
}

int32_t rec_test(const char *text, void *) { return is_rec_ltoi_new(text); }

FSOBJECT *rec_loader(FSOBJECT *buffer, const char *text, FSOBJECT *pattern, void *user) {
  return get_fso_ltoi(buffer, text, pattern, static_cast<get_fso_engine_ltoi *>(user));
}

}  // namespace

int32_t next_l2i_token(d_string *out, const char *text, int32_t *state, int32_t *consumed) {
  if (*state == L2I_DONE) return L2I_NONE;
  if (text[0] == '\0') return L2I_NONE;
  clear_d_string(out);
  if (*state == L2I_START) {
    if (text[0] != '<') {
      strcpy_d_string(out, text);
      *consumed = static_cast<int32_t>(std::strlen(text));
      *state = L2I_DONE;
      return L2I_WORD;
    }
    if (text[1] == ':') {
      size_t i = 1;
      while (text[i] == ':' || text[i] == '>') ++i;
      if (text[i] == '\0') {
        *consumed = static_cast<int32_t>(i);
        *state = L2I_DONE;
        return L2I_NONE;
      }
      size_t e = span_until(text, i, ":>");
      set_item(out, text, i, e);
      *consumed = static_cast<int32_t>(e);
      *state = L2I_IN_TAGS;
      return L2I_TAG;
    }
    if (text[1] == ';') {
      // No word: a canonical form unless tags follow straight away.
      if (text[2] == ':') {
        size_t e = span_until(text, 3, ":>");
        set_item(out, text, 3, e);
        *consumed = static_cast<int32_t>(e);
        *state = L2I_IN_TAGS;
        return L2I_TAG;
      }
      size_t e = span_until(text, 2, ":>");
      set_item(out, text, 2, e);
      *consumed = static_cast<int32_t>(e);
      *state = text[e] == ':' ? L2I_IN_TAGS : L2I_DONE;
      return L2I_CAN;
    }
    if (text[1] == '>') {
      *consumed = 1;
      *state = L2I_DONE;
      return L2I_NONE;
    }
    size_t e = span_until(text, 1, ";:>");
    set_item(out, text, 1, e);
    *consumed = static_cast<int32_t>(e);
    if (text[e] == ';') {
      *state = L2I_AFTER_WORD;
      return L2I_WORD;
    }
    *state = text[e] == ':' ? L2I_IN_TAGS : L2I_DONE;
    return L2I_CAN;
  }
  if (*state == L2I_AFTER_WORD) {
    // At the semicolon: a canonical form, or the tags at once.
    size_t i = text[0] == ';' ? 1 : 0;
    if (text[i] == ':') {
      *state = L2I_IN_TAGS;
      int32_t k = next_l2i_token(out, text + i, state, consumed);
      if (k != L2I_NONE) *consumed += static_cast<int32_t>(i);
      return k;
    }
    if (text[i] == '>' || text[i] == '\0') {
      *consumed = static_cast<int32_t>(i);
      *state = L2I_DONE;
      return L2I_NONE;
    }
    size_t e = span_until(text, i, ":>");
    set_item(out, text, i, e);
    *consumed = static_cast<int32_t>(e);
    *state = L2I_IN_TAGS;
    return L2I_CAN;
  }
  // In the tags: each runs from a colon to the next colon or the end.
  if (text[0] != ':') {
    *consumed = 0;
    *state = L2I_DONE;
    return L2I_NONE;
  }
  size_t e = span_until(text, 1, ":>");
  set_item(out, text, 1, e);
  *consumed = static_cast<int32_t>(e);
  return L2I_TAG;
}

void expand_mrph_abrev_string(d_string *out, const char *label) {
  clear_d_string(out);
  if (label[0] == ':') {
    strcpy_d_string(out, "<");
    strcat_d_string(out, label);
    strcat_d_string(out, ">");
    return;
  }
  const char *comma = label[0] != '\0' ? std::strchr(label + 1, ',') : nullptr;
  if (comma == nullptr) {
    strcpy_d_string(out, label);
    return;
  }
  strcpy_d_string(out, "<");
  strncat_d_string(out, label, static_cast<uint64_t>(comma - label));
  strcat_d_string(out, ";:");
  strcat_d_string(out, comma + 1);
  strcat_d_string(out, ">");
}

int32_t is_rec_ltoi_new(const char *label) {
  if (label[0] != '\0' && std::strchr("!$*{_", label[0]) != nullptr) return 0;
  return std::strcmp(label, "NROOT") == 0 ? 0 : 1;
}

int32_t is_rec_ltoi(const char *label) {
  return label[0] == '<' && std::strchr(label + 1, '>') != nullptr ? 1 : 0;
}

get_fso_engine_ltoi *init_get_fso_engine_ltoi(FSOBJECT *lexicon) {
  auto *e = static_cast<get_fso_engine_ltoi *>(kx_alloc0(sizeof(get_fso_engine_ltoi)));
  if (e == nullptr) return nullptr;
  e->lexicon = lexicon;
  ++lexicon->ref_count;
  e->s1 = init_d_string(100);
  e->s2 = init_d_string(100);
  e->items = init_dl_tab(100);
  e->t1 = init_dl_tab(100);
  e->t2 = init_dl_tab(100);
  e->lists = init_lset(1000, 1000);
  e->cursor = lexicon->getTransX(lexicon);
  return e;
}

void rm_get_fso_engine_ltoi(get_fso_engine_ltoi *e, int32_t tag) {
  if (e == nullptr) return;
  if (e->ref_count >= 2) {
    if (tag == e->owner_tag) --e->ref_count;
    return;
  }
  e->lexicon->freeTransX(e->lexicon, e->cursor);
  free_d_string(e->s1);
  free_d_string(e->s2);
  free_dl_tab(e->items);
  free_dl_tab(e->t1);
  free_dl_tab(e->t2);
  free_lset(e->lists);
  // Our holding goes; the caller's stays and frees the lexicon.
  --e->lexicon->ref_count;
  kx_free(e);
}

void lex_to_internal_buff(FSOBJECT *result, const char *label, FSOBJECT *lexicon, d_string *s1,
                          d_string *s2, dl_tab *items, lset *lists, dl_tab *t1, dl_tab *t2,
                          void *cursor) {
  result->clear(result);
  if (result->setAlph != nullptr && result->getAlph(result, 0) != lexicon->getAlph(lexicon, 0))
    result->setAlph(result, 0, lexicon->getAlph(lexicon, 0));
  if (label[0] == '<') {
    compile_entry(result, label, lexicon, s1, s2, items, lists, t1, t2, cursor);
  } else if (is_marker(label)) {
    chain(result, {add_label(result, label), add_label(result, "?")});
  } else if (label[0] == '_') {
    chain(result, {add_label(result, label), add_label(result, "?"), add_label(result, "_s")});
  } else {
    chain(result, {add_label(result, "#w"), add_label(result, label)});
  }
}

FSOBJECT *lex_to_internal(const char *label, FSOBJECT *lexicon) {
  get_fso_engine_ltoi *e = init_get_fso_engine_ltoi(lexicon);
  if (e == nullptr) return nullptr;
  FSOBJECT *raw = init_fso_from_fso_model(lexicon, 1);
  lex_to_internal_buff(raw, label, lexicon, e->s1, e->s2, e->items, e->lists, e->t1, e->t2,
                       e->cursor);
  FSOBJECT *out = init_fso_from_fso_model(lexicon, 1);
  dl_tab *map = init_dl_tab(raw->nb_states + 1);
  prune_fso_buff(out, raw, map, 0);
  free_dl_tab(map);
  rm_fsobject(raw);
  props *p = out->props(out);
  p->subsequential[0] = PROP_TRUE;
  p->acyclic = PROP_TRUE;
  rm_get_fso_engine_ltoi(e, 0);
  return out;
}

FSOBJECT *get_fso_ltoi(FSOBJECT *result, const char *label, FSOBJECT *pattern,
                       get_fso_engine_ltoi *e) {
  unify_alph_o_for_fso(e->lexicon, pattern->getAlph(pattern, 0), 0);
  lex_to_internal_buff(result, label, e->lexicon, e->s1, e->s2, e->items, e->lists, e->t1, e->t2,
                       e->cursor);
  prune_fso(result, 1);
  return result;
}

FSOBJECT *lex_to_internal_fso_buff(FSOBJECT *result, FSOBJECT *pattern, void *, FSOBJECT *scratch,
                                   get_fso_engine_ltoi *e) {
  return rtn_onelevel_fso_buff(result, pattern, rec_test, rec_loader, scratch, e);
}

FSOBJECT *lex_to_internal_fso(FSOBJECT *pattern, FSOBJECT *lexicon) {
  get_fso_engine_ltoi *e = init_get_fso_engine_ltoi(lexicon);
  if (e == nullptr) return nullptr;
  unify_alph_o_for_fso(lexicon, pattern->getAlph(pattern, 0), 0);
  FSOBJECT *result = init_fso_from_fso_model(pattern, 1);
  FSOBJECT *scratch = init_fso_from_fso_model(lexicon, 1);
  lex_to_internal_fso_buff(result, pattern, nullptr, scratch, e);
  rm_fsobject(scratch);
  rm_get_fso_engine_ltoi(e, 0);
  props *p = result->props(result);
  if (check_sequ_fso(nullptr, result, 0) == ABSENT) {
    p->subsequential[0] = PROP_TRUE;
    p->det = PROP_TRUE;
  }
  if (pattern->props(pattern)->acyclic == PROP_TRUE) p->acyclic = PROP_TRUE;
  return result;
}

FSOBJECT *lex_sequence_to_internal(const char *text, FSOBJECT *lexicon) {
  FSOBJECT *line = init_fso_from_fso_model(lexicon, 1);
  std::vector<uint32_t> labels;
  std::string piece;
  for (const char *p = text;; ++p) {
    if (*p == ' ' || *p == '\0') {
      if (!piece.empty()) labels.push_back(add_label(line, piece.c_str()));
      piece.clear();
      if (*p == '\0') break;
    } else {
      piece += *p;
    }
  }
  chain(line, labels);
  line->props(line)->acyclic = PROP_TRUE;
  FSOBJECT *out = lex_to_internal_fso(line, lexicon);
  rm_fsobject(line);
  return out;
}

FSOBJECT *regex_to_internal(const char *expression, FSOBJECT *lexicon) {
  FSOBJECT *aut = regex_to_fso_treg(expression, nullptr, nullptr, nullptr);
  if (aut == nullptr) return nullptr;
  FSOBJECT *out = lex_to_internal_fso(aut, lexicon);
  rm_fsobject(aut);
  return out;
}

void lex_to_internal_rtn(rtn *net, FSOBJECT *lexicon) {
  FSOBJECT *compiled = lex_to_internal_fso(net->fso, lexicon);
  if (compiled == nullptr) return;
  FSOBJECT *pruned = prune_fso(compiled, 0);
  rm_fsobject(compiled);
  if (pruned == nullptr) return;
  ALPH_O *a = pruned->getAlph(pruned, 0);
  const uint32_t open = a->inString(a, "?", nullptr);
  props *p = pruned->props(pruned);
  p->default_band = 0;
  p->defaults[0] = open;
  FSOBJECT *det = det_fsobject(nullptr, pruned, 1);
  rm_fsobject(pruned);
  if (det == nullptr) return;
  gmnm_fso(det, 0, nullptr, nullptr, nullptr);
  FSOBJECT *min = prune_fso(det, 0);
  rm_fsobject(det);
  if (min == nullptr) return;
  // The network's holding is the only one.
  adjust_to_new_fso_rtn(net, min);
}

namespace {

// Relabels the short forms; the (old, new) pairs changed.
std::vector<std::pair<uint32_t, uint32_t>> expand_labels(FSOBJECT *fso) {
  std::vector<std::pair<uint32_t, uint32_t>> changed;
  ALPH_O *a = fso->getAlph(fso, 0);
  d_string *text = init_d_string(100), *out = init_d_string(100);
  std::vector<uint32_t> seen;
  void *c = fso->getTransX(fso);
  for (uint32_t s = 0; s < fso->nb_states; ++s)
    for (void *t = fso->firstTransX(fso, c, s); t; t = fso->nextTransX(fso, c))
      seen.push_back(fso->labelX(fso, c, 0));
  fso->freeTransX(fso, c);
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  const uint32_t epsilon = fso->props(fso)->epsilon[0];
  for (uint32_t l : seen) {
    if (l == epsilon) continue;
    getDString_alph_o(a, text, l);
    expand_mrph_abrev_string(out, get_buff_d_string(text));
    if (std::strcmp(get_buff_d_string(out), get_buff_d_string(text)) == 0) continue;
    changed.emplace_back(l, a->inAddString(a, get_buff_d_string(out)));
  }
  for (auto [from, to] : changed) replace_let_fso(fso, from, to, 0);
  free_d_string(text);
  free_d_string(out);
  return changed;
}

}  // namespace

void expand_mrph_abrev_fso(FSOBJECT *fso) { expand_labels(fso); }

void expand_mrph_abrev_rtn(rtn *net) {
  auto changed = expand_labels(net->fso);
  if (changed.empty()) return;
  int32_t length = std::max(net->nb_flags, net->nb_brackets);
  for (auto [from, to] : changed) length = std::max(length, static_cast<int32_t>(to) + 1);
  auto grow_bytes = [&](uint8_t *&table, int32_t old) {
    if (length <= old && table != nullptr) return;
    auto *t = static_cast<uint8_t *>(kx_alloc0(static_cast<uint64_t>(length)));
    if (table != nullptr) std::memcpy(t, table, static_cast<size_t>(old));
    kx_free(table);
    table = t;
  };
  auto grow_ints = [&](int32_t *&table, int32_t old) {
    if (length <= old && table != nullptr) return;
    auto *t = static_cast<int32_t *>(kx_alloc(static_cast<uint64_t>(length) * 4));
    for (int32_t i = 0; i < length; ++i) t[i] = i < old && table != nullptr ? table[i] : static_cast<int32_t>(ABSENT);
    kx_free(table);
    table = t;
  };
  const int32_t flags = net->nb_flags, brackets = net->nb_brackets;
  grow_bytes(net->terminal, flags);
  grow_ints(net->close_p, brackets);
  grow_ints(net->open_p, brackets);
  for (auto [from, to] : changed) {
    const auto f = static_cast<int32_t>(from);
    if (f < flags) net->terminal[to] = net->terminal[from];
    if (f < brackets) {
      net->close_p[to] = net->close_p[from];
      net->open_p[to] = net->open_p[from];
    }
  }
  net->nb_symbols = net->nb_flags = net->nb_brackets = length;
}

FSOBJECT *lexicon_fso_from_paths(const std::vector<std::vector<std::string>> &paths) {
  if (paths.empty()) return nullptr;
  ALPH_O *alph = init_default_alph_o(100);
  // The automaton's holding is the alphabet's only one.
  FSOBJECT *tree = init_fso_from_model(1, &alph, 1);
  if (tree == nullptr) return nullptr;
  tree->addState(tree);
  std::vector<uint32_t> labels;
  for (const auto &path : paths) {
    if (path.empty()) {
      rm_fsobject(tree);
      return nullptr;
    }
    labels.clear();
    for (const auto &l : path) labels.push_back(alph->inAddString(alph, l.c_str()));
    labels.push_back(100000001);
    add_path_tree_fso(tree, 0, labels.data(), 5);
  }
  tree->props(tree)->acyclic = PROP_TRUE;
  FSOBJECT *minimal = gmnm_standard_fsobject(tree);
  rm_fsobject(tree);
  return minimal;
}
