// The document record: nodes, attributes and pools, grown as the parse
// fills them, and the accessors of its nodes.
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "readers/nxml_internal.h"

namespace {

// Room for one more record in a kx_realloc'd array (doubling).
template <class T>
bool reserve_one(T **cells, int32_t count, int32_t *capacity) {
  if (count < *capacity) return true;
  if (*capacity >= 0x3FFFFFFF) return false;
  const int32_t grown = *capacity < 64 ? 64 : *capacity * 2;
  void *p = kx_realloc(*cells, static_cast<uint64_t>(grown) * sizeof(T));
  if (p == nullptr) return false;
  *cells = static_cast<T *>(p);
  *capacity = grown;
  return true;
}

// Appends bytes to a pool and ends it with a NUL, growing it by doubling;
// the pools take millions of short appends a parse, so this stays inline.
inline bool append(d_string *pool, const char *bytes, size_t n) {
  if (!reserve_pool_nxml_doc(pool, pool->length + n + 1)) return false;
  memcpy(pool->buffer + pool->length, bytes, n);
  pool->length += n;
  pool->buffer[pool->length] = 0;
  return true;
}

bool push_position(nxml_doc *doc, int32_t position) {
  if (set_at_dl_tab(doc->positions, static_cast<uint32_t>(doc->nb_positions), position) == nullptr)
    return false;
  ++doc->nb_positions;
  return true;
}

}  // namespace

bool reserve_pool_nxml_doc(d_string *pool, uint64_t need) {
  if (need <= pool->capacity) return true;
  // Grown in place where the allocator can (a long value or text is then
  // neither copied nor zero-filled, as d_string's own growth would do), by
  // half: a pool that a long value filled gains half as much again, not
  // twice, for the names that follow.
  const uint64_t half = pool->capacity + pool->capacity / 2;
  const uint64_t grown = need > half ? need : half;
  void *p = kx_realloc(pool->buffer, grown);
  if (p == nullptr) return false;
  pool->buffer = static_cast<char *>(p);
  pool->capacity = grown;
  return true;
}

nxml_doc *init_nxml_doc() {
  auto *doc = static_cast<nxml_doc *>(kx_alloc0(sizeof(nxml_doc)));
  if (doc == nullptr) return nullptr;
  doc->ref_count = 1;
  doc->names = init_d_string(256);
  doc->text = init_d_string(256);
  doc->positions = init_dl_tab(64);
  doc->top = NXML_NONE;
  if (doc->names == nullptr || doc->text == nullptr || doc->positions == nullptr) {
    rm_nxml_doc(doc, 0);
    return nullptr;
  }
  return doc;
}

void rm_nxml_doc(nxml_doc *doc, int32_t owner) {
  if (doc == nullptr || doc->owner_tag != owner) return;
  if (doc->ref_count > 1) {
    --doc->ref_count;
    return;
  }
  kx_free(doc->nodes);
  kx_free(doc->attributes);
  if (doc->names != nullptr) free_d_string(doc->names);
  if (doc->text != nullptr) free_d_string(doc->text);
  if (doc->positions != nullptr) free_dl_tab(doc->positions);
  kx_free(doc);
}

void clear_nxml_doc(nxml_doc *doc) {
  if (doc == nullptr) return;
  doc->nb_nodes = 0;
  doc->nb_attributes = 0;
  doc->nb_positions = 0;
  clear_d_string(doc->names);
  clear_d_string(doc->text);
  doc->top = NXML_NONE;
  doc->nb_top = 0;
  doc->source_length = 0;
}

int32_t add_node_nxml_doc(nxml_doc *doc, int32_t kind, int32_t parent) {
  if (!reserve_one(&doc->nodes, doc->nb_nodes, &doc->nodes_capacity)) return NXML_NONE;
  const int32_t i = doc->nb_nodes++;
  doc->nodes[i] = {kind, parent, NXML_NONE, NXML_NONE, NXML_NONE, 0, 0, 0, 0, NXML_NONE, 0};
  return i;
}

