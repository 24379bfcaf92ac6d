// The start-up of a LEXORINE step: configuration data set, statement
// options, SELECT lists, data sets, term and synonym lists, language and
// resource files. Kept apart from the entry so that it can run without the
// host's step exit.
#pragma once

#include <cstdint>

#include "driver/engine_provider.h"
#include "lexorine/config_dataset.h"
#include "lexorine/parse_options.h"
#include "lexorine/step_state.h"

struct quv_stmt;
struct quv_tkb_ext;

// Whether the step has a configuration data set to write at its end.
enum : int32_t {
  CONFIG_NONE = 0,
  CONFIG_EXISTING = 1,  // read at start-up, rewritten in place
  CONFIG_NEW = 2,       // created at the end of a successful step
};

// Everything the start-up builds; owned by the step.
struct lexorineStep {
  parseOptions options;
  engineProvider provider;
  stepDataSets data;
  docState doc;
  stepLists lists;
  quv_tkb_ext *trees;          // the ordered-tree extension
  configRecord config;
  int32_t configState;         // CONFIG_*
  char multitermRef[9];        // temporary file reference of a MULTITERM= string, or ""
  const quv_stmt *statement;   // the procedure statement's record
};

// The supported languages, in lookup order.
extern const char *const lexorineLanguages[15];

// Zeroes the step and sets the defaults of the options.
void initLexorineStep(lexorineStep *step);

// Runs the start-up over the parsed statements (xsfirst()). Returns 0, or
// the code the step must end with; the failure's messages are logged and,
// for the failures that carry their own text, stored in SYSLEXORINE
// (options flag PO_FAILURE_TEXT). Whatever it returns, the step's state is
// left for lexorineRelease.
int32_t lexorineStartup(lexorineStep *step);

// After a successful loop: folds the options into the configuration record
// and creates or rewrites the CONFIG= data set; a new one is kept open for
// lexorineRelease. 0 or the logged host code.
int32_t writeLexorineConfig(lexorineStep *step);

// Gives back what the start-up took: pool texts, the configuration record,
// trees, the temporary file reference, the Oxle list, and closes the
// step's data sets: the outputs (closeStepOutputs) and then a configuration
// that was created are kept only when the step has not failed (nor has
// keeping an output); input data sets are closed. Returns the first failing
// close's code, else 0.
int32_t lexorineRelease(lexorineStep *step, bool failed);
