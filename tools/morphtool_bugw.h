// morphtool's word-grammar subcommand: build from rule lines and the top
// and sub text forms, display.
#pragma once

int morphtool_bugw(int argc, char **argv);
