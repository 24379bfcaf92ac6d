// fsttool dyn union|inter A B OUT: the lazy union or intersection of two
// saved automata, saved to OUT as a lazy object (read back by lookup,
// paths and every command that loads an automaton).
#pragma once

// op is "union" or "inter"; -1 for any other op (not ours), else the
// process status.
int fsttool_dyn_ops(const char *op, const char *a_path, const char *b_path, const char *out);
