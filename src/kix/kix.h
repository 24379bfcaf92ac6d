// The index object `kix`: one loaded text index, or a set of indexes that
// answers queries as one. It holds the per-term directory of the postings
// (last document, document frequency, position in P.toc, first skip), the
// skip table, the document table, the term alphabet, the field mapping,
// the tokenizer that cuts query text and the optional companions (the
// mapped postings, context stream and concordance, and the patch, wildcard
// expander and query speller).
//
// P.idx, little-endian, no header: n, n × ld, n × ft, n × int64 tocpos,
// n × toc_skip_pos, m, m × uint64 skip, skip interval, the document table,
// the context level and, above 1, N × int64 first contexts, the 64-bit
// context count k and k × uint64 context offsets, the tokenizer (its kind
// code and body), the field mapping, the concordance flag and, when set,
// the concordance record.
//
// Ownership: a record owns its arrays, document table, field mapping (by
// count), concordance, companions and members, and shares the alphabet and
// the tokenizer by count. A record made from an image owns only its header
// copies and the mapping. An index built by an incremental builder keeps
// its builder here; until that builder exists such an index never loads,
// and every getter answers from the saved tables.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct d_strings;
struct dl_tab;
struct field_mapping;
struct kix_alph;
struct kix_builder;
struct kix_concept_types;
struct kix_concordance;
struct kix_docs;
struct kix_loader;
struct kix_patch;
struct kix_wildcard_expander;
struct plmr;
struct query_speller;
struct tokenizer_o;

enum : int32_t { KIX_LOCAL = 0, KIX_SET = 1, KIX_REMOTE = 2 };

struct kix {
  int32_t ref_count;        // holders beyond the first
  plmr *region;             // region the record lives in, or null
  int32_t kind;             // KIX_LOCAL, KIX_SET, KIX_REMOTE
  uint32_t nb_members;
  kix **members;
  kix_builder *builder;
  dl_tab *vs_members;       // per virtual-server entry, the member serving it
  d_strings *vs_prefixes;   // per entry, the prefix to ask that member for
  uint32_t nb_vs_entries;
  d_string *host;           // remote index
  int32_t port;
  d_string *prefix;
  uint64_t image_base;      // image fields
  void *image_mapping;
  uint64_t image_length;
  plmr *image_region;
  int32_t context_level;    // 0: no context values; 1+: postings carry them; 2+: P.ctx
  int32_t mmap_level;
  kix_alph *alph;
  uint32_t nb_terms;
  int32_t *ld;
  int32_t *ft;
  int64_t *tocpos;
  int32_t *toc_skip_pos;
  uint64_t *skip;           // pairs (previous document, offset in P.toc)
  uint32_t size_toc_skip;   // 64-bit cells of `skip`
  uint32_t skip_interval;
  const unsigned char *toc; // mapped P.toc, or null
  uint64_t size_toc;
  int64_t *first_context;   // [N] first context of each document
  uint64_t *context_offsets;
  uint64_t nb_contexts;
  const unsigned char *ctx; // mapped P.ctx, or null
  uint64_t size_ctx;
  int32_t *global_ft;       // document frequency over the whole set
  uint32_t global_ft_length;
  kix_docs *docs;
  field_mapping *mapping;
  tokenizer_o *tokenizer;
  query_speller *speller;
  void *query_mapping;      // not owned
  kix_concept_types *concept_types;  // not owned
  kix_patch *patch;
  int32_t has_concordance;
  kix_concordance *concordance;
  kix_wildcard_expander *wildcard;
  int32_t wildcard_limit;   // 0 means 50
  int32_t lock_fd;          // -1 none
  // Memory only: the arrays live in an index image (owned by the mapping).
  int32_t relocated;
};

kix *init_kix();
kix *init_with_plmr_kix(plmr *region);
void rm_kix(kix *index, int32_t owner);

// Writes P.idx in place of the old one and, when a process-wide character
// normaliser exists, P.cn. 0, or -1 after "can't write idx file\n" (the
// old P.idx is left as it was) or when the normaliser could not be saved.
int32_t save_kix(const char *prefix, const kix *index);
// The index record's P.idx body; 1, or 0 on a failed write.
int32_t write_kix(const kix *index, FILE *stream);
// Reads a P.idx body into a fresh local record (the postings, companions
// and alphabet are the loader's). Null after "corrupted idx file\n" when a
// count, offset or nested part disagrees with the file: tocpos ascending
// and within the postings' size when that is known (0: not known), first
// contexts ascending and below k, context offsets ascending.
kix *read_kix(FILE *stream, plmr *region);
// The directory's own checks (those of read_kix): 1 when sound.
int32_t check_directory_kix(const kix *index);
// Checks the directory against the postings file's size: tocpos ascending
// and at most the size, skip pairs inside the term's list. 1 when sound.
int32_t check_toc_kix(const kix *index, uint64_t size_toc);
void write_tokenizer_kix(const kix *index, FILE *stream);

// Loaders of one index from its files (kix_loader.h describes what to load).
kix *load_single_from_loader_kix(kix_loader *loader, plmr *region, plmr *region2);
kix *load_single_builder_from_loader_kix(kix_loader *loader, plmr *region, plmr *region2);

// The foundation's heap sort.
void _kix_sort(void *base, uint32_t count, uint32_t elt_size, int (*compare)(const void *, const void *));
// Index of the first entry equal to the text, 100000000 when none.
uint32_t findstr_d_strings(const d_strings *strings, const char *text);

// Getters; each answers from the builder of a builder-backed index, else
// from the saved tables. Null, 0 or 100000000 for an index without them.
int32_t *get_first_doc_id_kix(const kix *index);
int32_t *get_date_kix(const kix *index);
uint32_t get_nb_vdocs_kix(const kix *index);
uint32_t get_nb_docs_kix(const kix *index);
int32_t *get_type_kix(const kix *index);
float *get_x_coord_kix(const kix *index);
float *get_y_coord_kix(const kix *index);
float *get_z_coord_kix(const kix *index);
uint32_t get_ft_kix(const kix *index, uint32_t term);
uint32_t get_last_doc_for_term_kix(const kix *index, uint32_t term);
int32_t get_context_level_kix(const kix *index);
uint32_t general_get_bool_terms_kix(const int32_t **out, const kix *index, uint32_t vdoc);
const char *general_get_info_kix(const kix *index, uint32_t vdoc);
const char *general_get_url_kix(const kix *index, uint32_t vdoc);
uint32_t general_get_info_id_kix(const kix *index, uint32_t document);
int32_t general_get_info_field_kix(d_string *out, const kix *index, uint32_t vdoc, const char *name);
uint64_t general_get_bool_strings_kix(d_string *out, const kix *index, uint32_t vdoc);
// Walks from a set to its first member; the concordance flag of the first
// record that is not a set; 0 for no index.
int32_t has_concordance_general_kix(const kix *index);
void set_query_mapping_kix(kix *index, void *query_mapping);
