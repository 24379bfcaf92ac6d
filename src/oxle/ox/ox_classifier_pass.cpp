// The passes that put known entities into a chunk's lattice before the
// trigger sets run: the dictionary classifiers' hits and the concepts
// object's concepts become concept items; the exports of classifier entries
// become paths of the dynamic trigger set.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/dt_engine.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_d_strings.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_match.h"
#include "oxle/ox/ox_services.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ox/ox_trigset_result.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "oxle/ti/ti.h"
#include "oxle/ti/ti_build.h"
#include "thesaurus/light_concepts/light_concepts.h"

namespace {

constexpr uint32_t ABSENT = KX_ABSENT;
constexpr uint32_t COREF_ARGUMENT = 38;

uint32_t cell(const dl_tab *t, uint32_t i) { return static_cast<uint32_t>(get_at_dl_tab(t, i)); }

// An info text read one segment at a time: "number:text" separated by ",".
// It reads the results' string in place, so that a warm engine reads infos
// without allocating.
struct InfoReader {
  const char *text;
  size_t size;
  size_t pos = 0;

  explicit InfoReader(const char *info) : text(info), size(std::strlen(info)) {}

  bool at_end() const { return pos >= size; }

  // The segment at the read position against the expected number: its
  // text when they agree (the position then moves past it), else false
  // with the position left.
  bool take(uint32_t expected, d_string *out) {
    size_t colon = pos;
    while (colon < size && text[colon] != ':') ++colon;
    if (colon == size) {
      if (parse(pos, size) != expected) return false;
      clear_d_string(out);
      pos = size;
      return true;
    }
    if (parse(pos, colon) != expected) return false;
    size_t comma = colon + 1;
    while (comma < size && text[comma] != ',') ++comma;
    clear_d_string(out);
    memcat_d_string(out, text + colon + 1, comma - colon - 1);
    pos = comma == size ? size : comma + 1;
    return true;
  }

  uint32_t parse(size_t from, size_t to) const {
    uint32_t n = 0;
    for (size_t i = from; i < to && text[i] >= '0' && text[i] <= '9'; ++i)
      n = n * 10 + static_cast<uint32_t>(text[i] - '0');
    return n;
  }
};

// Every word over bytes of its own (its end at or after its start), after
// the word before.
bool words_in_order(const ti *l) {
  const uint32_t n = l->nb_words;
  if (n == 0 || l->word_start->size < n || l->word_end->size < n) return false;
  const int32_t *starts = l->word_start->cells, *ends = l->word_end->cells;
  for (uint32_t k = 0; k < n; ++k) {
    if (static_cast<uint32_t>(ends[k]) < static_cast<uint32_t>(starts[k])) return false;
    if (k > 0 && static_cast<uint32_t>(starts[k]) <= static_cast<uint32_t>(ends[k - 1])) return false;
  }
  return true;
}

void mismatch() { pup_exeption(KX_LEVEL_ERROR, "info id does not match with classifier id \n"); }

ti_item *concept_item(ti *l, uint32_t label, uint32_t first, uint32_t end, uint32_t sentence,
                      uint32_t priority) {
  ti_item *item = get_ti_item(l);
  item->label = label;
  item->start = first;
  item->end = end;
  item->sentence = sentence;
  item->kind = TI_KIND_CONCEPT;
  item->priority = priority;
  return item;
}

uint32_t concept_label(ti *l, const ox_classifier *c, uint32_t concept_id) {
  const char *name = concept_id < c->nb_concept_names
                         ? get_at_static_d_strings(concept_id, c->concept_names)
                         : nullptr;
  return inAddString_alph_o(l->alph, name ? name : "");
}

// The labels of the concepts one classifier's hits in one chunk have named
// so far: a chunk's hits name few concepts, most of them many times.
struct ConceptLabels {
  static constexpr uint32_t SIZE = 64;
  uint32_t ids[SIZE];
  uint32_t labels[SIZE];

  ConceptLabels() { std::fill(ids, ids + SIZE, ABSENT); }

