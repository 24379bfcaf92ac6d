#include "morphology/hntagger_switches.h"

#include "morphology/hntagger_dic.h"

int32_t trace_hntagger = 0;
int32_t disable_lexical = 0;
int32_t disable_rules = 0;
int32_t reverse_compound_only = 0;

void set_trace_hntagger(int32_t flag) { trace_hntagger = flag; }
void set_disable_rules(int32_t flag) { disable_rules = flag; }
void set_disable_lexical(int32_t flag) { disable_lexical = flag; }
void set_reverse_compound_only(int32_t flag) { reverse_compound_only = flag; }
int32_t get_reverse_compound_only() { return reverse_compound_only; }
