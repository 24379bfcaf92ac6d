// Concordance: re-ordering and merging concordance files.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/layouts/codes/bit_vector.h"
#include "kix/kix_concordance.h"
#include "kix/kix_error_log.h"
#include "kix/kix_stream.h"

namespace {

// The entries of one concordance file, read through one stream.
struct source {
  const kix_concordance *c;
  FILE *f = nullptr;
  bool open(const std::string &path) {
    f = fopen(path.c_str(), "rb");
    struct stat st;
    return f != nullptr && fstat(fileno(f), &st) == 0 && static_cast<uint64_t>(st.st_size) == c->total_length;
  }
  ~source() {
    if (f != nullptr) fclose(f);
  }
  bool entry(uint32_t i, d_string *into) {
    if (i >= c->nb_entries) return false;
    const uint64_t from = c->offsets[i], to = i + 1 < c->nb_entries ? c->offsets[i + 1] : c->total_length;
    if (to < from || to > c->total_length || !d_string_adjust_size(into, to - from + 1)) return false;
    if (fseeko(f, static_cast<off_t>(from), SEEK_SET) != 0) return false;
    if (to > from && fread(into->buffer, 1, to - from, f) != to - from) return false;
    into->length = to - from;
    return true;
  }
};

kix_concordance *new_record(uint32_t n) {
  kix_concordance *c = init_kix_concordance();
  if (c == nullptr) return nullptr;
  c->offsets = static_cast<uint64_t *>(kx_alloc0((n == 0 ? 1 : n) * sizeof(uint64_t)));
  if (c->offsets == nullptr) {
    rm_kix_concordance(c, 0);
    return nullptr;
  }
  c->nb_entries = n;
  return c;
}

kix_concordance *refuse(kix_concordance *c, const char *message) {
  write_to_error_log_kix("%s", message);
  rm_kix_concordance(c, 0);
  return nullptr;
}

// Writes an entry of `from`'s code again in `to`'s, through the scratch
// text and bits: `*offset` gets where it starts (`*at`), and `*at` moves
// past it. False when the write fails.
bool recode_entry(FILE *out, const unsigned char *entry, uint64_t length, const hf_ascii *from,
                  const hf_ascii *to, d_string *text, bit_vector *bits, uint64_t *offset, uint64_t *at) {
  hf_ascii_decode_concordance_kix(text, entry, length, from);
  const uint64_t n = hf_ascii_encode_concordance_kix(bits, text->buffer, to);
  *offset = *at;
  if (n != 0 && fwrite(bits->bytes, 1, n, out) != n) return false;
  *at += n;
  return true;
}

}  // namespace

kix_concordance *sort_on_disk_kix_concordance(kix_concordance *old, const char *old_prefix,
                                              const char *new_prefix, const uint32_t *order, uint32_t n) {
  if (old == nullptr || old_prefix == nullptr || new_prefix == nullptr || (order == nullptr && n != 0)) return nullptr;
  source in{old};
  if (!in.open(std::string(old_prefix) + ".ccd")) return refuse(nullptr, "can't open concordance file\n");
  kix_concordance *c = new_record(n);
  if (c == nullptr) return nullptr;
  d_string *bytes = init_d_string(1000);
  bool ok = bytes != nullptr && kix_write_file((std::string(new_prefix) + ".ccd").c_str(), [&](FILE *out) {
    uint64_t at = 0;
    for (uint32_t i = 0; i < n; ++i) {
      if (!in.entry(order[i], bytes)) return false;
      c->offsets[i] = at;
      if (bytes->length != 0 && fwrite(bytes->buffer, 1, bytes->length, out) != bytes->length) return false;
      at += bytes->length;
    }
    c->total_length = at;
    return true;
  });
  free_d_string(bytes);
  if (!ok) return refuse(c, "corrupted concordance\n");
  c->coder = old->coder;
  old->coder = nullptr;
  return c;
}

