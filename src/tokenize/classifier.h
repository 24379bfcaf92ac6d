// String classifier (file type 20398493): a container around the compact
// lexicons (string hash, word-sequence hash, compound hash) and a numbered
// dictionary automaton, whichever of them it holds answering its look-ups.
// The entries of its hashes may carry either a list of (category,
// percentage) pairs or a text, bit-packed in the hash behind the key.
#pragma once

#include <cstdint>
#include <cstdio>

struct hash_match;
struct huf_hash_string;
struct hufhash_disc;
struct hash_compounds;
struct FSOBJECT;
struct hf_ascii;
struct d_string;
struct dl_tab;
struct bit_vector;
struct plmr;

constexpr int32_t CLASSIFIER_TYPE = 20398493;
constexpr int32_t PERCENT_INFO_TYPE = 309482093;
constexpr int32_t STRING_INFO_TYPE = 8887343;

// The percentage coding of a classifier (48-byte image record).
struct info_data_for_percent_cl {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t huffman;      // 1: percentages Huffman-coded, 0: 7 bits each
  int32_t end_value;    // the largest category + 1
  hf_ascii *code;       // over the values 0 to 100 (with the flag)
  int32_t code_width;   // bits per category number
  int32_t nb_pairs;     // pairs counted by the scan (memory only)
  int32_t reserved[2];
  d_string *scratch;
};
static_assert(sizeof(info_data_for_percent_cl) == 48);

// The string coding of a classifier (16-byte image record).
struct info_data_for_string {
  int32_t ref_count;
  int32_t owner_tag;
  hf_ascii *code;  // over the bytes 0 to 255
};
static_assert(sizeof(info_data_for_string) == 16);

// Field order is fixed: it is also the 96-byte image record.
struct classifier {
  int32_t ref_count;
  int32_t owner_tag;         // -1: a header over a relocated image
  void *own_address;         // images only
  void *mapping;             // the mapping an image lives in, or null
  uint64_t mapping_length;
  plmr *region;              // where a relocated header's copies live
  hash_match *multi_words;
  huf_hash_string *strings;
  hash_compounds *compounds;
  FSOBJECT *automaton;
  info_data_for_percent_cl *percent_info;
  info_data_for_string *string_info;
  hufhash_disc *coder;       // the coder attached to the string hash; 0 in images
};
static_assert(sizeof(classifier) == 96);

// Scratch of the look-ups: decoded pairs and match positions.
struct classifier_engine {
  int32_t ref_count;
  int32_t owner_tag;
  dl_tab *table;
  d_string *info;  // one match's information text while matching
};

classifier *init_classifier();
void rm_classifier(classifier *cl, int32_t tag);
classifier_engine *init_classifier_engine();
void rm_classifier_engine(classifier_engine *engine, int32_t tag);

// Files: header (106, 20398493), then the body (version 6).
int32_t save_classifier(const char *path, const classifier *cl);
// "Cannot open %s.\n" or "Unknown file type in %s.\n" (level 0) and null.
classifier *load_classifier(const char *path);
void write_classifier(FILE *stream, const classifier *cl);
// Versions 1 to 6. "incorrect file type (%u)\n" or "Unknown file version.\n"
// (level 0) and null; a damaged part reports its own error.
classifier *read_classifier(FILE *stream);

// Builders. Each installs the classifier's hook while the lexicon is built
// and puts back the hook that was there before.
classifier *build_classifier_compounds(const char *path, int32_t option1, int32_t option2);
classifier *build_classifier_compounds2(const char *path, int32_t option1, int32_t option2);
classifier *build_classifier_compounds3(const char *path);
classifier *build_classifier_compounds4(const char *path);
classifier *build_classifier_charsequ(const char *path, int32_t numbering);
classifier *build_classifier_with_percentages(const char *path, int32_t ignored,
                                              int32_t separator);
classifier *build_classifier_with_strings(const char *path, int32_t ignored, int32_t separator,
                                          int32_t multi_words);

// The first part the classifier holds answers: the string hash (number + 1,
// or 0), the compound hash, or the automaton; 0 otherwise.
int32_t lookup_entry_classifier(const char *text, int32_t separator, const classifier *cl);
// The (category, percentage) pairs of the text into out (2 int32 each); the
// number of pairs, 0 without percentage information or when absent.
int32_t lookup_percent_entry_classifier(int32_t *out, int32_t ignored, const char *text,
                                        int32_t ignored2, const classifier *cl,
                                        classifier_engine *engine);
// The information text into out: 1, or 0 (out untouched) without string
// information or when absent.
int32_t lookup_string_entry_classifier(d_string *out, const char *text, int32_t ignored,
                                       const classifier *cl, classifier_engine *engine);
// Every multi-word entry in the separator-joined text (as the word-sequence
// hash matches), with each match's information text appended to out,
// NUL-terminated, one after another. The number of matches.
int32_t match_pattern_with_string_classifier(dl_tab *words, dl_tab *offsets, d_string *out,
                                             char *text, int32_t separator,
                                             const classifier *cl, int32_t type,
                                             int32_t single, classifier_engine *engine);
// No multi-word matching on UCS-2 text: 0.
int32_t match_pattern_with_string_u_classifier(...);

// The hook installed while building: prints the message on standard error;
// with the log switch on it also writes the exception automaton of the
// string hash being built into a unique temporary file, reported at level 4.
void classifier_exception(int32_t level, const char *text);
void set_log_classifier(int32_t flag);

// Information coders.
int32_t encode_info_bv_pcl(bit_vector *bv, uint32_t position, const char *info, void *data);
// Decodes the pairs at the position into the table (category, percentage,
// …, 100000001); the number of pairs.
int32_t decode_info_bv_pcl(dl_tab *table, const bit_vector *bv, uint32_t position, void *data);
int32_t isinfo_equal_pcl(const bit_vector *bv, uint32_t position, const char *info, void *data,
                         dl_tab *scratch);
int32_t encode_info_bv_string(bit_vector *bv, uint32_t position, const char *info, void *data);
int32_t decode_info_bv_string(d_string *out, const bit_vector *bv, uint32_t position, void *data);
int32_t isinfo_equal_string(const bit_vector *bv, uint32_t position, const char *info, void *data,
                            dl_tab *scratch);
// Coders holding one reference on their information.
hufhash_disc *init_hufhash_disc_percent_cl(info_data_for_percent_cl *info);
void rm_hufhash_disc_percent_cl(hufhash_disc *coder);
hufhash_disc *init_hufhash_disc_string(info_data_for_string *info);
void rm_hufhash_disc_string(hufhash_disc *coder);

info_data_for_percent_cl *init_info_data_for_percent_cl();
void rm_info_data_for_percent_cl(info_data_for_percent_cl *info, int32_t tag);
void write_info_data_for_percent_cl(FILE *stream, const info_data_for_percent_cl *info);
// "Unknown file type.\n" (level 0) and null for another type or version.
info_data_for_percent_cl *read_info_data_for_percent_cl(FILE *stream);
info_data_for_string *init_info_data_for_string();
void rm_info_data_for_string(info_data_for_string *info, int32_t tag);
void write_info_data_for_string(FILE *stream, const info_data_for_string *info);
// "Unknown file type." (level 0) and null for another type or version.
info_data_for_string *read_info_data_for_string(FILE *stream);

// Information computed from a source list: "Unable to open %s.\n" (level 0)
// and null when it cannot be opened.
info_data_for_percent_cl *scan_info_in_filename_for_percent_classifier(const char *path,
                                                                       int32_t separator);
info_data_for_string *scan_info_in_filename_for_string(const char *path, int32_t separator);
