// morphtool's tag-automaton subcommand: a weighted tag automaton from
// weighted rule contexts, saved alone or as a word tagger with its
// dictionary (and tokenizer and word grammar).
#pragma once

int morphtool_tagaut(int argc, char **argv);
