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
};
