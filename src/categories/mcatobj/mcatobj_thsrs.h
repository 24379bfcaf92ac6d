// The thesaurus part of a category object: a pattern set of the terms that
// stand for categories, and for each term the list of its categories; and
// the custom expansions that replace a category's expansion list.
#pragma once

#include <cstdint>
#include <cstdio>

struct case_semantic;
struct fpat;
struct mcatobj;
struct static_dl2_tab;
struct static_hash_string;
struct tokenizer_o;

constexpr int32_t MCATOBJ_THSRS_TYPE = 6723653;

struct mcatobj_thsrs {
  int32_t ref_count;
  int32_t owner;
  fpat *term_patterns;             // a term's class is its list number + 1
  static_dl2_tab *category_lists;  // row n: the category indexes of list n
};

mcatobj_thsrs *init_mcatobj_thsrs();
void rm_mcatobj_thsrs(mcatobj_thsrs *part, int32_t owner);

// From "<category name>:<term>,<term>,..." lines. None after "Unable to
// open %s." (level 0) for a missing file, or "%s: cannot open file for
// writing\n" for a work file that cannot be made; none, silently, when no
// line names a category. The work files "<path>.th2" to ".th4" stay.
mcatobj_thsrs *build_thesaurus_mcatobj(const char *path, const static_hash_string *name_index,
                                       tokenizer_o *tokenizer, case_semantic *semantic);
// From "<category name>:<text>" lines: the object's custom expansions, or
// none for a missing or empty file.
void build_custom_expansion_mcatobj(mcatobj *object, const char *path,
                                    const static_hash_string *name_index);

void write_mcatobj_thsrs(FILE *stream, const mcatobj_thsrs *part);
// None for another type or version, or a cut or damaged body.
mcatobj_thsrs *read_mcatobj_thsrs(FILE *stream);
// The 8-byte file header (type 6723653), then the part; none, silently, on
// any mismatch.
mcatobj_thsrs *load_mcatobj_thsrs(const char *path);
