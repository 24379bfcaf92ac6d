// Small system services wrapped once for the whole engine: temporary files
// and directories, output files put in place whole, file sizes and copies, the spaced primes that size hash
// tables, ASCII case-insensitive comparison, locale-independent number
// parsing and C-style escaping of byte strings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <type_traits>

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

// Output files: a file that readers see whole or not at all, written so
// that a failed write leaves what was there byte for byte.
//  - A symbolic link (or a chain of them) stands for the file it names: that
//    file is written (made when missing) and the link stays a link.
//  - A regular file or a missing name is written beside itself, under the
//    unique name name + ".XXXXXX" (mode 0600 while it is written); every
//    write is checked, the file flushed and synced, given the mode (and,
//    where the process may, the owner) of the file it replaces, or 0666
//    less the umask for a new one, and renamed over the name. On any
//    failure the temporary file is removed, also when a report unwinds
//    through the writer or a hook ends the process inside it.
//  - A character device or a FIFO (/dev/null, /dev/stdout, a pipe) is
//    written through in place: nothing is made beside it.
//  - A folder or any other kind (a block device, a socket) is refused.
//
// kx_write_file calls `write` once with the stream open for writing
// (binary); kx_write_file_named calls `save` once with the name of a file
// to write: the temporary file beside the path, or, for a device or a FIFO,
// a temporary file (kx_tempfile, removed) whose bytes then go to the device
// by checked writes. Each returns 1 when it wrote everything, 0 otherwise
// (after its own report).
// Both return 1 when the file is in place, else 0, after one of these at
// level 0 through the error hook:
//   "<path>: cannot open file for writing (<reason>)\n"  the reason being
//       "it is a folder", "it is not a file, a character device or a FIFO"
//       or the system's (a missing or unwritable folder)
//   "<path>: cannot write file (<reason>)\n"  a write, flush, sync, close
//       or the rename failed (the system's reason: a full disk)
//   "<path>: cannot write file\n"  `save` gave 0 (its write errors are not
//       the routine's to see); a stream writer that gives 0 while its
//       stream shows no error has reported its own reason, and nothing
//       more is reported
int32_t kx_write_file(const char *path, int32_t (*write)(FILE *stream, void *context),
                      void *context);
int32_t kx_write_file_named(const char *path, int32_t (*save)(const char *name, void *context),
                            void *context);

// The same over a callable: write(FILE *) or save(const char *), true or
// non-zero when it wrote everything.
template <class Write>
int32_t kx_write_file_with(const char *path, Write &&write) {
  using W = std::remove_reference_t<Write>;
  return kx_write_file(
      path, [](FILE *stream, void *c) -> int32_t { return (*static_cast<W *>(c))(stream) ? 1 : 0; },
      const_cast<void *>(static_cast<const void *>(&write)));
}
template <class Save>
int32_t kx_write_file_named_with(const char *path, Save &&save) {
  using S = std::remove_reference_t<Save>;
  return kx_write_file_named(
      path, [](const char *name, void *c) -> int32_t { return (*static_cast<S *>(c))(name) ? 1 : 0; },
      const_cast<void *>(static_cast<const void *>(&save)));
}

// The two halves, for a writer that opens the file by other means (the
// host's file routines). kx_begin_output_file readies `path` as above and
// fills `out`: `name` is what to write (kx_free'd by the other half).
// Returns 1, or 0 with the reason in `reason` (a static text or the
// system's) and nothing made. kx_end_output_file with `complete` 1 syncs
// the written name, gives it its mode and renames it into place: 1, or 0
// with the reason, the temporary file removed; with `complete` 0 it
// removes the temporary file and returns 0. Neither reports.
struct kx_output_file {
  char *name;       // the temporary file, or the path for a device or a FIFO
  char *target;     // the file renamed over; null when written through
  uint32_t mode;    // the mode the file gets
  int32_t uid;      // the owner of the file replaced, -1 for a new file
  int32_t gid;
};
int32_t kx_begin_output_file(const char *path, kx_output_file *out, const char **reason);
int32_t kx_end_output_file(kx_output_file *out, int32_t complete, const char **reason);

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
