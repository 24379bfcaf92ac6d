// Small helpers shared by the segmenters' readers.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/hooks.h"

// A freshly read object held once by its reader: count 0 becomes 1, a
// reader that already counted its own holding is left alone.
template <typename Count>
inline void hold_once(Count *count) {
  if (*count < 1) *count = 1;
}

// Reports a message naming a path at level 0.
inline void report_path(const char *format, const char *path) {
  char text[4200];
  snprintf(text, sizeof text, format, path != nullptr ? path : "");
  pup_exeption(KX_LEVEL_ERROR, text);
}

#include <cstring>

#include "fst/fsobject.h"

#include "foundation/d_ustring.h"

// A character beyond U+FFFF is two UCS-2 units, a high surrogate and a low
// one; the segmenters never start or end a token between them.
inline bool is_high_surrogate_unit(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool is_low_surrogate_unit(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
// Whether the unit at `at` is the first of a pair (the text is
// zero-terminated, so the unit after a non-zero one can be read).
inline bool inside_pair(const uint16_t *text, size_t at) {
  return is_high_surrogate_unit(text[at]) && is_low_surrogate_unit(text[at + 1]);
}
// The units of the character that starts at `text`: 2 for a pair, else 1.
inline uint32_t character_units(const uint16_t *text) { return inside_pair(text, 0) ? 2 : 1; }

// The n units as the whole string, in one copy.
inline void assign_units(d_ustring *u, const uint16_t *units, uint32_t n) {
  if (!d_ustring_adjust_size(u, n + 1)) return;
  std::memcpy(u->units, units, sizeof(uint16_t) * n);
  u->length = n;
  u->units[n] = 0;
}

// A transition cursor for one walk. A zeroed block of the layout's cursor
// size is a cursor whose walk has ended, which every first-transition call
// takes, so small cursors live on the stack and a walk allocates nothing;
// larger ones come from the layout.
class walk_cursor {
 public:
  explicit walk_cursor(FSOBJECT *fso) : fso_(fso) {
    const uint32_t size = fso != nullptr && fso->sizeTransX != nullptr ? fso->sizeTransX(fso) : UINT32_MAX;
    if (size <= sizeof bytes_) {
      std::memset(bytes_, 0, sizeof bytes_);
      cursor_ = bytes_;
    } else if (fso != nullptr) {
      cursor_ = heap_ = fso->getTransX(fso);
    }
  }
  ~walk_cursor() {
    if (heap_ != nullptr) fso_->freeTransX(fso_, heap_);
  }
  walk_cursor(const walk_cursor &) = delete;
  walk_cursor &operator=(const walk_cursor &) = delete;
  void *get() const { return cursor_; }

 private:
  FSOBJECT *fso_;
  alignas(16) unsigned char bytes_[64];
  void *cursor_ = nullptr;
  void *heap_ = nullptr;
};
