// The KEY data set: one row per term that occurred and one summary row per
// parent term, written from the term table at the end of the step; NEWKEY=
// receives the term rows of the terms first seen in the step.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "host/dataset_routines.h"
#include "host/tkbplus_routines.h"
#include "lexorine/parse_options.h"
#include "lexorine/step_state.h"

// Width of the fixed part of a KEY observation: Attribute (8), Freq,
// numdocs (8 each), Keep (1), Key, Parent, Parent_id (8 each), _ispar (1).
constexpr int32_t KEY_FIXED_WIDTH = 50;

// Defines the ten KEY variables on a data set: Term (L) at 0, Role (R) at
// L, Attribute at L+R, Freq, numdocs, Keep at L+R+24, Key at L+R+25 (no
// alignment after Keep), Parent, Parent_id and _ispar at L+R+49. Returns 0
// or the failing host code; an end-of-definitions answer 0x8001f915 counts
// as success.
int32_t defineKeyVariables(quv_dataset *ds, int32_t longestTerm, int32_t longestRole);

// The term numbers of OUT's rows, document by document, as the step wrote
// them: a document's distinct term numbers one after another in `terms`,
// its number in `documents` and where its terms end in `ends`.
struct outTermsByDocument {
  std::deque<int32_t> terms;  // one a row: grows without copying what it holds
  std::vector<double> documents;
  std::vector<size_t> ends;
};

// Writes KEY= (and NEWKEY= when given) from the term table; called only
// when a term was seen (longestTerm > 0; otherwise 0x80000000). The two parent
// tables come from normalizeParentTree (both may be null); startList and
// stopList are the START= and STOP= trees (at most one is given). The
// documents of each parent and its children are counted over `written`
// when given, else over OUT read once in stored order; where a document's
// rows are not together, OUT is read back through an index on _TERMNUM_
// parent by parent. KEY=, OUT=, NEWKEY= and INKEY=
// stay open: the step closes its outputs when it has done all its work
// (closeStepOutputs). Returns 0, 0x80000000 without KEY= (message 842/107),
// 0x80000803 when the pool is exhausted, or the failing host code (logged);
// rows added before a failure stay.
int32_t makeKey(quv_tkb_ext *ext, stepDataSets *sets, quv_tkb_tree *termTable,
                quv_tkb_tree *childToParent, quv_tkb_tree *parentToChildren, int32_t longestTerm,
                int32_t longestRole, quv_tkb_tree *startList, quv_tkb_tree *stopList,
                parseOptions *options, const outTermsByDocument *written = nullptr);

// Closes the step's outputs KEY=, NEWKEY=, OUT= and OUTOFFSET=, in that
// order, and clears their handles: kept, each with its note, when `keep`,
// else discarded. They stay open until the step has done all its work, so
// that a step that fails shows none of them and the earlier data sets of
// those names stay. After a close that fails the rest are discarded.
// Returns 0 or the first failing close's code (logged).
int32_t closeStepOutputs(stepDataSets *sets, bool keep);
