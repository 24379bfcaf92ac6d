// thstool's commands: each takes the arguments after its name and answers
// the exit status (0 done, 1 failed, 2 bad usage).
#pragma once

#include <cstdint>
#include <string>

// Shared by the commands: "ERROR: " and the message on the standard error
// stream; 1.
int thstool_fail(const std::string &message);
// The commands' error hook: errors (and memory running out) print
// "ERROR: " and their text and mark the run failed, warnings "WARNING: ",
// other messages (progress) their text alone; trailing line ends dropped.
void thstool_report(int32_t level, const char *text);
// The hook installed for the engine's reports and its memory reports.
void thstool_install_report();
// True once the engine has reported an error (level 0) since the start.
bool thstool_failed();

// Thesaurus, position index (thstool_thesaurus.cpp).
int thstool_index(int argc, char **argv);
int thstool_positions(int argc, char **argv);
int thstool_thesaurus(int argc, char **argv);
int thstool_lookup(int argc, char **argv);
