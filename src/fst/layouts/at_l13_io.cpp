// The file form of an AT_L13.
#include <cstring>
#include <memory>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/props.h"
#include "fst/stream_words.h"

namespace {

constexpr int32_t kType = 24;

// Little-endian words gathered and written in large pieces.
class word_writer {
 public:
  explicit word_writer(FILE *stream) : stream_(stream) {}
  ~word_writer() { flush(); }
  void put(uint32_t w) {
    if (used_ + 4 > sizeof buffer_) flush();
    unsigned char *at = buffer_ + used_;
    at[0] = static_cast<unsigned char>(w);
    at[1] = static_cast<unsigned char>(w >> 8);
    at[2] = static_cast<unsigned char>(w >> 16);
    at[3] = static_cast<unsigned char>(w >> 24);
    used_ += 4;
  }
  void flush() {
    if (used_ > 0 && fwrite(buffer_, 1, used_, stream_) != used_) failed_ = true;
    used_ = 0;
  }
  bool failed() const { return failed_; }

 private:
  FILE *stream_;
  unsigned char buffer_[65536];
  size_t used_ = 0;
  bool failed_ = false;
};

AT_L13 *bad_block(AT_L13 *aut) {
  free_at_l13(aut);
  pup_exeption(KX_LEVEL_ERROR, "Bad AT_L13 in file.");
  return nullptr;
}

}  // namespace

int32_t write_at_l13(FILE *stream, const AT_L13 *aut) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(aut != NULL)) return 0;
  write_file_type(stream, KX_FAMILY_ENGINE, kType);
  if (!write_props(stream, aut->prop)) return 0;
  bool failed;
  {
    auto out = std::make_unique<word_writer>(stream);
    out->put(aut->nb_states);
    out->put(aut->nb_trans);
    out->put(aut->size);
    for (uint32_t s = 0; s < aut->nb_states; ++s) {
      out->put(static_cast<uint32_t>(aut->state[s].type));
      for (uint32_t n = aut->state[s].first; n != 0;) {
        const cell_at_l13 *c = cell_at_l13_of(aut, n);
        out->put(c->value);
        n = c->next;
      }
      out->put(FSO_END);
    }
    out->flush();
    failed = out->failed();
  }
  return failed || ferror(stream) ? 0 : 1;
}

AT_L13 *read_at_l13(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t family = 0, type = 0;
  if (!fst_get_u32(stream, &family) || !fst_get_u32(stream, &type) ||
      type != static_cast<uint32_t>(kType)) {
    kx_end_process("Incorrect object type\n");
    return nullptr;
  }
  props *prop = read_props(stream);
  if (prop == nullptr) return nullptr;
  uint32_t nb_states, nb_trans, capacity;
  if (prop->dim != 1 || !fst_get_u32(stream, &nb_states) || !fst_get_u32(stream, &nb_trans) ||
      !fst_get_u32(stream, &capacity)) {
    free_props(prop);
    return bad_block(nullptr);
  }
  if (nb_states > AT_L13_MAX_STATES + 1) {
    free_props(prop);
    kx_end_process("nb_states doesn't fit on three bytes, please use AT_L44 instead.");
    return nullptr;
  }
  if (capacity > AT_L13_MAX_STATES) capacity = AT_L13_MAX_STATES;
  // Each state takes at least its type and its end word, each cell a word.
  int64_t left = kx_stream_bytes_left(stream);
  if (nb_states > capacity ||
      (left >= 0 && static_cast<uint64_t>(left) < 8ull * nb_states + 4ull * nb_trans)) {
    free_props(prop);
    return bad_block(nullptr);
  }
  AT_L13 *aut = init_at_l13(capacity);
  if (aut == nullptr) {
    free_props(prop);
    return nullptr;
  }
  free_props(aut->prop);
  aut->prop = prop;
  if (!set_nb_states_at_l13(aut, nb_states)) return bad_block(aut);
  uint64_t cells = 0;
  for (uint32_t s = 0; s < nb_states; ++s) {
    uint32_t t;
    if (!fst_get_u32(stream, &t)) return bad_block(aut);
    aut->state[s].type = static_cast<int32_t>(t);
    uint32_t *tail = &aut->state[s].first;
    for (;;) {
      uint32_t value;
      if (!fst_get_u32(stream, &value)) return bad_block(aut);
      if (value == FSO_END) break;
      if (cel_d_13(value) >= nb_states || ++cells > nb_trans) return bad_block(aut);
      uint32_t n = new_cell_at_l13(aut, value);
      if (n == 0) return bad_block(aut);
      *tail = n;
      tail = &cell_at_l13_of(aut, n)->next;
    }
  }
  if (cells != nb_trans) return bad_block(aut);
  aut->nb_trans = nb_trans;
  return aut;
}

int32_t save_at_l13(const char *path, const AT_L13 *aut) {
  FILE *stream = fopen(path, "wb");
  if (stream == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: cannot open file\n", path));
    return 0;
  }
  write_file_type(stream, KX_FAMILY_ENGINE, kType);
  int32_t ok = write_at_l13(stream, aut);
  return p_fclose(stream) == 0 ? ok : 0;
}

AT_L13 *load_at_l13(const char *path) {
  FILE *stream = fopen(path, "rb");
  if (stream == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: cannot open file\n", path));
    return nullptr;
  }
  int32_t family = 0;
  AT_L13 *aut = nullptr;
  if (read_file_type(stream, &family) != kType)
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: incorrect file type\n", path));
  else
    aut = read_at_l13(stream);
  p_fclose(stream);
  return aut;
}
