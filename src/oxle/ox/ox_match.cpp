// The chunk driver: a text cut into chunks, each chunk's lattice built and
// marked by the classifier and concepts passes, the trigger sets walked and
// their matches executed, and the survivors flushed into the caller's
// result with the chunk's word and byte offsets.
#include "oxle/ox/ox_match.h"

#include <cstring>
#include <initializer_list>

#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/static_d_strings.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_execute_pli.h"
#include "oxle/ox/ox_result.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ox/ox_trigset_result.h"
#include "oxle/ox/ox_walker.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "oxle/ti/ti.h"
#include "oxle/ti/ti_build.h"

namespace {

// The first item of every word, and of every word that starts with an
// ASCII capital, lets trigger sets match any word and any capitalised one.
void word_item(ti *l, uint32_t label, uint32_t w, uint32_t sentence) {
  ti_item *item = get_ti_item(l);
  item->label = label;
  item->start = w;
  item->end = w + 1;
  item->sentence = sentence;
  add_plain_item_ti(l, item);
}

void word_items(ti *l) {
  const uint32_t any = inAddString_alph_o(l->alph, "_w");
  const uint32_t capital = inAddString_alph_o(l->alph, "_cap");
  const char *text = l->text->buffer;
  for (uint32_t w = 0; w < l->nb_words; ++w) {
    const uint32_t sentence = static_cast<uint32_t>(get_at_dl_tab(l->word_sentence, w));
    word_item(l, any, w, sentence);
    const unsigned char first = static_cast<unsigned char>(text[get_word_start_ti(w, l)]);
    if (first >= 'A' && first <= 'Z') word_item(l, capital, w, sentence);
  }
}

// Whether a trigger set may make the walks learn paths over the chunk's
// words (which read every word item): a co-reference action, or a capture
// flag outside the tail of an action (where the same number is an
// argument, such as a priority). Marks its transitions' labels, the labels
// it can find items by and the actions give their items; a label past the
// rule labels, which the marks cannot hold, outside an action's tail is
// taken as learning too.
bool may_learn(const ox_trigset *t, uint8_t *marks, uint32_t nb_labels, dl_tab *tails,
               dl_tab *work) {
  if (t == nullptr) return false;
  if (t->dynamic != nullptr) return true;
  const uint32_t n = t->nb_states;
  if (n == 0) return false;
  if (set_at_dl_tab(tails, n - 1, 0) == nullptr || set_at_dl_tab(work, n - 1, 0) == nullptr)
    return true;
  std::memset(tails->cells, 0, sizeof(int32_t) * n);
  ox_trigset_cursor c;
  // The tails: every state reached after a label 7, each state taken once
  // from a work list.
  uint32_t nb_work = 0;
  auto reach = [&](uint32_t state) {
    if (state >= n || tails->cells[state] != 0) return;
    tails->cells[state] = 1;
    work->cells[nb_work++] = static_cast<int32_t>(state);
  };
  for (uint32_t s = 0; s < n; ++s)
    for (int32_t more = first_trans_ox_trigset(t, &c, s); more; more = next_trans_ox_trigset(t, &c))
      if (c.label == OP_ACTION) reach(c.target);
  while (nb_work > 0) {
    const auto s = static_cast<uint32_t>(work->cells[--nb_work]);
    for (int32_t more = first_trans_ox_trigset(t, &c, s); more; more = next_trans_ox_trigset(t, &c))
      reach(c.target);
  }
  for (uint32_t s = 0; s < n; ++s)
    for (int32_t more = first_trans_ox_trigset(t, &c, s); more; more = next_trans_ox_trigset(t, &c)) {
      if (c.label == OX_ACTION_COREF_SEQUENCE || c.label == OX_ACTION_COREF_RULE) return true;
      if (c.label == OP_CAPTURE_FLAG && tails->cells[s] == 0) return true;
      if (c.label >= nb_labels) {
        if (tails->cells[s] == 0) return true;
        continue;
      }
      marks[c.label] = 1;
    }
  return false;
}

// For one chunk, the lattice lists only the plain items of labels the rules
// can read: every label of the static trigger sets and every concept of the
// classifiers (whose items the lattice's twins are looked for among). Not
// when the rules trace (the graph is printed whole), may learn (the
// classifiers' exports, may_learn) or name a concept outside the rule
// labels.
void list_read_labels(ti *l, const ox *rules, ox_engine *e) {
  if (rules->trace || l->alph == nullptr) return;
  const uint32_t n = l->nb_rule_labels;
  d_string *bytes = l->read_label_bytes;
  if (bytes == nullptr || n == 0 || !d_string_adjust_size(bytes, n + 1)) return;
  auto *marks = reinterpret_cast<uint8_t *>(bytes->buffer);
  std::memset(marks, 0, n);
  for (const ox_classifier *c : {rules->classifier, rules->second_classifier}) {
    if (c == nullptr) continue;
    if (c->nb_export_words > 0) return;
    for (uint32_t k = 0; k < c->nb_concept_names; ++k) {
      const uint32_t label = inString_alph_o(rules->alph, get_at_static_d_strings(k, c->concept_names), e->pools);
      if (label >= n) return;
      marks[label] = 1;
    }
  }
  dl_tab *tails = get_dl_dt_engine(e->pools), *work = get_dl_dt_engine(e->pools);
  bool learns = may_learn(rules->follow_up_trigset, marks, n, tails, work);
  for (uint32_t i = 0; i < rules->nb_trigsets && !learns; ++i)
    learns = may_learn(rules->trigsets[i], marks, n, tails, work);
  release_dl_dt_engine(e->pools, work);
  release_dl_dt_engine(e->pools, tails);
  if (learns) return;
  l->read_labels = marks;
  l->nb_read_labels = n;
  // The concepts pass may name its concepts by strings of the chunk's own,
  // whose numbers then must not move.
  l->words_by_rule_labels = rules->concepts == nullptr;
}

bool has_items(const ti *l) { return l->nb_items > 0; }

void trace_trigset(const ox *rules, const ox_trigset *t) {
  if (rules->trace) display_ox_trigset_std(t, rules->alph);
}

// Walks a trigger set into a result and runs its matches; whether any.
bool walk(trigset_match_result *into, ti *l, const ox *rules, ox_trigset *t, ox_context *context,
          ox_engine *e) {
  trace_trigset(rules, t);
  match_trigset_ox(into, l, rules, t, context, e);
  if (into->nb_matches == 0) return false;
  execute_all_trigset_matches_ox(into, l, rules, context, e);
  return true;
}

void dynamic_pass(ti *l, const ox *rules, ox_context *context, ox_engine *e) {
  // Learned paths read word items: left out, the chunk is matched again.
  if (l->nb_unlisted > 0) {
    l->unlisted_missed = 1;
    return;
  }
  trigset_match_result *r = e->match_result, *d = e->dynamic_match_result;
  clear_trigset_match_result(d);
  walk(d, l, rules, r->dynamic_trigset, context, e);
}

// A cleared engine whose lattice holds the chunk's text, ready to be filled.
ti *fresh_lattice(const char *chunk, const ox *rules, ox_engine *e) {
  clear_ox_engine(e);
  clear_trigset_match_result(e->match_result);
  set_input_string_ti(e->ti, chunk);
  sync_alph_ti(e->ti, get_alph_ox(rules));
  return e->ti;
}

// The rest of a chunk's matching once its lattice holds the words: the
// classifier and concepts passes, the trigger sets, the flush. False, with
// nothing flushed, when an item left out of the indexes was needed.
bool match_filled_chunk(ox_result *chunk_result, const ox *rules, ox_context *context,
                        ox_engine *e) {
  ti *l = e->ti;
  trigset_match_result *r = e->match_result;
  chunk_result->nb_words = static_cast<int32_t>(l->nb_words);
  if (l->nb_words) match_ox_classifier_ox(l, rules, context, e);
  if (rules->concepts) match_concepts_ox(l, rules, context, e);
  word_items(l);
  if (rules->trace) display_ti_graph_std(l);
  if (r->dynamic_added && has_items(l)) dynamic_pass(l, rules, context, e);
  for (uint32_t i = 0; i < rules->nb_trigsets && has_items(l); ++i) {
    ox_trigset *t = rules->trigsets[i];
    if (t == nullptr) continue;
    clear_trigset_match_result(r);
    const bool matched = walk(r, l, rules, t, context, e);
    if (r->dynamic_added) {
      r->dynamic_added = 0;
      dynamic_pass(l, rules, context, e);
    }
    if (matched && rules->follow_up_trigset) {
      clear_trigset_match_result(r);
      walk(r, l, rules, rules->follow_up_trigset, context, e);
    }
    if (r->dynamic_added) dynamic_pass(l, rules, context, e);
  }
  if (l->unlisted_missed) return false;
  flush_results_ox(chunk_result, l, rules, context, e);
  return true;
}

// Words handed over can stand for the rule object's own tagging of a chunk
// only where that tagging would give nothing more: the main classifier's
// byte tagger, no token type exported as a concept (the words carry no
// type) and no roots asked of the flush (it reads them from the tagger's
// own result).
bool takes_tagged_chunk(const ox *rules, const ox_context *context) {
  const ox_classifier *c = rules->classifier;
  if (c == nullptr || c->htagger == nullptr || rules->tokenization_mode > 1) return false;
  return rules->nb_exported_tk_types == 0 && !context->concept_roots;
}

// ... and for a whole text, the text one chunk.
bool takes_tagged_words(const char *text, uint32_t length, const ox *rules,
                        const ox_context *context) {
  return takes_tagged_chunk(rules, context) &&
         chunk_length_ox(text, 0, length, context->chunk_size) == length;
}

// Words in order inside the text, each over bytes of its own.
bool words_fit(const ti_tagged_word *words, uint32_t count, uint32_t length) {
  if (count > 0 && words == nullptr) return false;
  for (uint32_t j = 0; j < count; ++j) {
    const ti_tagged_word &w = words[j];
    if (w.start > w.end || w.end >= length || w.word == nullptr) return false;
    if (j > 0 && (w.start <= words[j - 1].end || w.sentence < words[j - 1].sentence)) return false;
  }
  return true;
}

}  // namespace