  uint32_t get(ti *l, const ox_classifier *c, uint32_t concept_id) {
    const uint32_t slot = concept_id % SIZE;
    if (ids[slot] != concept_id || concept_id == ABSENT) {
      labels[slot] = concept_label(l, c, concept_id);
      ids[slot] = concept_id;
    }
    return labels[slot];
  }
};

void store_info(ti *l, ti_item *item, const d_string *text) {
  item->info = add_if_absent_hash_string_id(text->buffer, l->info_strings);
}

void concept_set_hits(ti *l, const ox_classifier *c, const ox_classifier_results *r,
                      ox_engine *e, ConceptLabels &known) {
  d_string *segment = get_ds_dt_engine(e->pools);
  for (uint32_t j = 0; j < r->nb_concept_set_matches; ++j) {
    const uint32_t set = cell(r->concept_set_ids, j);
    const uint32_t first = cell(r->concept_set_start_words, j);
    const uint32_t end = cell(r->concept_set_end_words, j) + 1;
    const uint32_t sentence = cell(r->concept_set_sentences, j);
    // Read in place: the results do not change while their hits are added.
    InfoReader reader(get_at_d_strings(nullptr, r->concept_set_infos, j));
    const uint32_t n = get_nb_concepts_for_concept_set_ox_classifier(c, set);
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t id = get_concept_in_concept_set_ox_classifier(c, set, k);
      const uint32_t label = known.get(l, c, id);
      ti_item *item = concept_item(l, label, first, end, sentence,
                                   get_concept_priority_ox_classifier(c, label));
      add_elt_hash_long(e->export_refs, item->id, item->id);
      if (!reader.at_end()) {
        if (reader.take(id, segment)) store_info(l, item, segment);
        else mismatch();
      }
      add_item_ti(l, item);
    }
  }
  release_ds_dt_engine(e->pools, segment);
}

// The export paths of an entry's item: each group whose strings are all
// labels of the chunk becomes a path that makes the export concept.
void add_exports(ti *l, const ox *rules, const ox_classifier *c, uint32_t entry, uint32_t item_id,
                 ox_engine *e) {
  const uint32_t nb_exports = nb_exports_ox_classifier(c, entry);
  if (nb_exports == 0) return;
  const char *coref = get_is_coref_export_ox_classifier(c, entry);
  const size_t coref_length = coref ? std::strlen(coref) : 0;
  dl_tab *record = get_dl_dt_engine(e->pools);
  d_string *lowered = get_ds_dt_engine(e->pools);
  dl_tab *labels = get_dl_dt_engine(e->pools);
  trigset_match_result *target = e->match_result;
  for (uint32_t x = 0; x < nb_exports && target; ++x) {
    const uint32_t export_id = get_export_concept_id_ox_classifier(c, entry, x, record);
    if (export_id == ABSENT) continue;
    const uint32_t args[2] = {COREF_ARGUMENT, item_id};
    const bool is_coref = x < coref_length && coref[x] == '1';
    const uint32_t label = concept_label(l, c, export_id);
    const bool insensitive = is_cis_concept_match_ox(rules, label) != 0;
    const char *s = get_export_string_ox_classifier(c, entry, x);
    const uint32_t groups = cell(record, 2);
    for (uint32_t g = 0; g < groups && s; ++g) {
      const uint32_t count = cell(record, 3 + g);
      uint32_t nb_labels = 0;
      bool known = true;
      for (uint32_t k = 0; k < count; ++k, s += std::strlen(s) + 1) {
        const char *text = s;
        if (insensitive) {
          tolower_match_string_ox_classifier(lowered, s, rules->classifier);
          if (rules->classifier->cis_suffix) strcat_d_string(lowered, rules->classifier->cis_suffix->buffer);
          text = lowered->buffer;
        }
        const uint32_t word = inString_alph_o(l->alph, text, e->pools);
        if (word == ABSENT) known = false;
        set_at_dl_tab(labels, nb_labels++, static_cast<int32_t>(word));
      }
      if (!known || nb_labels == 0) continue;
      target->dynamic_added = 1;
      add_match_to_dynamic_ox_trigset(target->dynamic_trigset, reinterpret_cast<const uint32_t *>(labels->cells),
                                      nb_labels, is_coref ? args : nullptr,
                                      is_coref ? 2 : 0, get_concept_priority_ox_classifier(c, label),
                                      label, e->pools);
    }
  }
  release_dl_dt_engine(e->pools, labels);
  release_ds_dt_engine(e->pools, lowered);
  release_dl_dt_engine(e->pools, record);
}

