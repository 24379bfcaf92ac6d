// fsttool convert --layout NAME IN OUT: an automaton compiled into another
// layout, saved to OUT. One row per layout name in fsttool_convert.cpp.
#pragma once

// argv holds "--layout", NAME, IN, OUT (argc 4); the process status.
int fsttool_convert(int argc, char **argv);
