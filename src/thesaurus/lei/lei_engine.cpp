// The fact-extraction engine's lifetime.
#include "thesaurus/lei/lei_engine.h"

#include <vector>

#include "concepts/tx/concepts.h"
#include "foundation/dt_engine.h"
#include "fst/alph_o.h"
#include "fst/alph_set.h"
#include "foundation/dt_ntree.h"
#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"
#include "morphology/hntagger_run.h"
#include "morphology/mrph_engine.h"
#include "morphology/u_htagger.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/lei_hooks.h"
#include "thesaurus/lei/tei.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "tokenize/classifier.h"
#include "tokenize/ltk_engine.h"

// A handful of entries: one per member of a set object at most.
struct lei_light_cuts {
  struct entry {
    uint64_t serial;
    const light_concepts *light;
    const tokenizer_o *own, *graph;
    int32_t same;
  };
  std::vector<entry> seen;
  // A copy of the entry that answered last: texts of one object in a row
  // ask the same question.
  entry last{};
  bool has_last = false;
};

// Labels per light concepts; a label counts only for the text serial it
// was made in, so a new text needs no clearing.
struct lei_light_labels {
  struct entry {
    const light_concepts *light;
    const ALPH_O *alph;
    std::vector<uint32_t> label;
    std::vector<uint64_t> made;
  };
  std::vector<entry> kept;
  uint64_t text = 0;
  bool active = false;
};

namespace {
template <typename T> T *referenced(T *part) {
  if (part != nullptr) part->ref_count = 1;
  return part;
}
}  // namespace

lei_engine *init_lei_engine() {
  auto *e = static_cast<lei_engine *>(kx_alloc0(sizeof(lei_engine)));
  if (e == nullptr) return nullptr;
  e->graph = referenced(init_tei());
  if (lei_hook_table.init_rule_matches != nullptr) e->rule_matches = lei_hook_table.init_rule_matches();
  e->fs_matches = referenced(init_lei_fs_matches());
  e->mrph = referenced(init_mrph_engine());
  e->hn_engine = init_hntagger_engine();
  e->ltk = init_ltk_engine();
  e->uh_engine = init_u_htagger_engine();
  e->dt = init_dt_engine();
  e->cl_engine = init_classifier_engine();
  e->hash = init_hash_long(1000);
  e->tree = init_dt_ntree();
  e->stack = init_lstack(200);
  e->c_engine = init_concepts_engine();
  e->c_result = init_concepts_result(nullptr);
  e->lc_engine = init_light_concepts_engine();
  e->lc_results = init_light_concepts_results();
  // The graph labels matches by their concept numbers.
  if (e->lc_results != nullptr) e->lc_results->numbers_only = 1;
  if (lei_hook_table.init_result != nullptr) e->result = lei_hook_table.init_result();
  e->history_graph = referenced(init_tei());
  e->scratch = init_lei();
  e->search_nodes = init_dl_tab(1600);
  return e;
}

namespace {
void rm_graph(tei *graph, lei *object, lei_engine *e) {
  if (graph == nullptr) return;
  release_alph_tei(graph, e);
  graph->ref_count = 0;
  rm_tei(graph, object, graph->owner_tag);
}
}  // namespace

void rm_lei_engine(lei_engine *e, lei *object, int32_t owner) {
  if (e == nullptr || e->owner_tag != owner) return;
  if (e->ref_count > 1) {
    --e->ref_count;
    return;
  }
  // The graphs hand their alphabet copies back before the morphology engine
  // that made them goes.
  rm_graph(e->graph, object, e);
  rm_graph(e->history_graph, object, e);
  if (e->rule_matches != nullptr && lei_hook_table.rm_rule_matches != nullptr)
    lei_hook_table.rm_rule_matches(e->rule_matches, 0);
  rm_lei_fs_matches(e->fs_matches, 0);
  rm_hntagger_result(e->hn_result, 0);
  rm_hntagger_engine(e->hn_engine, 0);
  rm_ltk_engine(e->ltk, 0);
  rm_u_htagger_result(e->uh_result, 0);
  rm_u_htagger_engine(e->uh_engine, 0);
  rm_dt_engine(e->dt, 0);
  rm_classifier_engine(e->cl_engine, 0);
  rm_hash_long(e->hash, 0);
  rm_dt_ntree(e->tree, 0);
  free_lstack(e->stack);
  rm_concepts_result(e->c_result, 0);
  rm_concepts_engine(e->c_engine, 0);
  rm_light_concepts_results(e->lc_results, 0);
  rm_light_concepts_engine(e->lc_engine, 0);
  if (e->result != nullptr && lei_hook_table.rm_result != nullptr) lei_hook_table.rm_result(e->result, 0);
  rm_lei(e->scratch, e->scratch == nullptr ? 0 : e->scratch->owner_tag);
  free_dl_tab(e->search_nodes);
  if (e->alph_cp_serials != nullptr) free_dl_tab(e->alph_cp_serials);
  delete e->light_cuts;
  delete e->light_labels;
  // Last: the graphs' alphabet copies live in it.
  e->mrph->ref_count = 0;
  rm_mrph_engine(e->mrph, e->mrph->owner);
  kx_free(e);
}

