#include "segment/universal_tokenizer.h"

#include "encodings/lexicons/clmatcher.h"
#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "segment/chinese_tkzo.h"
#include "segment/segment_common.h"
#include "tokenize/tokenizer_kinds.h"
#include "tokenize/tokenizer_o.h"

namespace {

const universal_tokenizer_kind kKinds[] = {
    {CLMATCHER_TYPE, init_tokenizer_o_clmatcher_tkize},
    {CHINESE_TKZO_KIND, init_tokenizer_o_chinese},
    {UNITOK_KIND, init_tokenizer_o_unitok},
    {VIETNAMESE_TKZO_KIND, init_tokenizer_o_vietnamese_tkzo},
};

tokenizer_o *(*constructor(int32_t kind))() {
  if (const tkz_kind_entry *entry = tkz_find_kind(kind)) return entry->init_empty;
  for (const universal_tokenizer_kind &row : kKinds)
    if (row.kind == kind) return row.make;
  return nullptr;
}

}  // namespace

const universal_tokenizer_kind *universal_tokenizer_kinds(uint32_t *count) {
  if (count != nullptr) *count = sizeof kKinds / sizeof kKinds[0];
  return kKinds;
}

tokenizer_o *universal_read_tokenizer_o(FILE *stream) {
  const int32_t kind = stream != nullptr && kx_stream_bytes_left(stream) >= 4 ? kx_read_int32_t(stream) : 0;
  tokenizer_o *(*make)() = constructor(kind);
  if (make == nullptr) {
    tkz_located_error(__FILE__, __LINE__, "read_tokenizer_o", "Unknown tokenizer type.\n");
    return nullptr;
  }
  tokenizer_o *tk = make();
  if (tk == nullptr) return nullptr;
  if (tk->read == nullptr || tk->read(tk, stream) == nullptr) {
    free_tokenizer_o_record(tk);
    return nullptr;
  }
  return tk;
}

tokenizer_o *universal_load_tokenizer_o(const char *path) {
  FILE *stream = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (stream == nullptr) {
    report_path("I can't open %s.", path);
    return nullptr;
  }
  int32_t family = 0;
  tokenizer_o *tk = nullptr;
  if (kx_stream_bytes_left(stream) < 8 || read_file_type(stream, &family) != TKZ_FILE_TYPE)
    report_path("Unknown file type in %s.", path);
  else
    tk = universal_read_tokenizer_o(stream);
  p_fclose(stream);
  return tk;
}
