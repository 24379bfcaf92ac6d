// Match positions without rule evaluation, and the concept information
// record that carries concept names and numbers through a compilation.
#pragma once

#include <cstdint>

struct d_strings;
struct dl_tab;
struct hash_string;
struct mcat_engine;
struct mcat_result;
struct mcatrules;
struct mcatrules_context;

struct mcat_concept_info {
  uint32_t ref_count;
  uint32_t owner;
  int32_t next_number;   // the number the next new name receives
  int32_t count;         // names added
  dl_tab *numbers;       // by position: the number of each added name
  d_strings *names;      // by position: the added names
  hash_string *name_hash;  // name -> number; the creator's
};

mcat_concept_info *init_mcat_concept_info(hash_string *name_hash, int32_t first_number);
// Frees the tables and the record, never the name hash.
void rm_mcat_concept_info(mcat_concept_info *info, int32_t tag);
// Count 0; the next number stays.
void clear_mcat_concept_info(mcat_concept_info *info);

// The spans of one field's term matches (the first field from 0 that is not
// the macro field and has a term matcher), each entered for the first
// enabled term of its action set whose rule is active; per rule, the entry
// numbers. The number of entries; 0 without such a field.
uint32_t matchpos_mcatrules_old(mcat_result *result, const char *text, const mcatrules *rules,
                                mcatrules_context *context, mcat_engine *engine);
