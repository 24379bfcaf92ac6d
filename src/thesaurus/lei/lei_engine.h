// The fact-extraction engine `lei_engine`: everything one thread's
// extraction works in (two item graphs, match tables, tagger, concept and
// light-concept engines and results, scratch pools, the rule matchers'
// search tree and stack), made once and reused from call to call.
#pragma once

#include <cstdint>

struct tei;
struct lei;
struct rule_matches_lei;
struct lei_fs_matches;
struct mrph_engine;
struct hntagger;
struct hntagger_engine;
struct hntagger_result;
struct ltk_engine;
struct u_htagger;
struct u_htagger_engine;
struct u_htagger_result;
struct dt_engine;
struct classifier_engine;
struct hash_long;
struct dt_ntree;
struct lstack;
struct concepts_engine;
struct concepts_result;
struct light_concepts_engine;
struct light_concepts_results;
struct lei_result;
struct dl_tab;
struct tokenizer_o;
struct lei_light_cuts;
struct lei_light_labels;
struct ALPH_O;
struct light_concepts;

struct lei_engine {
  int32_t ref_count;
  int32_t owner_tag;
  tei *graph;
  rule_matches_lei *rule_matches;  // none until the tagging rules fill their hook
  lei_fs_matches *fs_matches;
  mrph_engine *mrph;
  hntagger_engine *hn_engine;
  hntagger_result *hn_result;  // made on first use
  ltk_engine *ltk;
  u_htagger_engine *uh_engine;
  u_htagger_result *uh_result;  // made on first use
  dt_engine *dt;
  classifier_engine *cl_engine;
  hash_long *hash;
  dt_ntree *tree;
  lstack *stack;
  concepts_engine *c_engine;
  concepts_result *c_result;
  light_concepts_engine *lc_engine;
  light_concepts_results *lc_results;
  lei_result *result;  // none until the results fill their hook
  tei *history_graph;
  lei *scratch;
  // The rule matchers' search nodes, eight cells a node (graph state, rule
  // state, depth, parent node, item id, output label, argument marker,
  // argument weight): a plain table rather than named tree nodes, so that a
  // search allocates nothing once it has grown.
  dl_tab *search_nodes;
  // Per copy of the morphology engine's, the serial of the object it was
  // made for (two cells, low half first); made on first use.
  dl_tab *alph_cp_serials;
  // Per object serial, light concepts and graph tokenizer seen, whether the
  // light concepts' tokenizer cuts as the graph's does; made on first use.
  lei_light_cuts *light_cuts;
  // Per light concepts, each concept number's label in the graph's alphabet
  // copy, kept for the text extract_lei is on; made on first use.
  lei_light_labels *light_labels;
  // The graph's alphabet copy between two texts of extract_lei, kept for the
  // next text of the same object already emptied of its additions (none
  // when the graph holds none kept); and the copy the graph took for the
  // current text, with the object serial and alphabet it was made for.
  ALPH_O *kept_alph;
  ALPH_O *text_alph;
  uint64_t text_alph_serial;
  const ALPH_O *text_alph_source;
};

// All parts made; reference count 0.
lei_engine *init_lei_engine();
// For the owner only: drops a reference while more than one remains; at the
// last hands both graphs' alphabets back, releases every part (the graphs
// with the given object) and frees the engine.
void rm_lei_engine(lei_engine *engine, lei *object, int32_t owner);
// The engine's tagger result, made for the tagger on the first call.
hntagger_result *get_hntagger_result_lei_engine(lei_engine *engine, hntagger *tagger);
u_htagger_result *get_uhtagger_result_lei_engine(lei_engine *engine, u_htagger *tagger);
// 1 when the object's light concepts cut texts as `tokenizer` does
// (same_cut_light_concepts), so that they may read the graph's words; the
// answer is kept for the object's serial and both tokenizers' addresses.
int32_t light_cut_shared_lei_engine(lei_engine *engine, lei *object, tokenizer_o *tokenizer);
// The graph's alphabet at the end of a text of extract_lei: a copy the
// graph took for that text's object (through sync_tei_lei) stays installed, emptied of the text's
// additions as the copy pool would empty it, for the next text; anything
// else is released (release_tei). sync_tei_lei releases a kept copy that
// another object (or another alphabet at the object's address) meets.
void end_text_alph_lei_engine(lei_engine *engine, tei *graph, const lei *object);
// A text's extraction begins and ends: light-concept labels kept for one
// text serve no other, nor any call outside one.
void begin_text_lei_engine(lei_engine *engine);
void end_text_lei_engine(lei_engine *engine);
// The label of light concept number `number` of lc (named `name`) in the
// graph's alphabet: inAddString_alph_o of the name, asked once a text for
// the engine's own graph while a text's extraction runs.
uint32_t light_label_lei_engine(lei_engine *engine, tei *graph, const light_concepts *lc, uint32_t number,
                                const char *name);
