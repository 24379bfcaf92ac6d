// The data-set family of the routine table: open, describe, read, write,
// update and close data sets, and host indexes on them.
//
// A data set handle is opaque. Variables are numbered from 1 in definition
// order. A numeric value is an 8-byte double; the missing value is any
// double whose top 16 bits are all ones (QUV_MISSING_BITS). A character
// value is blank-padded to its variable's length (at most
// QUV_MAX_CHAR_LENGTH bytes); a missing character value is all blanks.
//
// Every routine answers 0 or a host code; reading past the last
// observation answers QUV_DS_EOF (masked with 0x803fffff it is 0x801).
#pragma once

#include <cstdint>
#include <cstring>

#include "host/host_table.h"

struct quv_dataset;  // an open data set (opaque)

constexpr uint64_t QUV_MISSING_BITS = 0xFFFF000000000000ull;
constexpr int32_t QUV_MAX_CHAR_LENGTH = 1048576;
constexpr int32_t QUV_MAX_NAME_LENGTH = 32;
constexpr int32_t QUV_MAX_FORMAT_WIDTH = 32;

enum : int32_t {
  QUV_DS_EOF = 2049,
  // Codes of the family (texts in the host's catalogue of return codes).
  QUV_DS_NOT_FOUND = static_cast<int32_t>(0x80011001u),    // no such data set
  QUV_DS_BAD_NAME = static_cast<int32_t>(0x80011002u),     // invalid data set or variable name
  QUV_DS_BAD_LIBRARY = static_cast<int32_t>(0x80011003u),  // library unknown or unusable
  QUV_DS_BAD_VARIABLE = static_cast<int32_t>(0x80011004u), // no such variable / bad definition
  QUV_DS_BAD_MODE = static_cast<int32_t>(0x80011005u),     // call does not fit the open mode
  QUV_DS_STORAGE = static_cast<int32_t>(0x80011006u),      // the database refused
  QUV_DS_NO_CURRENT = static_cast<int32_t>(0x80011007u),   // no current observation
  QUV_DS_BAD_INDEX = static_cast<int32_t>(0x80011008u),    // no such index / bad key
};

// Open modes.
enum : int32_t {
  QUV_DS_INPUT = 1,   // read an existing data set
  QUV_DS_OUTPUT = 2,  // create (replaces the data set of that name on close)
  QUV_DS_UPDATE = 3,  // read and rewrite observations in place
};

// Close modes.
enum : int32_t {
  QUV_DS_CLOSE_KEEP = 0,
  QUV_DS_CLOSE_DISCARD = 1,  // an unfinished data set is dropped; the earlier one stays
};

// Variable types.
enum : int32_t {
  QUV_VAR_NUMERIC = 1,
  QUV_VAR_CHARACTER = 2,
};

// Information items.
enum : int32_t {
  QUV_DSI_NOBS = 1,      // observations so far (value)
  QUV_DSI_NVARS = 2,     // variables (value)
  QUV_DSI_RECLEN = 3,    // bytes of one observation record (value)
  QUV_DSI_MEMBER = 11,   // member name (text)
  QUV_DSI_LIBRARY = 12,  // library name (text)
  QUV_DSI_CHECK = 20,    // 0 when the handle is open and sound
};

// Comparison codes of an index bound.
enum : int32_t {
  QUV_IK_EQ = 69,  // 'E'
  QUV_IK_GE = 70,
  QUV_IK_GT = 71,
  QUV_IK_LE = 72,
  QUV_IK_LT = 73,
  QUV_IK_NONE = 0,  // no bound on this side
};

struct quv_var_info {
  char name[QUV_MAX_NAME_LENGTH + 1];  // NUL-terminated, as defined
  int32_t type;                        // QUV_VAR_NUMERIC or QUV_VAR_CHARACTER
  int32_t length;                      // bytes
  int32_t position;                    // byte offset in the observation record
  const char *label;                   // NUL-terminated; valid while the data set is open
  // Display format of a numeric variable: PRINT shows its values in
  // format_width columns with format_decimals digits after the point
  // (width 0: no format, the shortest exact form).
  int32_t format_width;
  int32_t format_decimals;
};

struct quv_dataset_routines {
  uint32_t size;  // sizeof(quv_dataset_routines) as the host built it

