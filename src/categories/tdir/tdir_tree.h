// Taxonomy files: topics with their rules, ratio, biases, thesaurus and
// query texts, and settings of the whole taxonomy, each element recognised
// on one line. A taxonomy becomes the text sources of the category file
// compiler and a category object compiled from them.
#pragma once

#include <cstdint>
#include <cstdio>

struct concepts;
struct d_string;
struct dl_tab;
struct dp_tab;
struct hash_string;
struct mcat_concept_info;
struct mcatobj;

// One topic. Field order is fixed.
struct tdir_cat {
  int32_t ratio;          // 10 unless set
  float relevancy_bias;   // 1.0 unless set
  float category_bias;    // 0.0 unless set
  d_string *name;         // ':' written as "__KX_COLON__"
  d_string *rules_text;
  d_string *thesaurus_text;
  d_string *query_text;
  dl_tab *list;           // empty
};

struct tdir_tree {
  int32_t topic_count;
  dp_tab *topics;           // tdir_cat * by index, in the order topics close
  hash_string *topic_index; // name -> index (the later of equal names)
  d_string *paragraph_fpat;
  d_string *default_field;
  d_string *concepts_file;
  int32_t default_category_bias;
  int32_t case_sensitive_concepts;
  int32_t use_classifier;
};

tdir_tree *init_tdir_tree();
void rm_tdir_tree(tdir_tree *tree);
tdir_cat *init_tdir_cat();
void rm_tdir_cat(tdir_cat *topic);

// Reads the taxonomy file into the tree. 0, after "%s: cannot open file\n"
// (level 0), when it cannot be opened; else 1. Reading never goes past a
// line: an element without its closing tag runs to the line's end, and
// topic settings outside a topic are ignored.
int32_t parse_xml_tdir_tree(tdir_tree *tree, const char *path);

// Writes "<path>.tmpdir1" (linguistic source), "<path>.tmpdir2" (numbered
// rules), "<path>.tmpdir2.wt", "<path>.thsrs" and "<path>.query", converts
// the rules (widened when package, context and thesaurus are all given, else
// one rule line per topic) and compiles the category object. None when the
// taxonomy cannot be read, a source cannot be written or the compiler
// fails. `unused` is not read.
mcatobj *make_mcatobj_from_xml(const char *path, const char *package_path,
                               const char *context_path, const char *thesaurus_path,
                               const char *tokenizer_path, const char *case_semantic_path,
                               const char *case_mapping_path, const char *sentence_tokenizer_path,
                               int32_t unused, int32_t default_expansion,
                               mcat_concept_info *concept_info, concepts *concepts_obj);
// The same, the object written to the open file after its header (family 1,
// type 34389) and released; nothing is written when none was built.
void make_rule_from_xml(FILE *out, const char *path, const char *package_path,
                        const char *context_path, const char *thesaurus_path,
                        const char *tokenizer_path, const char *case_semantic_path,
                        const char *case_mapping_path, const char *sentence_tokenizer_path,
                        int32_t unused, int32_t default_expansion, mcat_concept_info *concept_info,
                        concepts *concepts_obj);

// The single-line conversion of a linguistic category file: the first rule
// line of each category as "%d:%s:%s\n". Nothing when a file cannot be
// opened.
void write_to_rule_file(const char *output_path, const char *input_path);
