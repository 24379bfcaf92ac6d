// The Vietnamese tokenizer: arbitrary UTF-8 text through its walk (with and
// without its memo of pieces, which must agree) and the Unicode adapter, or
// a valid stream changed by the fuzzer's bytes through the byte tokenizer's
// read slot and the Unicode tokenizer loader.
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/binio.h"
#include "foundation/checksum.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_ustring.h"
#include "foundation/utoken.h"
#include "fst_fuzz_support.h"
#include "fuzz_scratch.h"
#include "segment/u_tokenizer_loader.h"
#include "segment/vietnamese_tkzo.h"
#include "thai_vi_fuzz_support.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

void walk(tokenizer_o *tk, const char *text) {
  token *t = tk->getToken(tk);
  const size_t n = std::char_traits<char>::length(text);
  for (token *x = tk->first_token(tk, t, text); x != nullptr; x = tk->next_token(tk, t, text))
    if (x->start < 0 || x->end < x->start || static_cast<size_t>(x->end) >= n) __builtin_trap();
  tk->rmToken(tk, t, 0);
}

// The words of a text, the walk checked as above.
std::vector<std::tuple<int32_t, int32_t, int32_t, std::string>> words(tokenizer_o *tk, const char *text) {
  std::vector<std::tuple<int32_t, int32_t, int32_t, std::string>> out;
  token *t = tk->getToken(tk);
  const size_t n = std::char_traits<char>::length(text);
  for (token *x = tk->first_token(tk, t, text); x != nullptr; x = tk->next_token(tk, t, text)) {
    if (x->start < 0 || x->end < x->start || static_cast<size_t>(x->end) >= n) __builtin_trap();
    out.emplace_back(x->start, x->end, x->type, x->word->buffer);
  }
  tk->rmToken(tk, t, 0);
  return out;
}

void walk_units(u_tokenizer_o *tk, const uint16_t *text) {
  utoken *token = get_token_u_tokenizer_o(tk);
  for (utoken *t = first_token_u_tokenizer_o(tk, token, text); t != nullptr;
       t = next_token_u_tokenizer_o(tk, token, text)) {
  }
  rm_token_u_tokenizer_o(tk, token, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  static tokenizer_o *tk = [] {
    vietnamese_tkzo *rec = thai_vi_fuzz::vietnamese_tokenizer();
    set_bounds_vietnamese_tkzo(rec);  // the memo of pieces on
    return vietnamese_tkzo_to_tokenizer_o(rec);
  }();
  static u_tokenizer_o *u_tk = vietnamese_tkzo_to_u_tokenizer_o(tk);
  if (size == 0) return 0;
  const int mode = data[0] % 4;
  ++data;
  --size;
  if (mode == 0) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, text.find('\0'));
    // The pieces' words, remembered and met again, are those of the chunks
    // walked whole.
    auto *rec = static_cast<vietnamese_tkzo *>(tk->impl);
    const auto remembered = words(tk, text.c_str());
    if (words(tk, text.c_str()) != remembered) __builtin_trap();
    const uint64_t memo = rec->memo_serial;
    rec->memo_serial = 0;
    const auto whole = words(tk, text.c_str());
    rec->memo_serial = memo;
    if (whole != remembered) __builtin_trap();
    return 0;
  }
  if (mode == 1) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, text.find('\0'));
    d_ustring *units = init_d_ustring(static_cast<uint32_t>(text.size()) + 1);
    utf8_to_ucs2_d_ustring(units, text.c_str());
    walk_units(u_tk, units->units);
    free_d_ustring(units);
    return 0;
  }
  // The Unicode tokenizer file: the loader's kind, then the write slot.
  static const std::string valid = thai_vi_fuzz::stream_bytes(
      [](void *t, FILE *f) {
        kx_write_int32_t(f, VIETNAMESE_UTKZO_KIND);
        static_cast<u_tokenizer_o *>(t)->write(static_cast<u_tokenizer_o *>(t), f);
      },
      u_tk);
  const std::string bytes = mode == 2 ? thai_vi_fuzz::mutate(valid, data, size)
                                      : std::string(reinterpret_cast<const char *>(data), size);
  if (mode == 3) {
    FILE *f = thai_vi_fuzz::stream_of(bytes);
    if (f == nullptr) return 0;
    tokenizer_o *back = init_tokenizer_o_vietnamese_tkzo();
    if (back->read(back, f) != nullptr) {
      walk(back, "ab abcdefg xin ch\xC3\xA0o.");
      rm_tokenizer_o(back, 0);
    } else {
      free_tokenizer_o_record(back);
    }
    std::fclose(f);
    return 0;
  }
  set_checksum(0);
  if (fuzz_scratch::write(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size())) {
    if (u_tokenizer_o *back = load_u_tokenizer_o(fuzz_scratch::path().c_str())) {
      static const uint16_t text[] = {'a', 'b', 'c', ' ', 0xE0, 'k', '.', ' ', 'x', 0};
      walk_units(back, text);
      rm_u_tokenizer_o(back, 0);
    }
    fuzz_scratch::remove();
  }
  set_checksum(1);
  return 0;
}
