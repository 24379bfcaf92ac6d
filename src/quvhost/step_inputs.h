// Data sets a failed step did not write, and the later steps that would
// read them. A step that fails leaves its outputs unwritten; a later step
// whose input is one of them is not run, and its closing line says once
// which input is missing and which step was to write it, in place of the
// errors that reading a missing data set gives on every road (the module's
// own, the code's text, the closing line's).
#pragma once

#include <string>

#include "quvhost/session.h"

namespace quvhost {

// LIB.MEMBER in upper case for a data set name as a program writes it
// ("docs", "work.docs(obs=3)"); empty for a name that is not one.
std::string dataset_key(const std::string &spec);

// The running step is to write (or to read) the data set `spec`.
void step_writes(StepContext &step, const std::string &spec);
void step_reads(StepContext &step, const std::string &spec);

// Ends the running step, through StepExit with `not_run` set, when one of
// the data sets it reads (step_reads, or `spec`) does not exist because an
// earlier step that was to write it failed or was not run. Returns
// otherwise, changing nothing.
void end_step_if_input_missing(Session &s, StepContext &step);
void require_input(Session &s, const std::string &spec);

// A step ended: when it failed, the data sets it was to write that do not
// exist are recorded as its unwritten outputs; when it succeeded they are
// written. `ran` is false for a step that was not run at all.
void note_step_outputs(Session &s, const StepContext &step, bool succeeded, bool ran = true);

}  // namespace quvhost
