// Small system services wrapped once for the whole engine: temporary files
// and directories, file sizes and copies, the spaced primes that size hash
// tables, ASCII case-insensitive comparison, locale-independent number
// parsing and C-style escaping of byte strings.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;

// Temporary files and directories. The directory is the first of TMPDIR,
// TMP, TEMP that is set (ignored when the effective user id is 0), else
// "/var/tmp/"; names longer than 950 characters fall back to "/var/tmp/".

// Creates a new file "kxXXXXXX" (mode 0600, exclusive) in the temporary
// directory. Each out argument may be null: the path is stored in `path`;
// with `stream` the file is opened "wb" and handed back (and the descriptor
// too when `fd` is given); with only `fd` the open descriptor is handed back;
// with neither the descriptor is closed. Returns 0, or -1 when no file could
// be made (nothing is left behind then).
int kx_tempfile(d_string *path, FILE **stream, int *fd);

// Creates the empty file prefix + "XXXXXX" made unique by mkstemp and closes
// it at once. Returns the path's text; the path is empty on failure.
char *kx_tempfile_prefix(const char *prefix, d_string *path);

// Creates a new directory (mode 0755 before the umask) in the temporary
// directory (TMPDIR and the others count even for user id 0), named by a
// number that starts at the process id. Returns the path's text; gives an
// empty path when no directory could be made within a bounded number of
// attempts.
char *kx_tempdir(d_string *path);

// File sizes in bytes; 0 after reporting "fstat() error\n" or
// "<path>: stat() error\n" at level 0.
uint64_t kx_get_file_size_fd(int fd);
uint64_t kx_get_file_size_fp(FILE *stream);
uint64_t kx_get_file_size(const char *path);

// Copies the whole file `source` to `destination` (created or truncated).
// Returns 1; 0 after reporting "Unable to open %s." (source) or
// "Unable to write %s." (destination, also when writing it fails).
int f_copy(const char *source, const char *destination);

// The first of the 34 spaced primes (11, 19, 37, ... 13845163) strictly
// greater than n; 13845163 when n reaches it.
uint32_t kx_spaced_primes_closest(uint32_t n);

// ASCII case-insensitive comparisons, independent of the locale.
int kx_strncasecmp(const char *a, const char *b, uint32_t count);
int kx_strcasecmp(const char *a, const char *b);

// strtod and atof in the "C" locale whatever the process locale.
double kx_strtod(const char *text, char **end);
double kx_atof(const char *text);

// Empties `result` and stores `text` with C escapes: \t \n \f \r \" \' and
// a doubled backslash, and \xHH (upper-case hex) for every other byte below
// 32 or above 126.
// Returns the result's text.
char *add_c_string_escaping(const char *text, d_string *result);

// The same over exactly `count` bytes (a zero byte becomes \x00); a count of
// 0 or less gives an empty result.
char *add_c_string_escaping_to_binary(const void *bytes, int64_t count, d_string *result);

// Empties `result` and stores `text` with C escapes resolved: \a \b \f \n
// \r \t \v, \x with one or two hex digits, one to three octal digits, and a
// backslash before any other byte gives that byte; a final lone backslash
// stays. Returns the result's text.
char *remove_c_string_escaping(const char *text, d_string *result);
