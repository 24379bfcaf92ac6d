// Applying a transducer FSOBJECT to the lines of a text file, one result
// line per input line (or per output path), and composing it with every
// automaton of a stream. Lines are read whole, whatever their length, their
// CR/LF ends dropped. The show-input flag (echo) puts the input line (or
// number) before each result.
#pragma once
#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct FSOBJECT;
struct d_string;
struct dl_tab;
struct dp_tab;
struct npath_fso;
struct slp;

// Chooses the method by the transducer, reading on band `band`:
// 1. band subsequential in the props: sequential transduction of each
//    non-empty line when the band is CHAR ("%s,%s\n"/"%s,OUT\n" with echo,
//    "%s\n"/"OUT\n" without); nothing for another alphabet;
// 2. an INT band: each line's number turned into its string
//    ("%d,%s\n"/"%d,OUT\n", "%s\n"/"OUT\n");
// 3. a TR_L143: that layout's own file application;
// 4. a TR_D143: sequential transduction from band 0 to 1, "%s\n" per
//    line with an output;
// 5. otherwise composition with each line: per output path the path line
//    ("%s:" and the line first with echo), "%s,OUT\n" with echo when there
//    is none. A path line is the output characters (CHAR), the sum (INT) or
//    the label texts, ":" between bands and the separator after each
//    transition.
void apply_trans_file_fso(FILE *out, FILE *in, FSOBJECT *q, uint32_t band, char separator,
                          int32_t echo);
// The composition method with the caller's scratch: the linear object of
// one band over band's alphabet, the result object over the other bands,
// the pair set, a line buffer (or none), the band alphabets (unused), the
// result band list (pairs of words ended by 100000001), the path walker and
// the state map. The number of lines read.
int64_t apply_trans_file_fso_buff(FILE *out, FILE *in, FSOBJECT *q, uint32_t band, char separator,
                                  FSOBJECT *string, FSOBJECT *result, slp *pairs, d_string *line,
                                  ALPH_O **alphs, const uint32_t *bands, npath_fso *path,
                                  dl_tab *map, int32_t echo);
// Method 1 without the subsequentiality test; `unused` has no effect.
void apply_sequ_trans_file_fso(FILE *out, FILE *in, FSOBJECT *q, uint32_t band, int32_t unused,
                               int32_t echo);
// Method 2 with the given bands. A character band that is not CHAR reports
// "TODO\n" (level 0) per line and, when the hook returns, writes the line
// with an empty text.
void apply_trans_n_to_string_file_fso(FILE *out, FILE *in, FSOBJECT *q, uint32_t number_band,
                                      uint32_t char_band, int32_t unused, int32_t echo);

// Bounded multi-path transduction: at most `capacity` paths followed at
// once through a nondeterministic transducer.
struct transducer_maxpath_engine {
  uint32_t capacity;
  dl_tab *states;    // the current state of each path
  d_string *flags;   // per path: 0 dropped, 1 running, 2 complete
  dl_tab *lengths;   // output labels of each path
  dp_tab *outputs;   // per path a dl_tab of output labels
  d_string *label;   // the text of one output label
};
transducer_maxpath_engine *init_transducer_maxpath_engine(uint32_t capacity);
void free_transducer_maxpath_engine(transducer_maxpath_engine *eng);
// Follows the text's bytes on band `in` from state 0 with up to `capacity`
// paths: a transition on the byte moves the path, further ones fork new
// paths (which wait for the next byte), a path without one keeps its state;
// band in's epsilon label (when the props give one) is skipped in the text
// and its transitions move or fork paths too. After the text, epsilon moves
// are followed until every path is final or dropped (a path neither final
// nor with an epsilon move is dropped; a cycle of epsilon moves ends after
// as many rounds as states). The final paths' outputs on band `out`
// (band out's epsilon left out), each followed by the separator: bytes for
// a CHAR band, else each label's text followed by the separator; the last
// separator removed. The number of paths written.
uint32_t transduce_string_maxpath_fso(d_string *output, FSOBJECT *q, uint32_t in, uint32_t out,
                                      const char *text, char separator, uint32_t capacity,
                                      transducer_maxpath_engine *eng);
// Each non-empty line through transduce_string_maxpath_fso with ',':
// "%s: %s\n"/"%s: OUT\n" with echo, "%s\n"/"OUT\n" without.
void apply_trans_maxpath_file_fso(FILE *out, FILE *in, FSOBJECT *q, uint32_t in_band,
                                  uint32_t out_band, uint32_t capacity, int32_t echo);

// Composes P (on band c) with each automaton of the input stream (on its
// band 0): objects of type 543 and AT_L44 files; other headers are passed
// over. Each result is written with its header: (106, 649345) and the body
// for an AT_L44 result, (106, 543) and the write slot's output otherwise.
// The number of results written.
int64_t apply_trans_to_aut_fso(FILE *out, FILE *in, FSOBJECT *p, uint32_t c);
