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
struct case_mapping;
struct static_hash_string;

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

// The distinct character spans of every rule match in the text, with
// match positions switched on and the rules related to the active ones
// activated (both stay so in the context). Each call takes the text as
// XML first and, when it is not well-formed XML (or the engine was made
// without the repositories), as plain text for that call. The number of
// distinct spans.
uint32_t matchpos_mcatrules_real(mcat_result *result, const char *text, const mcatrules *rules,
                                 mcatrules_context *context, mcat_engine *engine, int32_t ignore,
                                 const static_hash_string *factors, const case_mapping *case_map);
uint32_t matchpos_mcatrules(mcat_result *result, const char *text, const mcatrules *rules,
                            mcatrules_context *context, mcat_engine *engine,
                            const static_hash_string *factors, const case_mapping *case_map);
// The same, leaving out the category terms of the concepts object.
uint32_t matchpos_mcatrules_ignore_mcat(mcat_result *result, const char *text,
                                        const mcatrules *rules, mcatrules_context *context,
                                        mcat_engine *engine, const static_hash_string *factors,
                                        const case_mapping *case_map);
