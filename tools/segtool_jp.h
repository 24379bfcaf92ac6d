// segtool's Japanese and sentence subcommands (docs/segtool.md). Each takes
// the arguments after its name and returns the exit status.
#pragma once

int segtool_jmdic(int argc, char **argv);
int segtool_jsegment(int argc, char **argv);
int segtool_sentences(int argc, char **argv);
