// Numbered dictionaries: word lists compiled into minimal AT_L13 acceptors
// whose final types carry a number per word. A list is read in blocks; each
// block becomes a small automaton, and the partial automata merge pairwise
// on a stack like a binary counter (each union minimised), so that every
// word takes part in a logarithmic number of unions. A save-RAM mode keeps
// the partial automata in temporary files instead of memory.
//
// Line formats (sep is the separator, "," by default; a line ends at its
// first CR or LF):
//   0        word sep number   word before the first sep, short escapes; type number + 1
//   4        word sep number   word before the LAST sep, full escapes;   type number + 1
//   2        word              the whole line, short escapes;           type 5
//   3        word              the whole line, full escapes;            type 5
//   1, 5, any other: word sep information; word before the first sep, short escapes; type 5
// Short escapes: \c "," \n LF \r CR. Full escapes: \t \n \r \\ \/ and \x
// with two hexadecimal digits. Any other backslash stays. Numbers are
// signed decimals (leading text that is no number reads as 0); a number
// outside 0 to 99999998 is refused with the line's format message, since
// its type would be "not final" or the absent marker.
//
// Nothing here is reentrant: one build at a time (the minimisation is not).
#pragma once

#include <cstdint>
#include <cstdio>

struct AT_L13;
struct tvf;
struct pstack;
struct lstack;
struct d_strings;
struct plmr;
struct slp;
struct at_l13_engine;

constexpr int32_t DICNUM_DEFAULT_BLOCK = 65536;
constexpr int32_t DICNUM_DEFAULT_FORMAT = 1;
constexpr uint32_t DICNUM_MAX_NUMBER = 99999998;

// ---------------------------------------------------------------------------
// Word-list readers. Mode 0 reads formats 2 and 3 (whole lines); mode 1 the
// formats with a separator; any other mode reads nothing.

// Empties the automaton, leaves it with state 0 only, then adds one word per
// line for at most `count` lines (each up to 1,048,575 bytes) of the stream,
// and sets the props of a deterministic acyclic tree. A mode-1 line without
// the separator, or with a number out of range, prints its message on the
// standard error stream and ends the process (a hook that returns makes the
// answer -1 with the words read so far kept). Otherwise the number of lines
// read.
int32_t lst_atl13_buff(AT_L13 *aut, FILE *stream, int32_t mode, char sep, int32_t count,
                       int32_t format);
// A new AT_L13 (room 10000) of the lines in format 0; null after a failure.
AT_L13 *lst_atl13(FILE *stream, int32_t mode, char sep, int32_t count);
// The same through a named text-file reader (lines of any length): empty
// lines are skipped and not counted. A mode-1 line without the separator is
// reported ("Input line incorrectly formatted, separator \"%c\" missing:
// ..." level 0) and, under a hook that returns, its text is added with type
// 5; a number out of range is reported likewise and the line skipped. 1
// when at least one word was added, else 0 (the end of the list).
int32_t lst_tvf_atl13_buff(AT_L13 *aut, tvf *handle, int32_t mode, char sep, int32_t count,
                           int32_t format);

// ---------------------------------------------------------------------------
// Block builder over an open stream.

// The AT_L13 of the whole list (a list of one block comes back minimised in
// redirecting mode only). Formats 2 and 3 are read in mode 0, the others in
// mode 1. Progress ("0...", "%d..." per block, "done.\n") goes to the
// standard error stream unless silenced. Null after a failure reported by
// the reader or the union. The caller closes the stream.
AT_L13 *dicnum_aut(FILE *stream, char sep, int32_t block_size, int32_t format);
// The merging loops of dicnum_aut. `height` counts the slots in use; slot
// height holds (or receives) a spare automaton. red_stack merges the two top
// automata while their levels are equal: the union (the lower slot's types
// win) replaces the lower one with its level + 1. red_stack_final merges
// whatever remains into slot 0 (the last union compacted). 1, or 0 when a
// union failed.
int32_t red_stack(AT_L13 **automata, int32_t *levels, uint32_t *height, slp *pairs,
                  plmr *region, plmr *list_region);
int32_t red_stack_final(AT_L13 **automata, uint32_t *height, slp *pairs, plmr *region,
                        plmr *list_region);

// ---------------------------------------------------------------------------
// Builder object.

