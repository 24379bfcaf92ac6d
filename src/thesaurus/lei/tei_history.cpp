// Cross-sentence histories: mentions, derived first names, weights, fusion
// and the rewriting of fact arguments.
#include "thesaurus/lei/tei_history.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/lei_history.h"
#include "thesaurus/lei/lei_result.h"
#include "tokenize/classifier.h"

namespace {

constexpr uint32_t kNone = 100000000;

// The label alphabet of an object: its rule alphabet, else its set's, else
// that of its fact rules' first band.
ALPH_O *labels_of(const lei *o) {
  if (o == nullptr) return nullptr;
  if (o->rule_alph != nullptr) return o->rule_alph;
  if (o->set != nullptr && o->set->alph != nullptr) return o->set->alph;
  if (o->fst_rules != nullptr && o->fst_rules->fso != nullptr) return getAlph_fsobject(o->fst_rules->fso, 0);
  return nullptr;
}

uint32_t at(const dl_tab *t, uint32_t i) { return static_cast<uint32_t>(get_at_dl_tab(t, i)); }

bool is_pronoun(const tei_nh_history *nh, uint32_t i) {
  return i < nh->nb_mentions && i < nh->pronoun->length && nh->pronoun->buffer[i] == 1;
}

bool is_derived(const tei_nh_history *nh, uint32_t label, uint32_t j) {
  const uint32_t n = at(nh->nb_derived, j);
  for (uint32_t k = 0; k < n; ++k)
    if (static_cast<uint32_t>(get_at_dl2_tab(nh->derived, j, k)) == label) return true;
  return false;
}

// A representative's text for the first mention of exactly these words.
template <typename H>
int32_t normalize(d_string *out, uint32_t start, uint32_t end, const H *h) {
  if (h == nullptr) return 0;
  for (uint32_t i = 0; i < h->nb_mentions; ++i) {
    if (at(h->start, i) != start || at(h->end, i) != end) continue;
    const uint32_t r = at(h->representative, i);
    if (r == kNone || r >= h->nb_mentions) return 0;
    const char *t = get_at_d_strings(nullptr, h->text, r);
    strcpy_d_string(out, t != nullptr ? t : "");
    return 1;
  }
  return 0;
}

template <typename H>
void rewrite(lei_result *result, const H *h) {
  if (result == nullptr || h == nullptr || h->nb_mentions == 0) return;
  d_string *text = init_d_string(32);
  for (uint32_t f = 0; f < get_nb_facts_lei_result(result); ++f) {
    const uint32_t n = get_fact_nb_args_lei_result(f, result, nullptr);
    for (uint32_t a = 0; a < n; ++a) {
      int32_t first = -1, last = -1;
      get_fact_arg_pos_lei_result(&first, &last, f, a, result);
      if (normalize(text, static_cast<uint32_t>(first), static_cast<uint32_t>(last), h) != 0)
        update_fact_arg_matching_string_lei_result(result, f, a, text->buffer);
    }
  }
  free_d_string(text);
}

template <typename H>
H *init_mentions() {
  auto *h = static_cast<H *>(kx_alloc0(sizeof(H)));
  if (h == nullptr) return nullptr;
  h->window = static_cast<int32_t>(TEI_HISTORY_WINDOW);
  h->text = init_d_strings(100);
  h->start = init_dl_tab(100);
  h->end = init_dl_tab(100);
  h->weight = init_dl_tab(100);
  h->representative = init_dl_tab(100);
  return h;
}

template <typename H>
bool release_mentions(H *h, int32_t owner) {
  if (h == nullptr || h->owner_tag != static_cast<uint32_t>(owner)) return false;
  if (h->ref_count > 1) {
    --h->ref_count;
    return false;
  }
  rm_d_strings(h->text, 0);
  free_dl_tab(h->start);
  free_dl_tab(h->end);
  free_dl_tab(h->weight);
  free_dl_tab(h->representative);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- history

tei_history *init_tei_history() {
  auto *h = static_cast<tei_history *>(kx_alloc0(sizeof(tei_history)));
  if (h == nullptr) return nullptr;
  h->person = init_tei_nh_history();
  return h;
}

void rm_tei_history(tei_history *h, int32_t owner) {
  if (h == nullptr || h->owner_tag != static_cast<uint32_t>(owner)) return;
  if (h->ref_count > 1) {
    --h->ref_count;
    return;
  }
  rm_tei_nh_history(h->person, static_cast<int32_t>(h->person != nullptr ? h->person->owner_tag : 0));
  rm_tei_gen_history(h->generic, static_cast<int32_t>(h->generic != nullptr ? h->generic->owner_tag : 0));
  kx_free(h);
}

int32_t clear_tei_history(tei_history *h) {
  if (h != nullptr) clear_tei_nh_history(h->person);
  return 0;
}

int32_t fusion_tei_history(tei_history *h, const lei *object, lei_engine *engine) {
  if (h == nullptr || h->person == nullptr) return 0;
  return fusion_tei_nh_history(h->person, object, engine);
}

void fusion_on_results_tei_history(lei_result *result, tei_history *h, const lei *object,
                                   const lei_context *context, lei_engine *engine) {
  // Without a mention there is nothing to rewrite (most texts).
  if (h != nullptr && h->person != nullptr && h->person->nb_mentions != 0)
    fusion_on_result_tei_nh_history(result, h->person, object, context, engine);
}

int32_t normalize_match_tei_history(d_string *out, uint32_t start, uint32_t end, const char *name,
                                    const tei_history *h) {
  if (h == nullptr || name == nullptr || std::string(name) != "NHUM") return 0;
  return normalize_match_tei_nh_history(out, start, end, h->person);
}

int32_t parse_test_history(d_string *a, d_string *b, const char *line, int32_t *start, int32_t *end) {
  const char *p = line;
  const char *c = std::strchr(p, ',');
  if (c == nullptr) return 0;
  ncpy_d_string(a, p, static_cast<uint64_t>(c - p));
  p = c + 1;
  c = std::strchr(p, ',');
  if (c == nullptr) return 0;
  ncpy_d_string(b, p, static_cast<uint64_t>(c - p));
  p = c + 1;
  c = std::strchr(p, ',');
  if (c == nullptr) return 0;
  *start = static_cast<int32_t>(std::strtol(p, nullptr, 10));
  *end = static_cast<int32_t>(std::strtol(c + 1, nullptr, 10));
  return 1;
}

// ---------------------------------------------------------------- persons

tei_nh_history *init_tei_nh_history() {
  auto *nh = init_mentions<tei_nh_history>();
  if (nh == nullptr) return nullptr;
  nh->pronoun = init_d_string(100);
  nh->first_name = init_dl_tab(100);
  nh->first_name_text = init_d_strings(100);
  nh->nb_derived = init_dl_tab(100);
  nh->derived = init_dl2_tab(100);
  nh->last_name = init_dl_tab(100);
  return nh;
}

void rm_tei_nh_history(tei_nh_history *nh, int32_t owner) {
  if (!release_mentions(nh, owner)) return;
  free_d_string(nh->pronoun);
  free_dl_tab(nh->first_name);
  rm_d_strings(nh->first_name_text, 0);
  free_dl_tab(nh->nb_derived);
  free_dl2_tab(nh->derived);
  free_dl_tab(nh->last_name);
  kx_free(nh);
}

void clear_tei_nh_history(tei_nh_history *nh) {
  if (nh != nullptr) nh->nb_mentions = 0;
}

uint32_t add_elt_tei_nh_history(tei_nh_history *nh, uint32_t start, uint32_t end, const char *text,
                                int32_t pronoun, const char *first_name, const char *last_name,
                                const lei *object) {
  const uint32_t k = nh->nb_mentions;
  set_at_d_strings(nh->text, k, text != nullptr ? text : "");
  set_at_dl_tab(nh->start, k, static_cast<int32_t>(start));
  set_at_dl_tab(nh->end, k, static_cast<int32_t>(end));
  set_at_dl_tab(nh->weight, k, static_cast<int32_t>(kNone));
  set_at_dl_tab(nh->representative, k, static_cast<int32_t>(kNone));
  set_at_d_string(nh->pronoun, k, pronoun != 0 ? 1 : 0);
  if (nh->pronoun->length < k + 1) set_last_char_pos_d_string(nh->pronoun, k + 1);
  set_at_dl_tab(nh->first_name, k, static_cast<int32_t>(kNone));
  set_at_d_strings(nh->first_name_text, k, "");
  set_at_dl_tab(nh->nb_derived, k, 0);
  set_at_dl_tab(nh->last_name, k, static_cast<int32_t>(kNone));
  ALPH_O *alph = labels_of(object);
  if (pronoun == 0 && alph != nullptr) {
    if (first_name != nullptr) {
      set_at_dl_tab(nh->first_name, k, static_cast<int32_t>(inAddString_alph_o(alph, first_name)));
      set_at_d_strings(nh->first_name_text, k, first_name);
    }
    if (last_name != nullptr)
      set_at_dl_tab(nh->last_name, k, static_cast<int32_t>(inAddString_alph_o(alph, last_name)));
  }
  nh->nb_mentions = k + 1;
  return k;
}

void compute_derived_first_names_tei_nh_history(tei_nh_history *nh, const lei *object, lei_engine *engine) {
  // Most texts mention nobody: no scratch for them.
  if (nh->nb_mentions == 0) return;
  const classifier *names = object != nullptr && object->history != nullptr && object->history->person != nullptr
                                ? object->history->person->first_names
                                : nullptr;
  ALPH_O *alph = labels_of(object);
  d_string *entry = init_d_string(64);
  for (uint32_t i = 0; i < nh->nb_mentions; ++i) {
    set_at_dl_tab(nh->nb_derived, i, 0);
    if (at(nh->first_name, i) == kNone || names == nullptr || alph == nullptr) continue;
    const char *first = get_at_d_strings(nullptr, nh->first_name_text, i);
    if (first == nullptr ||
        lookup_string_entry_classifier(entry, first, 0, names, engine != nullptr ? engine->cl_engine : nullptr) == 0)
      continue;
    uint32_t n = 0;
    const char *p = entry->buffer;
    while (true) {
      const char *q = std::strchr(p, ':');
      const std::string piece = q != nullptr ? std::string(p, q) : std::string(p);
      const uint32_t label = inString_alph_o(alph, piece.c_str(), engine != nullptr ? engine->dt : nullptr);
      if (label != kNone) set_at_dl2_tab(nh->derived, i, n++, static_cast<int32_t>(label));
      if (q == nullptr) break;
      p = q + 1;
    }
    set_at_dl_tab(nh->nb_derived, i, static_cast<int32_t>(n));
  }
  free_d_string(entry);
}

void compute_weight_tei_nh_history(tei_nh_history *nh, uint32_t i) {
  if (i >= nh->nb_mentions) return;
  uint32_t w = 0;
  if (at(nh->first_name, i) != kNone) w += 10 + at(nh->nb_derived, i);
  if (at(nh->last_name, i) != kNone) w += 100;
  set_at_dl_tab(nh->weight, i, static_cast<int32_t>(w));
}

void compute_weights_tei_nh_history(tei_nh_history *nh) {
  for (uint32_t i = 0; i < nh->nb_mentions; ++i) compute_weight_tei_nh_history(nh, i);
}

int32_t are_unifyable_tei_nh_history(uint32_t i, uint32_t j, const tei_nh_history *nh) {
  if (i >= nh->nb_mentions || j >= nh->nb_mentions) return 0;
  const uint32_t e = at(nh->first_name, i);
  const uint32_t l = at(nh->last_name, i);
  const bool first_agrees = e != kNone && (e == at(nh->first_name, j) || is_derived(nh, e, j));
  if (l == kNone) return first_agrees ? 1 : 0;
  return l == at(nh->last_name, j) && (e == kNone || first_agrees) ? 1 : 0;
}

uint32_t get_last_full_elt_tei_nh_history(uint32_t i, const tei_nh_history *nh) {
  for (uint32_t j = i < nh->nb_mentions ? i : nh->nb_mentions; j-- > 0;)
    if (!is_pronoun(nh, j)) return j;
  return kNone;
}

uint32_t get_last_full_elt_frompos_tei_nh_history(uint32_t word, const tei_nh_history *nh) {
  for (uint32_t j = nh->nb_mentions; j-- > 0;)
    if (at(nh->start, j) < word && !is_pronoun(nh, j)) return j;
  return kNone;
}

int32_t fusion_tei_nh_history(tei_nh_history *nh, const lei *object, lei_engine *engine) {
  if (nh == nullptr) return 0;
  // Most texts mention nobody: nothing to weigh or join.
  if (nh->nb_mentions == 0) return 1;
  compute_derived_first_names_tei_nh_history(nh, object, engine);
  compute_weights_tei_nh_history(nh);
  const uint32_t n = nh->nb_mentions;
  const auto window = static_cast<uint32_t>(nh->window);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t rep = kNone;
    if (is_pronoun(nh, i)) {
      const uint32_t j = get_last_full_elt_tei_nh_history(i, nh);
      if (j != kNone) rep = at(nh->representative, j) != kNone ? at(nh->representative, j) : j;
    } else {
      const uint32_t wi = at(nh->weight, i);
      for (uint32_t j = i; j-- > 0 && i - j < window;) {
        const uint32_t r = at(nh->representative, j);
        if (r == kNone || wi >= at(nh->weight, r)) {
          if (wi < at(nh->weight, j) && are_unifyable_tei_nh_history(i, j, nh) != 0) rep = j;
        } else if (are_unifyable_tei_nh_history(i, r, nh) != 0) {
          rep = r;
        }
      }
      for (uint32_t k = i + 1; rep == kNone && k < n; ++k)
        if (at(nh->weight, k) > wi && are_unifyable_tei_nh_history(i, k, nh) != 0) rep = k;
    }
    set_at_dl_tab(nh->representative, i, static_cast<int32_t>(rep));
  }
  return 1;
}

int32_t normalize_match_tei_nh_history(d_string *out, uint32_t start, uint32_t end, const tei_nh_history *nh) {
  return normalize(out, start, end, nh);
}

void fusion_on_result_tei_nh_history(lei_result *result, const tei_nh_history *nh, const lei *,
                                     const lei_context *, lei_engine *) {
  rewrite(result, nh);
}

// ---------------------------------------------------------------- generic

tei_gen_history *init_tei_gen_history() { return init_mentions<tei_gen_history>(); }

void rm_tei_gen_history(tei_gen_history *g, int32_t owner) {
  if (release_mentions(g, owner)) kx_free(g);
}

void clear_tei_gen_history(tei_gen_history *g) {
  if (g != nullptr) g->nb_mentions = 0;
}

int32_t add_concept_tei_gen_history(tei_gen_history *, const char *, uint32_t, uint32_t, const char *,
                                    const lei *, const lei_context *, lei_engine *) {
  return 1;
}

void compute_weight_tei_gen_history(tei_gen_history *g, uint32_t i) {
  if (g != nullptr && i < g->nb_mentions) set_at_dl_tab(g->weight, i, 0);
}

void compute_weights_tei_gen_history(tei_gen_history *g) {
  for (uint32_t i = 0; g != nullptr && i < g->nb_mentions; ++i) compute_weight_tei_gen_history(g, i);
}

int32_t are_unifyable_tei_gen_history(uint32_t, uint32_t, const tei_gen_history *) { return 0; }
uint32_t get_last_full_elt_tei_gen_history(uint32_t, const tei_gen_history *) { return kNone; }
uint32_t get_last_full_elt_frompos_tei_gen_history(uint32_t, const tei_gen_history *) { return kNone; }

int32_t fusion_tei_gen_history(tei_gen_history *g, const lei *, lei_engine *) {
  for (uint32_t i = 0; g != nullptr && i < g->nb_mentions; ++i) {
    set_at_dl_tab(g->weight, i, 0);
    set_at_dl_tab(g->representative, i, static_cast<int32_t>(kNone));
  }
  return 1;
}

int32_t normalize_match_tei_gen_history(d_string *out, uint32_t start, uint32_t end, const tei_gen_history *g) {
  return normalize(out, start, end, g);
}

void fusion_on_result_tei_gen_history(lei_result *result, const tei_gen_history *g, const lei *,
                                      const lei_context *, lei_engine *) {
  rewrite(result, g);
}
