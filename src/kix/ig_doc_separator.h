// The process-wide separator of several boolean terms in one input field of
// an ingest document: one byte, initially ';'. It is a plain variable
// without a lock: set it before indexing threads start.
#pragma once

void set_boolean_term_separator_ig_doc(char c);
char get_boolean_term_separator_ig_doc();
