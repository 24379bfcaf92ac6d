// The text item graph: lifetime, words, items, positions and display.
#include "thesaurus/lei/tei.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "foundation/d_ustring.h"
#include "foundation/u_sent_info.h"
#include "foundation/utoken.h"
#include "encodings/chmap_conv.h"
#include "fst/alp_int.h"
#include "fst/alph_o.h"
#include "fst/alph_set.h"
#include "fst/fsobject.h"
#include "morphology/mrph_engine.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_hooks.h"
#include "thesaurus/lei/tei_fso.h"
#include "tokenize/sent_info.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/token.h"

// An item and its range side by side, as one allocation holds them.
struct tei_item_and_range {
  tei_item item;
  tei_item_range range;
};
// add_word_items finds an item's pair from the item.
static_assert(offsetof(tei_item_and_range, item) == 0);

// Blocks of items: a sentence's items are handed out in order and the
// blocks stay for the next sentence, so a graph allocates only while its
// sentences grow.
struct tei_item_blocks {
  static constexpr uint32_t kPerBlock = 256;
  std::vector<tei_item_and_range *> blocks;
  uint32_t used = 0;
  // A sentence's word texts and their labels, kept for the next sentence.
  std::vector<const char *> texts;
  std::vector<uint32_t> lengths, labels;
};

