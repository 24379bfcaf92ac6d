// Term lists (IGNORE=, RETAIN=, STOP=, START=) read into ordered trees of
// fixed-width, lowercased keys.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "lexorine/parse_options.h"
#include "lexorine/step_state.h"

struct quv_dataset;
struct quv_tkb_ext;
struct quv_tkb_tree;

// Reads a list data set (variables `term`, and `role` while tagging is on)
// into a new tree handed back through *tree (also when a later entry
// fails: it keeps what was inserted). Key: the term without trailing
// blanks, with roles one blank and the role, lowercased and blank-padded to
// the key width. A blank role, or no `role` variable while the step's list
// keys carry roles, stands for every part-of-speech role. A key listed
// twice keeps its first entry and is reported with the message of its list
// (recognised by comparing `list` with the step's STOP=, START= and
// IGNORE= handles; any other is RETAIN=). Returns 0 or a host code.
int32_t makeStopList(quv_dataset *list, quv_tkb_tree **tree, quv_tkb_ext *ext, quv_pool *pool,
                     parseOptions *options, const stepDataSets *data);

// Whether a list data set has a `role` variable.
bool listHasRoles(quv_dataset *list);
