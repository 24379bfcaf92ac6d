// The OUT data set (term counts per document) and the OUTOFFSET= data set
// (one row per occurrence). openOut defines the variables before the first
// document; appendOut writes one document's rows from its row table.
//
// Detail form (one row per occurrence, with _OFFSET_): the OUTOFFSET= data
// set always; OUT= when no OUTOFFSET= is given and offsets are asked for.
#pragma once

#include <cstdint>
#include <vector>

#include "host/dataset_routines.h"
#include "host/tkbplus_routines.h"
#include "lexorine/parse_options.h"
#include "lexorine/step_state.h"

// Whether the data set is written in detail form.
bool outDetailForm(const quv_dataset *ds, const parseOptions *options, const stepDataSets *sets);

// Defines the variables of OUT= or OUTOFFSET= (whichever `ds` is):
// _TERMNUM_ at 0, _DOCUMENT_ at 8, then in detail form _PARAGRAPH_ and
// _SENTENCE_ as asked, _COUNT_, in detail form _OFFSET_, on OUTOFFSET=
// _LENGTH_, then the 48-byte _TERM_, _PARENT_ and _TAG_ as asked. Without a
// data set: message 842/108 and 0x80000000. Returns 0 or the failing code
// (logged once).
int32_t openOut(quv_dataset *ds, parseOptions *options, stepDataSets *sets);

// Writes the rows of one document from its row table (term key -> row
// record, then occurrence entries in detail form). Returns 0, 0x80000803
// when no cursor can be opened, or the failing host code; rows added before
// a failure stay.
int32_t appendOut(quv_tkb_tree *rowTable, quv_dataset *ds, parseOptions *options,
                  stepDataSets *sets);

struct docFold;
// Writes the rows of one folded document in key order: one row per key, or
// in detail form one per occurrence, with the term numbers the merge gave
// its terms (termNums[i] for fold.terms[i]). Returns 0 or the failing host
// code (logged).
int32_t appendFold(const docFold &fold, const int32_t *termNums, quv_dataset *ds,
                   parseOptions *options, stepDataSets *sets);
// The same in two halves, so that the records may be made on another
// thread than the one that adds them: foldRecords makes the rows' records
// (as the data set's records, one after the other) and returns how many;
// addRecords adds them (0 or the failing host code, logged).
int32_t foldRecords(const docFold &fold, const int32_t *termNums, const quv_dataset *ds,
                    const parseOptions *options, const stepDataSets *sets,
                    std::vector<char> &records);
int32_t addRecords(quv_dataset *ds, const std::vector<char> &records, int32_t count);