namespace {

// The text of a label of the graph's alphabet, "" without one.
std::string label_text(const tei *graph, uint32_t label) {
  if (graph->alph == nullptr || label >= TEI_NONE) return "";
  d_string *s = init_d_string(32);
  getDString_alph_o(graph->alph, s, label);
  std::string out(s->buffer, s->length);
  free_d_string(s);
  return out;
}

// The store's states up to `state`, the view counting them as its own
// addState does (called straight: every word adds one).
inline void ensure_state(tei *graph, uint32_t state) {
  FSOBJECT *v = graph->view;
  if (v->nb_states > state) return;
  const uint32_t before = graph->store->nb_states;
  // The view counts the states added (fewer without memory, as reported by
  // the table).
  v->nb_states += add_states_tei_fso(graph->store, state + 1 - v->nb_states) - before;
}

bool word_in_sentence(const tei *graph, uint32_t i) { return i < graph->nb_words; }

// The label of a word's text in the graph's alphabet, added when new; the
// extendable copy is asked straight, with the length the caller knows.
uint32_t word_label(tei *graph, const char *text, uint32_t length) {
  ALPH_O *a = graph->alph;
  if (a == nullptr) return TEI_NONE;
  if (a->kind == ALPH_KIND_HASH_ALPH && a->inner != nullptr)
    return in_add_text_hash_alph(static_cast<hash_alph *>(a->inner), text, length);
  return inAddString_alph_o(a, text);
}

// A word item over [i, i+1] labelled with the word's text.
void add_word_item(tei *graph, uint32_t i, const char *text, uint32_t length) {
  tei_item *item = get_new_item_tei(graph);
  if (item == nullptr) return;
  item->kind = ITEM_TOKEN;
  item->label = word_label(graph, text, length);
  item->weight = 1;
  set_fixed_range_tei_item(item, i, i + 1);
  uint32_t id = add_item_tei(graph, item);
  set_at_dl_tab(graph->word_to_item, i, static_cast<int32_t>(id));
  graph->nb_words = i + 1;
}

tei_item *new_block_item(tei *graph);

// An item from the graph's blocks while the current block has room,
// else through new_block_item.
inline tei_item *new_item(tei *graph) {
  tei_item_blocks *b = graph->item_blocks;
  if (b == nullptr || b->used / tei_item_blocks::kPerBlock >= b->blocks.size()) return new_block_item(graph);
  tei_item_and_range *both = b->blocks[b->used / tei_item_blocks::kPerBlock] + b->used % tei_item_blocks::kPerBlock;
  ++b->used;
  *both = tei_item_and_range{};
  both->item.range = &both->range;
  return &both->item;
}

// The items of words [0, n) from item `first` on, their labels from
// `labels` (Batch) or asked one by one, into tables made large enough
// before; the number of words that got one (fewer only when an item's
// memory could not be had).
template <bool Batch>
uint32_t word_item_run(tei *graph, uint32_t n, const uint32_t *labels) {
  tei_item_blocks *b = graph->item_blocks;
  tei_fso *store = graph->store;
  const uint32_t first = graph->nb_items;
  // The caller sized the tables and nothing here moves them: their cells
  // are written through pointers read once.
  void **items = graph->items->cells;
  int32_t *starts = graph->rel->nb_start->cells, *ends = graph->rel->nb_end->cells;
  int32_t *nb_trans = graph->item_nb_trans->cells, *word_item = graph->word_to_item->cells;
  int32_t *first_trans = graph->item_first_trans->cells;
  uint32_t id = first;
  // The items of one block are taken in a run: only the first of a block
  // goes through new_item, and the run's count is told to the blocks when
  // it ends.
  tei_item_and_range *run = nullptr, *run_end = nullptr;
  uint32_t i = 0, in_run = 0;
  for (; i < n; ++i) {
    tei_item_and_range *both;
    if (run != run_end) {
      both = run++;
      ++in_run;
    } else {
      b->used += in_run;
      in_run = 0;
      if (const uint32_t k = b->used / tei_item_blocks::kPerBlock; k < b->blocks.size()) {
        // A block kept from an earlier sentence: its items are written
        // whole below.
        both = b->blocks[k] + b->used % tei_item_blocks::kPerBlock;
        ++b->used;
      } else {
        tei_item *item = new_item(graph);
        if (item == nullptr) break;
        both = reinterpret_cast<tei_item_and_range *>(item);
      }
      // The rest of the block that item came from.
      run = both + 1;
      run_end = b->blocks[(b->used - 1) / tei_item_blocks::kPerBlock] + tei_item_blocks::kPerBlock;
    }
    uint32_t label;
    if constexpr (Batch) {
      label = labels[i];
    } else {
      const d_string *w = si_token(graph->si, i)->word;
      label = word_label(graph, w->buffer == nullptr ? "" : w->buffer, static_cast<uint32_t>(w->length));
    }
    both->item = tei_item{id, 1, &both->range, ITEM_TOKEN, label, 1, 0, 0, 0, 0};
    both->range = tei_item_range{i, 0, i + 1, 0};
    items[id] = &both->item;
    starts[id] = 0;
    ends[id] = 0;
    nb_trans[id] = 1;
    // The caller made the states and the records' room.
    first_trans[id] = static_cast<int32_t>(append_trans_tei_fso(store, i, label, id, i + 1));
    word_item[i] = static_cast<int32_t>(id);
    ++id;
  }
  b->used += in_run;
  graph->nb_items = id;
  return i;
}

// The sentence's n words as items, as add_word_item adds them one by one,
// with every table made large enough first, so that each word is a few
// plain stores. False, with nothing added, when the room could not be had
// (the caller then adds them one by one).
bool add_word_items(tei *graph, uint32_t n) {
  tei_fso *store = graph->store;
  const uint32_t first = graph->nb_items;
  if (graph->item_blocks == nullptr || first > TEI_NONE - n ||
      store->used_words > UINT32_MAX - 8 - TEI_FSO_RECORD_WORDS * n)
    return false;
  const uint32_t end = first + n;
  // Most sentences fit the tables as they are; the calls only grow them.
  auto room = [](dl_tab *t, uint32_t size) { return size <= t->size || dl_tab_adapt_size(t, size) != 0; };
  if ((end > graph->items->size && dp_tab_adapt_size(graph->items, end) == 0) || !room(graph->rel->nb_start, end) ||
      !room(graph->rel->nb_end, end) || !room(graph->item_nb_trans, end) || !room(graph->item_first_trans, end) ||
      !room(graph->word_to_item, n) || !room(store->trans, store->used_words + TEI_FSO_RECORD_WORDS * n + 8))
    return false;
  ensure_state(graph, n);
  if (graph->view->nb_states <= n) return false;
  // The labels first, all in one call to the extendable copy.
  tei_item_blocks *b = graph->item_blocks;
  ALPH_O *a = graph->alph;
  const bool batch = a != nullptr && a->kind == ALPH_KIND_HASH_ALPH && a->inner != nullptr;
  if (batch) {
    // Only grown, so that a sentence shorter than one before writes no
    // more than its own words.
    try {
      if (b->texts.size() < n) {
        b->texts.resize(n);
        b->lengths.resize(n);
        b->labels.resize(n);
      }
    } catch (const std::bad_alloc &) {
      return false;
    }
    const char **texts = b->texts.data();
    uint32_t *lengths = b->lengths.data();
    void *const *records = graph->si->tokens->cells;
    for (uint32_t i = 0; i < n; ++i) {
      const d_string *w = static_cast<const token *>(records[i])->word;
      texts[i] = w->buffer == nullptr ? "" : w->buffer;
      lengths[i] = static_cast<uint32_t>(w->length);
    }
    in_add_texts_hash_alph(static_cast<hash_alph *>(a->inner), b->texts.data(), b->lengths.data(), n,
                           b->labels.data());
  }
  const uint32_t i = batch ? word_item_run<true>(graph, n, b->labels.data()) : word_item_run<false>(graph, n, nullptr);
  graph->nb_words = i;
  graph->view->nb_transitions = store->nb_transitions;
  // Without memory for word i's item, that word has none and the words
  // after it are tried one by one.
  for (uint32_t j = i + 1; j < n; ++j) {
    const d_string *w = si_token(graph->si, j)->word;
    add_word_item(graph, j, w->buffer == nullptr ? "" : w->buffer, static_cast<uint32_t>(w->length));
  }
  return true;
}

}  // namespace

