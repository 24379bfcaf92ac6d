// The tagging scratch record of the word tagger and its word grammar: the
// pools one caller's tagging calls take their scratch from.
#pragma once

#include <cstdint>

struct bup_rtn_engine;
struct ltk_engine;
struct mrph_engine;
struct p_engine;
struct wdic_tfw_engine;

struct tag_engine {
  int32_t ref_count;
  int32_t owner_tag;
  mrph_engine *mrph;
  p_engine *fso_pool;
  ltk_engine *ltk;
  wdic_tfw_engine *dev;
  bup_rtn_engine *rtn;
};

// Each pool new, counted once for the record (its owner tag is 0).
tag_engine *init_tag_engine();
// Only for the owner's tag: above one reference the count drops; else the
// five pools are released with the tag and the record freed.
void rm_tag_engine(tag_engine *engine, int32_t tag);
