// thstool's language-package commands (docs/thstool.md).
#pragma once

#include "thstool_lattice.h"


// package [--language NAME] WTAGGER GEN ANA OUT [NP PN]: a language package
// file from a word tagger, a generation and an analysis dictionary, with an
// ASCII case semantic and, when given, noun-phrase and proper-name patterns
// from tag lines.
int thstool_package(int argc, char **argv);
// equivalents PKG CONTEXT: for each word of the standard input, a line
// "word TAB form,form,…".
int thstool_equivalents(int argc, char **argv);

// package, equivalents; ended by a null name.
extern const thstool_command thstool_package_commands[];