  // --- Open, describe, close ---------------------------------------------
  // Name: "member" (library WORK) or "lib.member", optionally followed by
  // data set options in parentheses (obs= firstobs= keep= drop=).
  int32_t (*open)(const char *name, int32_t name_len, int32_t mode, quv_dataset **out);
  // Item QUV_DSI_*: a number into *value, or a text into buf (NUL-terminated).
  int32_t (*info)(quv_dataset *ds, int32_t item, int64_t *value, char *buf, int32_t size);
  // Variable number by name (case-blind), 0 when absent.
  int32_t (*var_find)(quv_dataset *ds, const char *name, int32_t name_len);
  int32_t (*var_info)(quv_dataset *ds, int32_t varnum, quv_var_info *out);
  // Logs a note on the data set (observations and variables).
  int32_t (*message)(quv_dataset *ds);
  int32_t (*close)(quv_dataset *ds, int32_t mode);

  // --- Reading -------------------------------------------------------------
  // Binds a variable to an address filled by every read (8 bytes for a
  // numeric, its length for a character variable); null unbinds.
  int32_t (*bind)(quv_dataset *ds, int32_t varnum, void *addr);
  // The next observation in stored order: 0 or QUV_DS_EOF.
  int32_t (*read_next)(quv_dataset *ds);
  // Observation number n (from 1): 0 or QUV_DS_EOF.
  int32_t (*read_obs)(quv_dataset *ds, int64_t obs);
  int32_t (*rewind)(quv_dataset *ds);
  // The current observation's value of a variable.
  int32_t (*get_num)(quv_dataset *ds, int32_t varnum, double *value);
  // Copies a character value blank-padded (or cut) to size bytes.
  int32_t (*get_char)(quv_dataset *ds, int32_t varnum, char *buf, int32_t size);
  // The current observation's record (bytes at the variables' positions).
  const char *(*record)(quv_dataset *ds);

  // --- Writing ---------------------------------------------------------------
  // Defines the next variable: position -1 appends after the last one.
  int32_t (*define)(quv_dataset *ds, const char *name, int32_t name_len, int32_t type,
                    int32_t length, int32_t position, const char *label);
  // Ends the definitions; values may be put and observations added after it.
  int32_t (*define_end)(quv_dataset *ds);
  // Puts a value into the observation being built (8 bytes for a numeric;
  // for a character variable len bytes, blank-padded or cut).
  int32_t (*put)(quv_dataset *ds, int32_t varnum, const void *value, int32_t len);
  // Adds the observation being built; its values stay for the next one.
  int32_t (*add)(quv_dataset *ds);
  // Rewrites the current observation (update mode) from the values put.
  int32_t (*update)(quv_dataset *ds);

  // --- Indexes ---------------------------------------------------------------
  // Reopens a data set, even one still being written, for indexed reading
  // of the observations added so far.
  int32_t (*reopen)(quv_dataset *ds);
  // Defines an index on n variables (a composite key in that order);
  // duplicate keys are kept in stored order. *id receives its number.
  int32_t (*index_define)(quv_dataset *ds, const char *name, int32_t nvars,
                          const int32_t *varnums, int32_t *id);
  // Points an index at a key range. A key is the variables' key forms one
  // after the other: 8 bytes for a numeric (the host's key form of a
  // double) and the variable's length for a character variable.
  int32_t (*index_point)(quv_dataset *ds, int32_t id, const char *low, int32_t low_cmp,
                         const char *high, int32_t high_cmp);
  // The next observation in the range: 0 or QUV_DS_EOF.
  int32_t (*index_next)(quv_dataset *ds);
  int32_t (*index_drop)(quv_dataset *ds, int32_t id);

  // --- Labels ------------------------------------------------------------------
  // Sets a variable's label (label_len < 0: NUL-terminated; trailing blanks
  // do not count; empty clears it). Any open mode; an output data set keeps
  // it when closed, an input or update one rewrites its metadata.
  int32_t (*set_label)(quv_dataset *ds, int32_t varnum, const char *label, int32_t label_len);

  // --- Existence ---------------------------------------------------------------
  // *exists = 1 when a data set of that name is visible, else 0; nothing is
  // logged for a data set that is absent. Data set options after the name
  // are ignored. A bad name or library answers its code (logged).
  int32_t (*exists)(const char *name, int32_t name_len, int32_t *exists);