uint32_t add_name_nxml_doc(nxml_doc *doc, const char *bytes, size_t length) {
  const auto at = static_cast<uint32_t>(doc->names->length);
  // Each name and value ends with its own NUL.
  append(doc->names, bytes, length);
  append(doc->names, "", 1);
  return at;
}

int32_t add_attribute_nxml_doc(nxml_doc *doc) {
  if (!reserve_one(&doc->attributes, doc->nb_attributes, &doc->attributes_capacity))
    return NXML_NONE;
  const int32_t i = doc->nb_attributes++;
  doc->attributes[i] = {0, 0, 0, 0, 0};
  return i;
}

void link_node_nxml_doc(nxml_doc *doc, int32_t node, int32_t *last_top) {
  nxml_node *nodes = doc->nodes;
  const int32_t parent = nodes[node].parent;
  if (parent == NXML_NONE) {
    if (doc->top == NXML_NONE)
      doc->top = node;
    else
      nodes[*last_top].next = node;
    *last_top = node;
    ++doc->nb_top;
    return;
  }
  if (nodes[parent].first_child == NXML_NONE)
    nodes[parent].first_child = node;
  else
    nodes[nodes[parent].last_child].next = node;
  nodes[parent].last_child = node;
}

int32_t add_text_nxml_doc(nxml_doc *doc, int32_t element, int32_t piece, const char *bytes,
                          size_t length, int32_t start, const int32_t *positions) {
  if (piece == NXML_NONE) {
    piece = add_node_nxml_doc(doc, NXML_TEXT, element);
    if (piece == NXML_NONE) return NXML_NONE;
    nxml_node &t = doc->nodes[piece];
    t.data = static_cast<uint32_t>(doc->text->length);
    t.start = positions != nullptr ? positions[0] : start;
    if (positions != nullptr) t.first = doc->nb_positions;
    int32_t unused = NXML_NONE;
    link_node_nxml_doc(doc, piece, &unused);
  } else if (nxml_node &t = doc->nodes[piece];
             t.first == NXML_NONE && (positions != nullptr || t.start + t.length != start)) {
    // The piece stops being one run of the source: its bytes so far get
    // their positions written out (it is the last piece, so its cells are
    // the last ones).
    t.first = doc->nb_positions;
    for (int32_t i = 0; i < t.length; ++i) push_position(doc, t.start + i);
  }
  nxml_node &t = doc->nodes[piece];
  append(doc->text, bytes, length);
  if (t.first != NXML_NONE)
    for (size_t i = 0; i < length; ++i)
      push_position(doc, positions != nullptr ? positions[i] : start + static_cast<int32_t>(i));
  t.length += static_cast<int32_t>(length);
  t.end = position_nxml_text(doc, piece, t.length - 1);
  return piece;
}

const char *name_nxml_node(const nxml_doc *doc, int32_t node) {
  if (doc == nullptr || node < 0 || node >= doc->nb_nodes) return nullptr;
  const nxml_node &n = doc->nodes[node];
  return n.kind == NXML_ELEMENT ? doc->names->buffer + n.data : nullptr;
}

const char *text_nxml_node(const nxml_doc *doc, int32_t node) {
  if (doc == nullptr || node < 0 || node >= doc->nb_nodes) return nullptr;
  const nxml_node &n = doc->nodes[node];
  return n.kind == NXML_TEXT ? doc->text->buffer + n.data : nullptr;
}

int32_t position_nxml_text(const nxml_doc *doc, int32_t node, int32_t i) {
  const nxml_node &n = doc->nodes[node];
  if (n.start < 0) return -1;  // a tree copied from libxml2 has no positions
  if (n.first == NXML_NONE) return n.start + i;
  return doc->positions->cells[n.first + i];
}

const char *attribute_nxml_node(const nxml_doc *doc, int32_t node, const char *name) {
  if (doc == nullptr || name == nullptr || node < 0 || node >= doc->nb_nodes) return nullptr;
  const nxml_node &n = doc->nodes[node];
  if (n.kind != NXML_ELEMENT) return nullptr;
  for (int32_t a = n.first; a < n.first + n.count; ++a)
    if (strcmp(doc->names->buffer + doc->attributes[a].name, name) == 0)
      return doc->names->buffer + doc->attributes[a].value;
  return nullptr;
}