tei *init_tei() {
  auto *g = static_cast<tei *>(kx_alloc0(sizeof(tei)));
  if (g == nullptr) return nullptr;
  g->current = init_d_string(1000);
  g->si = init_sent_info();
  g->usi = init_u_sent_info();
  g->word_to_item = init_dl_tab(100);
  g->tag_label = init_dl_tab(100);
  g->root_label = init_dl_tab(100);
  g->region = init_plmr(TEI_REGION_BLOCK);
  g->items = init_dp_tab(100);
  g->item_nb_trans = init_dl_tab(100);
  g->item_trans = init_dl2_tab(100);
  g->item_first_trans = init_dl_tab(100);
  g->item_blocks = new (std::nothrow) tei_item_blocks;
  g->rel = init_tei_rel();
  g->store = init_tei_fso();
  if (g->store != nullptr) {
    g->store->ref_count = 1;
    g->view = tei_fso_to_fsobject(g->store);
    if (g->view != nullptr) g->view->ref_count = 1;
  }
  if (g->rel != nullptr) g->rel->ref_count = 1;
  if (lei_hook_table.init_history != nullptr) g->history = lei_hook_table.init_history();
  return g;
}

void rm_tei(tei *graph, lei *object, int32_t owner) {
  if (graph == nullptr || graph->owner_tag != owner) return;
  if (graph->ref_count > 1) {
    --graph->ref_count;
    return;
  }
  release_sentence_token_tei(graph, object);
  rm_sent_info(graph->si, graph->records_tokenizer, graph->si == nullptr ? 0 : graph->si->owner);
  rm_u_sent_info(graph->usi, owner);
  free_d_string(graph->current);
  free_dl_tab(graph->word_to_item);
  free_dl_tab(graph->tag_label);
  free_dl_tab(graph->root_label);
  free_dp_tab(graph->items);
  free_dl_tab(graph->item_nb_trans);
  free_dl2_tab(graph->item_trans);
  free_dl_tab(graph->item_first_trans);
  if (graph->item_blocks != nullptr) {
    for (tei_item_and_range *b : graph->item_blocks->blocks) kx_free(b);
    delete graph->item_blocks;
  }
  free_plmr(graph->region);
  rm_tei_rel(graph->rel, 0);
  // The view's last holding releases the store's; then the graph's own.
  if (graph->view != nullptr) {
    graph->view->ref_count = 0;
    graph->view->rmO(graph->view, 0);
  }
  rm_tei_fso(graph->store, 0);
  if (graph->history != nullptr && lei_hook_table.rm_history != nullptr)
    lei_hook_table.rm_history(graph->history, 0);
  // The graph holds one reference to its alphabet, whoever made it.
  if (graph->alph != nullptr) rm_alph_o(graph->alph, graph->alph->owner_tag);
  kx_free(graph);
}

