// What the combiners share: temporary files that remove themselves, the
// report of a failure, and the sort and group steps.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

struct accentuated_char;
struct case_mapping;
struct d_string;
struct dd_string;
struct hash_string;

namespace tx_combine {

// Reports format (one "%s") at level 0 through the error hook.
void report(const char *format, const char *text);

// A file from kx_tempfile, removed when the object goes, on every path.
struct temp_file {
  std::string path;
  FILE *stream = nullptr;

  temp_file() = default;
  temp_file(const temp_file &) = delete;
  temp_file &operator=(const temp_file &) = delete;
  ~temp_file();

  // Makes the file and keeps it open for writing; false after a report.
  bool create();
  // Makes the file and closes it (a name for another writer to fill).
  bool reserve();
  // Closes the stream; false when a write or the close failed.
  bool close();
  // Closes and removes the file at once.
  void discard();
};

// Reads files 0 to count - 1 line by line (line ends removed), calling
// each(line, pattern, first line of its file). With pattern_of_file a file
// it does not name is passed over; without, the pattern is 100000000.
// False after "%s: cannot open file\n" for a file that cannot be read.
bool read_sources(const dd_string *files, int32_t count, const hash_string *pattern_of_file,
                  const std::function<void(d_string *, uint32_t, bool)> &each);

// Closes a rewritten file; false after a report when writing it failed.
bool finish_rewritten(temp_file &rewritten);

// The sort's run size: 1,000,000 bytes, or a five-hundredth of a file
// larger than 500,000,000 bytes.
uint32_t sort_budget(const char *path);

// Sorts `rewritten` (byte order, duplicate lines dropped; the file is
// removed once sorted) and groups the sorted lines into `grouped`: one line
// per key (the text before the first comma, or before the last one when
// key_at_last_comma), holding the key (framed by "/" on both sides when
// framed), ",", and the rests of that key's lines joined by ",".
bool sort_and_group(temp_file &rewritten, temp_file &grouped, int32_t key_at_last_comma,
                    int32_t framed);

// The text steps of combine_with_info_classifiers_from_files: the sources
// rewritten (conditions appended to the rules file, their number in
// *written), sorted and grouped into `grouped`. False when nothing
// contributed or after a report.
bool group_info_classifiers(temp_file &grouped, int32_t *written, const char *rules_path,
                            const dd_string *files, const hash_string *pattern_of_file,
                            const accentuated_char *accents, const case_mapping *mapping,
                            int32_t count, int32_t as_pattern_set, int32_t case_insensitive);

}  // namespace tx_combine
