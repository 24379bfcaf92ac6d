// The image form of the probe table that the pair set and the sequence set
// hash through: a 24-byte record {c, slots, filter} followed by c slot words
// and the filter words. The two sets differ only in how many filter words a
// table of c slots has, which the caller passes in.
#pragma once

#include <cstdint>

#include "foundation/binio.h"
#include "foundation/images.h"

constexpr uint64_t kProbeImageRecord = 24;

using probe_filter_words = uint64_t (*)(uint32_t c);

template <class Probe>
uint64_t probe_image_size(const Probe *p, probe_filter_words filter_words) {
  if (p == nullptr) return 0;
  return amem_size(kProbeImageRecord) + (p->slots ? amem_size(4ull * p->c) : 0) +
         (p->filter ? amem_size(4 * filter_words(p->c)) : 0);
}

// Lays out the probe table at out.cursor.
template <class Probe>
void emit_probe_image(am_image_writer &out, const Probe *p, probe_filter_words filter_words) {
  uint64_t at = out.cursor;
  am_image_writer::plan(&at, kProbeImageRecord);
  uint64_t slots = p->slots ? am_image_writer::plan(&at, 4ull * p->c) : 0;
  uint64_t filter = p->filter ? am_image_writer::plan(&at, 4 * filter_words(p->c)) : 0;
  unsigned char r[kProbeImageRecord] = {};
  kx_put_le32(r, p->c);
  if (p->slots) kx_put_le64(r + 8, out.address(slots));
  if (p->filter) kx_put_le64(r + 16, out.address(filter));
  out.bytes(r, kProbeImageRecord);
  if (p->slots) out.words(p->slots, p->c, p->c);
  if (p->filter) out.words(p->filter, filter_words(p->c), filter_words(p->c));
}

// Relocates a probe record into `into`; false when a pointer leaves the
// relocation window or the record cannot serve lookups.
template <class Probe>
bool relocate_probe_image(const unsigned char *in, uint64_t delta, int sign, Probe *into,
                          probe_filter_words filter_words) {
  if (!am_in_relocation_window(in, kProbeImageRecord) || reinterpret_cast<uintptr_t>(in) % 8 != 0)
    return false;
  int ok = 1;
  into->c = kx_get_le32(in);
  into->slots = static_cast<uint32_t *>(
      offset_pointer_checked(am_pointer(kx_get_le64(in + 8)), delta, sign, 4ull * into->c, &ok));
  into->filter = static_cast<uint32_t *>(offset_pointer_checked(
      am_pointer(kx_get_le64(in + 16)), delta, sign, 4 * filter_words(into->c), &ok));
  return ok && into->c > 0 && into->slots != nullptr && into->filter != nullptr &&
         reinterpret_cast<uintptr_t>(into->slots) % 4 == 0 &&
         reinterpret_cast<uintptr_t>(into->filter) % 4 == 0;
}