int32_t match_ox_chunk(ox_result *chunk_result, const char *chunk, const ox *rules,
                       ox_context *context, ox_engine *e) {
  for (bool listed_only = true;; listed_only = false) {
    ti *l = fresh_lattice(chunk, rules, e);
    if (listed_only) list_read_labels(l, rules, e);
    const ox_classifier *c = rules->classifier;
    if (c == nullptr) {
      tokenize_ti(l, rules);
    } else if (c->htagger) {
      init_htagger_result_ti(l, rules);
      apply_tagging_ti(l, rules, e);
    } else if (c->u_htagger) {
      apply_utagging_ti(l, rules, context, e);
    } else {
      tokenize_ti(l, rules);
    }
    if (match_filled_chunk(chunk_result, rules, context, e) || !listed_only) return 1;
  }
}

int32_t match_ox(ox_result *result, const char *text, const ox *rules, ox_context *context,
                 ox_engine *e) {
  if (text == nullptr) text = "";
  // The chunk result and buffer are the engine's: a warm engine matches
  // without allocating.
  ox_result *chunk_result = e->chunk_result;
  d_string *buffer = e->chunk_buffer;
  const auto length = static_cast<uint32_t>(std::strlen(text));
  uint32_t offset = 0;
  int32_t last = 1;
  do {
    const uint32_t n = chunk_length_ox(text, offset, length, context->chunk_size);
    clear_ox_result(chunk_result);
    memcpy_d_string(buffer, text + offset, n);
    last = match_ox_chunk(chunk_result, buffer->buffer, rules, context, e);
    append_ox_result(result, buffer->buffer, offset, chunk_result, rules);
    offset += n;
  } while (offset < length);
  clear_ox_result(chunk_result);
  if (context->sort_result_type == 1) sort_by_offset_ox_result(result);
  return last;
}

