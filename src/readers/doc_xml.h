// The simple XML tree (`doc_xml`) and its parse options (`options_xml`).
//
// A tree is filled by the engine's own XML parser (the one behind nxml_doc,
// see nxml.h) or, through the second route, by libxml2; both give the same
// tree: elements in document order with their names as written (a prefix
// included), their attributes and their direct text pieces. A text piece
// runs between two tags, whatever comments, processing instructions or CDATA
// sections lie inside it. Parse failures report one line through the error
// hook at warning level and answer 0, the tree left empty.
#pragma once

#include <cstdint>

struct d_string;
struct hash_string;
struct nxml_doc;

struct options_xml {
  int32_t require_header;    // 1 (the default): the text must begin with "<?xml"
  hash_string *restrict_tags;  // lower-cased names of the elements kept, or null: all
};

struct doc_xml {
  int32_t ref_count;
  int32_t owner_tag;
  nxml_doc *tree;  // byte positions are those of the engine's parser (-1 on the libxml2 route)
};

// ---------------------------------------------------------------------------
// Options

// Header required, every element kept.
options_xml *init_options_xml();
void free_options_xml(options_xml *options);
// 0: no XML declaration required; any other value: required.
void set_require_header_options_xml(options_xml *options, int32_t flag);
// Keeps the element of that name (compared in lower case); once a name is
// added only the named elements are kept, with their own text pieces.
void add_restrict_tags_options_xml(options_xml *options, const char *tag);

// ---------------------------------------------------------------------------
// Trees

doc_xml *init_doc_xml();
void free_doc_xml(doc_xml *doc);

// With the default options: the text must begin with an XML declaration
// ("Invalid XML Header" reported otherwise): 1 on success, 0 on failure.
int32_t parse_xml(doc_xml *doc, const char *text);
// With the given options (null: the defaults): 1 on success, 0 on failure.
int32_t parse_with_options_xml(doc_xml *doc, const char *text, const options_xml *options);
// The same through libxml2: no network, no DTD or external entity loaded,
// the internal subset's entities expanded as the engine's parser expands
// them, CDATA as text. The engine's limits (depth, attributes, entity
// expansion) are checked before libxml2 reads the text, with the engine's
// messages.
int32_t parse_with_options_xml_libxml(doc_xml *doc, const char *text, const options_xml *options);

// Empties out and appends the direct text pieces of every element whose name
// equals `name` ignoring case ("all": every element), in document order.
void get_element_data_doc_xml(d_string *out, const doc_xml *doc, const char *name);
// The same with the separator before every piece but the first; nothing for
// a tree without elements or a null name.
void get_element_data_with_separator_doc_xml(d_string *out, const doc_xml *doc, const char *name,
                                             const char *separator);
