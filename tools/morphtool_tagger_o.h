// morphtool's language-tagger subcommand: tagger objects of every kind
// built from their inputs, and tagging through one (docs/morphtool.md).
#pragma once

int morphtool_tagger_o(int argc, char **argv);
