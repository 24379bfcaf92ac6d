// Fact extraction over a text, the history pass and tagging.
#include "thesaurus/lei/lei_extract.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "concepts/tx/concepts.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "morphology/compound.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_run.h"
#include "morphology/u_htagger.h"
#include "thesaurus/lei/best_path_tei.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_context.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/lei_history.h"
#include "thesaurus/lei/lei_morpho.h"
#include "thesaurus/lei/lei_result.h"
#include "thesaurus/lei/lei_tagging.h"
#include "thesaurus/lei/lei_tagging_rules.h"
#include "thesaurus/lei/ssem_db.h"
#include "thesaurus/lei/tei.h"
#include "thesaurus/lei/tei_history.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/sent_info.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t kNone = 100000000;
constexpr uint32_t kUtf8 = 85;

lei *member_of(const lei *o, uint32_t i) {
  if (o == nullptr || o->set == nullptr || i >= o->set->nb_members) return nullptr;
  return static_cast<lei *>(get_at_dp_tab(o->set->members, i));
}

// The member that tags a set's sentences; an object without a set tags its
// own.
lei *tagging_member(lei *o) { return o->set != nullptr ? member_of(o, 0) : o; }

uint32_t add_labelled_concept_item(tei *graph, uint32_t label, uint32_t first, uint32_t last) {
  tei_item *it = get_new_item_tei(graph);
  if (it == nullptr) return kNone;
  it->kind = ITEM_CONCEPT;
  it->label = label;
  it->weight = 1;
  set_fixed_range_tei_item(it, first, last + 1);
  return add_item_tei(graph, it);
}

uint32_t add_concept_item(tei *graph, const char *name, uint32_t first, uint32_t last) {
  tei_item *it = get_new_item_tei(graph);
  if (it == nullptr) return kNone;
  it->kind = ITEM_CONCEPT;
  it->label = inAddString_alph_o(graph->alph, name);
  it->weight = 1;
  set_fixed_range_tei_item(it, first, last + 1);
  return add_item_tei(graph, it);
}

// extract_lei's text, begun and ended on every way out.
struct text_scope {
  lei_engine *engine;
  explicit text_scope(lei_engine *e) : engine(e) { begin_text_lei_engine(e); }
  ~text_scope() { end_text_lei_engine(engine); }
  text_scope(const text_scope &) = delete;
  text_scope &operator=(const text_scope &) = delete;
};

void concepts_and_rules(tei *graph, lei *o, lei_context *context, lei_engine *engine) {
  if (o->set == nullptr) {
    if (o->concept_defs != nullptr) apply_concepts_lei(graph, o, context, engine);
    if (o->light != nullptr) apply_light_concepts_lei(graph, o, context, engine);
    apply_fso_rules_lei(graph, o, 0, engine);
    return;
  }
  const uint32_t n = o->set->nb_members;
  for (uint32_t i = 0; i < n; ++i) {
    lei *m = member_of(o, i);
    if (m == nullptr) continue;
    if (m->concept_defs != nullptr) apply_concepts_lei(graph, m, context, engine);
    if (m->light != nullptr) apply_light_concepts_lei(graph, m, context, engine);
  }
  for (uint32_t i = 0; i < n; ++i)
    if (lei *m = member_of(o, i)) apply_fso_rules_lei(graph, m, i, engine);
}

// Words, roots and tags of the sentence: the tagger's when the tagging
// member has one, else the dictionary's analyses.
void words_into_graph(tei *graph, lei *o, lei_engine *engine) {
  lei *m = tagging_member(o);
  if (m == nullptr) return;
  if (has_taggger_lei(m) != 0)
    tagging_lei(graph, m, engine);
  else
    morpho_lei(graph, m, engine);
}

struct fact_entry {
  uint32_t id, start, end, priority;
};

// flush_relations_tei's lists, kept from one sentence with facts to the
// next of the thread rather than made and freed each time.
struct flush_scratch {
  std::vector<fact_entry> facts, kept;
  dl_tab *rels = init_dl_tab(16);
  flush_scratch() = default;
  flush_scratch(const flush_scratch &) = delete;
  flush_scratch &operator=(const flush_scratch &) = delete;
  ~flush_scratch() { free_dl_tab(rels); }
};

