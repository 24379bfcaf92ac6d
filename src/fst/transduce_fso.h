// Applying a transducer FSOBJECT to one input: a byte string, a token
// string or a sequence of label numbers.
//
// Sequential transduction walks one path, taking at each step the first
// transition whose input-band label is the next symbol; it serves objects
// that are deterministic on their input band. Transduction by composition
// serves any two-band transducer: the input becomes a linear object,
// composed with the transducer on the input band and trimmed, and every
// output path is written out.
#pragma once
#include <cstdint>

struct ALPH_O;
struct FSOBJECT;
struct d_string;
struct dl_tab;
struct l_fifo;
struct slp;
struct plmr;
struct npath_fso;

// Sequential transduction of the text's bytes from band `in` to band `out`,
// the output made by the kind of band out's alphabet:
// - CHAR: each label written as one byte; band out's epsilon label (props)
//   writes nothing, so that it never cuts the text;
// - INT: the labels summed and written as "%d" after the last byte; on a
//   byte without transition the output is left as it was;
// - any other: each label's text through the alphabet (into `label`).
// The type of the state reached when it is final, else 100000000 (also
// when a byte has no transition; the output then holds what was written).
uint32_t sequ_transduce_ascii_fso(d_string *output, const char *text, FSOBJECT *q, uint32_t in,
                                  uint32_t out, d_string *label);

// The sum of band out's labels along the path of the text read on band in:
// byte by byte for a CHAR band, else token by token (the text cut at the
// separator, each token's label taken from band in's alphabet). 1 with the
// sum in cell 0 when the path exists and ends in a final state; 0 otherwise
// (the table untouched).
int32_t sequ_transduce_string_to_long_fso_buff(dl_tab *result, FSOBJECT *q, uint32_t in,
                                               uint32_t out, const char *text, char separator,
                                               void *cursor, d_string *scratch);
// The same with its own scratch: the sum, or 100000000.
uint32_t transduce_string_to_long_fso(const char *text, char separator, FSOBJECT *q, uint32_t in,
                                      uint32_t out);

// How an output label of an id-sequence transducer stands for a list of
// ids: the reader writes the ids into the table, ended by 100000001. Until
// one is installed a label stands for itself alone.
using id_list_reader_fso = void (*)(dl_tab *list, ALPH_O *alph, uint32_t label);
void set_id_list_reader_fso(id_list_reader_fso reader);

// Id-sequence transduction: input ids ended by 100000001, band in's default
// label standing for an id without a transition of its own (the id is
// queued); each output label's ids are appended, the default label in them
// replaced by the id at the front of the queue (100000000 when it is
// empty). The output is ended by 100000001. The type of the state reached
// (or where the walk stopped) when final, else 100000000.
uint32_t sequ_transduce_ID_IDstar_fso_(dl_tab *output, const uint32_t *ids, FSOBJECT *q,
                                       uint32_t in, uint32_t out);
uint32_t sequ_transduce_ID_IDstar_fso_buff(dl_tab *output, const uint32_t *ids, FSOBJECT *q,
                                           uint32_t in, uint32_t out, l_fifo *queue, void *cursor,
                                           dl_tab *scratch);

// The word of rank n of a numbered automaton (numbers on band number_band,
// bytes on char_band): from state 0 the transition whose number still fits
// what remains, then first transitions to a final state. The output's text,
// or null when n is no rank (a walk that cannot go on, or a loop). A
// char_band whose alphabet is not CHAR: "TODO\n" (level 0), output
// unchanged and its text answered.
char *nb_to_dstring_fso(d_string *output, uint32_t n, FSOBJECT *q, uint32_t number_band,
                        uint32_t char_band, int32_t unused);

// Loads the text into a one-band object as a linear path from state 0 to a
// final state (type 5): one label per byte for a CHAR alphabet, else one per
// piece between separators (the alphabet's label of the piece). 0 when a
// piece has no label (the object then left as it was).
int32_t string_to_linear_fso(FSOBJECT *linear, const char *text, char separator, ALPH_O *alph);

// Scratch of transduction by composition for one input and one output
// alphabet.
struct transducer_string_fso_engine {
  ALPH_O *in_alph;     // held
  ALPH_O *out_alph;    // held
  FSOBJECT *string;    // one band over in_alph: the input as a linear object
  FSOBJECT *result;    // one band over out_alph: the composition
  npath_fso *path;
  slp *pairs;
  plmr *region;
  dl_tab *map;
  d_string *text;
  d_string *work;
};
// Null when memory could not be had or no object of those alphabets can be
// made.
transducer_string_fso_engine *init_transducer_string_fso_engine(ALPH_O *in, ALPH_O *out);
void free_transducer_string_fso_engine(transducer_string_fso_engine *eng);
// The spare engine when it serves these alphabets (the spare slot is
// emptied), else a new one, the spare freed. CHAR and INT labels mean the
// same in any alphabet of their kind, so their engines serve any such
// alphabets; an engine of other kinds serves only the very same alphabets.
transducer_string_fso_engine *get_transduce_string_fso_engine(ALPH_O *in, ALPH_O *out);
// Keeps it as the spare when the slot is empty, else frees it.
void release_transduce_string_fso_engine(transducer_string_fso_engine *eng);
// The spare engine (null when none); for tests.
const transducer_string_fso_engine *spare_transduce_string_fso_engine();
// Frees the spare engine.
void free_spare_transduce_string_fso_engine();

// Every output of the text read on band `in` (0 or 1) of a two-band
// transducer, each path's text followed by "\n", into output (emptied
// first): a CHAR output band's bytes without its epsilon label, an INT
// band's sum, other bands' label texts. The text is cut into labels as the
// input band's alphabet wants: bytes for CHAR, pieces between separators
// otherwise. The number of outputs; 0 with an empty output when there is
// none or the text has a piece the alphabet lacks.
uint32_t transduce_string_fso(d_string *output, FSOBJECT *q, uint32_t in, const char *text,
                              char separator);
uint32_t transduce_string_fso_buff(d_string *output, FSOBJECT *q, uint32_t in, const char *text,
                                   char separator, transducer_string_fso_engine *eng);

// Transduction by composition into path texts: the text becomes a linear
// object of Q's dimension (labels cycling over the bands: one byte per
// label when every band is CHAR, else the pieces between either separator,
// each looked up in its band's alphabet), composed with Q on band `in`
// against its band 0 into `result` (or a new object over Q's other bands);
// for each path from state 0 its label texts, ":" between bands and "/"
// between transitions, then "\n", are appended to the output. The
// composition's answer (100000000 without result); 0 when the text cannot
// be cut into labels or no object can be made. `pairs` may be null;
// `labels` is not used.
uint32_t apply_trans_string_fso(d_string *output, const char *text, FSOBJECT *q, uint32_t in,
                                char band_separator, char label_separator, slp *pairs,
                                FSOBJECT *result, dl_tab *labels);
