// fsttool dicnum [--format N] [--block N] [--sep C] [--save-ram] LIST OUT:
// the numbered dictionary of a word list, saved to OUT.
#pragma once

// argv holds the options, LIST and OUT; the process status.
int fsttool_dicnum(int argc, char **argv);
