#include "lexorine/term_case.h"

#include "host/host.h"
#include "host/national_routines.h"

namespace {

// Whether the byte starts a two-byte character of the encoding; never for
// encodings whose multi-byte characters hold no ASCII byte.
bool leadByte(int32_t encoding, unsigned char c) {
  switch (encoding) {
    case QUV_ENC_SHIFT_JIS:
      return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case QUV_ENC_GBK:
    case QUV_ENC_BIG5:
    case QUV_ENC_EUC_KR:
      return c >= 0x81 && c <= 0xFE;
    default:
      return false;
  }
}

bool secondBytesReachAscii(int32_t encoding) {
  return encoding == QUV_ENC_SHIFT_JIS || encoding == QUV_ENC_GBK || encoding == QUV_ENC_BIG5 ||
         encoding == QUV_ENC_EUC_KR;
}

}  // namespace

void lowerTermText(int32_t encoding, char *s, int32_t n) {
  if (!s || n <= 0) return;
  if (!secondBytesReachAscii(encoding)) {
    // ASCII capitals only, as the host's lower-casing does; done here so
    // that terms are folded without a call into the host (worker threads
    // fold documents too).
    for (int32_t i = 0; i < n; ++i) {
      auto c = static_cast<unsigned char>(s[i]);
      if (static_cast<unsigned>(c - 'A') < 26u) s[i] = static_cast<char>(c + ('a' - 'A'));
    }
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (leadByte(encoding, c))
      ++i;  // the second byte stays as it is
    else if (c >= 'A' && c <= 'Z')
      s[i] = static_cast<char>(c + ('a' - 'A'));
  }
}

int32_t sessionEncodingNumber() {
  quv_nls *nls = nullptr;
  if (nls_load("tknls", -1, &nls) != 0 || !nls) return 0;
  int32_t number = 0;
  if (nls_session_encoding(nls, &number) != 0) number = 0;
  nls_unload(nls);
  return number;
}
