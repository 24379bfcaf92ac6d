// The term table of a LEXORINE step: one record per distinct term and role,
// folded from every document's term lists, and the per-document row table
// that the OUT writer reads.
//
// Keys of the term table: the term lower-cased, then (when the term keeps a
// role) one blank and the role as the provider gave it, then a NUL.
#pragma once

#include <cstdint>

#include "driver/engine_provider.h"
#include "driver/term_node.h"
#include "host/tkbplus_routines.h"
#include "lexorine/parse_options.h"
#include "lexorine/step_state.h"

// Flags of a term record.
enum : int32_t {
  TERM_FLAG_PARENT = 1,  // the term has child terms
  TERM_FLAG_NEW = 2,     // first seen in this step (NEWKEY= given)
};

// One term of the term table. Document numbers may reach 2^53, so the last
// document counted is kept in 64 bits; the record is 48 bytes.
struct termRecord {
  int32_t termLength;
  int32_t roleLength;    // -1: the term has no role
  char attribute[8];     // blank-padded attribute text
  int32_t freq;
  int32_t childFreq;     // frequency added by child terms
  int32_t numDocs;
  int32_t reserved;      // 0
  int64_t lastDoc;       // number of the last document counted
  int32_t termNum;       // _TERMNUM_ / Key
  int32_t flags;         // TERM_FLAG_*
};
static_assert(sizeof(termRecord) == 48, "term records are 48 bytes");

// Width of the text columns of OUT (_TERM_, _PARENT_, _TAG_).
constexpr int32_t OUT_TEXT_WIDTH = 48;

// The first entry of a key in a document's row table: one OUT row.
struct outRowRecord {
  int32_t termNum;
  int64_t docNum;        // kept whole: document numbers may reach 2^53
  int32_t paragraph;     // of the first occurrence
  int32_t sentence;
  int32_t count;
  int32_t offset;
  int32_t termLength;    // as the provider returned it
  char termText[OUT_TEXT_WIDTH];
  int32_t parentLength;
  char parentText[OUT_TEXT_WIDTH];
  int32_t tagLength;
  char tagText[OUT_TEXT_WIDTH];
  int32_t spanLength;    // bytes of the first occurrence in the document (_LENGTH_)
};

// A later occurrence of a key in the document (detail form): the offset,
// then the sentence number with ADDSENTENCE, then the paragraph number with
// ADDPARAGRAPH; only the fields in use are stored.
struct outOccurrence {
  int32_t values[3];
};
// Bytes of an occurrence entry under the options' flags.
int32_t outOccurrenceLength(uint32_t flags);

// Key and record buffers start at this size and only grow.
constexpr int32_t TERM_BUFFER_START = 1024;

// A byte buffer from the step's host pool that only grows.
struct poolBuffer {
  char *data;
  int32_t capacity;
};
// Grows the buffer to at least `need` bytes, keeping its contents. Returns
// 0 or 0x80000803 (the buffer is then unchanged).
int32_t growPoolBuffer(poolBuffer *buffer, int32_t need);
// Gives the buffer back to the pool and zeroes it.
void freePoolBuffer(poolBuffer *buffer);

// Grows docState's key buffer to at least `need` bytes (contents kept).
// Returns 0 or 0x80000803.
int32_t growKeyBuffer(docState *state, int32_t need);

// The selection reads the IGNORE and RETAIN trees and the parent table of
// `lists` (any may be null; null lists select nothing out); the IGNORE and
// RETAIN look-ups need docState's list key buffer of the tree's key width.
//
// Folds a term list into the term table and the document's row table:
// every node that passes the selection gets its term record (new, or
// frequency and document count raised) and its OUT row (new, or its count
// raised, with an occurrence entry in detail form; the row table must then
// keep duplicate keys). A term, stem or role longer than a KEY variable can
// hold (QUV_MAX_CHAR_LENGTH) ends the fold with 0x80000000 and a message
// naming the document. Returns 0 or the first failing tree code
// (0x80000803 when the key buffer cannot grow); terms folded before a
// failure stay.
int32_t processList(termNode *first, docState *state, const stepLists *lists,
                    parseOptions *options, quv_tkb_tree *termTable, quv_tkb_tree *rowTable,
                    const stepDataSets *sets);

// Links a stemmed term to its stem in the parent table (term key -> parent
// record, source 0). The term key is built from the node in docState's key
// buffer, with the role the stem link keeps (none when the role filter runs
// without tagging); the stem is lower-cased in place. The record is built in
// *recordBuffer, grown as needed (capacity in docState); the length and
// attribute arguments are the caller's and are not needed here. A term equal to its stem gets no link; an
// existing link stays and counts as success. Returns 0, 0x80000803 or the
// failing insert code.
int32_t InsertChild(termNode *node, docState *state, char **recordBuffer,
                    quv_tkb_tree *parentTable, const parseOptions *options, int32_t termLength,
                    int32_t roleLength, const char *attribute);

// Whether a node passes the parse-time selection (IGNORE, RETAIN, the
// entity, role and attribute lists). `forStem` applies the three
// relaxations of stem linking: a term longer than the RETAIN key width
// passes, entity terms skip the entity list, and the role keep test does
// not look at the parent's role. Builds the node's term key in docState.
bool termSelected(const termNode *node, docState *state, const stepLists *lists,
                  const parseOptions *options, bool forStem);

// Drops duplicates between the entity list, the group list and the main
// list of one document: a group node whose duplicate key (duplicateKey) is
// an entity's or an earlier group's is unlinked and freed; a main node
// whose key is an entity's or a kept group's is unlinked and freed. The
// keys are held in a table of the thread's own, not in `dupTree` (which
// must be given, and is left as it is). Returns 0, or the pool's code when
// the table could not grow (the lists then keep what was not dropped yet).
int32_t removeDups(termNode *entities, termNode **groups, termNode **mainList,
                   engineProvider *provider, quv_tkb_tree *dupTree);
// The same dropping, each node dropped given to `dropped` (which may be
// null: arena nodes are not freed one by one); false when the table could
// not grow.
bool dropDuplicates(termNode *entities, termNode **groups, termNode **mainList,
                    void (*dropped)(termNode *, void *), void *data);

struct docFold;
struct foldedTerm;
// The OUT row texts of a folded term (blank-padded, with their lengths).
void fillOutTexts(const docFold &fold, const foldedTerm &t, outRowRecord *row);
// Logs a fold's failure as the step reports it (on the step's thread).
// Returns 0 when the fold did not fail, else the step's code.
int32_t reportFoldFailure(const docFold &fold, parseOptions *options);

// Builds the duplicate key of a node (decimal offset, then the term text)
// into buf (256 bytes); returns its length without the NUL.
int32_t duplicateKey(const termNode *node, char *buf);
