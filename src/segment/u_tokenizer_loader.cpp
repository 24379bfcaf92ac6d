#include "segment/u_tokenizer_loader.h"

#include "foundation/binio.h"
#include "foundation/checksum.h"
#include "foundation/file_cookies.h"
#include "foundation/utoken.h"
#include "segment/c_mdic.h"
#include "segment/cmdic_tokenizer.h"
#include "segment/cutf8.h"
#include "segment/j_mdic.h"
#include "segment/jp_sp_tokenizer.h"
#include "segment/jp_tokenizer.h"
#include "segment/segment_common.h"
#include "segment/spcmdic_tokenizer.h"
#include "segment/spkmdic_tokenizer.h"
#include "segment/thai_tkzo.h"
#include "segment/vietnamese_tkzo.h"

namespace {

const u_tokenizer_file_kind kKinds[] = {
    {SPKMDIC_FILE_KIND, init_u_tokenizer_o_spkmdic_tokenizer, nullptr},
    {CMDIC_FILE_TYPE, init_u_tokenizer_o_cmdic_tokenizer, read_c_mdic_u_tokenizer_o},
    {SPCMDIC_FILE_KIND, init_u_tokenizer_o_spcmdic_tokenizer, nullptr},
    {JMDIC_FILE_TYPE, init_u_tokenizer_o_jmdic_tokenizer, readO_jmdic_tokenizer},
    {SPJMDIC_FILE_KIND, init_u_tokenizer_o_spjmdic_tokenizer, nullptr},
    {CUTF8_KIND, init_u_tokenizer_o_chinese_utf8_dictionary, nullptr},
    {THAI_UTKZO_KIND, init_u_tokenizer_o_thai, nullptr},
    {VIETNAMESE_UTKZO_KIND, init_u_tokenizer_o_vietnamese_tkzo, nullptr},
};

FILE *open_at_kind(const char *path) {
  if (kx_do_checksum) {
    int32_t sum = kx_checksum_filename(path);
    if (sum == KX_CHECKSUM_BAD) report_path("%s: corrupted file\n", path);
    FILE *stream = fopen(path, "rb");
    if (stream != nullptr && sum == KX_CHECKSUM_OK) {
      kx_read_int32_t(stream);
      kx_read_int32_t(stream);
    }
    return stream;
  }
  FILE *stream = fopen(path, "rb");
  if (stream == nullptr) return nullptr;
  if (kx_stream_bytes_left(stream) >= 8 && kx_read_int32_t(stream) == KX_CHECKSUM_MAGIC) {
    kx_read_int32_t(stream);
    return stream;
  }
  rewind(stream);
  return stream;
}

}  // namespace

const u_tokenizer_file_kind *u_tokenizer_file_kinds(uint32_t *count) {
  if (count != nullptr) *count = sizeof kKinds / sizeof kKinds[0];
  return kKinds;
}

u_tokenizer_o *load_u_tokenizer_o(const char *path) {
  FILE *stream = path != nullptr ? open_at_kind(path) : nullptr;
  if (stream == nullptr) {
    report_path("%s: cannot open file\n", path);
    return nullptr;
  }
  const u_tokenizer_file_kind *row = nullptr;
  if (kx_stream_bytes_left(stream) >= 4) {
    int32_t kind = kx_read_int32_t(stream);
    for (const u_tokenizer_file_kind &k : kKinds)
      if (k.file_kind == kind) row = &k;
  }
  u_tokenizer_o *tk = nullptr;
  if (row == nullptr) {
    report_path("%s: incorrect file type\n", path);
  } else {
    tk = row->make();
    int ok = tk != nullptr ? (row->read_body != nullptr ? row->read_body(tk, stream) : tk->read(tk, stream)) : 0;
    if (!ok && tk != nullptr) {
      rm_u_tokenizer_o(tk, tk->owner);
      tk = nullptr;
    }
  }
  p_fclose(stream);
  return tk;
}
