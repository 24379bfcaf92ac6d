// Internal to the XML reader: the grammar built in code, the tree builder
// that its callbacks fill, and the parse run shared by the document model
// with positions (nxml_doc) and the simple tree (doc_xml).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "readers/nxml.h"

struct d_string;
struct dp_tab;
struct options_xml;

// The process's XML grammar (its tables hold the lexer), built on the first
// call from any thread; null when it could not be built (reported).
ty *process_grammar_nxml();

// Reduce callbacks of the grammar (target: the nxml_builder).
void *open_element_nxml(void *target, dp_tab *values);
void *tags_nxml(void *target, dp_tab *values);
void *start_tag_end_nxml(void *target, dp_tab *values);
void *empty_tag_end_nxml(void *target, dp_tab *values);
void *text_nxml(void *target, dp_tab *values);
void *reference_nxml(void *target, dp_tab *values);
void *cdata_nxml(void *target, dp_tab *values);
void *doctype_nxml(void *target, dp_tab *values);
// The accept callback: every element closed, one top element seen.
void *document_end_nxml(void *target, dp_tab *values);

// ---------------------------------------------------------------------------
// Entities of the DOCTYPE's internal subset

enum : int32_t {
  NXML_ENTITY_INTERNAL = 1,  // a literal value: its replacement text is read in place of a reference
  NXML_ENTITY_EXTERNAL = 2,  // SYSTEM or PUBLIC: never read, a reference gives nothing
  NXML_ENTITY_UNPARSED = 3,  // NDATA: a reference to it is an error
};

struct nxml_entity {
  int32_t kind;
  // The replacement text: character references decoded, line ends LF,
  // entity references kept as written.
  std::string text;
  // The text holds '<', '&' or "]]>", so a reference in content parses it;
  // such a text ends with one blank more, which ends its last text run for
  // the parse and is dropped (`text` without it is text.size() - 1 bytes).
  bool markup = false;
  // Bytes of the replacement text (without the added blank).
  size_t length() const { return markup ? text.size() - 1 : text.size(); }
};

// The entities a document declares, and what an undeclared one means.
struct nxml_entities {
  std::unordered_map<std::string, nxml_entity> general;
  std::unordered_map<std::string, nxml_entity> parameter;
  // An external subset or a parameter-entity reference may declare what is
  // not read; unless the document says it is standalone, a reference to an
  // undeclared entity then gives nothing instead of an error.
  bool undeclared_allowed = false;
  void clear() {
    general.clear();
    parameter.clear();
    undeclared_allowed = false;
  }
};

// The budget of entity expansion in one parse: every reference read in
// place of its entity adds the bytes of the replacement text, nested ones
// included; entities are open at most NXML_MAX_ENTITY_DEPTH deep at once.
struct nxml_expansion {
  int64_t expanded = 0;
  int64_t limit = 0;
  int32_t open = 0;   // entities being read now (parameter entities of the subset included)
  bool refused = false;  // a limit or a recursion stopped the expansion
};

// The expansion limit of a text of that length: ten times its length, and
// never less than 1 MiB.
int64_t expansion_limit_nxml(size_t length);

// True when the XML declaration at the start of the text (after a
// byte-order mark) says standalone="yes".
bool standalone_nxml(const char *text, size_t length);

// Reads the DOCTYPE declaration decl[0..length) ("<!DOCTYPE" up to its
// closing '>', as the lexer cut it) that starts at source offset `at`: the
// entity declarations of its internal subset go into `out` (cleared first;
// the first declaration of a name holds; declarations of the five
// predefined entities are read and left out). A parameter-entity reference
// between declarations reads the entity's text as declarations in its
// place; an external one is not read. Checks entity values and the
// declarations' form. "" on success, else the reason (one line, ended by
// a line feed).
std::string read_doctype_nxml(const char *decl, size_t length, int32_t at, bool standalone,
                              nxml_expansion *budget, nxml_entities *out);

// The bytes from "<!DOCTYPE" at p to its closing '>' (quoted literals,
// comments and processing instructions of the internal subset passed
// over), or 0 when the text ends first.
size_t doctype_length_nxml(const char *p, size_t room);

// The reasons of a refused expansion.
std::string recursive_entity_message_nxml(const std::string &name);
std::string deep_entities_message_nxml();
std::string large_expansion_message_nxml(int64_t limit);
// Opens one more entity level and adds `bytes` to the expansion: "" or the
// reason of the refusal (depth checked first, then size; `refused` set).
std::string enter_entity_nxml(nxml_expansion *budget, size_t bytes);

// Messages of the element limits.
std::string deep_elements_message_nxml();
std::string wide_element_message_nxml(const char *name, size_t length);

// Before libxml2 reads a text: walks it as the engine's parser would (tags,
// references, entities expanded) and checks the limits the engine's route
// keeps: nesting depth, attributes per element, entity recursion, depth and
// expansion. "" when the text passes them (or is not well-formed in a way
// libxml2 will refuse itself), else the reason; *huge tells whether
// libxml2 needs XML_PARSE_HUGE to read the text within the same limits.
std::string check_limits_xml(const char *text, size_t length, bool *huge);

// An element open while the parse runs.
struct nxml_open_element {
  int32_t node;          // its node, NXML_NONE when the element is not kept
  uint32_t name;         // its name's offset in nxml_builder::names
  int32_t name_length;
};

// What a chunk's parse may change in nodes that existed before it: an open
// element's child links and end, and the `next` of its last child.
struct nxml_open_links {
  int32_t node;
  int32_t first_child;
  int32_t last_child;
  int32_t end;
};

