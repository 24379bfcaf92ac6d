// The destination family: where the lines of a procedure's output go. The
// log and the print destination are the two selectable outputs; the print
// destination is standard output unless routed to a file reference or a
// catalogue entry. Lines are written whole, never cut.
#pragma once

#include <cstdint>

#include "host/host_table.h"

// Kinds of a print destination.
enum : int32_t {
  QUV_DEST_NONE = -99,
  QUV_DEST_LOG = 0,
  QUV_DEST_PRINT = 1,    // standard output
  QUV_DEST_FILEREF = 2,  // an assigned file reference (name)
  QUV_DEST_CATALOG = 3,  // lib.cat.entry.type, kept as text in the library
  QUV_DEST_DEFAULT = 4,  // route back to standard output
};

// The two outputs a procedure selects between.
enum : int32_t {
  QUV_OUT_LOG = 0,
  QUV_OUT_PRINT = 1,
};

constexpr int32_t QUV_DEST_CONTROL_SIZE = 288;

// The line control of an output: a 288-byte block of which the host reads
// the first three fields; the rest is the owner's.
struct quv_dest_control {
  int32_t lineSize;
  int32_t pageDecorations;  // 0: no titles or page numbers
  int32_t linesWritten;
  unsigned char spare[QUV_DEST_CONTROL_SIZE - 12];
};
static_assert(sizeof(quv_dest_control) == QUV_DEST_CONTROL_SIZE, "288-byte control block");

struct quv_destination_routines {
  uint32_t size;
  // The routed print destination: its name into buf (NUL-terminated) and
  // its kind; QUV_DEST_NONE when print output goes to standard output.
  int32_t (*current)(char *buf, int32_t size, int32_t *kind);
  // Routes print output to a destination kind and name.
  int32_t (*route)(int32_t kind, const char *name, int32_t name_len);
  // Selects the output later lines go to (QUV_OUT_*).
  int32_t (*select)(int32_t which);
  // The control block of the selected output.
  quv_dest_control *(*control)();
  // Writes one line to the selected output.
  int32_t (*put_line)(const char *text, int32_t len);
  int32_t (*flush)();
  int32_t (*new_page)();
  // Sets a system option (MISSING, ...); the value as text.
  int32_t (*set_option)(const char *name, const char *value, int32_t value_len);
};

// ---- Call stubs (module side); QUV_RC_NOT_SERVED without the family.
int32_t xdcurr(char *buf, int32_t size, int32_t *kind);
int32_t xdroute(int32_t kind, const char *name, int32_t name_len);
int32_t xdselect(int32_t which);
quv_dest_control *xdcontrol();
int32_t xdput(const char *text, int32_t len);
int32_t xdflush();
int32_t xdnewpg();
int32_t xoptset(const char *name, const char *value, int32_t value_len);
