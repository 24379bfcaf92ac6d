// Preparing document text for term matching: HTML markup blanked in place
// (byte offsets unchanged), the text of a simple XML tree's field rewritten
// with a map back to its source offsets, blank sentences, lowercased terms.
#pragma once

#include <cstdint>

struct d_string;
struct dl_tab;

// Blanks tags, scripts, "&nbsp;" and "&amp;" in place; keep_meta keeps the
// content of META keywords and description.
void cleanup_html_mcatrules(char *text, int32_t keep_meta);
// out receives the rewritten text, map (cell i) the input offset of output
// byte i; keep keeps apostrophes and question marks.
void remove_special_xml_characters(d_string *out, const char *text, int32_t keep, dl_tab *map);
// 1 when every byte is white space (also for ""), else 0.
int32_t is_empty_sentence_mcatrules(const char *text);
// Appends the text lowercased, then a NUL byte.
void normalize_term_mcatrules(const char *text, d_string *out);
