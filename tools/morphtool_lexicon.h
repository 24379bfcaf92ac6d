// morphtool's lexicon subcommand: a lexicon automaton from label paths.
#pragma once

int morphtool_lexicon(int argc, char **argv);
