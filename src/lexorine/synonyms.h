// The synonym list (SYN=): terms mapped to parent terms, read into the
// parent table (string keys, one entry per child key).
//
// Parent record, as stored in the table: int32 source (1: synonym list),
// int32 parent term length, int32 parent role length, then the parent text
// (term, and with a role one blank and the role) and a zero byte; padded to
// a multiple of 16 bytes.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "lexorine/parse_options.h"
#include "lexorine/step_state.h"

struct quv_dataset;
struct quv_tkb_ext;
struct quv_tkb_tree;

struct parentRecord {
  int32_t source;
  int32_t parentLength;
  int32_t roleLength;
  char text[1];  // parentLength (+ 1 + roleLength) bytes and a zero byte
};
constexpr int32_t PARENT_RECORD_HEADER = 12;

// The duplicate mark of the synonym readers (process-wide).
extern int32_t warnFlag;

// Reads the synonym data set into a new parent table handed back through
// *table and closes the data set. Without the variables it needs it writes
// 710/964 (its text into SYSLEXORINE unless a failure text is already
// there) and returns 0 with no table. Returns 0 or a host code.
int32_t makeSynList(quv_dataset *syn, quv_tkb_tree **table, quv_tkb_ext *ext, quv_pool *pool,
                    parseOptions *options, docState *doc);

// One entry: key term + blank + role, parent record for parent + blank +
// parent role (no blank and no role when a role length is 0). An existing
// key is replaced and the duplicate mark set. keyBuffer and recordBuffer
// must hold the key and the record (see synonymBufferSizes).
int32_t addCategory(const char *term, int32_t termLength, const char *role, int32_t roleLength,
                    const char *parent, int32_t parentLength, const char *parentRole,
                    int32_t parentRoleLength, char *keyBuffer, char *recordBuffer,
                    quv_tkb_tree *table);

// The term with each entity role and then each part-of-speech role, all
// mapping to parent + parent role; one 710/952 when any was a duplicate.
int32_t populateSynWithEntity(const char *term, int32_t termLength, const char *parent,
                              int32_t parentLength, const char *parentRole,
                              int32_t parentRoleLength, char *keyBuffer, char *recordBuffer,
                              quv_tkb_tree *table, parseOptions *options);

// Buffer sizes that hold any key and record of terms, parents and roles of
// at most these lengths.
int32_t synonymKeySize(int32_t termLength, int32_t roleLength);
int32_t synonymRecordSize(int32_t parentLength, int32_t roleLength);