hntagger_result *get_hntagger_result_lei_engine(lei_engine *e, hntagger *tagger) {
  if (e->hn_result == nullptr) e->hn_result = init_hntagger_result(tagger);
  return e->hn_result;
}

u_htagger_result *get_uhtagger_result_lei_engine(lei_engine *e, u_htagger *tagger) {
  if (e->uh_result == nullptr) e->uh_result = init_u_htagger_result(tagger);
  return e->uh_result;
}

namespace {
// The answer of an entry kept, else asked and kept.
[[gnu::noinline]] int32_t light_cut_asked(lei_engine *e, const lei *o, light_concepts *lc, const tokenizer_o *own,
                                          tokenizer_o *tk) {
  if (e->light_cuts == nullptr) e->light_cuts = new lei_light_cuts;
  lei_light_cuts &c = *e->light_cuts;
  std::vector<lei_light_cuts::entry> &seen = c.seen;
  for (const lei_light_cuts::entry &k : seen)
    if (k.serial == o->serial && k.light == lc && k.own == own && k.graph == tk) {
      c.last = k;
      c.has_last = true;
      return k.same;
    }
  // A few objects in turn keep their answers; a long run of new ones starts
  // the list again.
  if (seen.size() >= 16) seen.clear();
  const int32_t same = same_cut_light_concepts(lc, tk);
  seen.push_back({o->serial, lc, own, tk, same});
  c.last = seen.back();
  c.has_last = true;
  return same;
}
}  // namespace

int32_t light_cut_shared_lei_engine(lei_engine *e, lei *o, tokenizer_o *tk) {
  if (e == nullptr || o == nullptr || o->light == nullptr || tk == nullptr) return 0;
  light_concepts *lc = o->light;
  const tokenizer_o *own = get_tokenizer_light_concepts(lc);
  if (own == nullptr) return 0;
  if (const lei_light_cuts *c = e->light_cuts; c != nullptr && c->has_last) {
    const lei_light_cuts::entry &k = c->last;
    if (k.serial == o->serial && k.light == lc && k.own == own && k.graph == tk) return k.same;
  }
  return light_cut_asked(e, o, lc, own, tk);
}

void begin_text_lei_engine(lei_engine *e) {
  if (e == nullptr) return;
  if (e->light_labels == nullptr) e->light_labels = new lei_light_labels;
  ++e->light_labels->text;
  e->light_labels->active = true;
}

void end_text_lei_engine(lei_engine *e) {
  if (e != nullptr && e->light_labels != nullptr) e->light_labels->active = false;
}

uint32_t light_label_lei_engine(lei_engine *e, tei *graph, const light_concepts *lc, uint32_t number,
                                const char *name) {
  lei_light_labels *k = e != nullptr ? e->light_labels : nullptr;
  ALPH_O *alph = graph->alph;
  // The graph's copy numbers a text's additions for that text alone.
  if (k == nullptr || !k->active || graph != e->graph || alph == nullptr || lc == nullptr ||
      lc->nb_concepts <= 0 || number >= static_cast<uint32_t>(lc->nb_concepts))
    return inAddString_alph_o(alph, name);
  lei_light_labels::entry *hit = nullptr;
  for (auto &x : k->kept)
    if (x.light == lc) hit = &x;
  if (hit == nullptr) {
    // A few light concepts at a time: one per member of a set object.
    if (k->kept.size() >= 16) k->kept.clear();
    k->kept.push_back({lc, alph, {}, {}});
    hit = &k->kept.back();
  }
  const auto n = static_cast<size_t>(lc->nb_concepts);
  if (hit->alph != alph || hit->label.size() != n) {
    hit->alph = alph;
    hit->label.assign(n, 0);
    hit->made.assign(n, 0);
  }
  if (hit->made[number] != k->text) {
    hit->label[number] = inAddString_alph_o(alph, name);
    hit->made[number] = k->text;
  }
  return hit->label[number];
}

void end_text_alph_lei_engine(lei_engine *e, tei *graph, const lei *object) {
  if (e == nullptr || graph == nullptr) return;
  ALPH_O *a = graph->alph;
  if (a != nullptr && object != nullptr && graph == e->graph && a == e->text_alph && a->kind == ALPH_KIND_HASH_ALPH &&
      e->text_alph_serial == object->serial && e->text_alph_source == get_alph_lei(object)) {
    reset_alph_alph(static_cast<hash_alph *>(a->inner));
    e->kept_alph = a;
    return;
  }
  e->kept_alph = nullptr;
  e->text_alph = nullptr;
  release_tei(graph, e);
}