int32_t set_threadid_tei(tei *graph, int32_t owner) {
  graph->owner_tag = owner;
  return 1;
}

int32_t clear_tei(tei *graph) {
  graph->tagged = 0;
  clear_plmr(graph->region);
  if (graph->item_blocks != nullptr) graph->item_blocks->used = 0;
  clear_tei_rel(graph->rel);
  graph->view->clear(graph->view);
  graph->nb_items = 0;
  graph->nb_fact_items = 0;
  graph->nb_words = 0;
  clear_sent_info(graph->si);
  clear_u_sent_info(graph->usi);
  graph->tokenizer = nullptr;
  graph->unicode = 0;
  return 0;
}

void set_string_tei(tei *graph, const char *text) {
  clear_tei(graph);
  copy_string_tei(graph, text);
}

void copy_string_tei(tei *graph, const char *text) {
  const char *from = text == nullptr ? "" : text;
  d_string *current = graph->current;
  // A text that fits the buffer of the one before it, as strcpy_d_string
  // copies it (moved, as it may lie in that buffer).
  if (const size_t n = std::strlen(from); current->buffer != nullptr && n < current->capacity) {
    std::memmove(current->buffer, from, n);
    current->buffer[n] = 0;
    current->length = n;
  } else {
    strcpy_d_string(current, from);
  }
  graph->token_source = 0;
  graph->word_base = 0;
  graph->sentence_offset = 0;
}

const char *get_current_string_tei(tei *graph) {
  if (graph->token_source == 1 && graph->stoken != nullptr) {
    const char *b = get_buff_sentence_token(graph->stoken);
    return b == nullptr ? "" : b;
  }
  return graph->current->buffer == nullptr ? "" : graph->current->buffer;
}

void release_sentence_token_tei(tei *graph, lei *object) {
  if (graph->stoken == nullptr || object == nullptr || object->sentence_tokenizer == nullptr) return;
  rm_token_sentence_tkzo(graph->stoken, object->sentence_tokenizer, 0);
  graph->stoken = nullptr;
}

namespace {
void install_alph(tei *graph, ALPH_O *alph) {
  graph->alph = alph;
  if (graph->store != nullptr && graph->store->alph != nullptr) graph->store->alph[0] = alph;
}
}  // namespace

namespace {

// The serial each of the morphology engine's copies was made for, two
// cells (low and high halves) a copy.
uint64_t copy_serial(const lei_engine *e, uint32_t i) {
  const auto lo = static_cast<uint32_t>(get_at_dl_tab(e->alph_cp_serials, 2 * i));
  const auto hi = static_cast<uint32_t>(get_at_dl_tab(e->alph_cp_serials, 2 * i + 1));
  return uint64_t{hi} << 32 | lo;
}

ALPH_O *copy_for(lei_engine *e, ALPH_O *alph, uint64_t serial) {
  mrph_engine *m = e->mrph;
  if (e->alph_cp_serials == nullptr) e->alph_cp_serials = init_dl_tab(16);
  const char *busy = get_buff_d_string(m->alph_cp_busy);
  // A free copy of this address made for another serial is another
  // alphabet's: its slot stops answering for the address (the copy itself
  // goes with the engine). The first free one made for this serial is the
  // one the pool hands out next, and keeps its serial.
  bool kept = false;
  for (int32_t i = 0; i < m->nb_alph_cp; ++i) {
    const auto u = static_cast<uint32_t>(i);
    if (busy[i] != 0 || get_at_dp_tab(m->alph_cp_sources, u) != alph) continue;
    if (copy_serial(e, u) == serial)
      kept = true;
    else
      set_at_dp_tab(m->alph_cp_sources, u, nullptr);
  }
  ALPH_O *copy = get_alph_cp_mrph_engine(m, alph);
  if (copy == nullptr || kept) return copy;
  for (int32_t i = m->nb_alph_cp - 1; i >= 0; --i)
    if (get_at_dp_tab(m->alph_cp, static_cast<uint32_t>(i)) == copy) {
      set_at_dl_tab(e->alph_cp_serials, 2 * static_cast<uint32_t>(i), static_cast<int32_t>(serial & 0xffffffffu));
      set_at_dl_tab(e->alph_cp_serials, 2 * static_cast<uint32_t>(i) + 1, static_cast<int32_t>(serial >> 32));
      break;
    }
  return copy;
}

}  // namespace

