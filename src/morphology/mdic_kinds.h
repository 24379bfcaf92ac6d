// What every kind of the kind-dispatching dictionary shares: its text
// inputs (numbered and plain word lists, information lists) and the
// space-tolerant prefix matcher of its lookups.
#pragma once

#include <cstdint>
#include <string>

struct FSOBJECT;
struct d_strings;
struct dl_tab;

// A word list compiled in blocks of 65,536 lines: numbered ("word,number",
// final type number + 1) or plain (one word a line, type 5); "\c", "\n"
// and "\r" stand for a comma, a line feed and a carriage return. Null when
// the file cannot be opened or a line is refused.
FSOBJECT *build_fso_mdic_o(const char *path, int32_t numbered);
// One entry per line (line end removed); empty when the file cannot be opened.
d_strings *build_info_mdic_o(const char *path);
// Every entry matching the word from `start`, a space in an entry matching
// nothing in the word: end positions and information numbers (type - 1)
// into entries 0 .. m - 1 of both tables; m. "do not support yet\n"
// (level 0) and 0 for an automaton without the cursor interface.
int32_t match_fso_mdic_o(FSOBJECT *fso, const char *word, uint32_t start, dl_tab *ends,
                         dl_tab *infos);

// "%s/%s<suffix>" of the builders' working files: the work directory and
// the base name of the source, so that no source path leads outside it.
std::string work_file_mdic_o(const char *work_dir, const char *source, const char *suffix);

// Sorted, de-duplicated lines of the source into "<work>/<base>.sort", then
// for each distinct word (the text before the first comma, numbered n from
// 0) "word,n" into ".word" and its lines' rests joined by "," into line n
// of ".info". Empty lines are skipped, and so are lines that begin with a
// comma unless `empty_words` lets them give the empty word; a line without
// a comma is reported ("err:039854035", level 0) and skipped. With `utf8`
// a byte-order mark at the start of a line is removed. 1, or 0 when a file
// cannot be opened (reported).
int32_t transform_dictionary_mdic_o(const char *source, const char *work_dir,
                                    int32_t empty_words, int32_t utf8);
// The file, or null after the message (a format with one %s, the path) at
// level 0.
FILE *open_or_report_mdic_o(const std::string &path, const char *mode, const char *message);

// The arrival of the state's first transition with the band-0 label, or -1.
int64_t step_mdic_o(FSOBJECT *fso, void *cursor, uint32_t state, uint32_t label);
