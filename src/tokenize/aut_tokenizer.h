// The automaton tokenizer (kind 23987483): one deterministic byte acceptor
// whose final states carry token types, built from a rules file of regular
// expressions; a token is the longest match scanning left to right, and
// bytes that no rule covers belong to no token. Around it: compounds (runs
// of words joined into one token), contractions (one token split into
// parts), known byte sequences that cut and retype tokens, a lookahead
// search, a normaliser transducer and a case mapping for case classes.
//
// Token types: 0 matches nothing; 1 is a skipped token, never returned;
// 2 and 3 are words (case class from the case mapping); 4 has case class 3;
// 5 and 6 case class 5 (and a type-5 match is never extended through a
// further type-5 final state); any other type case class 7.
//
// A built tokenizer is read-only and shared by any number of walks; all
// walk state lives in the token (offsets, word position, ordinal, the
// contraction being split, the compound forms and the kind scratch).
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct FSOBJECT;
struct case_mapping;
struct case_semantic;
struct d_string;
struct hash_string;
struct plmr;
struct static_d_strings;
struct token;
struct tokenizer_o;

constexpr int32_t AUT_TOKENIZER_MAX_VERSION = 8;
constexpr int32_t AUT_TOKENIZER_UTF8 = 85;
constexpr int32_t AUT_NONE = 100000000;

struct aut_tokenizer {
  int32_t ref_count;
  int32_t owner;
  int32_t lookahead;         // non-zero: tokens found by the lookahead search
  int32_t lookahead_letter;  // the byte that opens a lookahead context
  FSOBJECT *tokens;          // final state's type = token type
  FSOBJECT *compounds;       // keys (words joined by '/'); type = compound + 1
  uint32_t nb_compounds;
  int32_t *compound_types;
  int32_t *form_starts;      // per compound, where its list starts in form_lists
  uint32_t form_list_length;
  int32_t *form_lists;       // form numbers, each compound's list ended by 100000000
  int32_t nb_forms;
  static_d_strings *forms;
  FSOBJECT *contractions;    // keys; type = contraction + 1
  uint32_t nb_contractions;
  int32_t *part_counts;
  int32_t *first_parts;
  uint32_t part_total;
  int32_t *part_labels;      // labels of the part texts in part_alph
  int32_t *part_offsets;     // from the previous part's start (0 for a first part)
  ALPH_O *part_alph;
  FSOBJECT *known_types;     // byte sequences; type = their token type
  FSOBJECT *normaliser;      // sequential byte transducer
  case_mapping *case_map;
  int32_t encoding_mark;     // 85: case classes from the case mapping
  // Beside the stored fields: the region a relocated header copy was taken
  // from (null: the heap).
  plmr *region;
  // In memory only: the tables the walk unfolds from the token and
  // contraction automata at its first token (null: not made yet). Made
  // once for every walk over the tokenizer, whatever the thread.
  void *walk_tables;
};

// The kind scratch of a token (the lookahead and compound searches).
struct aut_tokenizer_engine {
  uint64_t *configurations;  // stack of indexes into the table
  uint32_t nb_configurations;
  uint32_t configurations_room;
  int32_t *table;            // (offset, state, mark) triples
  uint32_t table_size;
  uint32_t table_room;
  d_string *text;            // the compound walk's collected key
  d_string *scratch;
  int32_t *positions;        // sub-token starts
  uint32_t nb_positions;
  uint32_t positions_room;
  token *first;              // the compound search's first raw token
};

