// The scratch of one matching at a time: the tag, classifier, pool and
// tokenizer engines, and the tagger results and tag alphabet that are kept
// from the first matching that needs them until the engine is released.
// One engine serves one thread at a time.
#pragma once

#include <cstdint>

struct ALPH_O;
struct classifier_engine;
struct dt_engine;
struct htagger_engine;
struct htagger_result;
struct hntagger_engine;
struct hntagger_result;
struct ltk_engine;
struct tag_engine;
struct u_htagger_engine;
struct u_htagger_result;

struct tx_engine {
  uint32_t ref_count;
  uint32_t owner;
  struct tag_engine *tag_engine;
  struct classifier_engine *classifier_engine;
  struct ALPH_O *tag_alphabet;  // integer alphabet, made by the first tagged matching
  struct dt_engine *dt_engine;
  struct ltk_engine *ltk_engine;
  struct htagger_engine *htagger_engine;
  struct htagger_result *htagger_result;  // absent until first needed
  struct hntagger_engine *hntagger_engine;
  struct hntagger_result *hntagger_result;
  struct u_htagger_engine *u_htagger_engine;
  struct u_htagger_result *u_htagger_result;
  int32_t conditional_seen;  // an info string carried the conditional marker
};

// The six engines made; alphabet and tagger results absent.
tx_engine *init_tx_engine();
void rm_tx_engine(tx_engine *engine, uint32_t owner);
