// The morphology scratch pool of one thread: dynamic strings, integer and
// pointer tables, automata, AT_LT44 automata, sentences, long sets and
// extendable copies of alphabets, handed out and given back so that
// per-word work allocates only when a pool runs out.
#pragma once

#include <cstdint>

struct ALPH_O;
struct AT_LT44;
struct FSOBJECT;
struct at_lt44_engine;
struct d_string;
struct dl_engine;
struct dl_tab;
struct dp_engine;
struct dp_tab;
struct ds_engine;
struct dt_engine;
struct fso_engine;
struct lset;
struct lset_engine;
struct sent_info;
struct sent_info_engine;
struct tokenizer_o;

struct mrph_engine {
  int32_t ref_count;
  int32_t owner;
  ds_engine *ds_pool;
  dl_engine *dl_pool;
  fso_engine *fso_pool;
  at_lt44_engine *at_lt44_pool;
  sent_info_engine *sent_info_pool;
  dp_engine *dp_pool;
  lset_engine *lset_pool;
  int32_t nb_alph_cp;
  d_string *alph_cp_busy;   // one byte per copy: 1 handed out
  dp_tab *alph_cp_sources;  // the alphabet each copy was made from
  dp_tab *alph_cp;
  dt_engine *dt_pool;
  void *heap;               // the compound search's heap, made on first use
};

mrph_engine *init_mrph_engine();
// Only for the owner: above one reference the count drops; else the pools,
// the copies (through their release) and the record are freed.
void rm_mrph_engine(mrph_engine *self, int32_t tag);

d_string *get_ds_mrph_engine(mrph_engine *self);
void release_ds_mrph_engine(mrph_engine *self, d_string *s);
dl_tab *get_dl_mrph_engine(mrph_engine *self);
void release_dl_mrph_engine(mrph_engine *self, dl_tab *t);
dp_tab *get_dp_mrph_engine(mrph_engine *self);
void release_dp_mrph_engine(mrph_engine *self, dp_tab *t);
AT_LT44 *get_at_lt44_mrph_engine(mrph_engine *self, ALPH_O *alph);
void release_at_lt44_mrph_engine(mrph_engine *self, AT_LT44 *aut);
sent_info *get_sent_info_mrph_engine(mrph_engine *self, tokenizer_o *owner);
void release_sent_info_mrph_engine(mrph_engine *self, sent_info *si);
FSOBJECT *get_fso_mrph_engine(mrph_engine *self, uint32_t bands, ALPH_O *const *alphabets);
void release_fso_mrph_engine(mrph_engine *self, FSOBJECT *fso);
lset *get_lset_mrph_engine(mrph_engine *self);
void release_lset_mrph_engine(mrph_engine *self, lset *set);
// A free copy made from that alphabet (its additions emptied), else a new
// extendable copy, recorded with its source.
ALPH_O *get_alph_cp_mrph_engine(mrph_engine *self, ALPH_O *alph);
void release_alph_cp_mrph_engine(mrph_engine *self, ALPH_O *copy);