// Building.
aut_tokenizer *init_aut_tokenizer();
// One rule a line: a regular expression, a comma and a type (the text after
// the last comma, leading digits; none is 0). Empty lines and lines
// starting with '#' are skipped, but "#MAP:xyvalue" adds key "x", value
// "value" to the hash when one is given. Rules are united in file order
// (where two accept one text the earlier keeps it), minimised, pruned and
// laid out in the direct-access layout. None after "%s: cannot open
// configuration file\n", "Failed to parse regular expression \"%s\"\n" or
// "%s: no token rule\n" (level 0); a line without a comma gives "Missing
// token type in rule \"%s\"\n" (level 1) and is skipped.
aut_tokenizer *build_aut_tokenizer(hash_string *map, const char *path);
// 1 when the file's automaton (or case mapping) was loaded and set; 0 and
// the tokenizer unchanged when it could not be loaded (after the loader's
// report).
int32_t add_normalizer_fso_aut_tokenizer(aut_tokenizer *tk, const char *path);
int32_t add_case_mapping_aut_tokenizer(aut_tokenizer *tk, const char *path);
// Compounds, contractions, known types: 1, or 0 (the tokenizer unchanged)
// when the file cannot be opened.
int32_t add_compounds_aut_tokenizer(aut_tokenizer *tk, const char *path);
int32_t add_contractions_aut_tokenizer(aut_tokenizer *tk, const char *path);
int32_t add_known_tokens_types_aut_tokenizer(aut_tokenizer *tk, const char *path);

// At a count of 0 or 1 every part and the record are released; above, one
// reference less for the owner's tag. A relocated header (owner -1) is
// left alone: see rm_client_shmem_aut_tokenizer.
void rm_aut_tokenizer(aut_tokenizer *tk, int32_t owner);
// Releases the walk's unfolded tables, made again at the next walk: for a
// change of the tokenizer's automata, while no walk runs.
void drop_walk_tables_aut_tokenizer(aut_tokenizer *tk);
void acquire_thread_aut_tokenizer(aut_tokenizer *tk, int32_t owner, int32_t force);
int32_t assert_struct_aut_tokenizer(aut_tokenizer *tk);

// Tokens.
token *init_token_aut_tokenizer(aut_tokenizer *tk);
void rm_token_aut_tokenizer(aut_tokenizer *tk, token *t, int32_t owner);
aut_tokenizer_engine *init_aut_tokenizer_engine();
void free_aut_tokenizer_engine(aut_tokenizer_engine *engine);

// Walks. The limit (100000000: none) is a byte offset no token reaches.
token *first_token_aut_tokenizer(token *t, aut_tokenizer *tk, const char *text);
token *next_token_aut_tokenizer(token *t, aut_tokenizer *tk, const char *text);
token *first_token_length_aut_tokenizer(token *t, aut_tokenizer *tk, const char *text, int32_t limit);
token *next_token_length_aut_tokenizer(token *t, aut_tokenizer *tk, const char *text, int32_t limit);
// The raw token at or after the start: the plain search, the lookahead
// search (the plain one without the lookahead flag) and, with compounds,
// the compound search over raw tokens.
token *find_token_from_pos_aut_tokenizer(token *t, int32_t start, const char *text, int32_t limit,
                                         aut_tokenizer *tk);
token *find_token_from_pos_with_lookahead_aut_tokenizer(token *t, int32_t start, const char *text,
                                                        int32_t limit, aut_tokenizer *tk);
token *find_token_from_pos_with_lookahead_and_compound_aut_tokenizer(token *t, int32_t start,
                                                                     const char *text,
                                                                     int32_t limit,
                                                                     aut_tokenizer *tk);
// The contraction step: the next part of the contraction the token is in,
// or the first part when its whole text is a contraction key.
token *find_token_from_pos_with_contraction_aut_tokenizer(token *t, aut_tokenizer *tk);
// The known-types scan: a token that starts with a known sequence becomes
// it (with its type); one holding a sequence further on is cut before it.
token *update_token_type_from_pos_with_aut_tokenizer(token *t, aut_tokenizer *tk);
token *update_token_type_from_pos_with_aut_tokenizer_old(token *t, aut_tokenizer *tk);
token *get_normalized_token_aut_tokenizer(token *t, aut_tokenizer *tk);
token *set_case_type_token_aut_tokenizer(aut_tokenizer *tk, token *t);

// File body (versions 1 to 8, by the write compatibility date).
void write_aut_tokenizer(FILE *stream, aut_tokenizer *tk);
// "Unknown input version.\n" with the location prefix for a version outside
// 1 to 8; "Bad aut_tokenizer in file.\n" (level 0) for a body whose parts do
// not read or whose counts, form starts, form numbers, first parts, part
// counts or labels do not hold together: none.
aut_tokenizer *read_aut_tokenizer(FILE *stream);

