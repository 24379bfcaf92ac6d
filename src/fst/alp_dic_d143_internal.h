// What the string dictionary's adapter and file form share with its core.
#pragma once

#include <cstdint>

struct alp_dic_d143;

// Entry index of a dynamic number (the empty string's entry for a number
// below the base).
uint32_t alp_dic_entry_index(const alp_dic_d143 *dic, uint32_t number);
// The text of an entry (the empty string's entry reads as empty whatever
// its recorded offset).
const char *alp_dic_entry_text(const alp_dic_d143 *dic, uint32_t index);
// A record with its tree (state 0), tables, text buffer and scratch; no
// entry. Null when memory could not be had.
alp_dic_d143 *new_alp_dic_record(uint32_t tree_room, uint32_t table_room, uint32_t text_room);
// Frees the tables, strings and scratch (not the tree, the static parts or
// the record).
void free_alp_dic_parts(alp_dic_d143 *dic);
// True when nothing was added beyond the empty string's entry.
bool alp_dic_no_additions(const alp_dic_d143 *dic);

// The hash index of the dynamic texts: the number of a non-empty text it
// holds, else FSO_ABSENT (the tree may still hold the text). Only a caller
// that may change the dictionary anyway (an addition) lets the index be made
// here, once the dictionary is large enough: a plain look-up stays a read,
// safe beside other look-ups on other threads.
uint32_t find_alp_dic_index(alp_dic_d143 *dic, const char *text, bool may_build);
// Records a new entry's number in the index when there is one.
void note_alp_dic_index(alp_dic_d143 *dic, const char *text, uint32_t number);
// Drops the index, to be made again on demand; for whatever rewrites the tree.
void drop_alp_dic_index(alp_dic_d143 *dic);
uint64_t mem_alp_dic_index(const alp_dic_d143 *dic);
