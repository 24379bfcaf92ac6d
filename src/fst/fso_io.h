// Reading, loading and saving finite-state objects.
//
// Embedded form (inside any other file): int32 layout type code, then the
// layout's body. File form: header (106, 543), then the embedded form. The
// loader also takes a file whose header carries a layout's own type, for the
// layouts that have such a file form.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;

// Reads a layout code and the object that follows: the empty record of the
// code's layout, filled by its read slot. An unknown code (543 included)
// reports "Unknown object type: the link between read_fsobject andfso->read
// might be missing. You should probably update thefunction read_fsobject"
// (level 0) and reads nothing more; a layout's reader reports its own
// errors. Null on failure; the stream is never closed. The object belongs to
// the caller (rm_fsobject).
FSOBJECT *read_fsobject(FILE *stream);
// The same for a code already read.
FSOBJECT *read_internal_fsobject(FILE *stream, uint32_t type);
// Opens the file ("%s: Cannot open file"), reads the 8-byte header and, by
// its type: 543, the embedded form; a layout's own type, that layout's file
// body; any other, "%s: File does not have a compatible file type". Every
// report is level 0 and gives null. The file is always closed.
FSOBJECT *load_fsobject(const char *path);
// Header (106, 543), then the object's write slot. "I can't open %s in write
// mode." (level 0) when the path cannot be opened; nothing is written. 1 on
// success.
int32_t save_fso(const char *path, FSOBJECT *fso);
// The header and the object on an open stream, which stays open.
int32_t save_fso_std(FILE *stream, FSOBJECT *fso);
// save_fso to the file "save_fso" of the current directory.
int32_t save_fso_stsd(FSOBJECT *fso);
