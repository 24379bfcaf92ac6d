// What the pattern-set builders share: working files that go away whatever
// path a build takes, line reading, ASCII lower-casing, the steps that turn
// pattern automata into the parts of a set, and parking automata on disk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct AT_L13;
struct FSOBJECT;
struct TR_D143;
struct fpat;
struct fpat_info;

namespace fpat_build {

// A temporary file (kx_tempfile: the temporary directory, a unique name),
// removed when the holder goes. `made` is false when no file could be made.
struct WorkFile {
  std::string path;
  bool made = false;
  WorkFile();
  ~WorkFile();
  WorkFile(const WorkFile &) = delete;
  WorkFile &operator=(const WorkFile &) = delete;
  const char *c_str() const { return path.c_str(); }
  // The file opened with the mode; null after "Unable to open %s." (level 0).
  FILE *open(const char *mode) const;
};

// "Unable to open %s." with the path, level 0.
void report_unable_to_open(const char *path);
// The text formatted with one string, at the level.
void report(int32_t level, const char *format, const char *argument);

// The stream opened with the mode; null after "Unable to open %s.".
FILE *open_or_report(const char *path, const char *mode);

// Each line of the stream (line end stripped, cut at a NUL byte) to `each`;
// a false answer stops the reading. False when `each` stopped it.
template <typename Each>
bool each_line(FILE *stream, Each each);

std::string ascii_lower(std::string text);
// The value of a hexadecimal digit, or -1.
inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A new set holding the forward automaton of the pattern automaton and its
// failure table (the pattern automaton stays the caller's).
fpat *with_forward_fpat(FSOBJECT *pattern);
// The automaton minimised and pruned into a new one; the argument is
// released. Null when pruning gives nothing.
FSOBJECT *minimal_pruned(FSOBJECT *automaton);
// The dictionary automaton (released) wrapped and pruned into a new one.
// The dictionary builders give minimal automata whose merged states are
// only unreachable, so pruning leaves them minimal.
FSOBJECT *pruned_pattern(AT_L13 *aut);
// The wildcard class in place of '?' (subsitute_question_fso_fpat),
// determinised with the first-value flag; the argument is released.
FSOBJECT *with_wildcards(FSOBJECT *automaton, bool insensitive, int32_t first_value);
// The minimal AT_L13 of a word-list file in the dictionary builder's
// format (block builder over the stream); null after a report.
AT_L13 *dicnum_of_file(const char *path, char sep, int32_t format);
// The same through a dictionary builder object, with the save-RAM flag.
AT_L13 *dicnum_builder_of_file(const char *path, char sep, int32_t format, int32_t save_ram);
// The numbering transducer of an acyclic AT_L13 (its words numbered by
// rank); the acceptor stays the caller's. Null after a report.
TR_D143 *numbering_of(AT_L13 *words);
// Header (106, 543) and the automaton; false after "Unable to open %s."
// or "Unable to write %s.".
bool park_fso(const char *path, FSOBJECT *fso);
// The set's forward automaton parked in a working file while the reverse
// automaton is built, so that only one of the two large automata is in
// memory at a time; it stays in the set when no file can be written.
class ParkedForward {
 public:
  explicit ParkedForward(fpat *set);
  // The automaton loaded back into the set; false after the loader's report.
  bool restore();

 private:
  fpat *set_;
  WorkFile file_;
  bool parked_ = false;
};
// The numbering transducer of the reversed entries' automaton (released) as
// the set's reverse automaton; the transducer, or null.
TR_D143 *numbering_reverse(fpat *set, AT_L13 *reversed);
// False after "temporary working file: cannot open file for writing\n"
// when the working file could not be made.
bool made_or_report(const WorkFile &file);

// Whether the text after an entry's comma is a number the dictionary
// builder takes (0 to 99999998; no digits read as 0); false after the
// builder's message with the line (level 0). `value`, when given, gets the
// state value the builder gives the entry (the number + 1).
bool number_accepted(const std::string &line, const std::string &number,
                     int32_t *value = nullptr);

// The values of a numbered list's entries, gathered while it is written,
// to tell whether they are all different.
class EntryValues {
 public:
  void add(int32_t value) { values_.push_back(value); }
  bool all_different();

 private:
  std::vector<int32_t> values_;
};

// The AT_L13 of a numbered working list (lines in the dictionary builder's
// format, cut at a separator, values number + 1) as a tree of its entries,
// built in one pass without minimisation. When every entry has a value of
// its own no two states have the same entries below them, so the tree is
// already the minimal automaton, and the block builder's minimisations
// and unions would only cost time. A refused line gives the builder's
// message (level 0) and null.
AT_L13 *numbered_tree_of_file(const char *path, char sep, int32_t format);
// Words with their state values side by side in one buffer, each entry
// naming its bytes: what the one-pass builders take, sorted in memory.
struct WordEntries {
  struct Entry {
    uint32_t offset;
    uint32_t length;
    int32_t value;
  };
  std::string bytes;
  std::vector<Entry> entries;
  void add(const char *word, size_t length, int32_t value) {
    entries.push_back({static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(length), value});
    bytes.append(word, length);
  }
  std::string_view view(const Entry &e) const {
    return std::string_view(bytes.data() + e.offset, e.length);
  }
  // Byte order, equal words in the order they were added.
  void sort();
};

// The minimal AT_L13 of a word-list file in the dictionary builder's format,
// made in one pass over its words sorted in memory (no tree, no
// minimisation); the same words and values as dicnum_of_file. A refused
// line gives the builder's message (level 0) and null.
AT_L13 *minimal_of_sorted_file(const char *path, char sep, int32_t format);
// The same of words gathered in memory (empty words mark no state); the
// entries are sorted in place. Of equal words the first value counts, a
// later other one being reported (level 0).
AT_L13 *minimal_of_words(WordEntries &words, const char *name);
// The reverse automaton of a numbered reverse list (separator ','): its
// tree when the values are all different, else the block builder's
// automaton, pruned; with `wildcard` the wildcard class in place of '?',
// determinised, minimised and pruned. Null after a report.
FSOBJECT *numbered_reverse_of_file(const char *path, int32_t format, EntryValues &values,
                                   bool wildcard, bool insensitive);

// Closes a working file written by the builder: false after "Unable to
// write %s." when a write or the close failed.
bool close_written(FILE *stream, const char *path);

}  // namespace fpat_build

// Pattern information holding, for each entry the numbering transducer
// knows, its number at the entry's rank (a later entry of the same rank
// wins); at least one number.
fpat_info *numbers_fpat_info(const std::vector<std::pair<std::string, int32_t>> &entries,
                             const TR_D143 *numbering);

// ---------------------------------------------------------------------------

#include "foundation/d_string.h"

template <typename Each>
bool fpat_build::each_line(FILE *stream, Each each) {
  d_string *line = init_d_string(256);
  bool stopped = false;
  while (!stopped && d_string_fgets(line, stream)) stopped = !each(std::string(line->buffer));
  free_d_string(line);
  return !stopped;
}
