// Morphology and tags into the item graph.
#include "thesaurus/lei/lei_morpho.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "thesaurus/lei/tei.h"

namespace {

constexpr uint32_t kNone = 100000000;

const tei_item *word_item(const tei *graph, uint32_t j) {
  if (j >= graph->nb_words) return nullptr;
  return get_item_tei(graph, static_cast<uint32_t>(get_at_dl_tab(graph->word_to_item, j)));
}

// An item of the word's range and the label; its id.
uint32_t add_over_word(tei *graph, const tei_item *word, uint32_t label) {
  tei_item *it = get_new_item_tei(graph);
  if (it == nullptr) return kNone;
  it->kind = ITEM_TOKEN;
  it->label = label;
  it->weight = 1;
  set_fixed_range_tei_item(it, word->range->start, word->range->end);
  cp_range_tei_item_range(it->range, word->range);
  return add_item_tei(graph, it);
}

// a -> x ("#wp") and x -> x+1 (the word item); x + 1, the tags' start.
uint32_t add_side_path(tei *graph, const tei_item *word, uint32_t *next_state) {
  const uint32_t x = *next_state;
  add_trans_for_item_fso(graph, word->range->start, kNone, x, inAddString_alph_o(graph->alph, "#wp"));
  add_trans_for_item_fso(graph, x, word->id, x + 1, 0);
  *next_state = x + 2;
  return x + 1;
}

}  // namespace

uint32_t add_word_analyses_tei(tei *graph, uint32_t j, const char *analysis, uint32_t *next_state) {
  const tei_item *word = word_item(graph, j);
  if (word == nullptr || word->range == nullptr || graph->alph == nullptr || analysis == nullptr) return 0;
  const uint32_t b = word->range->end;
  const uint32_t word_id = word->id;
  std::vector<uint32_t> labels, tags;
  uint32_t root = kNone, h = kNone;
  const char *p = analysis;
  bool first = true;
  while (true) {
    const char *q = p;
    while (*q != '\0' && *q != ':') ++q;
    const uint32_t r = inAddString_alph_o(graph->alph, ("r_" + std::string(p, q)).c_str());
    if (std::find(labels.begin(), labels.end(), r) == labels.end()) {
      labels.push_back(r);
      root = add_over_word(graph, word, r);
      add_rel_tei(graph, ROOT, word_id, root);
    }
    if (first) {
      h = add_side_path(graph, word, next_state);
      first = false;
    }
    if (*q == '\0') break;
    const char *t0 = q + 1;
    const char *t1 = t0;
    while (*t1 != '\0' && *t1 != ',') ++t1;
    const uint32_t t = inAddString_alph_o(graph->alph, (":" + std::string(t0, t1)).c_str());
    p = *t1 == ',' ? t1 + 1 : t1;
    if (std::find(labels.begin(), labels.end(), t) == labels.end()) {
      labels.push_back(t);
      const uint32_t v = add_over_word(graph, word, t);
      add_trans_for_item_fso(graph, h, v, b, 0);
      add_rel_tei(graph, POS, word_id, v);
      add_rel_tei(graph, ROOT_POS, root, v);
      for (uint32_t k : tags) add_rel_tei(graph, POS_EXCL, v, k);
      tags.push_back(v);
    }
    if (*t1 == '\0') break;
  }
  return static_cast<uint32_t>(tags.size());
}

void add_word_tag_tei(tei *graph, uint32_t i, const char *root, const char *tag, uint32_t *next_state) {
  const tei_item *word = word_item(graph, i);
  if (word == nullptr || word->range == nullptr || graph->alph == nullptr) return;
  const uint32_t word_id = word->id;
  const uint32_t b = word->range->end;
  const char *r = root != nullptr ? root : "";
  const char *colon = r;
  while (*colon != '\0' && *colon != ':') ++colon;
  const uint32_t root_id =
      add_over_word(graph, word, inAddString_alph_o(graph->alph, ("r_" + std::string(r, colon)).c_str()));
  add_rel_tei(graph, ROOT, word_id, root_id);
  const uint32_t h = add_side_path(graph, word, next_state);
  const uint32_t v =
      add_over_word(graph, word, inAddString_alph_o(graph->alph, (":" + std::string(tag != nullptr ? tag : "")).c_str()));
  add_trans_for_item_fso(graph, h, v, b, 0);
  add_rel_tei(graph, POS, word_id, v);
  add_rel_tei(graph, ROOT_POS, root_id, v);
}
