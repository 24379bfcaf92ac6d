// The earlier matching path over the word tagger's words: a reduced tagged
// lattice with level markers for classifier matches and earlier levels,
// grammar and classifier candidates kept by the earlier selection rules.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "concepts/tx/tx.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_earlier.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_lattice.h"
#include "concepts/tx/tx_match_internal.h"
#include "concepts/tx/tx_result.h"
#include "concepts/tx/tx_select.h"
#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/hash_string.h"
#include "foundation/lset.h"
#include "foundation/stacks.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"
#include "fst/alp_int.h"
#include "fst/alph_kind_rows.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44_fso.h"
#include "grammar/fso_algorithms/match_aut_in_aut_fso.h"
#include "morphology/mrph_engine.h"
#include "morphology/wdic.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_engine.h"
#include "thesaurus/normalizer/normalizer.h"
#include "thesaurus/tlp/tlp_lattice.h"
#include "tokenize/classifier.h"
#include "tokenize/sent_info.h"

namespace {

constexpr uint32_t kNone = 100000000;
// What a classifier candidate weighs under priorities.
constexpr uint32_t kClassifierWeight = 10;

uint32_t cell(const dl_tab *t, uint32_t i) {
  if (t == nullptr || i >= t->size) return kNone;
  return static_cast<uint32_t>(t->cells[i]);
}

struct word_match {
  uint32_t first, last;
  std::string info;
};

// Every match of the classifier's entries in the "/"-joined word string.
std::vector<word_match> classifier_matches(char *flat, const classifier *cl, int32_t mode,
                                           tx_engine *engine) {
  std::vector<word_match> out;
  if (cl == nullptr) return out;
  dl_tab *spans = init_dl_tab(16), *bytes = init_dl_tab(16);
  d_string *texts = init_d_string(64);
  const int32_t n = match_pattern_with_string_classifier(spans, bytes, texts, flat, '/', cl, mode,
                                                         1, engine->classifier_engine);
  const char *info = get_buff_d_string(texts);
  for (int32_t k = 0; k < n; ++k) {
    out.push_back({cell(spans, 2 * k), cell(spans, 2 * k + 1), info});
    info += std::strlen(info) + 1;
  }
  free_dl_tab(spans);
  free_dl_tab(bytes);
  free_d_string(texts);
  return out;
}

std::vector<std::string> items_of(const std::string &info) {
  std::vector<std::string> out;
  size_t from = 0;
  while (true) {
    const size_t comma = info.find(',', from);
    out.push_back(info.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return out;
}

// A numbered item: its leading decimal number (0 without digits) and the
// text after the character that follows the number.
uint32_t numbered_item(const std::string &item, std::string *info) {
  uint64_t v = 0;
  size_t k = 0;
  while (k < item.size() && std::isdigit(static_cast<unsigned char>(item[k])) && v < kNone)
    v = v * 10 + static_cast<uint64_t>(item[k++] - '0');
  if (info != nullptr) *info = k + 1 <= item.size() ? item.substr(k + 1) : "";
  return v < kNone ? static_cast<uint32_t>(v) : kNone;
}

// A named item "name:rest": the pattern its name gives (none when unknown)
// and the rest.
uint32_t named_item(const std::string &item, const tx_data *data, std::string *info) {
  const size_t colon = item.find(':');
  const std::string name = item.substr(0, colon);
  if (info != nullptr) *info = colon == std::string::npos ? "" : item.substr(colon + 1);
  if (data->name_to_id == nullptr || name.empty()) return kNone;
  return get_info_hash_string(name.c_str(), data->name_to_id);
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string bytes_of(const d_string *text, int32_t first, int32_t last) {
  if (first < 0 || last < first || static_cast<uint32_t>(last) >= text->length) return "";
  return std::string(text->buffer + first, static_cast<size_t>(last - first + 1));
}

}  // namespace

uint32_t match_analyze_tx_old(tx_result *result, const char *text, tx_data *data,
                              const tx_context *context, tx_engine *engine) {
  clear_tx_result(result);
  if (text == nullptr) return 0;
  strcpy_d_string(result->text, text);
  // The path is the word tagger's: other pattern data get nothing more.
  wtagger *wt = data->wtagger;
  tokenizer_o *tk = wt != nullptr && wt->dic != nullptr ? wt->dic->tokenizer : nullptr;
  if (tk == nullptr) return 0;
  result->tokenizer = tk;
  sent_info *si = result->sentence;
  const uint32_t words = tokenize_to_sent_info(si, text, tk);
  result->sentence_filled = 1;
  result->word_count = static_cast<int32_t>(words);
  if (words == 0) return 0;
  if (context->tagging && engine->tag_alphabet == nullptr)
    engine->tag_alphabet = alp_int_to_alph_o(init_alp_int(1));

  // The label alphabet and the lattice, as the matching operation takes
  // them: a copy of the lexical syntax's word alphabet, else one of the
  // call's own.
  mrph_engine *m = engine->tag_engine != nullptr ? engine->tag_engine->mrph : nullptr;
  ALPH_O *base = data->lex_syntax != nullptr ? data->lex_syntax->getAlph(data->lex_syntax, 0) : nullptr;
  ALPH_O *labels = nullptr;
  FSOBJECT *lattice = nullptr;
  const bool pooled = base != nullptr && m != nullptr;
  if (pooled) {
    labels = get_alph_cp_mrph_engine(m, base);
    ALPH_O *bands[1] = {labels};
    lattice = get_fso_mrph_engine(m, 1, bands);
  } else {
    lattice = init_shape_at_l44(100, 1, nullptr);
    labels = create_string_alph();
    lattice->setAlph(lattice, 0, labels);
    if (labels->ref_count > 1) labels->rmO(labels, labels->owner_tag);
  }
  lattice->clear(lattice);
  if (lattice->getAlph(lattice, 0) != labels) lattice->setAlph(lattice, 0, labels);
  lattice->addState(lattice);

  // Words taken by the all-words matches come first in the result.
  if (context->allwords) {
    for (uint32_t i = 0; i < words; ++i) {
      const char *w = si_word(si, i);
      if (w == nullptr || !is_ascii_letter(w[0])) continue;
      if (data->stopwords != nullptr && get_info_static_hash_string(w, data->stopwords) != kNone)
        continue;
      add_match_tx_result(result, static_cast<int32_t>(i), static_cast<int32_t>(i), si_start(si, i),
                          si_end(si, i), kNone, w, nullptr, nullptr, data);
    }
  }

  word_tagger_lattice_tx(lattice, si, labels, data, context->tagging != 0, true, engine);
  dl_tab *state_words = init_dl_tab(64), *word_states = init_dl_tab(64), *work = init_dl_tab(64);
  const uint32_t sep = word_separator_tx(labels, data);
  if (sep != kNone && nbStates_fsobject(lattice) > 1) {
    lstack *stack = init_lstack(16);
    state_to_word_pos_fso_buff(state_words, word_states, lattice, sep, work, stack,
                               engine->dt_engine);
    free_lstack(stack);
    add_simple_words(lattice, word_states->cells, state_words, si);
  }
  d_string *flat = init_d_string(64);
  flat_from_sentence_tx(flat, nullptr, nullptr, si, text);
  for (const classifier *cl : {data->semantic_classifier, data->extra_classifier})
    match_w_semdic_and_add_to_fso(lattice, get_buff_d_string(flat), '/', cl,
                                  context->longest_match, word_states, nullptr, engine);

  // Classifier matches mark their patterns for the levels.
  const std::vector<word_match> numbered =
      classifier_matches(get_buff_d_string(flat), data->classifier, 0, engine);
  const std::vector<word_match> named =
      classifier_matches(get_buff_d_string(flat), data->precompiled_classifier, 0, engine);
  auto mark = [&](const word_match &wm, uint32_t p) {
    insert_level_marker(lattice, p, cell(word_states, wm.first), cell(word_states, wm.last + 1),
                        data);
  };
  for (const word_match &wm : numbered)
    for (const std::string &item : items_of(wm.info)) mark(wm, numbered_item(item, nullptr));
  for (const word_match &wm : named)
    for (const std::string &item : items_of(wm.info)) mark(wm, named_item(item, data, nullptr));

  // Grammar candidates of every level; all but the last level mark theirs.
  struct grammar_candidate {
    uint32_t start, end, pattern;
  };
  std::vector<grammar_candidate> grammar;
  dl_tab *pairs = init_dl_tab(64), *types = init_dl_tab(64);
  lset *configs = init_lset(100, 1000);
  p_engine *fso_pool = engine->tag_engine != nullptr ? engine->tag_engine->fso_pool : nullptr;
  for (uint32_t level = 0; data->level_fso != nullptr && level < data->nb_levels; ++level) {
    FSOBJECT *aut = data->level_fso[level];
    if (aut == nullptr) continue;
    clear_lset(configs);
    const int32_t n = match_aut_in_aut_fso_buff(pairs, types, lattice, aut, configs, fso_pool);
    for (int32_t k = 0; k < n; ++k) {
      const uint32_t start = cell(pairs, 2 * k), end = cell(pairs, 2 * k + 1);
      for (const uint32_t p : level_patterns_tx(data, level, cell(types, k))) {
        if (level + 1 < data->nb_levels) insert_level_marker(lattice, p, start, end, data);
        grammar.push_back({start, end, p});
      }
    }
  }
  free_lset(configs);
  free_dl_tab(pairs);
  free_dl_tab(types);

  // Selection over the grammar candidates, then the numbered and the
  // named classifier candidates, each of those weighing 10 and naming the
  // pattern its first item leads with.
  const uint32_t g = static_cast<uint32_t>(grammar.size());
  const uint32_t total = g + static_cast<uint32_t>(numbered.size() + named.size());
  std::vector<uint32_t> spans(2 * static_cast<size_t>(total)), weights(total), ids(total);
  auto classifier_at = [&](uint32_t i) -> const word_match & {
    return i - g < numbered.size() ? numbered[i - g] : named[i - g - numbered.size()];
  };
  for (uint32_t i = 0; i < total; ++i) {
    if (i < g) {
      const grammar_candidate &c = grammar[i];
      ids[i] = c.pattern;
      const bool prioritised = data->has_priorities && data->priorities != nullptr;
      weights[i] = prioritised ? static_cast<uint32_t>(std::max(0, data->priorities[c.pattern]))
                               : kClassifierWeight;
      spans[2 * i] = context->longest_match ? cell(state_words, c.start) : c.start;
      spans[2 * i + 1] = context->longest_match ? cell(state_words, c.end) : c.end;
    } else {
      const word_match &wm = classifier_at(i);
      const std::string first = items_of(wm.info).front();
      ids[i] = i - g < numbered.size() ? numbered_item(first, nullptr) : named_item(first, data, nullptr);
      if (ids[i] == kNone) ids[i] = 0;
      weights[i] = kClassifierWeight;
      spans[2 * i] = wm.first;
      spans[2 * i + 1] = wm.last + 1;
    }
  }
  std::vector<uint8_t> keep(total, 1);
  if (total > 0) {
    if (context->longest_match) {
      const uint32_t length = static_cast<uint32_t>(std::strlen(text));
      const uint32_t *w = context->use_priorities ? weights.data() : nullptr;
      if (context->nonoverlapping)
        nonoverlapping_matches_tx(keep.data(), spans.data(), w, total, length, engine);
      else
        longest_matches_tx(keep.data(), spans.data(), w, total, length);
    } else {
      prune_matches(keep.data(), spans.data(), g, total - g, ids.data(), ids.data() + g, context,
                    engine);
    }
  }

  // The kept grammar candidates with their analyses, then the classifier
  // candidates of more than one byte, one match per item.
  tx_parser parser{};
  parser.alph = labels;
  d_string *analysis = init_d_string(64);
  for (uint32_t i = 0; i < g; ++i) {
    if (!keep[i]) continue;
    const grammar_candidate &c = grammar[i];
    const uint32_t start = context->longest_match ? c.start : spans[2 * i];
    const uint32_t end = context->longest_match ? c.end : spans[2 * i + 1];
    const uint32_t fw = cell(state_words, start), ew = cell(state_words, end);
    if (fw >= words) continue;
    const uint32_t lw = ew == kNone || ew <= fw ? fw : std::min(ew - 1, words - 1);
    const int32_t fb = si_start(si, fw), lb = si_end(si, lw);
    const std::string matched = bytes_of(result->text, fb, lb);
    clear_d_string(analysis);
    if (context->show_analysis) {
      const uint32_t p = c.pattern;
      if (data->compiled != nullptr && data->compiled[p] && data->rtns != nullptr && data->rtns[p])
        grammar_analysis_tx(analysis, &parser, lattice, start, end, p, state_words, si, data, engine);
      else if (data->kinds != nullptr && data->kinds[p] == 4 && data->normalizers != nullptr &&
               data->normalizers[p] != nullptr)
        normalize_str_normalizer(analysis, matched.c_str(), data->normalizers[p], engine->tag_engine);
    }
    add_match_tx_result(result, static_cast<int32_t>(fw), static_cast<int32_t>(lw), fb, lb,
                        c.pattern, matched.c_str(), get_buff_d_string(analysis), nullptr, data);
  }
  release_parser_tx(&parser);
  for (uint32_t i = g; i < total; ++i) {
    if (!keep[i]) continue;
    const word_match &wm = classifier_at(i);
    const bool by_number = i - g < numbered.size();
    if (wm.first >= words || wm.last >= words) continue;
    const int32_t fb = si_start(si, wm.first), lb = si_end(si, wm.last);
    if (fb >= lb) continue;  // a single one-byte word gives no match
    const std::string matched = bytes_of(result->text, fb, lb);
    for (const std::string &item : items_of(wm.info)) {
      std::string info;
      const uint32_t p = by_number ? numbered_item(item, &info) : named_item(item, data, &info);
      if (p == kNone) continue;
      add_match_tx_result(result, static_cast<int32_t>(wm.first), static_cast<int32_t>(wm.last), fb,
                          lb, p, matched.c_str(), nullptr, info.c_str(), data);
    }
  }
  free_d_string(analysis);
  free_d_string(flat);
  free_dl_tab(state_words);
  free_dl_tab(word_states);
  free_dl_tab(work);
  if (pooled) {
    release_fso_mrph_engine(m, lattice);
    release_alph_cp_mrph_engine(m, labels);
  } else {
    rm_fsobject(lattice);
  }
  return 0;
}
