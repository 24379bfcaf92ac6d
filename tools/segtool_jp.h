// segtool's Japanese and sentence subcommands (docs/segtool.md). Each takes
// the arguments after its name and returns the exit status.
#pragma once

struct FSOBJECT;

// The direct-access form of a word automaton (segtool.cpp); releases the
// editable one; null when the form cannot be made.
FSOBJECT *segtool_direct_form(FSOBJECT *fso);

int segtool_jmdic(int argc, char **argv);
int segtool_jsegment(int argc, char **argv);
int segtool_sentences(int argc, char **argv);