void set_alph_tei(tei *graph, ALPH_O *alph, lei_engine *engine) { set_object_alph_tei(graph, alph, 0, engine); }

void set_object_alph_tei(tei *graph, ALPH_O *alph, uint64_t serial, lei_engine *engine) {
  if (graph->alph == nullptr && alph != nullptr && engine != nullptr) {
    ALPH_O *copy = copy_for(engine, alph, serial);
    if (copy != nullptr) {
      // The engine keeps its own reference; this one is the graph's.
      add_count_alph_o(copy);
      install_alph(graph, copy);
    }
  }
  tei_fso *s = graph->store;
  if (s != nullptr && s->alph != nullptr && s->alph[1] == nullptr)
    s->alph[1] = alp_int_to_alph_o(init_alp_int(0));
}

void release_tei(tei *graph, lei_engine *engine) {
  if (graph->alph == nullptr) return;
  ALPH_O *a = graph->alph;
  if (a->kind == LEI_ALPH_SET_KIND) {
    rm_alph_o(a, a->owner_tag);
  } else {
    if (engine != nullptr) release_alph_cp_mrph_engine(engine->mrph, a);
    rm_alph_o(a, a->owner_tag);
  }
  install_alph(graph, nullptr);
}

void release_alph_tei(tei *graph, lei_engine *engine) {
  ALPH_O *a = graph->alph;
  if (a == nullptr) return;
  if (a->kind == LEI_ALPH_SET_KIND) {
    // Released here, so forgotten: the graph's own release must not free it
    // a second time.
    rm_alph_o(a, 0);
    install_alph(graph, nullptr);
  } else if (engine != nullptr) {
    release_alph_cp_mrph_engine(engine->mrph, a);
  }
}

int32_t tokenize_tei(tei *graph, tokenizer_o *tokenizer) {
  if (graph->tokenizer != nullptr && graph->tokenizer != tokenizer)
    kx_exception(0, "Incompatible tokenizer");
  graph->tokenizer = tokenizer;
  if (graph->records_tokenizer != tokenizer && graph->records_tokenizer != nullptr) {
    // Records of another tokenizer go back to it before this one makes its own.
    rm_sent_info(graph->si, graph->records_tokenizer, graph->si->owner);
    graph->si = init_sent_info();
  }
  graph->records_tokenizer = tokenizer;
  uint32_t n = tokenize_to_sent_info(graph->si, get_current_string_tei(graph), tokenizer);
  graph->nb_words = 0;
  if (n > 0 && add_word_items(graph, n)) return 1;
  for (uint32_t i = 0; i < n; ++i) {
    const d_string *w = si_token(graph->si, i)->word;
    add_word_item(graph, i, w->buffer == nullptr ? "" : w->buffer, static_cast<uint32_t>(w->length));
  }
  return 1;
}


