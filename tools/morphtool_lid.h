// morphtool's language-identifier subcommand: build from word lists.
#pragma once

int morphtool_lid(int argc, char **argv);
