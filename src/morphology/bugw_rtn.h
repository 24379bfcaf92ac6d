// The result of applying a bottom-up word grammar (BUP_RTN): the sentence
// lattice with the rules' paths laid beside their spans, and the matched
// pieces as numbered sub-automata ("ID" and the number name them on the
// rules' paths). Cleared sub-automata wait on a free list so that the next
// application reuses them; results themselves are pooled per caller.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct BOTUP_GRAM_WORD;
struct FSOBJECT;
struct d_string;
struct dp_tab;
struct sent_info;
struct tag_engine;
struct tokenizer_o;

constexpr int32_t BUP_RTN_TYPE = 384742;

struct BUP_RTN {
  int32_t ref_count;
  int32_t owner_tag;
  FSOBJECT *main;      // (label, weight); held
  uint32_t nb_sub;
  FSOBJECT **subs;     // [capacity]
  uint32_t capacity;   // grows by 100
  dp_tab *free_list;   // cleared sub-automata, the latest freed last
  uint32_t nb_free;
};

BUP_RTN *init_bup_rtn();
// Holds the automaton.
BUP_RTN *init_bup_rtn_from_fso(FSOBJECT *main);
// The main automaton cleared; every sub-automaton cleared onto the free
// list; no sub-automata.
void clear_bup_rtn(BUP_RTN *net);
// A copy of the automaton appended: made into the latest freed automaton
// when there is one, else into a new one of its model. Its number.
uint32_t add_sub_fso_rfso(BUP_RTN *net, FSOBJECT *fso);
void rm_bup_rtn(BUP_RTN *net, int32_t tag);
// 384742, version 1, the main automaton (layout code and body), the count,
// the capacity, each sub-automaton.
int32_t write_bup_rtn(FILE *stream, BUP_RTN *net);
// "Unknown version." for another version, "Bad BUP_RTN in file." for a
// missing or damaged part or a count the stream cannot hold (level 0):
// null.
BUP_RTN *read_bup_rtn(FILE *stream);
void display_bup_rtn(FILE *stream, BUP_RTN *net);
int32_t assert_struct_bup_rtn();
// The sub-automaton spliced into the target from the start state to the
// end state: its state 0 is the start, a transition into a final state
// goes to the end, its other states j become c - 1 + j (c the target's
// states before).
void add_fso_from_pos_to_pos_fso(FSOBJECT *target, FSOBJECT *sub, uint32_t start, uint32_t end);
// The network made one automaton: in the main automaton every span of
// three transitions "#c", "ID<n>", "c#" (each the next one's start) gets a
// copy of sub-automaton n from the span's first state to its last, and the
// "#c" transition goes (the rest of the span is then unreachable from it).
// A span naming no sub-automaton keeps its mark. The sub-automata are then
// cleared onto the free list and the count is 0.
void de_recusivizes_bup_rtn(BUP_RTN *net);

// A caller's pool of results.
struct bup_rtn_engine {
  int32_t ref_count;
  int32_t owner_tag;
  uint32_t nb_rtn;
  dp_tab *rtns;      // room 20
  d_string *in_use;  // a byte per result
};

bup_rtn_engine *init_bup_rtn_engine();
// The first result not in use whose main automaton has that many bands,
// else a new one over those alphabets; marked in use.
BUP_RTN *get_rfso_bup_rtn_engine(bup_rtn_engine *pool, uint32_t bands, ALPH_O *const *alphs);
// Its index, or the number of results when it is not in use in the pool.
uint32_t release_rfso_bup_rtn_engine(bup_rtn_engine *pool, BUP_RTN *net);
void rm_bup_rtn_engine(bup_rtn_engine *pool, int32_t tag);

// Application. The result is cleared; its main automaton becomes the input
// (each word developed into its lattice when the grammar has a word
// dictionary) with, for every match of the grammar, the rule's top path
// from the match's start to its end, "ID" replaced by "ID<n>" where n is
// the number of the matched piece kept as a sub-automaton. Matches are
// looked for from each start in turn; every match from one start counts.
void apply_botup_gram_word_buff(BUP_RTN *result, FSOBJECT *input, BOTUP_GRAM_WORD *g,
                                tag_engine *engine);
void apply_botup_gram_word(BUP_RTN *result, FSOBJECT *input, BOTUP_GRAM_WORD *g);
// The sentence's words as a flat (label, weight 0) chain over the grammar's
// alphabet, then applied.
void apply_on_sent_info_bugw(BUP_RTN *result, sent_info *si, BOTUP_GRAM_WORD *g,
                             tag_engine *engine);
// The text tokenized into a flat chain over the main automaton's alphabet,
// then applied.
void apply_on_str_bugw_buff(BUP_RTN *result, const char *text, tokenizer_o *tk,
                            BOTUP_GRAM_WORD *g, tag_engine *engine);
// Standard input line by line (pieces of at most 1023 bytes), each line
// applied into one reused result and written: mode 0 write_bup_rtn, mode
// 1 display_bup_rtn, other modes nothing.
void apply_on_text_bugw(FILE *out, void *ignored, BOTUP_GRAM_WORD *g, tokenizer_o *tk,
                        int32_t mode);

struct WDIC;
struct get_fso_engine_dev_tfw;
