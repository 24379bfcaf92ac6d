#include "encodings/unicode/alphabet_from_unicode.h"

#include <string>
#include <vector>

#include "encodings/unicode/sparse_tables.h"
#include "encodings/unicode/unicode_db.h"
#include "foundation/d_string.h"

namespace {

constexpr int32_t kNone = 100000000;

// The first unit of the full canonical decomposition of c.
uint32_t base_letter(uint32_t c, const unicode_db *db) {
  // Decompositions nest a few levels at most; the bound only guards a
  // damaged database against a loop.
  for (int depth = 0; depth < 16; ++depth) {
    const int32_t at = get_at_lltab(c, db->decomposition);
    if (at == 0 || at == kNone || static_cast<uint32_t>(at) >= db->pool_length) break;
    c = db->pool[at];
  }
  return c;
}

// Bytes that would break a line of the block are never letters of it.
bool usable(int b) { return b != '\n' && b != '\r' && b != ' '; }

}  // namespace

int32_t alphabet_block_unicode_db(d_string *out, const uint16_t *codes, const unicode_db *db) {
  std::vector<int> byte_of(65536, -1);
  for (int b = 255; b >= 1; --b)
    if (codes[b] != 0 && usable(b)) byte_of[codes[b]] = b;
  auto in_page = [&](uint32_t c) { return c != 0 && byte_of[c & 0xFFFF] >= 0; };
  std::string block;
  int32_t lines = 0;
  for (int U = 1; U < 256; ++U) {
    const uint32_t u = codes[U];
    if (u == 0 || !usable(U) || !uni_isupper(u, db) || base_letter(u, db) != u) continue;
    const uint32_t lower = uni_tolower_char(u, db);
    std::string line(1, static_cast<char>(U));
    if (in_page(lower)) {
      line += static_cast<char>(byte_of[lower]);
      for (int l = 1; l < 256; ++l) {
        const uint32_t up = uni_toupper_char(codes[l], db);
        if (codes[l] != 0 && usable(l) && codes[l] != lower && up != 0 && base_letter(up, db) == u)
          line += static_cast<char>(l);
      }
    }
    std::string pairs;
    for (int E = 1; E < 256; ++E) {
      const uint32_t e = codes[E];
      if (e == 0 || !usable(E) || e == u || !uni_isupper(e, db) || base_letter(e, db) != u) continue;
      const uint32_t e_lower = uni_tolower_char(e, db);
      if (!in_page(e_lower)) continue;
      pairs += static_cast<char>(E);
      pairs += static_cast<char>(byte_of[e_lower]);
    }
    if (!pairs.empty()) line += " " + pairs;
    block += line + "\n";
    ++lines;
  }
  block += "\n";
  strcpy_d_string(out, block.c_str());
  return lines;
}