  // --- Reading by real length ------------------------------------------------
  // The current observation's value of a character variable as it stands,
  // without its trailing blanks: *text points into the data set's record
  // (valid until the next read) and *length is the value's own length.
  int32_t (*get_char_view)(quv_dataset *ds, int32_t varnum, const char **text, int32_t *length);

  // --- Writing many observations ----------------------------------------------
  // Adds `count` observations from whole records laid out as the data set's
  // observation record (QUV_DSI_RECLEN bytes each, values at the variables'
  // positions: 8-byte doubles, blank-padded characters), as that many puts
  // and adds would. The values put before are left as they were.
  int32_t (*add_many)(quv_dataset *ds, const void *records, int32_t count);

  // --- Display format ------------------------------------------------------------
  // Sets a numeric variable's display width and decimals (0 <= decimals <
  // width <= QUV_MAX_FORMAT_WIDTH; width 0 clears the format). Stored with
  // the variable like its label, in any open mode.
  int32_t (*set_format)(quv_dataset *ds, int32_t varnum, int32_t width, int32_t decimals);
};

// The missing numeric value, and its test (top 16 bits all ones).
inline double quv_missing() {
  double d;
  std::memcpy(&d, &QUV_MISSING_BITS, 8);
  return d;
}
inline bool quv_is_missing(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  return (u >> 48) == 0xFFFFu;
}

// ---- Call stubs (module side), through the routine table's data-set family.
// Without a host or without the family they answer QUV_RC_NOT_SERVED.
int32_t xoopen(const char *name, int32_t name_len, int32_t mode, quv_dataset **out);
int32_t xffile(quv_dataset *ds, int32_t what, int32_t reserved1, int32_t reserved2);
int32_t xoinfo(quv_dataset *ds, int32_t item, int64_t *value, char *buf, int32_t size);
int32_t xvfind(quv_dataset *ds, const char *name, int32_t name_len);
int32_t xvname(quv_dataset *ds, int32_t varnum, quv_var_info *out);
int32_t xvallvr(quv_dataset *ds);
int32_t xvsele(quv_dataset *ds, int32_t varnum, void *addr);
int32_t xvread(quv_dataset *ds);
int32_t xvreadn(quv_dataset *ds, int64_t obs);
int32_t xvrewnd(quv_dataset *ds);
int32_t xvget1f(quv_dataset *ds, int32_t varnum, double *value);
int32_t xvget1c(quv_dataset *ds, int32_t varnum, char *buf, int32_t size);
const char *xvrecrd(quv_dataset *ds);
int32_t xvget1v(quv_dataset *ds, int32_t varnum, const char **text, int32_t *length);
int32_t xvputi(quv_dataset *ds, int32_t reserved1, int32_t reserved2);
int32_t xvnamei(quv_var_info *info);
int32_t xvputd(quv_dataset *ds, const char *name, int32_t name_len, int32_t type,
               int32_t length, int32_t position, const char *label);
int32_t xvpute(quv_dataset *ds);
int32_t xvput1(quv_dataset *ds, int32_t varnum, const void *value, int32_t len);
int32_t xoadd(quv_dataset *ds);
int32_t xoaddn(quv_dataset *ds, const void *records, int32_t count);
int32_t xoupd(quv_dataset *ds);
int32_t xoclose(quv_dataset *ds, int32_t mode);
int32_t xomsg(quv_dataset *ds);
int32_t xoreopn(quv_dataset *ds, int32_t mode);
int32_t xikdef2(quv_dataset *ds, const char *name, int32_t nvars, const int32_t *varnums,
                int32_t *id);
int32_t xikset(quv_dataset *ds, int32_t id);
int32_t xikpnt(quv_dataset *ds, int32_t id, const char *low, int32_t low_cmp, const char *high,
               int32_t high_cmp);
int32_t xoget(quv_dataset *ds);
int32_t xikdrop(quv_dataset *ds, int32_t id);
int32_t xvlabel(quv_dataset *ds, int32_t varnum, const char *label, int32_t label_len);
int32_t xvformat(quv_dataset *ds, int32_t varnum, int32_t width, int32_t decimals);
// 1 when the data set exists, 0 when it does not (quietly), or a negative
// host code (bad name, unknown library, family not served).
int32_t xoexist(const char *name, int32_t name_len);
