// Compound analysis of a dictionary whose words form compounds (its
// `germanic` flag): the word automaton is a "loops" automaton in which the
// end of a possible first part leads by "#" into the second word list (the
// target of "!" from the initial state), and a least-cost search over the
// boundaries splits a word into its parts. Also the stemming of compounds
// and the builders that turn a plain word automaton into a loops automaton.
#pragma once

#include <cstdint>
#include <vector>

struct d_string;
struct FSOBJECT;
struct mdic;
struct mdic_context;
struct mrph_engine;  // the morphology scratch pool; the analyses keep their own scratch

constexpr uint32_t GCOMPOUND_BANG = '!';
constexpr uint32_t GCOMPOUND_BOUNDARY = '#';
constexpr uint32_t GCOMPOUND_VOWEL_BOUNDARY = '@';
constexpr uint32_t GCOMPOUND_MAX_NODES = 10000;

// The least-cost decomposition of the word through the loops automaton.
// `parts` receives the path's labels (letters, "#" and "@"), 0-ended;
// `states` the automaton state at each boundary, then at the end; `count`
// the number of boundaries + 1. With `refuse_whole`, the path that reads
// the whole word without a boundary is taken only as the last resort.
// 1 when a decomposition was found, else 0.
int32_t decode_factor_germanic_fso(d_string *parts, int32_t *count, std::vector<int32_t> *states,
                                   const char *word, int32_t refuse_whole, FSOBJECT *fso,
                                   mrph_engine *pool);
// The same search that never gives the whole word as a single part: 1 when
// a decomposition into two or more parts was found.
int32_t decode_factor_nosimple_words_germanic_fso(d_string *parts, int32_t *count,
                                                  std::vector<int32_t> *states, const char *word,
                                                  FSOBJECT *fso, mrph_engine *pool);

// Parts (each 0-ended) and their analyses (each 0-ended); the number of
// parts, 0 when the word could not be covered.
int32_t analyze_gcompound_internal_mdic(d_string *parts, d_string *analyses, const char *word,
                                        const mdic *md, mrph_engine *pool, int32_t split,
                                        int32_t refuse_whole, int32_t raw);
// The words-only form: `analyses` receives the parts' roots joined by "#".
int32_t analyze_gcompound_internal_mdic_words_only(d_string *parts, d_string *analyses,
                                                   const char *word, const mdic *md,
                                                   mrph_engine *pool, int32_t split,
                                                   int32_t refuse_whole, int32_t raw);
// Whole word allowed, normalisation on.
int32_t analyze_gcompound_mdic(d_string *parts, d_string *analyses, const char *word,
                               const mdic *md, mrph_engine *pool, int32_t split);
int32_t analyze_gcompound_mdic_words_only(d_string *parts, d_string *analyses, const char *word,
                                          const mdic *md, mrph_engine *pool, int32_t split);
int32_t display_analyze_gcompound_mdic();
// The earlier analysis: a whole word is one part; otherwise only splits of
// two parts or more count, parts looked up from the initial state (an
// unknown one gets ":PREFIX", the last one too); with the split flag a
// part's split-list entry is analysed piece by piece.
int32_t analyze_gcompound_mdic_old(d_string *parts, d_string *analyses, const char *word,
                                   const mdic *md, mrph_engine *pool, int32_t split);

// Stems of a compound: every part but the last, then the last part's first
// root, each 0-ended; the number of pieces.
int32_t istem_germanic_mdic(d_string *out, const char *word, const mdic *md, void *ignored,
                            mrph_engine *pool);
// Only words with a dictionary prefix of 4 bytes or more followed by at
// least 4 bytes, split into two or more parts; 0 when not decomposed.
int32_t istem_2_germanic_mdic(d_string *out, const char *word, const mdic *md, void *ignored,
                              mrph_engine *pool);

// Analyses, falling back to the compound analysis; the count.
int32_t lookup_g_word_mdic(d_string *out, const char *word, const mdic *md, mrph_engine *pool);
// The root of the lower-cased word, or the compound stems when the context
// asks for them; 1 or 0 (the piece count for compound stems).
int32_t get_root_expansions_mdic(d_string *out, const char *word, const mdic *md,
                                 const mdic_context *context, mrph_engine *pool);
// The root the code (a final-state type) gives a whole word; 0 for
// 100000000 or a code the table does not hold.
int32_t get_root_from_num_mdic(d_string *out, const char *word, int32_t code, const mdic *md);
// The current spelling of a word from the spelling list, else the word.
void old_to_new_spelling(d_string *out, const char *word, const mdic *md);

// Loops builders: new automata of the input's layout; the input is kept.
// "#" goes back to the second list (simplified), or every part end may
// also start the second list (full), or the vowel rule adds "@" boundaries.
FSOBJECT *make_simplified_german_loops_fso(FSOBJECT *fso);
FSOBJECT *make_full_german_loops_fso(FSOBJECT *fso);
// The simplified form for a transducer: every band's labels copied, "#" sent
// to the second list, the "!" transitions dropped.
FSOBJECT *make_simplified_german_loops_fso_trans(FSOBJECT *fso);
FSOBJECT *make_german_loops_fso(FSOBJECT *fso);