// The stack of partial automata. In save-RAM mode no automaton is kept: the
// one of stack position p lies in the temporary file of p (made on the first
// push there, then rewritten in place through the descriptor kept open, so
// that nothing else can be put in its place).
struct dicnum_stack {
  int32_t save_ram;
  pstack *automata;     // memory mode only
  lstack *levels;
  d_strings *paths;     // temporary file path by position, "" until made
  int32_t highest;      // highest position that received a path, -1 when none
  FILE **files;         // the open temporary file by position, null until made
  uint32_t files_room;  // entries of `files`
};

dicnum_stack *init_dicnum_stack(int32_t save_ram);
// Closes and removes every temporary file, then frees the stack and any
// automaton still on it.
void free_dicnum_stack(dicnum_stack *stack);
// Closes and removes the temporary files (the paths become empty).
void remove_files_dicnum_stack(dicnum_stack *stack);
// Pushes an automaton with its level. In save-RAM mode it is written to the
// file of its position and released. 1, or 0 after "%s: cannot open
// temporary file for writing\n" (level 0) or a write error; the automaton
// is released either way in that mode.
int32_t push_dicnum_stack(dicnum_stack *stack, AT_L13 *aut, int32_t level);
// The top automaton (loaded from its file in save-RAM mode, a new one the
// caller owns) and its level; null when empty or unreadable.
AT_L13 *pop_dicnum_stack(dicnum_stack *stack, int32_t *level);
uint32_t depth_dicnum_stack(const dicnum_stack *stack);

struct dicnum_builder {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t save_ram;
  int32_t block_size;
  char sep;
  int32_t format;
  tvf *input;
  dicnum_stack *stack;
  plmr *region;       // minimisation tables (memory mode)
  plmr *list_region;
  slp *pairs;         // the unions' pair set (memory mode)
  at_l13_engine *pool;  // partial automata (memory mode)
};

// Defaults: block 65536, separator ",", format 1, memory mode, no input.
dicnum_builder *init_dicnum_builder();
// For the owner's tag: above one reference drops one; otherwise closes the
// input, removes the temporary files, frees everything.
void rm_dicnum_builder(dicnum_builder *builder, int32_t tag);
void set_sep_dicnum_builder(dicnum_builder *builder, char sep);
void set_block_size_dicnum_builder(dicnum_builder *builder, int32_t n);
void set_fixed_type_dicnum_builder(dicnum_builder *builder, int32_t format);
// 1 after opening the list ("r"); 0 after "%s: cannot open file\n" (level 0).
int32_t set_file_dicnum_builder(dicnum_builder *builder, const char *path);
// Turning save-RAM on frees the regions and the pair set.
void set_save_ram_dicnum_builder(dicnum_builder *builder, int32_t flag);
// The AT_L13 of the whole list (minimised in redirecting mode; band-0
// subsequential), which the caller owns; an automaton with state 0 only
// when no word was read. Null after a failure (bad line, temporary file,
// union); the temporary files are removed before the failure is reported.
AT_L13 *dicnum_aut_new(dicnum_builder *builder);
// Merges the two top entries while their levels are equal, or, with force,
// until one entry remains. 1, or 0 after a failure.
int32_t reduce_dicnum_stack(dicnum_stack *stack, int32_t force, dicnum_builder *builder);
// A nonzero flag silences the progress texts of both builders.
void set_no_dicnum_trace(int32_t flag);

// ---------------------------------------------------------------------------
// Dictionary text tools.

// Rewrites "word sep1 information" lines into "word sep1 N rest" (N the
// characters to cut from the word's end, omitted when none; rest the
// information from its first difference with the word, compared up to
// sep2). 1, or 0 when a line could not be converted (it is skipped).
int32_t mk_can_diff(FILE *out, FILE *in, char sep1, char sep2);
// One line into `output` (room for the line + 12 bytes); 1, or 0 with an
// empty output for an empty line or one without sep1.
int32_t mk_can_diff_line(char *output, const char *line, char sep1, char sep2);
// Joins consecutive "key,value" lines of one key into "key,v1,v2,...".
void fact_dic(FILE *out, FILE *in);
// 1 when the line starts with key + sep, appending sep and the rest of the
// line at *position (advanced); else 0.
int32_t fact_line(const char *line, char **position, const char *key, char sep);
// The automaton of the information parts of "key sep information" lines
// (type 5), minimised. 1, or 0 for a line without sep.
int32_t build_code_aut(AT_L13 *aut, FILE *stream, char sep);
