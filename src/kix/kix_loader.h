// What to load, and index sets: a `kix_loader` describes one saved index,
// one builder-backed index, a main index with an auxiliary one, a main
// index with its incremental builder, a set of indexes, or a virtual
// server made of remote query servers; load_from_loader_kix turns it into
// an index object. All indexes of one load share the loader's alphabet.
//
// A `kix_router` is what a query front end needs of an index without its
// postings: alphabet, field mapping and tokenizer. Its file: the P.alph
// body, the field mapping, the tokenizer (kind code and body).
#pragma once

#include <cstdint>
#include <cstdio>

struct at_val;
struct d_string;
struct d_strings;
struct dl_tab;
struct field_mapping;
struct kix;
struct kix_alph;
struct plmr;
struct tokenizer_o;

enum : int32_t {
  KIX_LOAD_SINGLE = 0,
  KIX_LOAD_BUILDER = 1,
  KIX_LOAD_MAIN_AUX = 2,
  KIX_LOAD_MAIN_BUILDER = 3,
  KIX_LOAD_SET = 4,
  KIX_LOAD_VSERVER = 5,
  KIX_LOAD_NOTHING = 6,
};

struct kix_loader {
  int32_t kind;
  d_string *prefix;
  d_string *main_prefix;
  d_string *aux_prefix;
  int32_t mmap_level;
  d_strings *set_prefixes;
  int32_t nb_set_prefixes;
  int32_t nb_remote;
  d_strings *remote_hosts;
  dl_tab *remote_ports;
  dl_tab *vs_members;
  d_strings *vs_prefixes;
  int32_t nb_vs_entries;
  int32_t alph_kind;        // 0 the path names a P.alph, 1 a P.salph image
  d_string *alph_path;
  kix_alph *alph;           // shared by the indexes of one load
  int32_t load_toc;
  int32_t load_concordance;
  int32_t load_wildcard_expander;
  d_string *speller_config;
  // Memory only: a loader entry that could not be read (a bad
  // virtual-server line, an unreadable alphabet); such a loader loads none.
  int32_t refused;
};

kix_loader *init_kix_loader();
void rm_kix_loader(kix_loader *loader, int32_t owner);
void clear_kix_loader(kix_loader *loader);
void set_prefix_kix_loader(kix_loader *loader, const char *prefix);
void set_builder_prefix_kix_loader(kix_loader *loader, const char *prefix);
void set_main_prefix_kix_loader(kix_loader *loader, const char *prefix);
void set_aux_prefix_kix_loader(kix_loader *loader, const char *prefix);
// " MAIN AUX": everything up to and including the first blank is skipped,
// then the two prefixes, each ended by one blank or the end.
void set_main_aux_prefix_kix_loader(kix_loader *loader, const char *text);
void set_main_builder_prefix_kix_loader(kix_loader *loader, const char *text);
void add_multi_prefix_kix_loader(kix_loader *loader, const char *prefix);
// "COUNT P1 P2 …": the count, then that many prefixes.
void set_multi_prefix_kix_loader(kix_loader *loader, const char *text);
// "COUNT HOST1 PORT1 HOST2 PORT2 …".
void set_vserver_kix_loader(kix_loader *loader, const char *text);
void add_vserver_kix_loader(kix_loader *loader, const char *host, int32_t port);
// Lines "MEMBER:PREFIX" (empty lines skipped). A line with another byte
// before the colon raises "wrong format configuration for virtal server"
// (level 0) and refuses the loader. A file that does not open adds nothing.
void set_vserver_config_kix_loader(kix_loader *loader, const char *path);
void set_type_kix_loader(kix_loader *loader, int32_t kind);
void set_mmap_level_kix_loader(kix_loader *loader, int32_t level);
int32_t get_mmap_level_kix_loader(const kix_loader *loader);
void set_load_toc_kix_loader(kix_loader *loader, int32_t flag);
void set_load_concordance_kix_loader(kix_loader *loader, int32_t flag);
void set_load_wildcard_expander_kix_loader(kix_loader *loader, int32_t flag);
void set_speller_config_kix_loader(kix_loader *loader, const char *path);
// Alphabet kind 1, the path, and the image mapped into the region.
void set_salph_kix_loader(kix_loader *loader, const char *path, plmr *region);

// From the indexer's option map: the first of "-prefix", "-builder_prefix",
// "-main_aux_prefix", "-main_builder_prefix", "-multi_prefix", "-vsvr"
// gives the kind (none of them: nothing to load); then "-vsvr_conf",
// "-mmap", "-speller_config", "-alph" or else "-salph", "-load_ccd".
kix_loader *make_kix_loader(void *ignored, const at_val *options, plmr *region);

// The index or set the loader describes, or none. A set is loaded whole or
// not at all: a member that fails fails the set.
kix *load_from_loader_kix(kix_loader *loader, plmr *region, plmr *region2);
kix *load_multi_from_loader_kix(kix_loader *loader, plmr *region, plmr *region2);
kix *load_main_aux_from_loader_kix(kix_loader *loader, plmr *region, plmr *region2);
kix *load_main_builder_from_loader_kix(kix_loader *loader, plmr *region, plmr *region2);
// A virtual server needs at least one remote server.
kix *load_vserver_from_loader_kix(kix_loader *loader, plmr *region, plmr *region2);

struct kix_router {
  kix_alph *alph;
  field_mapping *mapping;
  tokenizer_o *tokenizer;
};

kix_router *init_kix_router();
void rm_kix_router(kix_router *router, int32_t owner);
// A router taking one reference on each part.
kix_router *create_from_component_kix_router(kix_alph *alph, field_mapping *mapping,
                                             tokenizer_o *tokenizer);
// Writes a router file from a local index ("router can only build from
// local kix\n" otherwise); 1 when written.
int32_t build_from_kix_kix_router(const char *path, const kix *index);
// Null after "corrupted router file\n" for a part that does not read.
kix_router *read_kix_router(FILE *stream);
kix_router *load_kix_router(const char *path);
// A router for querying an index or a set of local members (the alphabet
// of the member with most terms, the field mapping and tokenizer of the
// last member that has them); none otherwise.
kix_router *get_router_kix(const kix *index);
