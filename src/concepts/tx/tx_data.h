// The compiled pattern set of the concept pattern engine: numbered patterns
// of seven kinds with names, levels and priorities, the per-level match
// automata, the grammars, classifiers, regular-expression pattern sets and
// normalisers behind them, and the linguistic resources that run them over a
// text. Built once (from a configuration text) or read from a file, then
// only read while matching; it may be shared read-only between threads.
#pragma once

#include <cstdint>
#include <cstdio>

struct case_mapping;
struct case_semantic;
struct chmap;
struct classifier;
struct fpat;
struct FSOBJECT;
struct hash_string;
struct hntagger;
struct htagger;
struct mcatobj;
struct mdic;
struct normalizer;
struct rtn;
struct static_hash_string;
struct tokenizer_o;
struct tx_context;
struct u_htagger;
struct u_tokenizer_o;
struct wtagger;

// Type code of the pattern data (file header and object).
constexpr int32_t TX_DATA_TYPE = 39287383;
// The newest version, written unless the write compatibility date asks for
// an older one.
constexpr int32_t TX_DATA_VERSION = 13;

// Pattern kinds.
enum tx_pattern_kind : int32_t {
  TX_KIND_NONE = 0,
  TX_KIND_MATCHER = 1,
  TX_KIND_GRAMMAR = 2,
  TX_KIND_CLASSIFIER = 3,
  TX_KIND_NORMALIZER = 4,
  TX_KIND_REGEX = 5,
  TX_KIND_ICLASSIFIER = 6,
  TX_KIND_IREGEX = 7,
};

struct tx_data {
  uint32_t ref_count;
  uint32_t owner;
  uint32_t nb_levels;  // M
  struct case_semantic *case_semantic;
  struct case_mapping *case_mapping;
  struct wtagger *wtagger;  // at most one of the four taggers is set
  struct FSOBJECT *lex_syntax;
  uint32_t nb_patterns;  // N
  int32_t *kinds;              // [N]
  int32_t *full_name_offsets;  // [N], optional
  int32_t *name_offsets;       // [N]
  uint32_t names_len;
  char *names;            // full names, each NUL-ended
  int32_t *pattern_labels;  // [N]: label "!" + short name in the word alphabet
  uint32_t has_priorities;
  int32_t *priorities;  // [N], optional
  struct FSOBJECT **level_fso;        // [M], each optional
  uint32_t *level_index_count;  // [M]
  int32_t **level_index;        // [M]: entry t is the offset of type t's list
  uint32_t *level_lists_len;    // [M]
  int32_t **level_lists;        // [M]: ascending lists ended by 100000001
  struct rtn **rtns;                   // [N], each optional
  uint8_t *compiled;            // [N]
  uint32_t *label_types_len;    // [N]
  uint8_t **label_types;        // [N]
  uint32_t *label_pairs_count;  // [N]
  int32_t **label_pairs;        // [N]
  struct classifier *semantic_classifier;
  struct classifier *extra_classifier;
  struct classifier *classifier;
  struct classifier *iclassifier;
  struct classifier *precompiled_classifier;
  struct hash_string *name_to_id;
  struct normalizer **normalizers;  // [N], each optional
  struct tx_context *default_context;  // never written
  struct mdic *mdic;  // morphological dictionary (reference counted); never written
  struct static_hash_string *stopwords;  // never written
  struct u_tokenizer_o *utf8_tokenizer;
  struct chmap *chmap;
  struct htagger *htagger;
  struct tokenizer_o *tokenizer;
  struct hntagger *hntagger;
  struct u_htagger *u_htagger;
  struct fpat *regex_fpat;
  struct fpat *iregex_fpat;
  struct fpat *classifier_fpat;
  struct fpat *iclassifier_fpat;
  struct mcatobj *mcatobj;
  // Added: 1 once the word alphabet has been locked (at build or read), so
  // that matching never adds to a shared alphabet.
  int32_t alphabet_locked;
};

// Every member zero or absent.
tx_data *init_tx_data();
// The object: type code, version (by the write compatibility date), body.
int32_t write_tx_data(FILE *stream, const tx_data *data);
// The 8-byte header (1, 39287383), then write_tx_data.
int32_t savef_tx_data(FILE *stream, const tx_data *data);
// 1 when written and closed; 0 (no message) when the path cannot be opened.
int32_t save_tx_data(const char *path, const tx_data *data);
// Any version 1 to 13; null after the message on bad or damaged input. The
// stream is left just past the object, so an enclosing file continues.
tx_data *read_tx_data(FILE *stream);
// The header, then read_tx_data; "%s: cannot open file\n" or
// "%s: unknown file type (%u)\n".
tx_data *load_tx_data(const char *path);
// Reference-counted release by owner tag, nested objects included.
void rm_tx_data(tx_data *data, uint32_t owner);

// The short name of a pattern (number below N), inside names.
const char *get_pattern_name_from_id_tx_data(uint32_t pattern, const tx_data *data);
// Its full name, or null when the data has no full names.
const char *get_full_pattern_name_from_id_tx_data(uint32_t pattern, const tx_data *data);

// Locks the band-0 alphabet of the lexical syntax (and of the level
// automata sharing it) so that matching only looks labels up; builders and
// the reader call it once. Safe to call again.
void lock_alphabet_tx_data(tx_data *data);

// Setters of the resources a holder replaces after building or reading.
// Each releases what it replaces (owner tag of the data) and holds one
// reference on the new object; each returns 1.
int32_t set_mdic_tx_data(tx_data *data, mdic *dictionary);
int32_t set_tkzo_tx_data(tx_data *data, tokenizer_o *tokenizer);
int32_t set_htagger_tx_data(tx_data *data, htagger *tagger);
