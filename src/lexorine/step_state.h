// What one LEXORINE step hands from its start-up to the observation loop
// and the writers: the open data sets and the running document state.
#pragma once

#include <cstdint>

struct quv_dataset;   // host/dataset_routines.h
struct quv_tkb_tree;  // host/tkbplus_routines.h

// The step's data sets; a null handle means the option was not given (or
// the data set was already closed by its reader).
struct stepDataSets {
  quv_dataset *data;
  int32_t textVar;   // variable numbers in DATA= (0: none)
  int32_t docIdVar;
  quv_dataset *inkey;
  quv_dataset *out;
  quv_dataset *outoffset;
  quv_dataset *key;
  quv_dataset *newkey;
  quv_dataset *syn;
  quv_dataset *stop;
  quv_dataset *start;
  quv_dataset *ignore;
  quv_dataset *retain;
  quv_dataset *config;
};

// Per-step document state, zeroed at the start of the step.
struct docState {
  int32_t longestRole;
  int32_t longestTerm;
  char *keyBuffer;
  int32_t keyCapacity;      // 1024 at start
  int32_t termLength;
  char *listKeyBuffer;
  int32_t recordCapacity;   // 1024 at start
  int64_t documentNumber;   // the first document number minus 1
  int32_t distinctTerms;    // term numbers start at 1
};

// The trees read at start-up, owned by the step.
struct stepLists {
  quv_tkb_tree *retain;
  quv_tkb_tree *ignore;
  quv_tkb_tree *start;
  quv_tkb_tree *stop;
  quv_tkb_tree *parents;  // the synonym list's parent table, when SYN= was given
};