constexpr int32_t kWalkSentences = -2;

// A character-set tokenizer of a byte table never marks a sentence end, so
// its sentence walk cuts only at the length limit: a text shorter than the
// limit is one sentence, from its first byte to its last word byte. That
// end (inclusive), -1 for a text without a word byte, or kWalkSentences
// when the walk itself must cut (another tokenizer, a longer text).
int32_t short_text_sentence_end(const char *text, size_t n, const sentence_tkzo *stk) {
  const tokenizer_o *tk = stk->tkzo;
  if (tk == nullptr || stk->patterns != nullptr || tk->kind != TKZ_KIND_CHARSET ||
      tk->first_token != first_tokenO_charset_tkize || tk->next_token != next_tokenO_charset_tkize)
    return kWalkSentences;
  const auto *rec = static_cast<const charset_tkize *>(tk->impl);
  if (rec == nullptr || rec->table == nullptr || rec->utf8_next != nullptr) return kWalkSentences;
  if (n > static_cast<size_t>(SENTENCE_LIMIT)) return kWalkSentences;
  for (size_t i = n; i-- > 0;) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (u >= 0x80 || rec->table[u] != 0) return static_cast<int32_t>(i);
  }
  return -1;
}

// Each sentence of the text in turn on the graph (its string the
// sentence's, its offset the sentence's start), then `at_sentence`.
template <typename F>
void each_sentence(tei *g, const char *all, int32_t short_end, sentence_tkzo *stk, lei_engine *engine, F at_sentence) {
  if (short_end != kWalkSentences && g->stoken != nullptr) {
    if (short_end < 0) return;
    // The sentence the walk would give: the text up to its last word.
    sentence_token *s = g->stoken;
    s->start = 0;
    s->end = short_end;
    const auto n = static_cast<uint64_t>(short_end) + 1;
    if (all == g->current->buffer && n == g->current->length) {
      // The sentence is the whole text (most end on a word byte): it is
      // read where the graph holds it, not copied.
      g->token_source = 0;
      g->sentence_offset = 0;
      at_sentence();
      return;
    }
    if (n + 2 <= s->text->capacity) {
      std::memcpy(s->text->buffer, all, n);
      s->text->buffer[n] = 0;
      s->text->length = n;
    } else {
      ncpy_d_string(s->text, all, n);
    }
    g->sentence_offset = 0;
    at_sentence();
    return;
  }
  for (sentence_token *t = first_token_sentence_tkzo(g->stoken, all, stk, engine->ltk); t != nullptr;
       t = next_token_sentence_tkzo(g->stoken, all, stk, engine->ltk)) {
    g->sentence_offset = static_cast<uint32_t>(t->start);
    at_sentence();
  }
}

}  // namespace

void morpho_lei(tei *graph, lei *o, lei_engine *engine) {
  sync_tei_lei(graph, o, engine);
  tokenizer_o *tk = get_tkzo_lei(o);
  if (tk == nullptr) return;
  tokenize_tei(graph, tk);
  const uint32_t n = graph->nb_words;
  if (n == 0 || o->dictionary == nullptr) return;
  uint32_t x = n + 1;
  d_string *parts = init_d_string(64), *analyses = init_d_string(256);
  for (uint32_t j = 0; j < n; ++j) {
    int32_t s = 0, e = 0;
    const char *word = nullptr;
    if (get_word_info_tei(&s, &e, &word, j, graph) == 0 || word == nullptr) continue;
    clear_d_string(analyses);
    if (analyze_gcompound_mdic(parts, analyses, word, o->dictionary, engine != nullptr ? engine->mrph : nullptr, 1) != 1)
      continue;
    add_word_analyses_tei(graph, j, analyses->buffer, &x);
  }
  free_d_string(parts);
  free_d_string(analyses);
}

