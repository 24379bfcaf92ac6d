// What txtool and thstool share for the engine's reports: each goes to
// standard error on one line, "ERROR: " or "WARNING: " before its text (a
// message bare), and an error or a memory report marks the run as failed.
#pragma once

#include <cstdint>
#include <string>

namespace tool_report {

void report(int32_t level, const char *text);
// Routes the engine's reports and memory reports to `report`.
void install();
bool failed();
// "ERROR: MESSAGE" on standard error; the tool's status 1.
int fail(const std::string &message);

}  // namespace tool_report
