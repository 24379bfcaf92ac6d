// The options of a fact extraction: concept options, the one-sentence and
// history switches, and default argument texts by concept name.
#pragma once

#include <cstdint>

struct at_val;
struct concepts_context;
struct d_string;

struct lei_context {
  int32_t ref_count;
  int32_t owner_tag;
  concepts_context *concept_options;
  int32_t one_sentence;
  int32_t history;
  lei_context *nested;  // the person history's sub-extractions; none in a nested one
  int32_t has_defaults;
  at_val *defaults;     // concept name -> text; none in a nested context
};

// Concept options of default priority 10, 0 for "POSSIBLY_MISSING" and
// "NOUNPHRASE", case-sensitive, format "text", match type 0. With nested 0
// the context also has a nested context and a defaults table.
lei_context *init_lei_context(int32_t nested);
void rm_lei_context(lei_context *context, int32_t owner);
// Forgets the default texts.
void clear_lei_context(lei_context *context);
void set_no_sentence_tk_lei_context(lei_context *context, int32_t value);
void set_do_history_lei_context(lei_context *context, int32_t value);
// Copies the one-sentence flag; returns it.
int32_t restore_lei_context(lei_context *to, const lei_context *from);
void set_default_concept_lei_context(lei_context *context, const char *concept_name, const char *text);
// 1 with the default text of the concept in out; 0 when there is none.
int32_t get_default_concept_lei_context(d_string *out, const char *concept_name, const lei_context *context);
// 1 for "PERSON", "NHUM" and "COMP", the concepts the history follows.
int32_t is_history_concept_lei_context(const char *concept_name, const lei_context *context);
