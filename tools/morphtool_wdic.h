// morphtool's word-dictionary subcommand: build from lines, display.
#pragma once

int morphtool_wdic(int argc, char **argv);
