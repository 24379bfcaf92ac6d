// The Korean dictionary kind: a word is a chain of pieces found in an
// ordered list of dictionaries (a slot); each dictionary matches where the
// previous piece ends, less a give-back count that lets two pieces share
// bytes, and the last piece reaches the end of the word. Pieces tagged "N"
// in a row form a compound noun that becomes a root of its own.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct d_strings;
struct dl_tab;
struct mdic;

struct korean_mdic {
  int32_t kind;               // 2
  int32_t extra_holders;      // mdic wrappers holding the object
  uint32_t nb_slots;          // S
  int32_t *dict_counts;       // per slot, its chain's length (at least 1)
  FSOBJECT ***slot_automata;  // per slot and position, from the distinct lists
  d_strings ***slot_infos;
  int32_t **slot_indexes;     // per slot and position, the distinct index
  uint32_t nb_distinct;       // U
  FSOBJECT **distinct_automata;  // numbered word lists (type = line + 1)
  d_strings **distinct_infos;
};

korean_mdic *init_korean_mdic();
void free_korean_mdic(korean_mdic *object);
// The body after the kind code; "Bad korean_mdic in file." (level 0) and
// null for counts the stream cannot hold, an empty slot or an index not
// below U.
korean_mdic *fread_korean_mdic(FILE *stream);
int32_t fwrite_korean_mdic(const korean_mdic *object, FILE *stream);

// Items "root/tag/give-back" of an information line into the three tables
// (cleared first); their number. "err: 03425093853" (level 0) for a comma
// with no count before it: the item takes the previous count.
int32_t split_fso_info_korean_mdic(d_strings *roots, d_strings *tags, dl_tab *counts,
                                   const char *line);
int32_t get_roots_korean_mdic(d_strings *roots, d_strings *tags, const char *word,
                              const korean_mdic *object);
// names[slot][position] are the dictionaries' source paths; the same path
// makes one distinct dictionary.
korean_mdic *build_korean_mdic(const char *const *const *names, const int32_t *counts,
                               uint32_t slots, const char *work_dir);
int32_t transform_dictionary_info_korean_mdic(const char *source, const char *work_dir);
// An mdic wrapping the object (mode 2); the object gains a holder.
mdic *init_mdic_korean_mdic(korean_mdic *object);
