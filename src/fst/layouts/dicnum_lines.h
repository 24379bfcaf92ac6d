// One line of a word list cut into its word and state type by line format
// (fst/layouts/dicnum.h). Internal to the dictionary builders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum dicnum_line_status {
  DICNUM_LINE_OK = 0,
  DICNUM_LINE_NO_SEPARATOR = 1,  // the word is the text read so far, type 5
  DICNUM_LINE_BAD_NUMBER = 2,    // the number lies outside 0 to 99999998
};

// The line ends at `length` or at its first CR or LF. Mode 0 reads the
// whole line (format 3 with full escapes, any other with short ones); mode
// 1 cuts it at the separator by format. Any other mode: no word (status OK,
// *type 0).
dicnum_line_status parse_dicnum_line(const char *line, size_t length, int32_t mode, char sep,
                                     int32_t format, std::string &word, int32_t *type);

// The reading mode of a format: 0 for 2 and 3, else 1.
inline int32_t dicnum_mode_of(int32_t format) { return format == 2 || format == 3 ? 0 : 1; }

// The message of a refused line, as the builders report it.
std::string dicnum_line_message(dicnum_line_status status, char sep, const char *line);

// Progress texts on the standard error stream unless silenced.
void dicnum_progress(const char *text);
void dicnum_progress_count(int64_t total);

struct AT_L13;
struct tvf;

// lst_tvf_atl13_buff's loop. With `refused` null a bad line is reported and
// the reading goes on; otherwise the first bad line ends the block without a
// report: -1, its message in *refused. Else 1 when a word was added, 0 when
// none.
int32_t lst_tvf_block_atl13(AT_L13 *aut, tvf *handle, int32_t mode, char sep, int32_t count,
                            int32_t format, std::string *refused);
// The props of a freshly listed block: deterministic, band-0 subsequential,
// accessible, co-accessible, ordered, acyclic; not ambiguous.
void set_listed_props_at_l13(AT_L13 *aut);
