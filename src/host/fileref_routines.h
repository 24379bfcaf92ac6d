// The file-reference family of the routine table: a file reference is a
// short name (at most 8 characters, case-blind) that stands for a path.
// `filename NAME 'path';` statements and modules assign them alike; a blank
// name asks the host for a fresh temporary name ("#T" and six digits), which
// is handed back.
//
// Every routine answers 0 or a host code (texts in the host's catalogue).
#pragma once

#include <cstdint>

#include "host/host_table.h"

constexpr int32_t QUV_FILEREF_NAME_LENGTH = 8;

enum : int32_t {
  QUV_FR_BAD_NAME = static_cast<int32_t>(0x80001001u),      // not a valid file reference name
  QUV_FR_NOT_ASSIGNED = static_cast<int32_t>(0x80001002u),  // no such file reference
  QUV_FR_BAD_PATH = static_cast<int32_t>(0x80001003u),      // empty path or one holding a NUL
};

struct quv_fileref_routines {
  uint32_t size;  // sizeof(quv_fileref_routines) as the host built it

  // Assigns a name to a path (an existing assignment of the name is
  // replaced). A blank or empty name (or name_len 0) takes a fresh temporary
  // name. name_out, when not null, receives the name in upper case,
  // NUL-terminated (QUV_FILEREF_NAME_LENGTH + 1 bytes).
  int32_t (*assign)(const char *name, int32_t name_len, const char *path, int32_t path_len,
                    char *name_out);
  // The physical path into buf (NUL-terminated, cut to size - 1 bytes);
  // *length (may be null) receives its full length.
  int32_t (*path)(const char *name, int32_t name_len, char *buf, int32_t size,
                  int32_t *length);
  // *exists = 1 when the path names an existing file or folder, else 0.
  int32_t (*exists)(const char *name, int32_t name_len, int32_t *exists);
  // Ends the assignment. The file itself stays.
  int32_t (*release)(const char *name, int32_t name_len);
  // *directory = 1 when the path names an existing folder, else 0.
  int32_t (*is_directory)(const char *name, int32_t name_len, int32_t *directory);
};

// ---- Call stubs (module side). Without a host or without the family they
// answer QUV_RC_NOT_SERVED. Names may be blank-padded; a negative length
// means NUL-terminated.
int32_t xxrasgn(const char *name, int32_t name_len, const char *path, int32_t path_len,
                char *name_out);
int32_t xxrinfo(const char *name, int32_t name_len, char *buf, int32_t size, int32_t *length);
// 1 when the file exists, 0 when it does not, a negative host code when the
// name is not assigned (or the family is not served).
int32_t xxrexsp(const char *name, int32_t name_len);
int32_t xxrdasg(const char *name, int32_t name_len);
// 1 when the file reference names a folder, 0 when not (a file or nothing),
// a negative host code when the name is not assigned (or not served).
int32_t xxrisdir(const char *name, int32_t name_len);
