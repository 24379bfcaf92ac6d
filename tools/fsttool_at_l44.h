// fsttool's AT_L44 builders: incmin LIST OUT, dicnc [--block N] LIST OUT
// and expand IN OUT.
#pragma once

// argv[0] is the command's name; the process status, or -1 when the
// command is not one of these.
int fsttool_at_l44(int argc, char **argv);
