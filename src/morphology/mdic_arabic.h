// The Arabic dictionary kind: a word is an optional prefix, a stem and an
// optional suffix, each looked up in its own automaton; the stem's entry
// names an information line of (root, information) items. Several levels
// are tried in turn, and a word found nowhere is tried again without its
// short-vowel marks.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct d_strings;
struct mdic;

struct arabic_mdic {
  int32_t kind;            // 1
  int32_t extra_holders;   // mdic wrappers holding the object
  FSOBJECT **stems;        // per level: numbered word list (type = line + 1)
  FSOBJECT **prefixes;     // per level: plain word list or null
  FSOBJECT **suffixes;     // per level: plain word list or null
  d_strings **infos;       // per level: information line n at entry n
  uint32_t nb_levels;      // N
};

arabic_mdic *init_arabic_mdic(uint32_t levels);
void free_arabic_mdic(arabic_mdic *object);
// The body after the kind code; "Bad arabic_mdic in file." (level 0) and
// null for a level whose parts the stream cannot hold.
arabic_mdic *fread_arabic_mdic(FILE *stream);
int32_t fwrite_arabic_mdic(const arabic_mdic *object, FILE *stream);

// Analyses from index `first` on; the index after the last one written.
int32_t add_roots_arabic_mdic(d_strings *roots, d_strings *infos, int32_t first, const char *word,
                              const arabic_mdic *object);
// Analyses of the word, or of the word without its short-vowel marks
// (U+064B to U+0652) when it has none; their number.
int32_t get_roots_arabic_mdic(d_strings *roots, d_strings *infos, const char *word,
                              const arabic_mdic *object);
// Per level the paths of its stem, prefix, suffix and information lists;
// an empty or null path leaves that part empty.
arabic_mdic *build_arabic_mdic(const char *const *stems, const char *const *prefixes,
                               const char *const *suffixes, const char *const *infos,
                               uint32_t levels);
// An mdic wrapping the object (mode 1); the object gains a holder.
mdic *init_mdic_arabic_mdic(arabic_mdic *object);
