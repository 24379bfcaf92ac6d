// What the string dictionary needs of the automaton layouts: its letter tree
// is a byte acceptor, its compressed form a Huffman-coded numbering
// automaton, and a dictionary read from a file may carry a static
// direct-access transducer. The core names no layout, so the layouts fill
// this table (src/fst/layouts/alp_dic_layout_services.cpp), as they fill the
// table of layouts.
#pragma once

#include <cstdint>
#include <cstdio>

struct AT_L13;    // fst/layouts/at_l13.h
struct TR_D143;   // fst/layouts/tr_d143.h
struct FSOBJECT;  // fst/fsobject.h
struct d_string;  // foundation/d_string.h
struct static_walk;  // the layouts' own

struct alp_dic_layouts {
  // The letter tree: a byte acceptor with its state 0 and the props tree
  // flag set; null when it cannot be made.
  AT_L13 *(*tree_new)(uint32_t capacity);
  // Emptied to its state 0 alone (type 0), tree flag set again.
  void (*tree_reset)(AT_L13 *tree);
  void (*tree_release)(AT_L13 *tree);  // one reference, tag 0
  void (*tree_free)(AT_L13 *tree);     // whatever the counts
  // The state reached from `state` by the byte, or 100000000.
  uint32_t (*tree_step)(const AT_L13 *tree, uint32_t state, uint8_t letter);
  // Adds the bytes as a chain of new states from `state` (ordered
  // transitions); the last state, or 100000000 when the tree cannot grow.
  uint32_t (*tree_add_chain)(AT_L13 *tree, uint32_t state, const unsigned char *rest,
                             uint32_t length);
  int32_t (*tree_type)(const AT_L13 *tree, uint32_t state);
  void (*tree_set_type)(AT_L13 *tree, uint32_t state, int32_t type);
  uint32_t (*tree_states)(const AT_L13 *tree);
  int32_t (*tree_write)(FILE *stream, const AT_L13 *tree);
  AT_L13 *(*tree_read)(FILE *stream);  // null after the layout's message
  uint64_t (*tree_mem)(const AT_L13 *tree);
  void (*tree_display)(FILE *stream, const AT_L13 *tree, int32_t mode);
  int32_t (*tree_assert)(AT_L13 *tree);

  // The compressed numbering automaton of the tree's texts (every final
  // state counted once) and `extra` further texts: the minimal acceptor's
  // numbering transducer (ranks in byte order, a text before its
  // extensions) packed into a read-only object, as an FSOBJECT with
  // reference count 0. Null on failure.
  FSOBJECT *(*numbering)(const AT_L13 *tree, uint32_t extra,
                         const char *(*text_of)(void *context, uint32_t i), void *context);

  // A fast walk of a static numbering object, for the layouts that have
  // one (a Huffman-coded object): made once per dictionary (null when the
  // layout has none: the generic walk serves), then the rank of a text, or
  // 100000000; the text of a rank into `out`, 1, or 0 when it is no rank.
  // A walk is only read by the look-ups, so threads may share it.
  struct static_walk *(*walk_new)(FSOBJECT *fso);
  void (*walk_free)(struct static_walk *walk);
  uint32_t (*walk_rank)(const struct static_walk *walk, const char *text);
  int32_t (*walk_spell)(const struct static_walk *walk, uint32_t rank, d_string *out);

  // The static transducer: output sum of a text (value out) or 100000000;
  // its file body; its image size; its release.
  uint32_t (*tr_apply)(uint32_t *value, const char *text, const TR_D143 *tr);
  int32_t (*tr_write)(FILE *stream, const TR_D143 *tr);
  TR_D143 *(*tr_read)(FILE *stream);
  uint64_t (*tr_mem)(const TR_D143 *tr);
  void (*tr_release)(TR_D143 *tr);
};

// The table the layouts fill.
extern const alp_dic_layouts alp_dic_layout_services;