int32_t utokenize_tei(tei *graph, u_tokenizer_o *tk, const chmap *map, uint32_t encoding) {
  graph->unicode = 1;
  graph->nb_words = 0;
  if (tk == nullptr) return 1;
  const char *text = get_current_string_tei(graph);
  const uint32_t bytes = static_cast<uint32_t>(strlen(text));
  d_ustring *units = init_d_ustring(bytes + 1);
  // Byte offset of every unit; kept only for UTF-8, elsewhere a unit is a
  // byte of the text.
  dl_tab *at = encoding == KX_ENC_UTF8 ? init_dl_tab(bytes + 1) : nullptr;
  touni_map_chmap(units, at, text, bytes, encoding, map);
  auto offset = [&](uint32_t unit) -> int32_t {
    if (unit >= units->length) return static_cast<int32_t>(bytes);
    return at == nullptr ? static_cast<int32_t>(unit) : get_at_dl_tab(at, unit);
  };
  d_string *word = init_d_string(64);
  utoken *t = get_token_u_tokenizer_o(tk);
  uint32_t n = 0;
  for (utoken *r = t == nullptr ? nullptr : first_token_u_tokenizer_o(tk, t, units->units); r != nullptr;
       r = next_token_u_tokenizer_o(tk, t, units->units)) {
    add_word_u_sent_info(graph->usi, offset(r->start), offset(r->end + 1) - 1);
    clear_d_string(word);
    fromuni_chmap(word, get_string_buff_utoken(r), encoding, map);
    add_word_item(graph, n, word->buffer == nullptr ? "" : word->buffer, static_cast<uint32_t>(word->length));
    ++n;
  }
  if (t != nullptr) rm_token_u_tokenizer_o(tk, t, 0);
  free_d_string(word);
  free_dl_tab(at);
  free_d_ustring(units);
  graph->nb_words = n;
  return 1;
}

tei_item *get_new_item_tei(tei *graph) { return new_item(graph); }

namespace {

tei_item *new_block_item(tei *graph) {
  tei_item_blocks *b = graph->item_blocks;
  if (b == nullptr) return plmr_init_tei_item(graph->region);
  const uint32_t k = b->used / tei_item_blocks::kPerBlock;
  if (k == b->blocks.size()) {
    auto *block = static_cast<tei_item_and_range *>(kx_alloc(sizeof(tei_item_and_range) * tei_item_blocks::kPerBlock));
    if (block == nullptr) return nullptr;
    b->blocks.push_back(block);
  }
  tei_item_and_range *both = b->blocks[k] + b->used % tei_item_blocks::kPerBlock;
  ++b->used;
  *both = tei_item_and_range{};
  both->item.range = &both->range;
  return &both->item;
}

// A transition of item `id` (labelled `label`) or of no item (TEI_NONE),
// recorded in the item's list; the store index.
uint32_t add_trans(tei *graph, uint32_t from, uint32_t id, uint32_t label, uint32_t to) {
  ensure_state(graph, from);
  ensure_state(graph, to);
  const uint32_t labels[2] = {label, id};
  const uint32_t t = add_trans_tei_fso(graph->store, from, labels, to);
  graph->view->nb_transitions = graph->store->nb_transitions;
  if (t != TEI_FSO_NONE && id != TEI_NONE) {
    dl_tab *counts = graph->item_nb_trans;
    const uint32_t k = id < counts->size ? static_cast<uint32_t>(counts->cells[id]) : 0;
    if (k == 0)
      set_at_dl_tab(graph->item_first_trans, id, static_cast<int32_t>(t));
    else
      set_at_dl2_tab(graph->item_trans, id, k - 1, static_cast<int32_t>(t));
    set_at_dl_tab(counts, id, static_cast<int32_t>(k + 1));
  }
  return t;
}

}  // namespace

uint32_t add_item_tei(tei *graph, tei_item *item) {
  uint32_t id = graph->nb_items;
  if (set_at_dp_tab(graph->items, id, item) == nullptr) return TEI_NONE;
  item->id = id;
  // As clear_item_tei_rel does, without the call.
  set_at_dl_tab(graph->rel->nb_start, id, 0);
  set_at_dl_tab(graph->rel->nb_end, id, 0);
  item->enabled = 1;
  set_at_dl_tab(graph->item_nb_trans, id, 0);
  graph->nb_items = id + 1;
  if (item->kind == ITEM_FACT) ++graph->nb_fact_items;
  uint32_t s = item->range == nullptr ? 0 : item->range->start;
  uint32_t e = item->range == nullptr ? 0 : item->range->end;
  add_trans(graph, s, id, item->label, e);
  return id;
}

