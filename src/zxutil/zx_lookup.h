// The term look-up block: the WORK data set of term texts that the KEY
// reader writes when the session is created, read back by key.
#pragma once

#include <cstdint>

struct quv_dataset;

struct termLookup {
  quv_dataset *dataSet;
  int32_t keyPosition;
  char keyName[9];          // "KEY", "INDEX" or "_TERMNUM_"; also the index name
  int16_t keyNameLength;
  int32_t indexId;          // the index over the key
  int32_t indexSelected;
  int32_t termPosition, rolePosition, attributePosition;
  int64_t readCursor;
  void *getList;
  char *valueBuffer;
  int32_t valueSize;
  int32_t termLength, roleLength, attributeLength;
  int32_t rolePresent;
  int32_t attributePresent;
  int32_t opened;
  // Not in the stored layout: the data set's name ("WORK.<memloc>_I"),
  // by which the look-ups open it again.
  char dataSetName[48];
  int32_t dataSetNameLength;
};

// Opens the look-up for TERM (once per session: later calls answer 0).
int32_t initTermLookup(termLookup *lookup);
// TERM then ROLE, each at its own length (once per session).
int32_t initTermTagLookup(termLookup *lookup);
// TERM, ROLE and ATTRIBUTE; TERM and ATTRIBUTE (each call opens anew).
int32_t initTermTagAttrLookup(termLookup *lookup);
int32_t initTermAttrLookup(termLookup *lookup);
// Reads the texts of `key` into the value buffer; a key that is not in
// the look-up leaves the buffer blank. Returns 0.
int32_t lookupTerm(int64_t key, termLookup *lookup);
// Closes the look-up data set, indexes it over KEY and closes it again;
// sets *lookupIndexed. 0, 885, or the host's code.
int32_t createLookup(int32_t *lookupIndexed, termLookup *lookup);
// The key of the first look-up row whose TERM equals the text (trailing
// blanks ignored), or -1.
int64_t findTermKey(termLookup *lookup, const char *text, int32_t length);
// Gives back the look-up's buffer and open data set.
void closeTermLookup(termLookup *lookup);
