// morphtool's Unicode tagger subcommand: a Unicode tagger built from the
// classic tagger's inputs, assembled over a tagger wrapper file, or made
// over a tagger object file; and tagging through one.
#pragma once

int morphtool_uhtagger(int argc, char **argv);
