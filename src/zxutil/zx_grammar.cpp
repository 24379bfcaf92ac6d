// The grammar table set of ZXUTIL and its name-screening hook.
#include <cctype>
#include <cstring>

#include "host/host.h"
#include "lexorine/kxparseg.h"
#include "zxutil/zx_statements.h"

extern "C" void *zxutilg() {
  auto *header = static_cast<unsigned char *>(xmalloc(QUV_GRAMMAR_HEADER_SIZE, 0));
  if (!header) xexit(QUV_RC_NO_GRAMMAR_MEMORY, 0);
  quv_fill_grammar_header(zxutil_grammar_image, header);
  return header;
}

namespace {

void setPart(quv_name_part &part, const char *text, size_t length, bool upper) {
  if (length > QUV_NAME_PART_LENGTH) length = QUV_NAME_PART_LENGTH;
  std::memset(part.text, ' ', sizeof part.text);
  for (size_t i = 0; i < length; ++i)
    part.text[i] = upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])))
                         : text[i];
  part.length = static_cast<uint16_t>(length);
}

}  // namespace

int32_t zscreen(quv_stmt_slot *slot, const char *token, int32_t length, int32_t kind) {
  if (!slot || !token || length < 0) return 1;
  if (!slot->names) {
    slot->names = static_cast<quv_name_record *>(xmalloc(sizeof(quv_name_record), QUV_ALLOC_ZERO));
    if (!slot->names) return 1;
    for (auto &p : slot->names->part) setPart(p, "", 0, false);
  }
  quv_name_record *r = slot->names;
  if (kind == 2 || kind == 3) {
    // Passwords are kept as written; they are never logged.
    setPart(r->part[kind == 2 ? ZX_NAME_READ : ZX_NAME_PROTECT], token,
            static_cast<size_t>(length), false);
    return 0;
  }
  if (kind != 1) return 1;
  const char *parts[5];
  size_t lengths[5];
  int n = 0;
  const char *start = token, *end = token + length;
  for (const char *p = token;; ++p) {
    if (p == end || *p == '.') {
      if (n == 4) {
        xpmlog(175, 1);
        return 1;
      }
      parts[n] = start;
      lengths[n] = static_cast<size_t>(p - start);
      if (lengths[n] > 8) {
        xpmlog(175, 2);
        return 1;
      }
      ++n;
      if (p == end) break;
      start = p + 1;
    }
  }
  if (n == 1) {
    setPart(r->part[ZX_NAME_CATALOG], parts[0], lengths[0], true);
    return 0;
  }
  for (int i = 0; i < n; ++i) setPart(r->part[i], parts[i], lengths[i], true);
  return 0;
}
