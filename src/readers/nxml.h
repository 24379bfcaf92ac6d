// The XML document with source positions (`nxml_doc`), the parse engine of
// one thread (`nxml_engine`) and the process-wide repository that holds the
// XML lexer and grammar (`nxml_repository`).
//
// The XML text is read by a table lexer and an LR grammar built in code once
// per process. A document keeps its elements, their attributes and their
// text pieces in document order, each with its byte positions in the source
// text. Character references and the five predefined entities are decoded,
// CDATA sections are text, whitespace pieces are kept and line ends become
// LF; names stay as written (a prefix included). Comments, processing
// instructions and the DOCTYPE declaration make no nodes. The entities the
// DOCTYPE's internal subset declares are expanded: a reference to an
// internal one reads its replacement text in its place (markup included;
// every node and byte made from it stands at the reference's '&', an
// element's end at its ';'); one to an external entity is never read and
// gives nothing; an undeclared one is an error, unless an external subset
// or a parameter-entity reference may declare it and the document is not
// standalone. The expansion is bounded: entities 40 deep at most, and all
// replacement texts read in one parse at most ten times the text's length
// (1 MiB for a shorter text). The text must be UTF-8 (a byte-order mark is
// skipped) and hold only characters XML allows. A text piece runs between
// two tags: comments, processing instructions and CDATA sections inside it
// do not split it.
//
// A failed parse reports one line through the error hook at warning level
// (a mismatched end tag: "Start tag %s doesn't match end tag %s.\n") and
// leaves the document empty. Elements nested deeper than 10,000 levels, or
// with more than 1,024 attributes, stop the parse; nothing in the parse or
// in the walks below recurses, but for entities read inside entities.
//
// Records are reference counted: the creator holds one reference; rm_* acts
// only for the owner tag, drops one reference while more remain and frees at
// the last. An engine and a document serve one thread at a time; the
// repository is created and deleted on one thread, before and after the
// threads that parse.
#pragma once

#include <cstdint>

struct d_string;
struct dl_tab;
struct hash_string;
struct nxml_builder;
struct tlex;
struct tokenizer_o;
struct ty;
struct ty_engine;

constexpr int32_t NXML_NONE = -1;
constexpr int32_t NXML_ELEMENT = 1;
constexpr int32_t NXML_TEXT = 2;
// Deepest nesting a parse accepts.
constexpr int32_t NXML_MAX_DEPTH = 10000;
// Most attributes one element may have.
constexpr int32_t NXML_MAX_ATTRIBUTES = 1024;
// Most entities read inside one another (a reference in an entity's text
// opens one more level).
constexpr int32_t NXML_MAX_ENTITY_DEPTH = 40;

// One element or text piece. Nodes are stored in document order: an element
// before its content, a text piece where its first byte is.
struct nxml_node {
  int32_t kind;         // NXML_ELEMENT or NXML_TEXT
  int32_t parent;       // the element holding it, NXML_NONE at the top
  int32_t next;         // next sibling, NXML_NONE for the last
  int32_t first_child;  // element: first child node, NXML_NONE when empty
  int32_t last_child;
  uint32_t data;        // element: its name's offset in `names`; text: its bytes' offset in `text`
  int32_t length;       // bytes of the name or of the text
  int32_t start;        // element: offset of its start tag's '<'; text: source offset of its first byte
  int32_t end;          // element: offset of the last byte of its end tag (or of its empty tag);
                        // text: source offset of its last byte
  int32_t first;        // element: first attribute; text: first cell of its byte positions in
                        // `positions`, or NXML_NONE when byte i of the piece is at start + i
  int32_t count;        // element: its number of attributes
};

struct nxml_attribute {
  uint32_t name;        // offset in `names`
  int32_t name_length;
  uint32_t value;       // offset in `names`: the value with its references decoded
  int32_t value_length;
  int32_t start;        // source offset of the attribute's name
};

struct nxml_doc {
  int32_t ref_count;
  int32_t owner_tag;
  nxml_node *nodes;
  int32_t nb_nodes;
  int32_t nodes_capacity;
  nxml_attribute *attributes;
  int32_t nb_attributes;
  int32_t attributes_capacity;
  d_string *names;      // element names, attribute names and values, each ended by a NUL
  d_string *text;       // the text pieces' bytes, one after the other
  dl_tab *positions;    // source offsets of the bytes of pieces that are not one run of the source
  int32_t nb_positions;
  int32_t top;          // the first top node, NXML_NONE when the document is empty
  int32_t nb_top;       // top nodes (1 for a parsed document)
  int32_t source_length;
};

// A thread's parse engine: the LR parse scratch and the tree builder's.
struct nxml_engine {
  int32_t ref_count;
  int32_t owner_tag;
  ty_engine *parser;
  nxml_builder *builder;
};