kix_concordance *union_on_disk_kix_concordance(kix_concordance *first, const char *first_prefix,
                                               kix_concordance *second, const char *second_prefix,
                                               const char *out_prefix) {
  if (first == nullptr || second == nullptr || first_prefix == nullptr || second_prefix == nullptr ||
      out_prefix == nullptr || first->coder == nullptr || second->coder == nullptr)
    return nullptr;
  source a{first}, b{second};
  if (!a.open(std::string(first_prefix) + ".ccd") || !b.open(std::string(second_prefix) + ".ccd"))
    return refuse(nullptr, "can't open concordance file\n");
  if (uint64_t{first->nb_entries} + second->nb_entries > UINT32_MAX) return nullptr;
  kix_concordance *c = new_record(first->nb_entries + second->nb_entries);
  if (c == nullptr) return nullptr;
  d_string *bytes = init_d_string(1000), *text = init_d_string(1000);
  bit_vector *bits = init_bit_vector(100 * 8);
  bool size_wrong = false;
  bool ok = bytes && text && bits && kix_write_file((std::string(out_prefix) + ".ccd").c_str(), [&](FILE *out) {
    uint64_t at = 0;
    for (uint32_t i = 0; i < first->nb_entries; ++i) {
      if (!a.entry(i, bytes)) return false;
      c->offsets[i] = at;
      if (bytes->length != 0 && fwrite(bytes->buffer, 1, bytes->length, out) != bytes->length) return false;
      at += bytes->length;
    }
    if (at != first->total_length) {
      size_wrong = true;
      return false;
    }
    for (uint32_t i = 0; i < second->nb_entries; ++i) {
      if (!b.entry(i, bytes)) return false;
      if (!recode_entry(out, reinterpret_cast<unsigned char *>(bytes->buffer), bytes->length, second->coder,
                        first->coder, text, bits, &c->offsets[first->nb_entries + i], &at))
        return false;
    }
    c->total_length = at;
    return true;
  });
  free_d_string(bytes);
  free_d_string(text);
  if (bits != nullptr) free_bit_vector(bits);
  if (size_wrong) {
    rm_kix_concordance(c, 0);
    end_process_kix("ccd size wrong\n");
    return nullptr;
  }
  if (!ok) return refuse(c, "corrupted concordance\n");
  c->coder = first->coder;
  first->coder = nullptr;
  return c;
}

kix_concordance *union_kix_concordance(kix_concordance *first, kix_concordance *second, const char *out_prefix) {
  if (first == nullptr || second == nullptr || out_prefix == nullptr || first->mapped == nullptr ||
      second->mapped == nullptr || first->coder == nullptr || second->coder == nullptr ||
      first->mapped_length < first->total_length || second->mapped_length < second->total_length ||
      uint64_t{first->nb_entries} + second->nb_entries > UINT32_MAX)
    return nullptr;
  kix_concordance *c = new_record(first->nb_entries + second->nb_entries);
  if (c == nullptr) return nullptr;
  d_string *text = init_d_string(1000);
  bit_vector *bits = init_bit_vector(800);
  bool ok = text && bits && kix_write_file((std::string(out_prefix) + ".ccd").c_str(), [&](FILE *out) {
    if (first->total_length != 0 && fwrite(first->mapped, 1, first->total_length, out) != first->total_length)
      return false;
    for (uint32_t i = 0; i < first->nb_entries; ++i) c->offsets[i] = first->offsets[i];
    uint64_t at = first->total_length;
    for (uint32_t i = 0; i < second->nb_entries; ++i) {
      const uint64_t from = second->offsets[i];
      const uint64_t to = i + 1 < second->nb_entries ? second->offsets[i + 1] : second->total_length;
      if (to < from || to > second->total_length) return false;
      if (!recode_entry(out, second->mapped + from, to - from, second->coder, first->coder, text, bits,
                        &c->offsets[first->nb_entries + i], &at))
        return false;
    }
    c->total_length = at;
    return true;
  });
  free_d_string(text);
  if (bits != nullptr) free_bit_vector(bits);
  if (!ok) return refuse(c, "corrupted concordance\n");
  c->coder = first->coder;
  first->coder = nullptr;
  return c;
}