uint32_t add_trans_for_item_fso(tei *graph, uint32_t from, uint32_t item, uint32_t to,
                                uint32_t label) {
  if (item == TEI_NONE) return add_trans(graph, from, TEI_NONE, label, to);
  if (item >= graph->nb_items) return TEI_NONE;
  return add_trans(graph, from, item, get_item_tei(graph, item)->label, to);
}

int32_t disable_item_tei(tei *graph, uint32_t id) {
  tei_item *item = get_item_tei(graph, id);
  if (item == nullptr) return 0;
  if (item->enabled == 0) return 1;
  item->enabled = 0;
  uint32_t k = static_cast<uint32_t>(get_at_dl_tab(graph->item_nb_trans, id));
  for (uint32_t j = 0; j < k; ++j)
    delete_trans_tei_fso(graph->store,
                         static_cast<uint32_t>(j == 0 ? get_at_dl_tab(graph->item_first_trans, id)
                                                      : get_at_dl2_tab(graph->item_trans, id, j - 1)),
                         nullptr);
  graph->view->nb_transitions = graph->store->nb_transitions;
  return 1;
}


tei_item *init_tei_item() { return static_cast<tei_item *>(kx_alloc0(sizeof(tei_item))); }

// The item and its range in one piece of the region: an item always has one.
tei_item *plmr_init_tei_item(plmr *region) {
  using item_and_range = tei_item_and_range;
  auto *both = static_cast<item_and_range *>(plmr_alloc(region, sizeof(item_and_range)));
  if (both == nullptr) return nullptr;
  memset(both, 0, sizeof *both);
  both->item.range = &both->range;
  return &both->item;
}

tei_item_range *plmr_init_tei_item_range(plmr *region) {
  auto *r = static_cast<tei_item_range *>(plmr_alloc(region, sizeof(tei_item_range)));
  if (r != nullptr) memset(r, 0, sizeof *r);
  return r;
}

void set_fixed_range_tei_item(tei_item *item, uint32_t start, uint32_t end) {
  item->range->start = start;
  item->range->end = end;
}

void set_simple_range_tei_item_range(tei_item_range *range, uint32_t start, uint32_t end) {
  range->start = range->start_copy = start;
  range->end = range->end_copy = end;
}

void cp_range_tei_item_range(tei_item_range *to, const tei_item_range *from) { *to = *from; }

int32_t first_item_tei(tei *) { return 0; }
int32_t next_item_tei(tei *) { return 0; }
int32_t get_item_range_tei(tei *) { return 0; }
void add_weight_item_tei(tei *) {}

int32_t get_word_start_tei(uint32_t w, const tei *graph) {
  if (graph->unicode != 0)
    return w < static_cast<uint32_t>(graph->usi->count) ? get_at_dl_tab(graph->usi->starts, w) : 0;
  if (w < graph->word_base || !word_in_sentence(graph, w - graph->word_base)) return 0;
  return si_start(graph->si, w - graph->word_base) + static_cast<int32_t>(graph->sentence_offset);
}

int32_t get_word_end_tei(uint32_t w, const tei *graph) {
  if (graph->unicode != 0)
    return w < static_cast<uint32_t>(graph->usi->count) ? get_at_dl_tab(graph->usi->ends, w) : 0;
  if (w < graph->word_base || !word_in_sentence(graph, w - graph->word_base)) return 0;
  return si_end(graph->si, w - graph->word_base) + static_cast<int32_t>(graph->sentence_offset);
}

int32_t get_string_atpos_tei(d_string *out, uint32_t from, uint32_t to, const tei *graph) {
  const d_string *s = graph->current;
  if (from > to || to >= s->length) {
    strcpy_d_string(out, "");
    return 0;
  }
  ncpy_d_string(out, s->buffer + from, to - from + 1);
  return 1;
}

int32_t get_word_info_tei(int32_t *start, int32_t *end, const char **text, uint32_t i,
                          const tei *graph) {
  if (!word_in_sentence(graph, i)) return 0;
  *start = si_start(graph->si, i);
  *end = si_end(graph->si, i);
  *text = si_word(graph->si, i);
  return 1;
}

