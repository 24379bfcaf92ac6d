#include "lexorine/term_case.h"

#include <atomic>
#include <cstring>
#include <string>

#include "driver/engine_provider.h"
#include "driver/utf8_chars.h"
#include "encodings/unicode/case_mapping.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "host/host.h"
#include "host/national_routines.h"
#include "lexorine/lexorine_step.h"
#include "lexorine/parse_options.h"

namespace {

// The single-byte code pages have numbers below UTF-8's.
constexpr int32_t kByteEncodings = QUV_ENC_UTF8;

// The engine's simple lower-case mappings of the Basic Multilingual Plane
// (0: none), copied from its case mapping once; written on the step's
// thread before `unicodeReady`, only read after.
uint16_t g_lower[0x10000];
std::atomic<bool> unicodeReady{false};

// A single-byte code page's lower-case byte of every byte.
uint8_t g_byteLower[kByteEncodings][256];
std::atomic<bool> byteReady[kByteEncodings];

bool byteEncoding(int32_t encoding) { return encoding > 0 && encoding < kByteEncodings; }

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

void lowerAscii(char *s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (static_cast<unsigned>(c - 'A') < 26u) s[i] = static_cast<char>(c + ('a' - 'A'));
  }
}

void lowerUtf8(char *s, int32_t n) {
  auto *p = reinterpret_cast<unsigned char *>(s);
  for (int32_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      if (static_cast<unsigned>(c - 'A') < 26u) p[i] = static_cast<unsigned char>(c + ('a' - 'A'));
      ++i;
      continue;
    }
    uint32_t cp = 0;
    const int32_t length = kxUtf8Char(p + i, n - i, &cp);
    if (length == 0) {  // not UTF-8: the byte stays
      ++i;
      continue;
    }
    if (cp < 0x10000) {
      const uint32_t lower = g_lower[cp];
      if (lower != 0 && lower != cp && kxUtf8Length(lower) == length) kxPutUtf8(p + i, lower);
    }
    i += length;
  }
}

// Engine reports while the case mapping is read (on the step's thread):
// the first is kept for the step's message (the hook returns, so the
// reader gives null).
std::string g_report;
void keepReport(int32_t, const char *text) {
  if (g_report.empty() && text) g_report.assign(text, strnlen(text, 512));
}

// Reads the engine's case mapping into g_lower. Returns 0, the host's code
// of a failed look-up of the file, or 0x80000000 after stepFailure.
int32_t readCaseMapping(parseOptions *options) {
  int32_t rc = 0;
  char *path = KXloadFiles(nullptr, nullptr, KX_RES_CASEMAPPING, "KX_CASEMAPPING", &rc);
  if (!path) return rc != 0 ? rc : QUV_RC_FAILURE;
  const kx_hook savedError = pup_catch, savedMemory = imem_catch;
  g_report.clear();
  set_pcatch(keepReport);
  set_pmemcatch(keepReport);
  case_mapping *mapping = load_case_mapping(path);
  set_pcatch(savedError);
  set_pmemcatch(savedMemory);
  const bool read = mapping && mapping->lower;
  if (read) {
    for (uint32_t c = 0; c < 0x10000; ++c)
      g_lower[c] = static_cast<uint16_t>(get_at_dl_tab(mapping->lower, c) & 0xFFFF);
  } else {
    // Without its own words, the reader's report says why.
    std::string why = g_report.empty() ? std::string("not a case mapping") : g_report;
    while (!why.empty() && (why.back() == '\n' || why.back() == '.')) why.pop_back();
    stepFailure(options, "The case mapping %s of the term keys could not be read: %s.", path,
                why.c_str());
  }
  if (mapping) rm_case_mapping(mapping, mapping->owner);
  xmfree(path, std::strlen(path) + 1);
  return read ? 0 : QUV_RC_FAILURE;
}

// The lower-case byte of every byte of a single-byte code page, through the
// host's transcoders to UTF-8 and back: a byte whose character's lower-case
// form the code page cannot write stays as it is.
void makeByteTable(int32_t encoding, uint8_t *table) {
  for (int b = 0; b < 256; ++b)
    table[b] = static_cast<uint8_t>(static_cast<unsigned>(b - 'A') < 26u ? b + ('a' - 'A') : b);
  quv_nls *nls = nullptr;
  if (nls_load("tknls", -1, &nls) != 0 || !nls) return;
  quv_transcoder *in = nullptr, *out = nullptr;
  if (nls_transcoder_create(nls, encoding, QUV_ENC_UTF8, &in) == 0 &&
      nls_transcoder_create(nls, QUV_ENC_UTF8, encoding, &out) == 0) {
    for (int b = 1; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      unsigned char utf8[8];
      int32_t written = 0;
      if (nls_transcode(in, &byte, 1, utf8, sizeof utf8, &written) != 0 || written <= 0) continue;
      uint32_t cp = 0;
      if (kxUtf8Char(utf8, written, &cp) != written || cp >= 0x10000) continue;
      const uint32_t lower = g_lower[cp];
      if (lower == 0 || lower == cp) continue;
      unsigned char back[8];
      const int32_t length = kxPutUtf8(back, lower);
      char result[8];
      if (nls_transcode(out, back, length, result, sizeof result, &written) == 0 && written == 1)
        table[b] = static_cast<uint8_t>(result[0]);
    }
  }
  if (in) nls_transcoder_destroy(in);
  if (out) nls_transcoder_destroy(out);
  nls_unload(nls);
}

}  // namespace

int32_t readyTermCase(parseOptions *options) {
  if (!options) return QUV_RC_FAILURE;
  const int32_t encoding = options->sessionEncoding;
  // Every session needs the UTF-8 fold: the simple parser lowers the
  // engine's UTF-8 words with it, whatever the session's encoding.
  if (!unicodeReady.load(std::memory_order_acquire)) {
    if (int32_t rc = readCaseMapping(options); rc != 0) return rc;
    unicodeReady.store(true, std::memory_order_release);
  }
  if (byteEncoding(encoding) && !byteReady[encoding].load(std::memory_order_acquire)) {
    makeByteTable(encoding, g_byteLower[encoding]);
    byteReady[encoding].store(true, std::memory_order_release);
  }
  return 0;
}

void lowerTermText(int32_t encoding, char *s, int32_t n) {
  if (!s || n <= 0) return;
  if (encoding == QUV_ENC_UTF8 && unicodeReady.load(std::memory_order_acquire)) {
    lowerUtf8(s, n);
    return;
  }
  if (byteEncoding(encoding) && byteReady[encoding].load(std::memory_order_acquire)) {
    const uint8_t *table = g_byteLower[encoding];
    for (int32_t i = 0; i < n; ++i) s[i] = static_cast<char>(table[static_cast<unsigned char>(s[i])]);
    return;
  }
  if (!secondBytesReachAscii(encoding)) {
    // Done here, not by the host, so that terms are folded without a call
    // into the host (worker threads fold documents too).
    lowerAscii(s, n);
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
