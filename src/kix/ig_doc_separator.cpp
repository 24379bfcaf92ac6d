#include "kix/ig_doc_separator.h"

namespace {
char boolean_term_separator = ';';
}

void set_boolean_term_separator_ig_doc(char c) { boolean_term_separator = c; }

char get_boolean_term_separator_ig_doc() { return boolean_term_separator; }