// The XML lexer and grammar: the process's, which outlive every repository
// (the record owns neither).
struct nxml_repository {
  int32_t ref_count;
  int32_t owner_tag;
  tlex *lexer;
  ty *grammar;
};

// ---------------------------------------------------------------------------
// Repository

// Raises the use count; at the first use makes the repository current,
// holding the process's XML lexer and grammar (built on the first need in
// the process, never again). 1, or 0 when they could not be built.
int32_t create_nxml_repository();
// Lowers the use count; at 0 releases the repository (the process keeps the
// lexer and grammar). 0 when the count was already 0, else 1.
int32_t delete_nxml_repository();
// The current repository, or null.
nxml_repository *get_nxml_repository();

// ---------------------------------------------------------------------------
// Engine and document

nxml_engine *init_nxml_engine();
void rm_nxml_engine(nxml_engine *engine, int32_t owner);
// An empty document, one reference.
nxml_doc *init_nxml_doc();
void rm_nxml_doc(nxml_doc *doc, int32_t owner);
// Drops every node, attribute and piece; the storage is kept.
void clear_nxml_doc(nxml_doc *doc);

// ---------------------------------------------------------------------------
// Parsing

// Empties the document and parses the NUL-ended text into it with the
// engine (the current repository's grammar, else the process's): non-zero
// when the text is well-formed XML, 0 (one message reported, the document
// left empty) when it is not.
int32_t parse_doc_nxml(nxml_doc *doc, const char *text, nxml_engine *engine);
// Reads the whole file and parses it: 1, or 0 when the file cannot be read
// ("Unable to read %s.\n") or does not parse.
int32_t parse_doc_from_file_nxml(nxml_doc *doc, const char *path, nxml_engine *engine);

// ---------------------------------------------------------------------------
// Reading a document

// An element's name (NUL-ended), or null for another node.
const char *name_nxml_node(const nxml_doc *doc, int32_t node);
// A text piece's bytes (its `length` of them, not NUL-ended), or null.
const char *text_nxml_node(const nxml_doc *doc, int32_t node);
// The source offset of byte i of a text piece.
int32_t position_nxml_text(const nxml_doc *doc, int32_t node, int32_t i);
// The value of the element's attribute of that name, or null.
const char *attribute_nxml_node(const nxml_doc *doc, int32_t node, const char *name);

// ---------------------------------------------------------------------------
// Gathering fields with their source positions

// Gathers the text pieces of every element named `element` (names compared
// case-sensitively; with an attribute and a value, only elements whose
// attribute has exactly that value; an attribute without a value restricts
// nothing), walking from the document's single top element (a document
// with several top nodes gives nothing), into `out` in document order.
// Between a piece and the one before it: a blank, then (unless the piece is
// an ignored element's) the separator and a blank. An element named in the
// ignore set directly inside a gathered element is gathered with all the
// text inside it, between a blank and "<name>" and a blank and "</name>".
// With `all_fallback` and the name "all" matching no element, every text
// piece of the document is gathered instead (joined the same way); an
// ignored element met once some text is gathered is written with its
// markers, one met before that as plain text.
//
// byte_map cell i: the source offset of byte i of `out` (a text byte its own,
// a blank or a separator byte that of the byte before it, a marker byte its
// tag's bytes in turn); *byte_count: the bytes written. The tokenizer's words
// in `out` are numbered on from *word_count: word w's first and last source
// offsets go to cells 2w and 2w + 1 of word_spans (a separator's words get
// the last stored end in both), and *word_count rises by the words found.
// Both tables are zeroed first; *word_count is never reset. An element name
// that is in the ignore set gathers nothing. Non-zero when anything was
// gathered.
int32_t get_field_data_with_char_pos_and_separator_nxml(
    d_string *out, const nxml_doc *doc, const char *element, const char *attribute,
    const char *value, int32_t *word_count, dl_tab *word_spans, int32_t *byte_count,
    dl_tab *byte_map, tokenizer_o *tokenizer, const hash_string *ignore, int32_t all_fallback,
    const char *separator);
// As the separator form, but between two pieces: a blank, the end anchor and
// a blank, then the start anchor and a blank; the start anchor's bytes and
// words take the source offset of the piece that follows.
int32_t get_field_data_with_char_pos_and_anchors_nxml(
    d_string *out, const nxml_doc *doc, const char *element, const char *attribute,
    const char *value, int32_t *word_count, dl_tab *word_spans, int32_t *byte_count,
    dl_tab *byte_map, tokenizer_o *tokenizer, const hash_string *ignore, int32_t all_fallback,
    const char *start_anchor, const char *end_anchor);
// 1 when the single top element or an element below it has the name
// (case-sensitive) and, with an attribute and a value, that attribute with
// exactly that value; the search does not go below an element of that name.
// 0 otherwise, also for a document without a single top element.
int32_t is_field_exists_nxml(const nxml_doc *doc, const char *element, const char *attribute,
                             const char *value);
