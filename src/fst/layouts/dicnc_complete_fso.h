// The numbered multi-word dictionary of a word-list file.
#pragma once

#include <cstdint>

struct FSOBJECT;

// Every line of the file (up to the end byte) is cut into pieces at the
// separator byte; the pieces are numbered by a minimal dictionary that
// becomes the STRING alphabet of an AT_L44 holding the file's entries
// (dicnc_at_l44 with the block size, separator, end byte and flag), which is
// compiled into a MUL_DIR_4. The pieces go through a temporary file of our
// own, removed afterwards. Null, with the message, when a file cannot be
// opened or made, or a build fails.
FSOBJECT *dicnc_complete_fso(const char *path, uint32_t block_size, char separator, char end_byte,
                             int32_t flag);