int32_t get_tag_tei(d_string *tag, d_string *root, uint32_t i, const tei *graph) {
  if (!word_in_sentence(graph, i)) return 0;
  std::string t = label_text(graph, static_cast<uint32_t>(get_at_dl_tab(graph->tag_label, i)));
  std::string r = label_text(graph, static_cast<uint32_t>(get_at_dl_tab(graph->root_label, i)));
  if (r.rfind("r_", 0) == 0) r.erase(0, 2);
  strcpy_d_string(tag, t.c_str());
  strcpy_d_string(root, r.c_str());
  return 1;
}

void display_tei(FILE *f, const tei *graph) {
  auto item_line = [&](const tei_item *it) {
    fprintf(f, "%d [%s (%d), <%d-%d> %d]", it->id, label_text(graph, it->label).c_str(),
            it->label, it->range->start, it->range->end, it->weight);
  };
  fprintf(f, "TEI: %d ITEMS\n", graph->nb_items);
  for (uint32_t i = 0; i < graph->nb_items; ++i) {
    const tei_item *it = get_item_tei(graph, i);
    if (it == nullptr || it->enabled == 0) continue;
    item_line(it);
    fprintf(f, "\n");
  }
  FSOBJECT *v = graph->view;
  fprintf(f, "TEI GRAPH: %d STATES\n", v->nb_states);
  for (uint32_t s = 0; s < v->nb_states; ++s) {
    fprintf(f, "[%d,%d]:", s, v->stateType(v, s));
    for (uint32_t t = first_trans_tei_fso(graph->store, s); t != TEI_FSO_NONE;
         t = next_trans_tei_fso(graph->store, t))
      fprintf(f, "- %s,%d -> %d,", label_text(graph, label_tei_fso(graph->store, t, 0)).c_str(),
              label_tei_fso(graph->store, t, 1), target_tei_fso(graph->store, t));
    fprintf(f, "\n");
  }
  d_string *type = init_d_string(100);
  fprintf(f, "RELATIONS: %d\n", graph->rel->nb_rels);
  for (uint32_t r = 0; r < graph->rel->nb_rels; ++r) {
    uint32_t src = 0, dst = 0;
    int32_t ty = 0;
    get_rel_info_tei(&src, &dst, &ty, r, graph);
    const tei_item *a = get_item_tei(graph, src), *b = get_item_tei(graph, dst);
    fprintf(f, "%d: <%d(%s),%d(%s)> type=%s\n", r, src,
            label_text(graph, a == nullptr ? TEI_NONE : a->label).c_str(), dst,
            label_text(graph, b == nullptr ? TEI_NONE : b->label).c_str(),
            id_to_std_tei_tel_tp(type, ty));
  }
  fprintf(f, "STARTING RELATIONS\n");
  dl_tab *ids = init_dl_tab(16);
  for (uint32_t i = 0; i < graph->nb_items; ++i) {
    const tei_item *it = get_item_tei(graph, i);
    if (it == nullptr || it->enabled == 0) continue;
    item_line(it);
    fprintf(f, " : ");
    uint32_t n = get_rel_start_at_tei(ids, i, graph);
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t src = 0, dst = 0;
      int32_t ty = 0;
      get_rel_info_tei(&src, &dst, &ty, static_cast<uint32_t>(get_at_dl_tab(ids, k)), graph);
      fprintf(f, " --[[ <%d,%d> type=%s]]-- ", src, dst, id_to_std_tei_tel_tp(type, ty));
    }
    fprintf(f, "\n");
  }
  free_dl_tab(ids);
  free_d_string(type);
}

void display_tei_std(const tei *graph) { display_tei(stdout, graph); }

void display_tag_results_tei(FILE *f, const tei *graph, lei_engine *) {
  d_string *tag = init_d_string(32), *root = init_d_string(32);
  for (uint32_t i = 0; i < graph->nb_words; ++i) {
    int32_t start = 0, end = 0;
    const char *text = "";
    get_word_info_tei(&start, &end, &text, i, graph);
    get_tag_tei(tag, root, i, graph);
    fprintf(f, "[%d,%d] /%s/:", start, end, text);
    fprintf(f, " %s %s\n", root->buffer, tag->buffer);
  }
  free_d_string(tag);
  free_d_string(root);
}
