// The input key data set (INKEY=): a KEY data set of an earlier step that
// seeds the term table, so that its terms keep their numbers and their
// counts grow, new terms are numbered after its highest Key, and (with
// stemming) its stem relationships are restored into the parent table.
#pragma once

#include <cstdint>

#include "host/dataset_routines.h"
#include "host/tkbplus_routines.h"
#include "lexorine/parse_options.h"
#include "lexorine/step_state.h"

// Loads INKEY= (variables read by position: Term, Role, Attribute, Freq,
// numdocs, Keep, Key, Parent, Parent_id, _ispar) into the term table and
// raises docState's longest term and role lengths and its distinct-term
// counter to the highest Key. With stemming (and a parent table) the child
// rows' links are restored. Returns 0 or the failing code, already logged;
// the caller ends the step on a nonzero answer. Terms loaded before a
// failure stay in the table.
int32_t popKeyIndex(quv_tkb_tree *parentTable, quv_tkb_tree *termTable, stepDataSets *sets,
                    docState *state, parseOptions *options);
