// The external-file family of the routine table: plain files outside the
// data sets, reached through an assignment (a file reference on a device)
// and then opened, read or written, and closed.
//
// Modes of open:
//  - QUV_XF_INPUT: records. Each read delivers one line without its line
//    end ("\n" or "\r\n"). A line longer than the record length (at most
//    QUV_XF_MAX_RECORD) comes in pieces: every piece but the last answers
//    QUV_XF_CONTINUED.
//  - QUV_XF_INPUT | QUV_XF_BINARY (0x1021 is the usual word): bytes as they
//    stand, up to the smaller of the record length and the buffer per read.
//  - QUV_XF_OUTPUT: writes bytes exactly as given (a writer of lines puts
//    its own "\n"); the file is created or emptied. QUV_XF_APPEND keeps it.
// Reading at the end answers QUV_XF_EOF (2049). Opening a file that does not
// exist, or an output file in a folder that does not exist, answers
// QUV_XF_NOT_FOUND.
//
// A handle lives from assign to close; close releases it (and a temporary
// file reference with it). Handles still assigned when the step ends are
// closed by the host. A handle that is not live answers QUV_XF_BAD_HANDLE.
#pragma once

#include <cstdint>

#include "host/host_table.h"

struct quv_extfile;  // an assigned external file (opaque)

constexpr int32_t QUV_XF_MAX_RECORD = 16384;

enum : int32_t {
  QUV_XF_EOF = 2049,
  QUV_XF_NOT_FOUND = static_cast<int32_t>(0x80001006u),   // no such file (or folder)
  QUV_XF_OPEN_FAILED = static_cast<int32_t>(0x80001007u), // the system refused to open it
  QUV_XF_BAD_MODE = static_cast<int32_t>(0x80001008u),    // mode or call does not fit
  // A record piece with more of the same record to come: a warning (the
  // bytes are delivered), positive like the end-of-file code.
  QUV_XF_CONTINUED = 0x1009,
  QUV_XF_IO_ERROR = static_cast<int32_t>(0x8000100Au),    // read, write or delete failed
  QUV_XF_BAD_HANDLE = static_cast<int32_t>(0x8000100Bu),  // not a live handle
  QUV_XF_BAD_DEVICE = static_cast<int32_t>(0x8000100Cu),  // only "DISK" is served
  QUV_XF_NOT_OPEN = static_cast<int32_t>(0x8000100Du),    // read/write/info before open
};

// Open mode bits.
enum : int32_t {
  QUV_XF_INPUT = 0x1,
  QUV_XF_OUTPUT = 0x4,
  QUV_XF_APPEND = 0x8,      // with QUV_XF_OUTPUT
  QUV_XF_SEQUENTIAL = 0x20, // accepted; every file is read in order
  QUV_XF_BINARY = 0x1000,   // with QUV_XF_INPUT
};

// Information items.
enum : int32_t {
  QUV_XFI_PATH = 1,   // physical path (text)
  QUV_XFI_SIZE = 16,  // file size in bytes (value; works before open too)
};

struct quv_extfile_routines {
  uint32_t size;  // sizeof(quv_extfile_routines) as the host built it

  // Assigns a file: fileref (blank or empty: a temporary name; a name that
  // is already assigned with an empty path uses that assignment's path),
  // device ("DISK", blank-padded or not), path.
  int32_t (*assign)(const char *fileref, int32_t fileref_len, const char *device,
                    int32_t device_len, const char *path, int32_t path_len, int32_t flags,
                    quv_extfile **out);
  // record_length: at most QUV_XF_MAX_RECORD in record mode; 0 takes it.
  int32_t (*open)(quv_extfile *f, int32_t mode, int32_t record_length);
  // Up to size bytes into buf; *length receives the count delivered.
  // Answers 0, QUV_XF_CONTINUED, QUV_XF_EOF or an error.
  int32_t (*read)(quv_extfile *f, void *buf, int32_t size, int32_t *length);
  // QUV_XFI_*: a number into *value, or a text into buf (NUL-terminated).
  int32_t (*info)(quv_extfile *f, int32_t item, double *value, char *buf, int32_t size);
  // Writes length bytes: 0 or a (negative) host code.
  int32_t (*write)(quv_extfile *f, const void *buf, int32_t length);
  // Deletes the assigned file; a file that does not exist is not an error.
  int32_t (*remove)(quv_extfile *f);
  // Closes the file (if open) and releases the handle.
  int32_t (*close)(quv_extfile *f);
};

// ---- Call stubs (module side). Without a host or without the family they
// answer QUV_RC_NOT_SERVED. Names and devices are NUL-terminated or
// blank-padded (trailing blanks do not count); path_len < 0: NUL-terminated.
int32_t wxasgn(quv_extfile **file, const char *fileref, const char *device, const char *path,
               int32_t path_len, int32_t flags);
int32_t wxopen(quv_extfile *file, int32_t mode, int32_t record_length);
int32_t wxread(quv_extfile *file, void *buf, int32_t size, int32_t *length);
// Item QUV_XFI_SIZE: the size as a double.
int32_t wxinfo(quv_extfile *file, int32_t item, double *value);
int32_t wxwrite(quv_extfile *file, const void *buf, int32_t length);
int32_t wxdelet(quv_extfile *file);
int32_t wxclose(quv_extfile *file);
