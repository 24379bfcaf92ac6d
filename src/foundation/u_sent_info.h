// Word spans of one tokenized sentence: for word i, the byte offset of its
// first byte (starts cell i) and of its last byte (ends cell i). The owner
// clears the record before each sentence and appends words; cells at or
// beyond the count are stale from earlier sentences.
#pragma once

#include <cstdint>

struct dl_tab;

struct u_sent_info {
  int32_t count;
  dl_tab *starts;
  dl_tab *ends;
};

// Count 0, two tables of 100 cells.
u_sent_info *init_u_sent_info();
// Count 0; the tables keep their cells.
void clear_u_sent_info(u_sent_info *r);
// Frees the tables and the record; the tag is not consulted.
void rm_u_sent_info(u_sent_info *r, int32_t tag);
// Stores the span at cell count and adds 1 to the count; 1, or 0 when the
// tables could not grow (nothing counted then).
int add_word_u_sent_info(u_sent_info *r, int32_t start, int32_t end);
