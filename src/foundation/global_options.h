// The engine's global command-line options, its version strings and the
// small path and file routines several subsystems share.
//
// Only the engine's own command-line drivers parse the options; the
// modules never do, so their write date stays 0 (newest formats).
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;

constexpr const char *KXLIB_VERSION = "2010.04.08-2045";
constexpr const char *PP_VERSION = "v2.06";
constexpr int32_t PP_VERSION_ID = 106;

// Call-log flag: when non-zero the finite-state operations trace each call
// on the standard error stream. Set by "-log".
extern int32_t plog;

// Global options, matched exactly from the second argument on:
//   -pph -hpup -puph      help on stdout, then exit status 0
//   -version              version lines on stdout
//   -CL                   the arguments still present, on stdout
//   -op -insecure -fd -fd2 -no_valgrind   accepted, no effect
//   -log                  plog = 1
//   -compatibility_date N write compatibility date
//   -tracefunc NAME, -traceop NAME, -tracefunc_list, -traceop_list  deprecated
// pparg leaves the vector alone; prarg removes every recognised option and
// its value and lowers the count.
void pparg(int argc, char **argv);
void prarg(int *argc, char ***argv);
void globoptionhelp(FILE *stream);
const char *get_kxlib_version_string();

// Directory part of a path: up to and including the last '/'; else up to
// (not including) the last '\\'; else empty.
void get_path_from_file(d_string *directory, const char *path);
// The name placed in the directory of the reference path. Returns 1.
int build_file_with_same_path(d_string *result, const char *reference, const char *name);
// A bare name (no '/' nor '\\') becomes directory + "/" + name.
void adjust_path_local(d_string *path, const char *directory);
// "language:file", ":file" or "file"; a file without separator is placed in
// the reference path's directory. 1 when a ':' was found, else 0 (the whole
// language_file is then the language and the file is not set).
int get_language_and_file_multi_ling(d_string *language, d_string *file,
                                     const char *language_file, const char *reference);
// "txt", "html", "xml", "pdf", "rtf" or "doc", from the name's extension.
const char *detect_filename_format(const char *name);
int file_exists_gene(const char *path);
int remove_file_gene(const char *path);
int copy_file_gene(const char *source, const char *destination);
// Copy then remove the source; -1 (source kept) when the copy failed.
int move_file_gene(const char *source, const char *destination);
// Local time as "M/D/YYYY H:MM:SS\n".
void time_stamp_gene(FILE *stream);
// 256-byte table (kx_alloc) marking the Latin-1 accented capitals (and 238).
unsigned char *create_upper_accentuated_table();
// Copies source lowering A-Z when it holds at least one A-Z and no byte
// marked in the table; otherwise copies it unchanged. Returns destination.
char *tolower_or_strcpy(char *destination, const char *source, const unsigned char *table);
