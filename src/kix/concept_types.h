// Concept types of an index: a tree of concept type names, each with an id
// (from 1; 0 is no type) and a full path from the root ("/"-joined names),
// and the type of every boolean term of the index's alphabet whose readable
// form is field ":" type name ":" rest. Built from a hierarchy file (one
// "parent:child" relation a line) and an alphabet file, written to and read
// from a stream.
#pragma once

#include <cstdint>
#include <cstdio>

struct dl_tab;
struct dl2_tab;
struct d_strings;
struct hash_string;

struct kix_concept_types {
  int32_t nb_types;       // highest type id + 1 (1 for an empty tree)
  int32_t nb_terms;       // highest alphabet id with a type + 1
  dl_tab *term_types;     // alphabet id -> type id (0: none)
  hash_string *name_index;
  d_strings *names;       // type id -> name
  hash_string *path_index;
  d_strings *paths;       // type id -> full path
  dl_tab *nb_parents;
  dl2_tab *parents;
  dl_tab *nb_children;
  dl2_tab *children;
};

// An empty record (type count 1); null when memory runs out.
kix_concept_types *init_kix_concept_types();
void rm_kix_concept_types(kix_concept_types *types, int32_t owner);

// Builds the tree from the hierarchy file (trailing white space removed;
// the parent ends at the first ':' of a line, the child is the rest; a line
// with an empty side is passed over; names get ids at their first
// appearance, parent before child) and types the boolean terms of the
// alphabet file. A hierarchy file that does not open raises "can't open
// concept file\n" and the record has no types; a missing alphabet leaves
// every term untyped. A type with more than one parent, or a cycle of
// types, raises "not a tree structure for concept\n" and gives null.
kix_concept_types *build_kix_concept_types(const char *hierarchy_path, const char *alph_path);

// Little-endian, no header: type count, term count, the term types, the
// name index, the path index, the child counts, the children, the parent
// counts, the parents, the names, the paths. 1, or 0 on a write error.
int32_t write_kix_concept_types(FILE *stream, const kix_concept_types *types);
// The record, or null (after "corrupted concept types\n" through the
// index's error log, or the table reader's own message) when a count,
// length or id disagrees with the stream or with the others.
kix_concept_types *read_kix_concept_types(FILE *stream);
// Null when the file does not open or does not read.
kix_concept_types *load_kix_concept_types(const char *path);

// Type id of a name or of a full path; 100000000 when there is none.
int32_t get_concept_type_id_kix_concept_types(const kix_concept_types *types, const char *name);
int32_t get_full_concept_type_id_kix_concept_types(const kix_concept_types *types,
                                                   const char *path);
// Name or full path of a type id; null for an id that is no type.
const char *get_concept_type_kix_concept_types(const kix_concept_types *types, int32_t id);
const char *get_full_concept_type_kix_concept_types(const kix_concept_types *types, int32_t id);
// Type id of an alphabet id (0 for an untyped term).
int32_t get_term_type_kix_concept_types(const kix_concept_types *types, uint32_t term_id);
