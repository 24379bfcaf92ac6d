// The configuration data set: the options of a parse, carried to the
// modules that must parse the same way later. One observation of 15
// character variables.
#pragma once

#include <cstdint>

#include "lexorine/parse_options.h"

struct quv_dataset;

// The in-memory form. Texts live in the host pool (length + 1 bytes, NUL
// after the text); a null text is an absent one.
struct configRecord {
  quv_dataset *dataset;
  char namedfile;
  char language[32];
  char encoding[16];
  char plugin[12];
  char stemming;
  char tagging;
  char NG[3];
  char attributes;
  char *attrList;
  int32_t attrListLength;
  char pos;
  char *posList;
  int32_t posListLength;
  char entities;
  char *entList;
  int32_t entListLength;
  char *multiterm;
  int32_t multitermLength;
  char *oxlelist;
  int32_t oxlelistLength;
  char debug;
};

constexpr int32_t CONFIG_VARIABLES = 15;
// Width of an empty list or text, and of the attribute list.
constexpr int32_t CONFIG_EMPTY_WIDTH = 200;

// Opens the CONFIG= data set: for update when it exists, else for output
// (*created set). Asking first keeps the log free of a false error about a
// data set that the step is about to create. 0 or the host's code.
int32_t openConfigDataSet(const char *spec, int32_t length, quv_dataset **out, bool *created);

// An empty record (blank texts, 'N' flags) for `dataset`.
void initConfigRecord(configRecord *record, quv_dataset *dataset);
// Gives every text back to the pool.
void releaseConfigRecord(configRecord *record);

// Reads the first observation into the record. 0 at end of file (the
// record stays as it was); a missing variable or another host failure is
// logged and returned.
int32_t readConfig(configRecord *record);
// Folds the record into the options (note 842/201 first). 0 or 0x80000803.
int32_t fillFlags(configRecord *record, parseOptions *options);
// The reverse: the options into the record. 0 or 0x80000803.
int32_t fillConfig(configRecord *record, parseOptions *options);
// Defines the 15 variables on a data set opened for output and writes the
// observation; the caller closes it, keeping it only when its step ends
// well. 0 or the logged host code.
int32_t createConfig(configRecord *record);
// Rewrites the current observation of a data set opened for update,
// variables 1 to 15 by position. 0 or the logged host code.
int32_t updateConfig(configRecord *record);
