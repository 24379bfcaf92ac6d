// Helpers of the rule-file suites: objects written to bytes and read back
// from bytes, and small automata.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/d_strings.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/static_d_strings.h"
#include "foundation/two_dim_tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"

namespace oxle_test {

using Bytes = std::vector<unsigned char>;

// What a writer puts on a stream.
inline Bytes bytes_of(const std::function<void(FILE *)> &write) {
  FILE *f = tmpfile();
  set_binary_mode_file_cookies(f);
  write(f);
  fflush(f);
  Bytes out(static_cast<size_t>(ftell(f)));
  rewind(f);
  if (!out.empty() && fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
  p_fclose(f);
  return out;
}

// A reader run over bytes (a seekable stream, closed afterwards).
template <class T>
T *read_from(const Bytes &bytes, T *(*read)(FILE *)) {
  FILE *f = tmpfile();
  set_binary_mode_file_cookies(f);
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  T *out = read(f);
  p_fclose(f);
  return out;
}

inline int32_t le32(const Bytes &b, size_t at) {
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                              static_cast<uint32_t>(b[at + 3]) << 24);
}

inline void put_le32(Bytes &b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

// A one-band AT_L44 of (from, label, to) transitions and final states.
inline FSOBJECT *automaton(uint32_t states, const std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> &arcs,
                           const std::vector<std::pair<uint32_t, int32_t>> &finals = {}) {
  AT_L44 *a = init_at_l44(states + 1);
  for (uint32_t s = 0; s < states; ++s) add_state_at_l44(a);
  for (const auto &[from, label, to] : arcs) add_tr_at_l44_ordered(a, from, label, to);
  for (const auto &[s, type] : finals) a->state[s].type = type;
  return at_l44_to_fsobject(a);
}

// Classifier members built by hand: frozen rows, cell arrays, text
// blocks and string tables (the classifier frees them with itself).
inline static_dl2_tab *rows(const std::vector<std::vector<int32_t>> &r) {
  static_dl2_tab *t = init_semi_static_dl2_tab(static_cast<uint32_t>(r.size()) + 1);
  for (const auto &row : r) add_row_static_dl2_tab(t, row.data(), static_cast<uint32_t>(row.size()));
  freeze_static_dl2_tab(t);
  return t;
}

inline int32_t *cells(const std::vector<int32_t> &v) {
  auto *out = static_cast<int32_t *>(kx_alloc(sizeof(int32_t) * (v.size() + 1)));
  std::copy(v.begin(), v.end(), out);
  return out;
}

inline char *text_block(const std::string &s) {
  auto *out = static_cast<char *>(kx_alloc(s.size() + 1));
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = 0;
  return out;
}

inline static_d_strings *names(const std::vector<std::string> &n) {
  d_strings *d = init_d_strings(10);
  for (size_t i = 0; i < n.size(); ++i) set_at_d_strings(d, static_cast<uint32_t>(i), n[i].c_str());
  static_d_strings *s = d_strings_to_static_d_strings(static_cast<uint32_t>(n.size()), d);
  rm_d_strings(d, d->owner);
  return s;
}

}  // namespace oxle_test
