// morphtool's tagger wrapper subcommand: a rule tagger wrapped into a
// wrapper file, and tagging through a wrapper.
#pragma once

int morphtool_htagger(int argc, char **argv);