void tagging_lei(tei *graph, lei *o, lei_engine *engine) {
  sync_tei_lei(graph, o, engine);
  lei *m = tagging_member(o);
  if (m == nullptr) return;
  std::vector<std::pair<std::string, std::string>> words;  // root, tag
  if (hntagger *tagger = get_hntagger_lei(m)) {
    tokenizer_o *tk = get_tkzo_lei(m);
    if (tk == nullptr) return;
    tokenize_tei(graph, tk);
    if (graph->nb_words == 0) return;
    hntagger_result *r = get_hntagger_result_lei_engine(engine, tagger);
    r->tokenizer = tk;
    tag_string_hntagger(r, get_current_string_tei(graph), tagger, engine->hn_engine, tk, nullptr);
    for (uint32_t i = 0; i < r->nb_words && i < graph->nb_words; ++i) {
      const char *root = get_root_hntagger_result(r, i), *tag = get_tagname_hntagger_result(r, i);
      words.emplace_back(root != nullptr ? root : "", tag != nullptr ? tag : "");
    }
  } else if (u_htagger *ut = get_uhtagger_lei(m)) {
    utokenize_tei(graph, get_utkzo_lei(m), ut->map, kUtf8);
    u_htagger_result *r = get_uhtagger_result_lei_engine(engine, ut);
    tag_string_u_htagger(r, get_current_string_tei(graph), static_cast<int32_t>(kUtf8), ut, engine->uh_engine, nullptr);
    // The tagger's words and the tokenizer's pair from the first, as many
    // as both have: a tagger word beyond the graph's has no item.
    const auto n = static_cast<uint32_t>(std::max(0, nb_words_u_htagger_result(r)));
    for (uint32_t i = 0; i < n && i < graph->nb_words; ++i) {
      const char *word = get_word_u_htagger_result(r, static_cast<int32_t>(i));
      const char *tag = get_tagname_u_htagger_result(r, static_cast<int32_t>(i));
      words.emplace_back(word != nullptr ? word : "", tag != nullptr ? tag : "");
    }
  } else {
    return;
  }
  uint32_t x = graph->nb_words + 1;
  for (uint32_t i = 0; i < words.size(); ++i) add_word_tag_tei(graph, i, words[i].first.c_str(), words[i].second.c_str(), &x);
}

void tag_lei(tei *graph, lei *o, lei_engine *engine) {
  morpho_lei(graph, o, engine);
  if (get_trace_lei() != 0) display_tei_std(graph);
  apply_lei(graph, o, engine);
  best_path_tei(graph, engine);
  dl_tab *rels = init_dl_tab(16), *ends = init_dl_tab(16);
  for (uint32_t i = 0; i < graph->nb_words; ++i) {
    // A word the path gives no tag keeps none: the cells still hold the
    // previous text's labels, numbered in that text's alphabet.
    set_at_dl_tab(graph->tag_label, i, static_cast<int32_t>(TEI_NONE));
    set_at_dl_tab(graph->root_label, i, static_cast<int32_t>(TEI_NONE));
    const auto word = static_cast<uint32_t>(get_at_dl_tab(graph->word_to_item, i));
    const uint32_t n = get_rel_start_at_tei(rels, word, graph);
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t s = 0, t = 0;
      int32_t type = 0;
      get_rel_info_tei(&s, &t, &type, static_cast<uint32_t>(get_at_dl_tab(rels, k)), graph);
      const tei_item *tag = get_item_tei(graph, t);
      if (type != POS || tag == nullptr || tag->enabled == 0) continue;
      set_at_dl_tab(graph->tag_label, i, static_cast<int32_t>(tag->label));
      const uint32_t m = get_rel_end_at_tei(ends, t, graph);
      for (uint32_t q = 0; q < m; ++q) {
        uint32_t rs = 0, rt = 0;
        int32_t rtype = 0;
        get_rel_info_tei(&rs, &rt, &rtype, static_cast<uint32_t>(get_at_dl_tab(ends, q)), graph);
        if (rtype != ROOT_POS) continue;
        if (const tei_item *root = get_item_tei(graph, rs)) set_at_dl_tab(graph->root_label, i, static_cast<int32_t>(root->label));
        break;
      }
      break;
    }
  }
  free_dl_tab(rels);
  free_dl_tab(ends);
  graph->tagged = 1;
}

