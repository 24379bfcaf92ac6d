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
