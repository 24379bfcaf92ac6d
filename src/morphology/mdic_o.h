// The kind-dispatching dictionary `mdic_o`: every kind's record starts with
// its kind code and the number of `mdic` wrappers that hold it. Only the
// head and the dispatch entry points live here; a kind is reached through
// its code (1 Arabic, 2 Korean, 3 second Korean, any other the default).
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct d_strings;

struct mdic_o {
  int32_t kind;
  int32_t extra_holders;
};

// The kind code, then the kind's body. "Unknown dictionary kind (%d)\n"
// (level 0) and null for a kind this build cannot read.
mdic_o *fread_mdic_o(FILE *stream);
mdic_o *load_mdic_o(const char *path);
int32_t fwrite_mdic_o(const mdic_o *object, FILE *stream);
// While wrappers hold the object, drops one of them; else frees it.
void free_mdic_o(mdic_o *object);
// Roots and information of every analysis of the word; their number.
int32_t get_roots_mdic_o(d_strings *roots, d_strings *infos, const char *word,
                         const mdic_o *object);
// The analyses as "root:information" pairs joined by ","; their number.
int32_t lookup_text_mdic_o(d_string *out, const char *word, const mdic_o *object);

struct mdic;
// An mdic in the given mode over the object, which gains a holder.
mdic *wrap_mdic_o(mdic_o *object, int32_t mode);
// Wraps an object of kind 1, 2 or 3 (modes 1, 2, 3); "Invalid object type"
// (level 0) and null for any other kind: the default kind is wrapped by
// init_mdic_def_mdic only.
mdic *init_mdic_mdic_o(mdic_o *object);
// A record over the object of the file (mode 1 for kind 1, 2 for kinds 2
// and 3); "Invalid object type" and null for any other kind.
mdic *build_from_mdic_o_mdic(const char *path);