void apply_concepts_lei(tei *graph, lei *o, lei_context *context, lei_engine *engine) {
  if (o->concept_defs == nullptr || engine == nullptr) return;
  concepts_context *options = context != nullptr ? context->concept_options : nullptr;
  if (options != nullptr && get_uhtagger_lei(o) != nullptr) set_encoding_concepts_context(options, "utf8");
  extract_concepts(engine->c_result, get_current_string_tei(graph), o->concept_defs, options, engine->c_engine);
  d_string *name = init_d_string(32);
  for (uint32_t i = 0; i < nb_concepts_result(engine->c_result); ++i) {
    uint32_t b = 0, e = 0;
    get_type_concepts_result(name, i, o->concept_defs, engine->c_result);
    if (get_word_pos_concepts_result(&b, &e, i, engine->c_result) == 0) continue;
    add_concept_item(graph, name->buffer, b, e);
  }
  free_d_string(name);
}

void apply_light_concepts_lei(tei *graph, lei *o, lei_context *, lei_engine *engine) {
  if (o->light == nullptr || engine == nullptr) return;
  light_concepts_results *r = engine->lc_results;
  // The graph's words serve when the light concepts would cut the sentence
  // alike; else they tokenise it themselves.
  tokenizer_o *cut = graph->unicode == 0 ? graph->tokenizer : nullptr;
  if (cut != nullptr && graph->si != nullptr && graph->si->nb_words == graph->nb_words &&
      light_cut_shared_lei_engine(engine, o, cut) != 0)
    extract_light_concepts_words(r, get_current_string_tei(graph), graph->si, o->light, engine->lc_engine, 0);
  else
    extract_light_concepts(r, get_current_string_tei(graph), o->light, engine->lc_engine, 0);
  for (int32_t i = 0; i < r->nb_matches; ++i) {
    const auto u = static_cast<uint32_t>(i);
    const char *name = get_match_name_light_concepts_results(r, i, o->light);
    // Each concept's label is looked up once a text, by its number.
    const uint32_t label = light_label_lei_engine(engine, graph, o->light, static_cast<uint32_t>(get_at_dl_tab(r->concepts, u)),
                                                  name != nullptr ? name : "");
    add_labelled_concept_item(graph, label, static_cast<uint32_t>(get_at_dl_tab(r->word_starts, u)),
                              static_cast<uint32_t>(get_at_dl_tab(r->word_ends, u)));
  }
}

void flush_relations_tei(lei_result *result, tei *graph, lei *o, lei_context *context, lei_engine *engine) {
  // Most sentences give no fact: their items need no walk.
  if (graph->nb_fact_items == 0) return;
  thread_local flush_scratch scratch;
  std::vector<fact_entry> &facts = scratch.facts;
  facts.clear();
  for (uint32_t i = 0; i < graph->nb_items; ++i) {
    const tei_item *it = get_item_tei(graph, i);
    if (it == nullptr || it->kind != ITEM_FACT || it->range == nullptr) continue;
    const ssem_db *db = get_ssemdb_lei(o, it->rule_set);
    const uint32_t priority = db != nullptr ? get_predicate_priority_ssem_db(db, it->predicate_id) : 0;
    facts.push_back({i, it->range->start, it->range->end, priority == kNone ? 0 : priority});
  }
  if (facts.empty()) return;
  // Ties in the order the items came, as a stable sort leaves them; the
  // item ids are that order and unique, and a plain sort needs no buffer.
  std::sort(facts.begin(), facts.end(), [](const fact_entry &a, const fact_entry &b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end > b.end;
    if (a.priority != b.priority) return a.priority > b.priority;
    return a.id < b.id;
  });
  // A fact is kept when it starts where the last kept fact ends or later:
  // one that overlaps a kept fact stays out even when the fact just before
  // it (left out itself) ended earlier.
  std::vector<fact_entry> &kept = scratch.kept;
  kept.assign(1, facts.front());
  for (size_t k = 1; k < facts.size(); ++k)
    if (kept.back().end <= facts[k].start) kept.push_back(facts[k]);
  const uint32_t w = graph->word_base;
  dl_tab *rels = scratch.rels;
  if (rels == nullptr) return;
  for (const fact_entry &e : kept) {
    const tei_item *it = get_item_tei(graph, e.id);
    const uint32_t f = add_fact_lei_result(result, it->predicate_id, it->rule_set, w + e.start,
                                           e.end == 0 ? w : w + e.end - 1, o, graph);
    const uint32_t n = get_rel_start_at_tei(rels, e.id, graph);
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t s = 0, t = 0;
      int32_t type = 0;
      get_rel_info_tei(&s, &t, &type, static_cast<uint32_t>(get_at_dl_tab(rels, k)), graph);
      const tei_item *a = get_item_tei(graph, t);
      if (type != FACT_DEP || a == nullptr || a->range == nullptr) continue;
      add_fact_arg_lei_result(result, f, a->argument, w + a->range->start,
                              a->range->end == 0 ? w : w + a->range->end - 1, nullptr, o, graph);
    }
    fill_default_concepts_lei_result(result, f, o, context, engine);
  }
}

