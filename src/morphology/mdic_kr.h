// The second Korean dictionary kind: the default kind's segmentation over a
// dictionary completed by a regular-expression dictionary, where a reform
// replacement must be split by a word boundary strictly inside it, and an
// analysis is written "/root/root/" and "/tag/tag/" with "/" and "\" of the
// roots escaped (the whole word standing in for an empty root).
#pragma once

#include <cstdint>
#include <cstdio>

#include "morphology/mdic_def.h"

// The default kind's record, field for field, with kind code 3; its main
// automaton in the direct-access layout.
using kr_mdic = def_mdic;

kr_mdic *init_kr_mdic();
void free_kr_mdic(kr_mdic *object);
kr_mdic *fread_kr_mdic(FILE *stream);
int32_t fwrite_kr_mdic(const kr_mdic *object, FILE *stream);

int32_t apply_reform_rule_kr_mdic(dl_tab *starts, dl_tab *ends, dl_tab *replacements,
                                  const char *word, const kr_mdic *object);
int32_t get_roots_kr_mdic(d_strings *roots, d_strings *tags, const char *word,
                          const kr_mdic *object);
// Dictionary text ("word,root/tag,…", UTF-8 lines), expression dictionary
// ("/root/tag,expression" or "//tag,expression" lines), reform text and
// tag-sequence expressions (or null); working files into work_dir. Null
// after "no tag for regex" or a failed step.
kr_mdic *build_kr_mdic(const char *dictionary, const char *regex_dictionary, const char *reform,
                       const char *tagseq, const char *work_dir);
mdic *init_mdic_kr_mdic(kr_mdic *object);
