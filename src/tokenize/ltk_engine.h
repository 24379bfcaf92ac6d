// Scratch pools: sentence records keyed by the tokenizer that fills them,
// and the per-owner bundle of pools handed to the engines so that their
// inner loops do not allocate. "get" hands out a free pooled object (or
// makes and registers a new one); "release" marks it free again.
#pragma once

#include <cstdint>

struct ALPH_O;
struct AT_LT44;
struct FSOBJECT;
struct at_lt44_engine;
struct fso_engine;
struct d_string;
struct dl_tab;
struct dp_tab;
struct plmr;
struct lset;
struct slp;
struct hash_long;
struct lstack;
struct sent_info;
struct tokenizer_o;
struct ds_engine;
struct dl_engine;
struct plmr_engine;
struct lset_engine;
struct slp_engine;
struct hash_long_engine;
struct lstack_engine;

struct sent_info_engine {
  int32_t ref_count;
  int32_t owner;
  uint32_t count;
  dp_tab *records;
  d_string *busy;  // one byte per record: 1 busy, 0 free
  dp_tab *keys;    // the tokenizer each record was made for
};

sent_info_engine *init_sent_info_engine();
void rm_sent_info_engine(sent_info_engine *pool, int32_t owner);
sent_info *get_sent_info_sent_info_engine(sent_info_engine *pool, tokenizer_o *tk);
uint32_t release_sent_info_sent_info_engine(sent_info_engine *pool, const sent_info *si);

// The per-owner bundle of ten pools: automata (fso_engine), at_lt44
// acceptors, then the foundation's containers and the sentence records.
// Automata come back emptied when given back; strings, long sets and
// sentence records are emptied when handed out; the other kinds, at_lt44
// acceptors included, are handed out as their last borrower left them.
struct ltk_engine {
  int32_t ref_count;
  int32_t owner;
  fso_engine *automata;
  at_lt44_engine *acceptors;
  ds_engine *strings;
  dl_engine *int_tables;
  plmr_engine *regions;
  lset_engine *long_sets;
  slp_engine *pair_sets;
  hash_long_engine *long_hashes;
  lstack_engine *long_stacks;
  sent_info_engine *sentences;
};

ltk_engine *init_ltk_engine();
void rm_ltk_engine(ltk_engine *bundle, int32_t owner);
// A scratch automaton of n bands over those very alphabets (integer
// alphabets count as one); see fst/fso_engine.h.
FSOBJECT *get_fso_ltk_engine(ltk_engine *bundle, uint32_t n, ALPH_O *const *alphabets);
uint32_t release_fso_ltk_engine(ltk_engine *bundle, FSOBJECT *fso);
// A scratch at_lt44 acceptor over that alphabet record; see
// fst/layouts/at_lt44.h.
AT_LT44 *get_at_lt44_ltk_engine(ltk_engine *bundle, ALPH_O *alph);
uint32_t release_at_lt44_ltk_engine(ltk_engine *bundle, const AT_LT44 *aut);
d_string *get_ds_ltk_engine(ltk_engine *bundle);
uint32_t release_ds_ltk_engine(ltk_engine *bundle, const d_string *s);
dl_tab *get_dl_ltk_engine(ltk_engine *bundle);
uint32_t release_dl_ltk_engine(ltk_engine *bundle, const dl_tab *t);
plmr *get_plmr_ltk_engine(ltk_engine *bundle);
uint32_t release_plmr_ltk_engine(ltk_engine *bundle, const plmr *r);
lset *get_lset_ltk_engine(ltk_engine *bundle);
uint32_t release_lset_ltk_engine(ltk_engine *bundle, const lset *s);
slp *get_slp_ltk_engine(ltk_engine *bundle);
uint32_t release_slp_ltk_engine(ltk_engine *bundle, const slp *s);
hash_long *get_hash_long_ltk_engine(ltk_engine *bundle);
uint32_t release_hash_long_ltk_engine(ltk_engine *bundle, const hash_long *h);
lstack *get_lstack_ltk_engine(ltk_engine *bundle);
uint32_t release_lstack_ltk_engine(ltk_engine *bundle, const lstack *s);
sent_info *get_sent_info_ltk_engine(ltk_engine *bundle, tokenizer_o *tk);
uint32_t release_sent_info_ltk_engine(ltk_engine *bundle, const sent_info *si);