int32_t extract_insent_lei(lei_result *result, tei *graph, lei *o, lei_context *context, lei_engine *engine) {
  clear_tei(graph);
  // A plain object's words take its alphabet as they come in; a set's
  // graph takes the set's first.
  if (o->set != nullptr) sync_tei_lei(graph, o, engine);
  words_into_graph(graph, o, engine);
  if (graph->nb_words > 0 && !(o->set != nullptr && o->set->nb_members == 0)) {
    concepts_and_rules(graph, o, context, engine);
    // Asked here as well: most sentences have no fact, and the call alone
    // costs more than the question.
    if (graph->nb_fact_items != 0) flush_relations_tei(result, graph, o, context, engine);
  }
  return 1;
}

void extract_lei(lei_result *result, const char *text, lei *o, lei_context *context, lei_engine *engine) {
  clear_lei_result(result);
  if (text == nullptr || text[0] == '\0' || o == nullptr || engine == nullptr) return;
  const text_scope scope(engine);
  tei *g = engine->graph;
  sentence_tkzo *stk = get_sentence_tokenizer_lei(o);
  if ((context != nullptr && context->one_sentence != 0) || stk == nullptr) {
    // extract_insent_lei empties the graph first thing.
    copy_string_tei(g, text);
    g->sentence_offset = 0;
    extract_insent_lei(result, g, o, context, engine);
    end_text_alph_lei_engine(engine, g, o);
    return;
  }
  // Each sentence empties the graph first; a text without any has it
  // emptied below. Nothing in between reads it.
  copy_string_tei(g, text);
  bool emptied = false;
  if (g->stoken == nullptr) g->stoken = get_token_sentence_tkzo(stk);
  g->token_source = 1;
  const char *all = g->current->buffer;
  const bool history = context != nullptr && context->history != 0 && o->history != nullptr && g->history != nullptr;
  if (history) clear_tei_history(g->history);
  // Mentions come from concept items alone, which only concepts give.
  const int32_t short_end = short_text_sentence_end(all, g->current->length, stk);
  if (history && o->concept_defs != nullptr)
    each_sentence(g, all, short_end, stk, engine, [&] {
      emptied = true;
      extract_history_concepts_lei(g->history, g, o, context, engine);
      g->word_base += g->nb_words;
    });
  // Without a mention (most texts) the fusions have nothing to do.
  const auto mentions = [&] {
    return g->history != nullptr && g->history->person != nullptr && g->history->person->nb_mentions != 0;
  };
  if (mentions()) fusion_tei_history(g->history, o, engine);
  g->word_base = 0;
  each_sentence(g, all, short_end, stk, engine, [&] {
    emptied = true;
    extract_insent_lei(result, g, o, context, engine);
    g->word_base += g->nb_words;
  });
  if (!emptied) clear_tei(g);
  if (mentions()) fusion_on_results_tei_history(result, g->history, o, context, engine);
  end_text_alph_lei_engine(engine, g, o);
}

