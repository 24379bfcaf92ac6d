// Starting outside programs detached from the caller.
//
// Every entry point takes three optional places for stdio streams (the
// program's standard input, which the caller writes, "wb"; its standard
// output and standard error, which the caller reads, "rb") and answers the
// program's process id, or 0 when nothing was started. A stream that is not
// asked for starts closed in the program. The program is a grandchild that
// the caller never waits for; a status pipe tells reliably whether it could
// be executed. The streams belong to the caller, who closes them with
// fclose.
//
// Programs are never looked up along the search path: element 0 of the
// argument vector is either an absolute path or a bare name found in one of
// the program directories the caller has named with
// set_kxpopen_program_directories. Anything else is not started.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

struct d_strings;

// The directories (absolute paths separated by ':') searched, in order, for
// a program given by a bare name; null or empty names none. Relative
// entries are ignored.
void set_kxpopen_program_directories(const char *directories);

// argv: null-terminated, element 0 names the program. envp: null-terminated
// name=value strings, or null to inherit the caller's environment. dir: the
// working directory, or null / empty for the caller's.
int32_t _kxpopen_impl(FILE **in, FILE **out, FILE **err, char *const *argv, char *const *envp,
                      const char *dir);

int32_t kxpopen_a(FILE **in, FILE **out, FILE **err, char *const *argv);
int32_t kxpopen_a_with_environment_and_pwd(FILE **in, FILE **out, FILE **err, char *const *argv,
                                           char *const *envp, const char *dir);
// The further arguments up to a null pointer.
int32_t kxpopen(FILE **in, FILE **out, FILE **err, ...);
int32_t kxpopen_v(FILE **in, FILE **out, FILE **err, va_list args);
int32_t kxpopen_dss(FILE **in, FILE **out, FILE **err, const d_strings *args);
int32_t kxpopen_dss_with_environment_and_pwd(FILE **in, FILE **out, FILE **err,
                                             const d_strings *args, const d_strings *env,
                                             const char *dir);
// One command line split into arguments: blanks separate them, double
// quotes group them (an empty "" is an argument), a backslash takes the
// next character as it is.
int32_t kxpopen_cl(FILE **in, FILE **out, FILE **err, const char *command_line);
int32_t kxpopen_cl_with_pwd(FILE **in, FILE **out, FILE **err, const char *command_line,
                            const char *dir);
// The splitting of kxpopen_cl: appends the arguments to `args`; returns
// their number.
uint32_t kxpopen_split_command_line(d_strings *args, const char *command_line);
// The started program is not the caller's child: nothing to wait for.
void kxpopen_close_pid();