void entry_set_hits(ti *l, const ox *rules, const ox_classifier *c,
                    const ox_classifier_results *r, ox_engine *e, ConceptLabels &known) {
  d_string *segment = get_ds_dt_engine(e->pools);
  for (uint32_t j = 0; j < r->nb_entry_set_matches; ++j) {
    const uint32_t set = cell(r->entry_set_ids, j);
    const uint32_t first = cell(r->entry_set_start_words, j);
    const uint32_t end = cell(r->entry_set_end_words, j) + 1;
    const uint32_t sentence = cell(r->entry_set_sentences, j);
    const bool from_automaton = cell(r->entry_set_from_automaton, j) != 0;
    // Read in place: the results do not change while their hits are added.
    InfoReader reader(get_at_d_strings(nullptr, r->entry_set_infos, j));
    const uint32_t n = get_nb_entries_for_entry_set_ox_classifier(c, set);
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t entry = get_entry_in_entry_set_ox_classifier(c, set, k);
      const uint32_t label = known.get(l, c, get_concept_id_ox_classifier(c, entry));
      ti_item *item = concept_item(l, label, first, end, sentence,
                                   get_concept_priority_ox_classifier(c, label));
      // No text left is no segment: the item simply has no info.
      if (!reader.at_end()) {
        if (!reader.take(entry, segment)) mismatch();
        else if (segment->length) store_info(l, item, segment);
      }
      if (from_automaton) {
        add_item_if_missing_ti(l, item);
        continue;
      }
      add_elt_hash_long(e->export_refs, item->id, item->id);
      add_item_ti(l, item);
      add_exports(l, rules, c, entry, item->id, e);
    }
  }
  release_ds_dt_engine(e->pools, segment);
}

}  // namespace

void add_ox_classifier_hits_ox(ti *l, const ox *rules, const ox_classifier *c,
                               const ox_classifier_results *r, ox_engine *e) {
  ConceptLabels known;
  concept_set_hits(l, c, r, e, known);
  entry_set_hits(l, rules, c, r, e, known);
}

int32_t match_ox_classifier_ox(ti *l, const ox *rules, ox_context *, ox_engine *e) {
  if (rules == nullptr || rules->classifier == nullptr) return 0;
  d_string *flat = get_ds_dt_engine(e->pools);
  d_string *lower = get_ds_dt_engine(e->pools);
  dl_tab *text_map = get_dl_dt_engine(e->pools);
  dl_tab *flat_map = get_dl_dt_engine(e->pools);
  dl_tab *lower_map = get_dl_dt_engine(e->pools);
  // The lower-cased string only for a classifier that reads it.
  bool lowered = false;
  for (const ox_classifier *c : {rules->classifier, rules->second_classifier})
    lowered = lowered || (c && (c->lower_concept_patterns || c->lower_entry_patterns));
  clear_d_string(lower);
  // Without the lower-cased string, and for words in order over bytes of
  // their own (as the tokenizers and taggers give them), the word string's
  // separators and the words' spans stand for the two byte maps.
  ox_word_spans spans{nullptr, 0};
  const ox_word_spans *by_spans = nullptr;
  if (!lowered && words_in_order(l)) {
    const int32_t n = tokenized_ti_to_flat_string_separators(l, flat, flat_map);
    clear_d_string(l->scratch);  // as the map's maker leaves it
    if (n >= 0) {
      spans = {flat_map->cells, static_cast<uint32_t>(n)};
      by_spans = &spans;
    }
  }
  if (by_spans == nullptr) {
    tokenized_ti_to_flat_string_map(l, rules, flat, lowered ? lower : nullptr, text_map, flat_map,
                                    lower_map);
    // Bytes after the last word belong to no word.
    const uint32_t after = l->nb_words ? get_word_end_ti(l->nb_words - 1, l) + 1 : 0;
    for (uint32_t x = after; x <= l->text->length; ++x) set_at_dl_tab(text_map, x, KX_ABSENT);
  }
  const ox_classifier *passes[2] = {rules->classifier, rules->second_classifier};
  for (const ox_classifier *c : passes) {
    if (c == nullptr) continue;
    clear_ox_classifier_results(e->classifier_results);
    extract_ox_classifier(e->classifier_results, l->text->buffer, flat->buffer,
                          by_spans ? nullptr : flat_map, by_spans ? nullptr : text_map,
                          lower->buffer, lower_map, l->word_start, l->word_end, l->word_sentence,
                          l->nb_words, c, e->classifier_engine, by_spans);
    add_ox_classifier_hits_ox(l, rules, c, e->classifier_results, e);
  }
  release_ds_dt_engine(e->pools, flat);
  release_ds_dt_engine(e->pools, lower);
  release_dl_dt_engine(e->pools, text_map);
  release_dl_dt_engine(e->pools, flat_map);
  release_dl_dt_engine(e->pools, lower_map);
  return 0;
}