// The builder and document as they stood before a chunk's parse.
struct nxml_snapshot {
  int32_t nb_nodes, nb_attributes, nb_positions, top, nb_top;
  uint64_t names_length, text_length;
  std::vector<nxml_open_element> open;
  std::vector<nxml_open_links> links;
  std::string builder_names;
  int32_t piece, piece_length, piece_first, piece_end;
  int32_t last_top;
  bool element_seen, doctype_seen;
  int64_t expanded;
};

struct nxml_builder {
  nxml_doc *doc;
  // The bytes the lexer reads, addressed by source offsets: the caller's
  // text, or an entity's replacement text while a reference to it is parsed.
  const char *source;
  int32_t base;          // offset in source of the text the lexer reads
  bool final_chunk;      // the lexed text runs to the end of the document
  const options_xml *options;  // restrict list, or null: every element kept
  std::vector<nxml_open_element> open;
  std::string names;     // the open elements' names, one after the other
  int32_t piece;         // the text piece still growing, NXML_NONE
  int32_t last_top;      // the last top node
  // The current start tag's attribute names (source offset, length), for the
  // duplicate check.
  std::vector<std::pair<int32_t, int32_t>> tag_attributes;
  int32_t tag_start;     // the current start tag's '<'
  int32_t tag_names_end; // the offset after its name: where its attributes begin
  std::string scratch;
  std::vector<int32_t> scratch_positions;
  d_string *chunk;       // a NUL-ended copy of the chunk being parsed, for all chunks of a
                         // long text but the last (read in place)
  nxml_snapshot snapshot;
  bool element_seen;     // the top element has started
  bool doctype_seen;
  bool stopped;          // a callback stopped the parse
  std::string message;   // the reason given with the last stop

  // Entities.
  ty *grammar;                 // the running parse's, for the parses of replacement texts
  ty_engine *parser;
  bool standalone;             // the XML declaration says standalone="yes"
  nxml_entities entities;
  nxml_expansion budget;
  std::vector<const nxml_entity *> open_entities;  // the entities being read, outermost first
  std::vector<std::string> open_names;
  // While a replacement text is parsed: the source offsets of the outermost
  // reference's '&' and ';' (every node and byte made stands there), the
  // open elements when the text began (it must close just those), and the
  // offset of its added blank. -1, 0 and -1 otherwise.
  int32_t reference_at;
  int32_t reference_last;
  size_t entry_depth;
  int32_t sentinel;
};

nxml_builder *init_nxml_builder();
void rm_nxml_builder(nxml_builder *builder);

// Empties the document, checks the text (UTF-8, characters XML allows) and
// parses it with the engine, keeping only the options' restricted elements
// when options are given: 1, or 0 after one warning with the reason.
int32_t run_parse_nxml(nxml_doc *doc, const char *text, size_t length, nxml_engine *engine,
                       const options_xml *options);

// Source offset of the first byte that is not proper UTF-8 or not a
// character XML allows, or -1 when there is none.
int64_t first_bad_char_nxml(const char *text, size_t length);
// Decodes the reference (its bytes from '&' to ';') into out (up to 4
// bytes): the byte count; 0 for an entity that is not predefined, -1 for a
// character reference to a character XML does not allow.
int32_t decode_reference_nxml(const char *ref, size_t length, char *out);
// True for a byte that may start a name (ASCII letters, '_', ':' and the
// bytes of non-ASCII characters), and for one that may go on with it.
bool name_start_byte_nxml(unsigned char c);
bool name_byte_nxml(unsigned char c);

// Byte scans over a text p[0..n) that the entity reader and the limits
// check share.
namespace nxml_scan {

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes of the name at p[i..n), 0 when none starts there.
inline size_t name_at(const char *p, size_t n, size_t i) {
  if (i >= n || !name_start_byte_nxml(static_cast<unsigned char>(p[i]))) return 0;
  size_t k = i + 1;
  while (k < n && name_byte_nxml(static_cast<unsigned char>(p[k]))) ++k;
  return k - i;
}

inline bool starts(const char *p, size_t n, size_t i, const char *word) {
  const size_t w = std::strlen(word);
  return i + w <= n && std::memcmp(p + i, word, w) == 0;
}

// The offset just past the first `end` at or after i, or 0 when there is
// none.
inline size_t past(const char *p, size_t n, size_t i, const char *end) {
  const size_t w = std::strlen(end);
  for (; i + w <= n; ++i)
    if (std::memcmp(p + i, end, w) == 0) return i + w;
  return 0;
}

}  // namespace nxml_scan

// Appends a node to the document (grown as needed); its index, or
// NXML_NONE when memory could not be had.
int32_t add_node_nxml_doc(nxml_doc *doc, int32_t kind, int32_t parent);
// Room for `need` bytes in one of the document's pools (heap strings), grown
// by half through kx_realloc: false when memory could not be had.
bool reserve_pool_nxml_doc(d_string *pool, uint64_t need);
// Appends bytes to a pool, followed by a NUL: their offset.
uint32_t add_name_nxml_doc(nxml_doc *doc, const char *bytes, size_t length);
int32_t add_attribute_nxml_doc(nxml_doc *doc);
// Appends a text piece (its bytes and their source offsets, or identity
// positions from `start` when positions is null) to the piece that is still
// growing, or as a new piece of the element; the piece's index.
int32_t add_text_nxml_doc(nxml_doc *doc, int32_t element, int32_t piece, const char *bytes,
                          size_t length, int32_t start, const int32_t *positions);
// Links the node as the last child of its parent (or as the last top node).
void link_node_nxml_doc(nxml_doc *doc, int32_t node, int32_t *last_top);