// Memory image: the 184-byte record image, then each present part at the
// next multiple of 8 (token automaton, compound automaton, compound types,
// form starts, form lists, form strings, contraction automaton, part
// counts, first parts, part labels, part offsets, part alphabet,
// known-types automaton, normaliser, case mapping).
uint64_t mem_aut_tokenizer(aut_tokenizer *tk);
uint64_t serialize_aut_tokenizer(void *destination, aut_tokenizer *tk);
// The image at the stream position with file offsets (the stream open for
// reading and writing). Every part must have a file image: an automaton in
// a layout without one or a part alphabet is reported ("Cannot write a
// file image of this automaton tokenizer.\n", level 0) and nothing is
// written. Bytes written, 0 on failure (nothing written).
uint64_t serialize_to_file_aut_tokenizer(FILE *stream, aut_tokenizer *tk);
// A live header (owner -1; from the region when given) over the image's
// parts, each relocated by its own operation. Null when a part does not
// relocate or, inside a relocation window, when a stored pointer leaves it
// or the tables do not hold together.
aut_tokenizer *offset_pointers_aut_tokenizer(const void *image, uint64_t delta, int sign);
aut_tokenizer *offset_pointers_aut_tokenizer_with_plmr(const void *image, uint64_t delta, int sign,
                                                       plmr *region);
// Frees what a relocation made (the parts' heads, and the header when it
// was taken from the heap); the image itself is left alone.
void rm_client_shmem_aut_tokenizer(aut_tokenizer *tk);

// Adapter: the tokenizer object of kind 23987483 and its slot functions.
tokenizer_o *init_tokenizer_o_aut_tokenizer();
tokenizer_o *init_tokenizer_o_aut_tokenizer_with_plmr(plmr *region);
// Null for a null tokenizer (a rules file that was refused).
tokenizer_o *aut_tokenizer_to_tokenizer_o(aut_tokenizer *tk);
token *first_tokenO_aut_tokenizer(tokenizer_o *o, token *t, const char *text);
token *next_tokenO_aut_tokenizer(tokenizer_o *o, token *t, const char *text);
void writeO_aut_tokenizer(tokenizer_o *o, FILE *stream);
void *readO_aut_tokenizer(tokenizer_o *o, FILE *stream);
int32_t assertO_aut_tokenizer(tokenizer_o *o);
void rmO_aut_tokenizer(tokenizer_o *o, int32_t owner);
token *getToken_aut_tokenizer(tokenizer_o *o);
void rmToken_aut_tokenizer(tokenizer_o *o, token *t, int32_t owner);
case_semantic *caseSemantic_aut_tokenizer(tokenizer_o *o);
void setCaseSemantic_aut_tokenizer(tokenizer_o *o, case_semantic *cs);
case_mapping *casemapping_aut_tokenizer(tokenizer_o *o);
token *set_case_type_aut_tokenizer(tokenizer_o *o, token *t, case_mapping *cm);
void acquireThread_aut_tokenizer(tokenizer_o *o, int32_t owner, int32_t force);
// cp_token, and the source's compound forms and their count.
token *cpToken_aut_tokenizer(tokenizer_o *o, token *dst, const token *src);
uint64_t memO_aut_tokenizer(tokenizer_o *o);
// The object's 176 bytes, then the tokenizer's image right behind them.
uint64_t serializeO_aut_tokenizer(tokenizer_o *o, void *buffer);
tokenizer_o *offset_pointersO_aut_tokenizer(const void *image, uint64_t delta, int sign);
tokenizer_o *offset_pointersO_aut_tokenizer_with_plmr(const void *image, uint64_t delta, int sign,
                                                      plmr *region);
token *first_token_length_tokenizer_o_aut(tokenizer_o *o, token *t, const char *text, int32_t limit);
token *next_token_length_tokenizer_o_aut(tokenizer_o *o, token *t, const char *text, int32_t limit);
