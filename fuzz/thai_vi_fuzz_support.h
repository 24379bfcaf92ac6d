// Small tokenizers of the Thai, unitok and Vietnamese fuzz targets, built in
// memory, and the mutation of a valid stream by the fuzzer's bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/d_strings.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "segment/c_mdic_graph.h"
#include "segment/thai_tkzo.h"
#include "segment/vietnamese_tkzo.h"
#include "foundation/hash_string.h"

namespace thai_vi_fuzz {

inline FSOBJECT *automaton(const std::vector<std::pair<std::vector<uint16_t>, int>> &words) {
  FSOBJECT *fso = new_graph_c_mdic();
  auto *aut = static_cast<AT_L44 *>(fso->fso_object);
  add_state_at_l44(aut);
  for (auto [w, type] : words) {
    w.push_back(0);
    add_ustr_at_l44(aut, 0, w.data(), type);
  }
  fso->nb_states = aut->nb_states;
  fso->nb_transitions = aut->nb_trans;
  fso->ref_count = 1;
  return fso;
}

// Words over U+0E01..U+0E05 with good and bad templates; " " and "." end
// sentences, ".-." too.
inline thai_utkzo *thai_tokenizer() {
  thai_utkzo *tk = init_thai_utkzo();
  tk->templates = init_d_strings(8);
  const char *templates[] = {"2/3", "1", "2", "2/2", "0/2", "1/1"};
  for (const char *t : templates) set_at_d_strings(tk->templates, static_cast<uint32_t>(tk->nb_templates++), t);
  tk->dictionary = automaton({{{0xE01, 0xE02, 0xE03, 0xE04, 0xE05}, 1},
                              {{0xE01}, 2},
                              {{0xE02, 0xE03}, 3},
                              {{0xE03, 0xE04, 0xE05}, 4},
                              {{0xE04, 0xE05}, 5},
                              {{0xE05, 0xE01}, 6},
                              {{'a'}, 9}});  // a template number past the table
  tk->splitter = init_thai_sent_utkzo();
  tk->splitter->fso = automaton({{{' '}, 5}, {{'.'}, 5}, {{'.', '-', '.'}, 5}});
  tk->validator = init_thai_validator();
  tk->validator->flags[1] = THAI_BEGINS | THAI_ENDS;
  tk->validator->flags[3] = THAI_BEGINS;
  tk->validator->flags[5] = THAI_ENDS;
  return tk;
}

inline std::vector<uint16_t> bytes_of(const char *s) {
  std::vector<uint16_t> out;
  for (; *s != 0; ++s) out.push_back(static_cast<unsigned char>(*s));
  return out;
}

// Entries over bytes with tags, joined tags and part descriptions, good
// and bad.
inline vietnamese_tkzo *vietnamese_tokenizer() {
  vietnamese_tkzo *tk = init_vietnamese_tkzo();
  const char *infos[] = {"N", "V", "N,V", "3/4|N/V", "2/2|N", "1-1|N/V", "3/4", "1/0|N/V"};
  for (const char *i : infos) {
    set_at_d_strings(tk->infos, static_cast<uint32_t>(tk->nb_infos), i);
    add_elt_hash_string(tk->info_index, i, static_cast<uint32_t>(tk->nb_infos));
    ++tk->nb_infos;
  }
  tk->dictionary = automaton({{bytes_of("ab"), 1},
                              {bytes_of("abc"), 2},
                              {bytes_of("bcde"), 3},
                              {bytes_of("abcdefg"), 4},
                              {bytes_of("xyzw"), 5},
                              {bytes_of("pq"), 6},
                              {bytes_of("rst"), 7},
                              {bytes_of("uv"), 8},
                              {bytes_of("xin ch\xC3\xA0o"), 1},
                              {bytes_of("k"), 40}});  // an info number past the table
  tk->ref_count = 1;
  return tk;
}

// The valid bytes changed by the fuzzer's: pairs (offset, value) XORed in,
// then the stream cut at a length the first two bytes choose.
inline std::string mutate(std::string valid, const uint8_t *data, size_t size) {
  if (size < 2 || valid.empty()) return valid;
  const size_t cut = (static_cast<size_t>(data[0]) << 8 | data[1]) % (valid.size() + 1);
  for (size_t k = 2; k + 2 < size; k += 3) {
    const size_t at = (static_cast<size_t>(data[k]) << 8 | data[k + 1]) % valid.size();
    valid[at] = static_cast<char>(valid[at] ^ data[k + 2]);
  }
  if (data[0] & 0x80) valid.resize(cut);
  return valid;
}

inline std::string stream_bytes(void (*write)(void *, FILE *), void *object) {
  FILE *f = std::tmpfile();
  if (f == nullptr) return "";
  write(object, f);
  std::string bytes(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
  std::fclose(f);
  return bytes;
}

inline FILE *stream_of(const std::string &bytes) {
  FILE *f = std::tmpfile();
  if (f == nullptr) return nullptr;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

}  // namespace thai_vi_fuzz
