// Compiling pattern labels against a morphological lexicon: a label such as
// <walk;walk:V> (word, canonical form, tags) or its short form walk,V
// becomes a small automaton over the lexicon automaton's labels, so that a
// pattern runs straight on analysis lattices. The lexicon automaton is a
// one-band acceptor whose paths are item labels: "WORD" (the word's place),
// "CAN" (the canonical form's place) and tags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FSOBJECT;
struct d_string;
struct dl_tab;
struct lset;
struct rtn;

// Item kinds of next_l2i_token.
enum : int32_t { L2I_NONE = 0, L2I_WORD = 1, L2I_CAN = 2, L2I_TAG = 3 };
// Reader states: 0 start, 1 done, 2 after the word, 3 in the tags.
enum : int32_t { L2I_START = 0, L2I_DONE = 1, L2I_AFTER_WORD = 2, L2I_IN_TAGS = 3 };

// The next item of an entry, its text into out. `consumed` gets the bytes
// of `text` this call used, up to (not including) the delimiter that ends
// the item; the caller advances by it and calls again with the same state.
// A text without the opening bracket is one WORD item and the state done;
// an empty text gives 0 and leaves state and count alone; in state done
// every call gives 0.
int32_t next_l2i_token(d_string *out, const char *text, int32_t *state, int32_t *consumed);

// The short forms: ":V" is <:V>; "walk,V:3s" is <walk;:V:3s>; any other
// label is copied unchanged.
void expand_mrph_abrev_string(d_string *out, const char *label);
// 0 for labels the compiler leaves alone: "NROOT" and those starting with
// "!", "$", "*", "{" or "_"; else 1.
int32_t is_rec_ltoi_new(const char *label);
// The older test: 1 for "<" with a ">" later.
int32_t is_rec_ltoi(const char *label);

// The scratch of many compilations against one lexicon (held once).
struct get_fso_engine_ltoi {
  int32_t ref_count;
  int32_t owner_tag;
  FSOBJECT *lexicon;
  d_string *s1;
  d_string *s2;
  dl_tab *items;
  dl_tab *t1;
  dl_tab *t2;
  lset *lists;
  void *cursor;  // on the lexicon
};

get_fso_engine_ltoi *init_get_fso_engine_ltoi(FSOBJECT *lexicon);
// Below two references frees the scratch and drops the lexicon; else one
// reference goes for the owner's tag.
void rm_get_fso_engine_ltoi(get_fso_engine_ltoi *engine, int32_t tag);

// One label into the emptied result (its band 0 on the lexicon's
// alphabet): an entry gives the lexicon paths that hold its items, with
// "WORD" and "CAN" relabelled to the word and canonical form ("?", declared
// the band's default, where the entry leaves them open); a marker "#c"
// gives 0 -#c-> 1 -?-> 2; "_name" gives 0 -_name-> 1 -?-> 2 -_s-> 3; any
// other word 0 -#w-> 1 -word-> 2. The last state is the only final one.
void lex_to_internal_buff(FSOBJECT *result, const char *label, FSOBJECT *lexicon, d_string *s1,
                          d_string *s2, dl_tab *items, lset *lists, dl_tab *t1, dl_tab *t2,
                          void *cursor);
// A new pruned, acyclic automaton of the lexicon's model for one label.
FSOBJECT *lex_to_internal(const char *label, FSOBJECT *lexicon);
// The loader of lex_to_internal_fso: the lexicon brought onto the pattern's
// band-0 alphabet, the label compiled into the result and pruned there.
FSOBJECT *get_fso_ltoi(FSOBJECT *result, const char *label, FSOBJECT *pattern,
                       get_fso_engine_ltoi *engine);
// Every label of the pattern that is_rec_ltoi_new takes replaced by its
// compiled automaton, one level, into the result; `scratch` holds each one.
FSOBJECT *lex_to_internal_fso_buff(FSOBJECT *result, FSOBJECT *pattern, void *ignored,
                                   FSOBJECT *scratch, get_fso_engine_ltoi *engine);
// A new automaton: the pattern compiled; deterministic (band 0
// subsequential) when no state has two moves on one label, acyclic when
// the pattern is.
FSOBJECT *lex_to_internal_fso(FSOBJECT *pattern, FSOBJECT *lexicon);
// The blank-separated labels of the text as a linear pattern, compiled.
FSOBJECT *lex_sequence_to_internal(const char *text, FSOBJECT *lexicon);
// A regular expression's automaton, compiled; null when it does not compile.
FSOBJECT *regex_to_internal(const char *expression, FSOBJECT *lexicon);
// The network's main automaton replaced by its compiled form, with "?" the
// default of band 0, determinised, minimised and pruned.
void lex_to_internal_rtn(rtn *net, FSOBJECT *lexicon);

// Every band-0 label with a short form relabelled to its expansion.
void expand_mrph_abrev_fso(FSOBJECT *fso);
// The same on the network's automaton; the per-label tables follow the
// labels (an expanded label takes its old label's entries) and grow to
// cover the new ids.
void expand_mrph_abrev_rtn(rtn *net);

// A lexicon automaton from label paths (each a list of labels such as
// WORD CAN V 3s): the tree of the paths, minimised, over a new STRING
// alphabet. Paths of which none is a prefix of another end in one final
// state, as the compiler needs. Null for no paths or an empty path.
FSOBJECT *lexicon_fso_from_paths(const std::vector<std::vector<std::string>> &paths);
