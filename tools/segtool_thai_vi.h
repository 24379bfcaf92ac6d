// segtool's Thai, unitok and Vietnamese subcommands (docs/segtool.md). Each
// takes the arguments after its name and returns the exit status.
#pragma once

int segtool_thai(int argc, char **argv);
int segtool_unitok(int argc, char **argv);
int segtool_vietnamese(int argc, char **argv);
