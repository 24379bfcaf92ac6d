// thstool's language-package commands (docs/thstool.md).
#pragma once

// The error hook of the commands, which each command installs first:
// "ERROR: …" (or "WARNING: …") on the standard error stream; a reported
// error makes the command fail.
void thstool_install_report();
bool thstool_failed();

// package [--language NAME] WTAGGER GEN ANA OUT [NP PN]: a language package
// file from a word tagger, a generation and an analysis dictionary, with an
// ASCII case semantic and, when given, noun-phrase and proper-name patterns
// from tag lines.
int thstool_package(int argc, char **argv);
// equivalents PKG CONTEXT: for each word of the standard input, a line
// "word TAB form,form,…".
int thstool_equivalents(int argc, char **argv);
