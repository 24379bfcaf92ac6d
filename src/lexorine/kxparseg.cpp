#include "lexorine/kxparseg.h"

#include <cstring>

#include "host/host.h"

void quv_fill_grammar_header(const quv_grammar_image &image, unsigned char *header) {
  std::memcpy(header, image.header, QUV_GRAMMAR_HEADER_SIZE);
  for (int t = 0; t < QUV_GT_COUNT; ++t) {
    uint64_t a = reinterpret_cast<uintptr_t>(image.tables[t]);
    for (int i = 0; i < 8; ++i)
      header[QUV_GRAMMAR_ADDR_OFFSET + 8 * t + i] = static_cast<unsigned char>(a >> (8 * i));
  }
}

extern "C" void *kxparseg() {
  auto *header = static_cast<unsigned char *>(xmalloc(QUV_GRAMMAR_HEADER_SIZE, 0));
  if (!header) xexit(QUV_RC_NO_GRAMMAR_MEMORY, 0);
  quv_fill_grammar_header(lexorine_grammar_image, header);
  return header;
}