int32_t match_concepts_ox(ti *l, const ox *rules, ox_context *context, ox_engine *e) {
  const ox_concepts_service &s = get_ox_services()->concepts_matching;
  if (rules == nullptr || rules->concepts == nullptr || s.extract == nullptr) return 0;
  if (e->concepts_result == nullptr && s.init_result) e->concepts_result = s.init_result(rules->concepts);
  if (e->concepts_engine == nullptr && s.init_engine) e->concepts_engine = s.init_engine();
  if (context->concepts_context == nullptr) {
    if (s.get_saved_context) context->concepts_context = s.get_saved_context(rules->concepts);
    if (context->concepts_context == nullptr && s.init_context) context->concepts_context = s.init_context();
  }
  if (e->concepts_result == nullptr) return 0;
  s.extract(e->concepts_result, l->text->buffer, rules->concepts, context->concepts_context,
            e->concepts_engine);
  hash_string *priorities = s.priorities ? s.priorities(context->concepts_context) : nullptr;
  d_string *type = get_ds_dt_engine(e->pools);
  const uint32_t n = s.nb_concepts ? s.nb_concepts(e->concepts_result) : 0;
  for (uint32_t i = 0; i < n; ++i) {
    clear_d_string(type);
    if (s.get_type) s.get_type(type, i, rules->concepts, e->concepts_result);
    uint32_t first = 0, last = 0;
    if (s.get_word_pos == nullptr || !s.get_word_pos(&first, &last, i, e->concepts_result)) continue;
    const uint32_t end = last + 1;
    if (end > l->nb_words || first >= end) continue;
    uint32_t priority = 10;
    if (priorities) {
      const uint32_t p = get_info_hash_string(type->buffer, priorities);
      priority = p == ABSENT || p < 10 ? 10 : p;
    }
    ti_item *item = concept_item(l, inAddString_alph_o(l->alph, type->buffer), first, end,
                                 static_cast<uint32_t>(get_at_dl_tab(l->word_sentence, first)),
                                 priority);
    add_item_ti(l, item);
  }
  release_ds_dt_engine(e->pools, type);
  return 0;
}

void display_light_concepts_results(const light_concepts_results *results) {
  if (results == nullptr) return;
  for (int32_t i = 0; i < results->nb_matches; ++i) {
    const auto at = static_cast<uint32_t>(i);
    std::printf("char position [%d-%d], word position [%d-%d], concept=%s\n",
                static_cast<int>(get_at_dl_tab(results->byte_starts, at)),
                static_cast<int>(get_at_dl_tab(results->byte_ends, at)),
                static_cast<int>(get_at_dl_tab(results->word_starts, at)),
                static_cast<int>(get_at_dl_tab(results->word_ends, at)),
                get_at_d_strings(nullptr, results->names, at));
  }
}
