// The text of a simple XML tree's fields with the document position of
// every byte, so that matches in a field and matches in the whole document
// meet in one coordinate system, as they do for the parsed document.
#pragma once

struct d_string;
struct dl_tab;
struct doc_xml;

// Empties out and gathers what get_element_data_with_separator_doc_xml
// gives (the direct text pieces of the elements named `name` ignoring case,
// "all" for every element, the separator before every piece but the first),
// and fills map: cell i the document position of byte i of out, a text
// byte's source offset, a separator byte that of the byte before it; one
// cell more, at out's length, holds the last position + 1 (0 for an empty
// text). A tree without source positions (read through libxml2) maps every
// byte to its offset in the tree's whole-document text (every element's
// pieces joined by the same separator) instead. Nothing for a null name.
void get_element_data_with_char_pos_doc_xml_mcatrules(d_string *out, dl_tab *map, const doc_xml *doc,
                                                      const char *name, const char *separator);
