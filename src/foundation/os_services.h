// Thin operating-system services used instead of direct system calls:
// advisory whole-file locks, directory creation and recursive removal, the
// process-wide error log, wall-clock time and sleeping, and two tokenizers.
#pragma once

#include <cstdint>
#include <cstdio>

// Lock modes: low four bits equal to 1 ask for a shared (read) lock, any
// other value for an exclusive (write) lock; KX_LOCK_NOWAIT fails at once
// instead of waiting.
enum : int32_t {
  KX_LOCK_READ = 1,
  KX_LOCK_WRITE = 2,
  KX_LOCK_NOWAIT = 0x10,
};

// Advisory record lock over the whole file (fcntl). Interrupted waits are
// resumed. Returns 0, or -1; when the system has no lock left it first
// reports "No locks available\n" at level 0.
int kx_lock_fd(int fd, int32_t mode);
int kx_lock_file(FILE *stream, int32_t mode);
// Removes the lock; 0 or -1.
int kx_unlock_fd(int fd);
int kx_unlock_file(FILE *stream);

// Creates `path` with exactly `mode` (the umask is cleared for the call,
// which affects files other threads create meanwhile); with `recursive`
// every missing component first. Always answers 0.
int kx_mkdir(const char *path, int32_t mode, int32_t recursive);
// As kx_mkdir, answering the result of the last mkdir (0 or -1).
int kx_mkdir2(const char *path, int32_t mode, int32_t recursive);
// Mode 0777 under the process umask; the result of the last mkdir.
int kx_mkdir3(const char *path, int32_t recursive);
// Creates every directory of a file path up to its last "/" (mode 0777
// under the umask); nothing for a path without "/".
void kx_mkdir_for_file(const char *path);

// Removes a directory; with `recursive` everything in it first. Symbolic
// links are removed, never followed (also when `path` itself is one).
// Returns 0, or -1 at the first failure.
int kx_rmdir(const char *path, int32_t recursive);

// Process-wide error log, absent at start. open_errlog answers 1 when a log
// is open afterwards (an open log is kept), 0 when the file cannot be opened
// for appending.
int open_errlog(const char *path);
void close_errlog();
// Writes text and a line feed, then flushes; nothing without a log.
void write_errlog(const char *text);
// Writes the formatted text (no line feed added), then flushes.
void write_format_errlog(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Wall-clock time in seconds with microseconds as the fraction; aborts when
// the clock cannot be read.
double kx_get_current_time();
// Sleeps `us` microseconds; a signal may end the sleep early. Returns the
// result of the wait (0, or -1 when interrupted).
int kx_usleep(uint32_t us);
// Waits for a signal.
int kx_pause();

// strtok_r.
char *kx_strtok_r(char *text, const char *delimiters, char **state);
// Returns the token at *cursor and moves *cursor past the delimiter that
// ends it (null after the last token); empty tokens between adjacent
// delimiters are returned as empty strings; null once *cursor is null.
char *kx_strsep(char **cursor, const char *delimiters);
