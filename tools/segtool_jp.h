// segtool's Japanese and sentence subcommands (docs/segtool.md). Each takes
// the arguments after its name and returns the exit status.
#pragma once

#include <cstdint>
#include <string>

struct FSOBJECT;

// segtool's shared helpers (segtool.cpp): an error line and status 1; the
// usage text and status 2; UTF-8 to UCS-2 units and back.
int fail(const std::string &message);
int usage();
std::u16string to_units(const std::string &utf8);
std::string to_utf8(const uint16_t *units);

// The direct-access form of a word automaton (segtool.cpp); releases the
// editable one; null when the form cannot be made.
FSOBJECT *segtool_direct_form(FSOBJECT *fso);

int segtool_jmdic(int argc, char **argv);
int segtool_jsegment(int argc, char **argv);
int segtool_sentences(int argc, char **argv);
