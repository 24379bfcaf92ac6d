// Word-dictionary lattices of tokens and sentences. A token's case class
// picks a fixed lattice (digit, slash, separator) or the case directions of
// the dictionary's tokenizer: groups of case forms tried in turn, the first
// group that finds anything deciding, with "PN" entries asking for the
// proper-noun code.
#pragma once

#include <cstdint>

struct AT_L44;
struct AT_LT44;
struct WDIC;
struct d_string;
struct dl_tab;
struct mrph_engine;
struct sent_info;
struct token;

// The lattice of one token. The second lattice takes later hits before
// they are united into the first. A dictionary without a tokenizer (or one
// without case semantic) looks the text up as a plain word.
AT_LT44 *token_to_at_lt44_wdic(AT_LT44 *lattice, token *t, WDIC *dic, d_string *scratch,
                               d_string *conversion, AT_LT44 *second);
// The same with weights; an unknown hyphenated token takes the code of its
// last part. The second and third tables are scratch of the unions.
AT_LT44 *token_to_at_lt44_with_weights_wdic(AT_LT44 *lattice, dl_tab *weights, token *t,
                                            WDIC *dic, d_string *scratch, d_string *conversion,
                                            AT_LT44 *second, dl_tab *second_weights,
                                            dl_tab *third_weights);
// The text as it stands: its code, a digit or slash lattice, or the
// default code.
AT_LT44 *token_to_at_lt44_wdic_old(AT_LT44 *lattice, token *t, WDIC *dic, d_string *scratch);
// The same with the weights of the applied code in `weights` (one per
// transition in creation order); the digit and slash lattices weigh 0.
// A new lattice when none is given.
AT_LT44 *token_to_at_lt44_with_weights_wdic_old(AT_LT44 *lattice, dl_tab *weights, token *t,
                                                WDIC *dic, d_string *scratch);
// The sentence's chain into an empty automaton: per token a separator
// transition then its lattice; the last state the only final one (5), the
// code table's alphabet set. Scratch comes from the pool when given.
AT_L44 *sent_info_to_at_l44_wdic(AT_L44 *out, sent_info *si, WDIC *dic, mrph_engine *pool);

struct FSOBJECT;
// The lattice of a sentence laid along a lexical automaton (the flat
// automaton of the sentence or a word grammar's main automaton): for each
// transition of each state i, in cursor order, a separator then the
// lattice of token i; states at or beyond the sentence's tokens (which a
// grammar adds) get the plain word lookup of the transition's label text.
// Weighted code tables give two bands (label, weight), separators weighing
// 0. The output is cleared first; its last state is the only final one.
FSOBJECT *apply_on_lex_fso_wdic(FSOBJECT *out, FSOBJECT *lex, sent_info *si, WDIC *dic,
                                mrph_engine *pool);

struct ALPH_O;
// An empty automaton for the sentence lattices: two bands (the given
// alphabet or the label alphabet, then the weights) for a weighted code
// table, else one; from the pool when given.
FSOBJECT *create_fso_for_lookup_wdic(WDIC *dic, mrph_engine *pool, ALPH_O *alph);
// The weighted sentence chain into the cleared automaton (label, weight),
// separators weighing 0; the number of tokens.
uint32_t sent_info_to_fso_weight_wdic(FSOBJECT *out, sent_info *si, WDIC *dic, mrph_engine *pool);
// The weighted chain for a weighted code table, else the plain one into the
// automaton's AT_L44 layout (an automaton of create_fso_for_lookup_wdic).
void sent_info_to_fso_wdic(FSOBJECT *out, sent_info *si, WDIC *dic, mrph_engine *pool);

struct tokenizer_o;
// The text cut by the tokenizer into a sentence of its own (released before
// return) and that sentence's chain as sent_info_to_at_l44_wdic lays it,
// into `out` (emptied first) or a new automaton when none is given; the
// number of tokens in *count. Without a tokenizer or code table nothing is
// laid: `out` comes back as given and the count is 0.
AT_L44 *sequence_to_at_l44_wdic(AT_L44 *out, uint32_t *count, const char *text,
                                tokenizer_o *tokenizer, WDIC *dic);
// The text's weighted chain (sent_info_to_fso_weight_wdic) into the
// two-band automaton; the number of tokens (0 without a tokenizer).
uint32_t sequence_to_fso_weight_wdic(FSOBJECT *out, const char *text, tokenizer_o *tokenizer,
                                     WDIC *dic);
// The text's chain as sent_info_to_fso_wdic lays it (weighted for a
// weighted code table), into `out` (cleared first; it must come from
// create_fso_for_lookup_wdic) or a new automaton of create_fso_for_lookup_wdic
// when none is given; the number of tokens in *count, in both forms.
FSOBJECT *sequence_to_fso_wdic(FSOBJECT *out, uint32_t *count, const char *text,
                               tokenizer_o *tokenizer, WDIC *dic);
