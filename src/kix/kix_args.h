// The indexer's command line as an option map: every option name, leading
// dash included, with its value as typed ("-" for a flag; multi-value
// options as one text of blank-separated values; plug-in and
// phrase-recognizer groups as numbered attributes with a counter). Three
// options change a process-wide setting instead of storing anything
// (-boolean_term_separator, -preserve_flatsite_tags,
// -tis_allow_inexact_matches). No value is checked here: that is the
// option check's task, and the readers of the map apply their own defaults.
#pragma once

#include <cstdint>

struct at_val;

// argv[0] is skipped; argc below 2 stores nothing and answers 1. An
// argument that names no option is passed over. 0 when an option lacks the
// arguments it needs (a value option last, a counted list shorter than its
// count or with a negative count, -ext or -preprocessor_plugin last, a
// plug-in group without a command line after its ";"); what was stored
// before stays in the map. Parsing into a map that already holds entries
// merges: an option met again replaces its value in place.
int32_t parse_kix_args(at_val *options, int32_t argc, char **argv);