int32_t match_tagged_ox(ox_result *result, const char *text, const ti_tagged_word *words,
                        uint32_t count, const ox *rules, ox_context *context, ox_engine *e) {
  if (text == nullptr) text = "";
  const auto length = static_cast<uint32_t>(std::strlen(text));
  if (!takes_tagged_words(text, length, rules, context) || !words_fit(words, count, length))
    return match_ox(result, text, rules, context, e);
  ox_result *chunk_result = e->chunk_result;
  clear_ox_result(chunk_result);
  for (bool listed_only = true;; listed_only = false) {
    ti *l = fresh_lattice(text, rules, e);
    if (listed_only) list_read_labels(l, rules, e);
    apply_tagged_words_ti(l, rules, words, count);
    if (match_filled_chunk(chunk_result, rules, context, e) || !listed_only) break;
  }
  append_ox_result(result, text, 0, chunk_result, rules);
  clear_ox_result(chunk_result);
  if (context->sort_result_type == 1) sort_by_offset_ox_result(result);
  return 1;
}

int32_t match_tagged_chunk_ox(ox_result *result, const char *text, uint32_t offset, uint32_t length,
                              const ti_tagged_word *words, uint32_t count, const ox *rules,
                              ox_context *context, ox_engine *e) {
  ox_result *chunk_result = e->chunk_result;
  d_string *buffer = e->chunk_buffer;
  clear_ox_result(chunk_result);
  memcpy_d_string(buffer, text + offset, length);
  if (!takes_tagged_chunk(rules, context) || !words_fit(words, count, length)) {
    match_ox_chunk(chunk_result, buffer->buffer, rules, context, e);
  } else {
    for (bool listed_only = true;; listed_only = false) {
      ti *l = fresh_lattice(buffer->buffer, rules, e);
      if (listed_only) list_read_labels(l, rules, e);
      apply_tagged_words_ti(l, rules, words, count);
      if (match_filled_chunk(chunk_result, rules, context, e) || !listed_only) break;
    }
  }
  append_ox_result(result, buffer->buffer, offset, chunk_result, rules);
  clear_ox_result(chunk_result);
  return 1;
}

int32_t end_chunks_ox(ox_result *result, const ox_context *context) {
  if (context->sort_result_type == 1) sort_by_offset_ox_result(result);
  return 1;
}
