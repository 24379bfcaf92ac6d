#include "quvhost/step_inputs.h"

#include <algorithm>

#include "host/dataset_routines.h"
#include "quvhost/datasets.h"

namespace quvhost {

namespace {

void add_once(std::vector<std::string> &list, const std::string &key) {
  if (!key.empty() && std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
}

// Whether the data set `key` is there. A library that is not assigned is
// not asked (asking would log that it is not): its data sets are not
// missing in the sense meant here.
bool assigned_and_absent(Session &s, const std::string &key) {
  const size_t dot = key.find('.');
  if (dot == std::string::npos || !s.datasets) return false;
  const std::string lib = key.substr(0, dot);
  if (!s.librefs.count(lib)) return false;
  return !s.datasets->exists(lib, key.substr(dot + 1));
}

[[noreturn]] void not_run(Session &s, const std::string &key, const Session::Unwritten &w) {
  std::string where = s.sources.label(w.line);
  if (!where.empty()) where[0] = 'l';  // "line 16", "line 3 of score.txt"
  throw StepExit{QUV_DS_NOT_FOUND,
                 "its input " + key + " does not exist, as the " + w.step + " step of " + where +
                     ", which was to write it, " + (w.ran ? "failed" : "was not run"),
                 true};
}

void check(Session &s, const std::string &key) {
  auto it = s.unwritten.find(key);
  if (it == s.unwritten.end()) return;
  if (!assigned_and_absent(s, key)) {
    s.unwritten.erase(it);  // written since, or beyond asking
    return;
  }
  not_run(s, key, it->second);
}

}  // namespace

std::string dataset_key(const std::string &spec) {
  DatasetName dn;
  if (!parse_dataset_name(spec, dn, nullptr)) return {};
  return dn.library + "." + upper_ascii(dn.member);
}

void step_writes(StepContext &step, const std::string &spec) { add_once(step.writes, dataset_key(spec)); }

void step_reads(StepContext &step, const std::string &spec) { add_once(step.reads, dataset_key(spec)); }

void end_step_if_input_missing(Session &s, StepContext &step) {
  for (const std::string &key : step.reads) check(s, key);
}

void require_input(Session &s, const std::string &spec) {
  if (s.step) step_reads(*s.step, spec);
  check(s, dataset_key(spec));
}

void note_step_outputs(Session &s, const StepContext &step, bool succeeded, bool ran) {
  const int line = step.statements.empty() ? 0 : step.statements[0].line;
  for (const std::string &key : step.writes) {
    if (!succeeded && assigned_and_absent(s, key))
      s.unwritten[key] = {step.proc_name, line, ran};
    else
      s.unwritten.erase(key);
  }
}

}  // namespace quvhost
