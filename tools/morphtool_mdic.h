// morphtool's dictionary subcommands: build, lookup and compound analysis.
#pragma once

int morphtool_mdic(int argc, char **argv);
int morphtool_lookup(int argc, char **argv);
int morphtool_compound(int argc, char **argv);
