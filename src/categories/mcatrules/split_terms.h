// Sorting a field's rule terms into the eleven term classes, each compiled
// into its own matching structure.
#pragma once

#include <cstdint>

struct d_string;

// Term classes (0: the entry is dropped).
enum mcat_term_class : int32_t {
  MCAT_CLASS_NONE = 0,
  MCAT_CLASS_PLAIN = 1,
  MCAT_CLASS_PLAIN_CASE = 2,
  MCAT_CLASS_WILDCARD = 3,
  MCAT_CLASS_CONCEPT = 4,
  MCAT_CLASS_WILDCARD_CASE = 5,
  MCAT_CLASS_FIELD_EXIST = 6,
  MCAT_CLASS_FIELD_ABSENT = 7,
  MCAT_CLASS_QUESTION = 8,
  MCAT_CLASS_QUESTION_CASE = 9,
  MCAT_CLASS_NUMERIC = 10,
  MCAT_CLASS_LITERAL = 11,
};

// Classifies one "text,number" entry and writes it into out as its class
// expects ("_C" and "_L" markers removed for the term classes). A '?' after
// the wildcard string makes the term a question-mark term, whose build
// expands it (the wildcard build would keep it as a plain byte).
int32_t split_entry_mcat_matcher(d_string *out, const char *entry, int32_t pattern_sets,
                                 int32_t concepts, const char *wildcard);
// Distributes a term file over "%s.cl1.tmp" to "%s.cl11.tmp"; the out paths
// (classes 1, 2, 3, 5, 4, 8, 9, 6, 7, 10 and 11, kx_alloc, the caller frees
// them) are null for a class without entries. 0 when the term file cannot
// be opened.
int32_t split_input_mcat_matcher(char **c1, char **c2, char **c3, char **c5, char **c4,
                                 char **c8, char **c9, char **c6, char **c7, char **c10,
                                 char **c11, int32_t *concept_entries, const char *term_file,
                                 int32_t pattern_sets, int32_t concepts, const char *wildcard);
