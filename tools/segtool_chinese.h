// segtool's Chinese UTF-8 dictionary and byte-tokenizer subcommands
// (docs/segtool.md). Each takes the arguments after its name and returns
// the exit status.
#pragma once

// True once the engine reported an error during this run (segtool.cpp).
bool segtool_failed();

int segtool_cdic(int argc, char **argv);
int segtool_bytetok(int argc, char **argv);
int segtool_btokenize(int argc, char **argv);