int32_t extract_history_concepts_lei(tei_history *h, tei *graph, lei *o, lei_context *context, lei_engine *engine) {
  clear_tei(graph);
  words_into_graph(graph, o, engine);
  if (graph->nb_words == 0) return 1;
  if (o->concept_defs != nullptr) apply_concepts_lei(graph, o, context, engine);
  d_string *name = init_d_string(32), *text = init_d_string(64);
  const uint32_t items = graph->nb_items;
  for (uint32_t i = 0; i < items; ++i) {
    const tei_item *it = get_item_tei(graph, i);
    if (it == nullptr || it->kind != ITEM_CONCEPT || it->range == nullptr || graph->alph == nullptr) continue;
    getDString_alph_o(graph->alph, name, it->label);
    if (is_history_concept_lei_context(name->buffer, context) == 0) continue;
    const uint32_t start = graph->word_base + it->range->start;
    const uint32_t end = graph->word_base + (it->range->end == 0 ? 0 : it->range->end - 1);
    get_string_atpos_tei(text, static_cast<uint32_t>(get_word_start_tei(start, graph)),
                         static_cast<uint32_t>(get_word_end_tei(end, graph)), graph);
    add_concept_occurrence_tei_history(h, name->buffer, start, end, text->buffer, o, context, engine);
  }
  free_d_string(name);
  free_d_string(text);
  return 1;
}

void add_concept_occurrence_tei_history(tei_history *h, const char *name, uint32_t start, uint32_t end,
                                        const char *text, lei *o, lei_context *context, lei_engine *engine) {
  if (h == nullptr || o == nullptr || o->history == nullptr) return;
  if (o->history->person != nullptr && is_input_concept_lei_nh_history(name) != 0)
    add_concept_tei_nh_history(h->person, name, start, end, text, o, context, engine);
  if (o->history->generic != nullptr && std::string(name) == "COMP")
    add_concept_tei_gen_history(h->generic, name, start, end, text, o, context, engine);
}

int32_t add_concept_tei_nh_history(tei_nh_history *nh, const char *name, uint32_t start, uint32_t end,
                                   const char *text, lei *o, lei_context *context, lei_engine *engine) {
  if (nh == nullptr) return 1;
  const std::string n = name != nullptr ? name : "";
  const std::string t = text != nullptr ? text : "";
  if (n == "PRO" || t == "he" || t == "He" || t == "she" || t == "She") {
    add_elt_tei_nh_history(nh, start, end, text, 1, nullptr, nullptr, o);
    return 1;
  }
  if (n != "NHUM" && n != "PERSON" && n != "MYNHUM") return 1;
  if (engine == nullptr || engine->scratch == nullptr || engine->result == nullptr || engine->history_graph == nullptr)
    return 1;
  // The scratch record borrows the object's parts for the mention's own
  // extraction; it holds none of them.
  lei *s = engine->scratch;
  s->rule_alph = get_alph_lei(o);
  s->concept_defs = o->concept_defs;
  s->np_tagger = get_hntagger_lei(o);
  s->tokenizer = get_tkzo_lei(o);
  s->db = o->db;
  s->fst_rules = o->history != nullptr && o->history->person != nullptr ? o->history->person->rules : nullptr;
  clear_lei_result(engine->result);
  set_string_tei(engine->history_graph, text);
  extract_insent_lei(engine->result, engine->history_graph, s, context != nullptr ? context->nested : nullptr, engine);
  release_tei(engine->history_graph, engine);
  s->rule_alph = nullptr;
  s->concept_defs = nullptr;
  s->np_tagger = nullptr;
  s->tokenizer = nullptr;
  s->db = nullptr;
  s->fst_rules = nullptr;
  if (get_nb_facts_lei_result(engine->result) == 0) return 1;
  d_string *concept_name = init_d_string(16), *first = init_d_string(16), *last = init_d_string(16);
  const uint32_t args = get_fact_nb_args_lei_result(0, engine->result, nullptr);
  const bool has_first = args > 1 && get_fact_arg_db_lei_result(concept_name, first, 0, 1, engine->result, o->db) != 0;
  const bool has_last = args > 3 && get_fact_arg_db_lei_result(concept_name, last, 0, 3, engine->result, o->db) != 0;
  add_elt_tei_nh_history(nh, start, end, text, 0, has_first ? first->buffer : nullptr, has_last ? last->buffer : nullptr, o);
  free_d_string(concept_name);
  free_d_string(first);
  free_d_string(last);
  return 1;
}
