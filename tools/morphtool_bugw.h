// morphtool's word-grammar subcommand: build from rule lines and the top
// and sub text forms, display.
#pragma once

#include <cstdio>

int morphtool_bugw(int argc, char **argv);
// The input opened "rb", or null after "PATH: cannot open file".
FILE *morphtool_open_input(const char *path);
