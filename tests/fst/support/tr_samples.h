// Byte transducers shared by the compact transducer suites.
#pragma once

#include <sstream>
#include <string>

#include "fst/layouts/tr_l143.h"
#include "fst/props.h"

namespace fst_test {

// A TR_L143 of the transitions ("0a:x1 0b:y1": from, input:output, to; '~'
// stands for the input or output byte 254, '^' for 255) with the listed
// states terminal (type 5).
inline TR_L143 *tr_l143_of(const std::string &spec, std::initializer_list<uint32_t> finals = {}) {
  TR_L143 *tr = init_tr_l143(10);
  auto byte = [](char c) -> uint32_t {
    return c == '~' ? 254u : c == '^' ? 255u : static_cast<unsigned char>(c);
  };
  auto need = [tr](uint32_t s) {
    while (tr->nb_states <= s) add_state_tr_l143(tr);
  };
  need(0);
  std::istringstream in(spec);
  std::string t;
  while (in >> t) {
    size_t colon = t.find(':');
    uint32_t from = std::stoul(t.substr(0, colon - 1));
    uint32_t to = std::stoul(t.substr(colon + 2));
    need(from > to ? from : to);
    add_tr_trl143_ordered(tr, from, byte(t[colon - 1]), byte(t[colon + 1]), to);
  }
  for (uint32_t s : finals) {
    need(s);
    tr->state[s].type = TR_L143_FINAL;
  }
  return tr;
}

// One terminal state reading every byte but 0, "\n", "\r", 254 and 255 and
// writing it back, a to z upper-cased.
inline TR_L143 *upcase_tr_l143() {
  TR_L143 *tr = init_tr_l143(1);
  add_state_tr_l143(tr);
  tr->state[0].type = TR_L143_FINAL;
  for (uint32_t c = 1; c < 254; ++c) {
    if (c == '\n' || c == '\r') continue;
    add_tr_trl143_ordered(tr, 0, c, c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c, 0);
  }
  return tr;
}

}  // namespace fst_test
