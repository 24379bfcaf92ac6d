// The default dictionary kind: a word is cut into dictionary words whose
// (root, tag) pairs give an analysis when the tag sequence is accepted by a
// tag-sequence automaton; reform rules let a stretch of the word be read as
// another text. An analysis is its roots joined by "/" and its tags joined
// by "/".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

struct FSOBJECT;
struct d_string;
struct d_strings;
struct dl_tab;
struct dp_tab;
struct mdic;

struct def_mdic {
  int32_t kind;           // 0 when built; any code but 1 to 3 reads as this kind
  int32_t extra_holders;  // mdic wrappers holding the object
  FSOBJECT *reform;       // reform patterns; type = entry + 1; may be null
  int32_t **reform_items; // pool offsets of each entry's replacements
  uint32_t *reform_counts;
  uint32_t nb_reforms;    // R
  FSOBJECT *main;         // dictionary words; type = information line + 1
  int32_t **root_offsets;
  int32_t **tag_offsets;
  uint32_t *pair_counts;
  uint32_t nb_lines;      // L
  FSOBJECT *tagseq;       // accepted tag sequences, each tag followed by "/"; may be null
  d_string *pool;         // every root, tag and replacement once, 0-ended
  uint32_t pool_length;   // P
};

def_mdic *init_def_mdic();
// While wrappers hold it, drops one; else frees everything.
void free_def_mdic(def_mdic *object);
// The body after the kind code. "can't read this version" for a version
// other than 1, "Bad def_mdic in file." for counts or offsets the stream
// or the pool cannot hold (level 0): null.
def_mdic *fread_def_mdic(FILE *stream);
int32_t fwrite_def_mdic(const def_mdic *object, FILE *stream);

// Rewrite alternatives of the word: start, end (exclusive) and pool offset
// of the replacement; their number.
int32_t apply_reform_rule_def_mdic(dl_tab *starts, dl_tab *ends, dl_tab *replacements,
                                   const char *word, const def_mdic *object);
// Roots and tags of every accepted segmentation; their number. Without a
// tag-sequence automaton every tag sequence is accepted.
int32_t get_roots_def_mdic(d_strings *roots, d_strings *tags, const char *word,
                           const def_mdic *object);

// Builds from the dictionary text ("word,root/tag,root/tag..."), the reform
// text ("pattern,replacement,...", or null) and the tag-sequence
// expressions (one a line, or null); working files go into work_dir.
def_mdic *build_def_mdic(const char *dictionary, const char *reform, const char *tagseq,
                         const char *work_dir);
// Sorted, de-duplicated lines into "<work>/<base>.sort", then the numbered
// words into ".word" and their joined rests into ".info". 1, or 0 when a
// file cannot be opened (reported).
int32_t transform_dictionary_def_mdic(const char *source, const char *work_dir);
using def_mdic_strings = std::unordered_map<std::string, int32_t>;
int32_t build_dic_info_def_mdic(def_mdic *object, const char *info_path, def_mdic_strings *hash);
int32_t build_reform_info_def_mdic(def_mdic *object, const char *info_path,
                                   def_mdic_strings *hash);

// Pieces of the builder that the second Korean kind shares.
int32_t alloc_lines_def_mdic(def_mdic *object, uint32_t lines);
// Line i's pairs ("root/tag" joined by ","); through the hash (each string
// stored once) or, without one, appended anew. "empty root" only when not
// quiet; "empty tag" always (level 0).
void set_info_line_def_mdic(def_mdic *object, uint32_t i, const std::string &line,
                            def_mdic_strings *hash, int32_t quiet_empty_root);
std::vector<std::string> info_lines_def_mdic(const char *path);
// The union of *acc and `one` (released), minimised and pruned, into *acc.
int32_t union_into_def_mdic(FSOBJECT **acc, FSOBJECT *one);
int32_t build_tagseq_def_mdic(def_mdic *object, const char *tagseq);
int32_t build_reform_def_mdic(def_mdic *object, const char *reform, const char *work_dir,
                              def_mdic_strings *hash, int32_t utf8);

// An mdic wrapping the object (mode 3); the object gains a holder.
mdic *init_mdic_def_mdic(def_mdic *object);
