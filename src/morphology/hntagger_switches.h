// The rule tagger's process-wide switches (int32, 0 at start), read without
// locking: the trace texts on the standard output stream, and skipping the
// lexical or the grammatical rules.
#pragma once

#include <cstdint>

extern int32_t trace_hntagger;
extern int32_t disable_lexical;
extern int32_t disable_rules;
extern int32_t reverse_compound_only;

void set_trace_hntagger(int32_t flag);
void set_disable_rules(int32_t flag);
void set_disable_lexical(int32_t flag);
