#include "quvhost/national.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <limits>
#include <vector>

#include "quvhost/code_point_classes.h"
#include "quvhost/session.h"

// A transcoder converts in two passes through iconv: the source into
// UTF-32, then UTF-32 into the target. Bytes that are not valid in the
// source fail in the first pass and characters the target lacks in the
// second; either way the conversion skips them, writes a substitute and
// goes on, which plain iconv (stopping at the first such byte, with the
// same error for both kinds) cannot do in one pass.

struct quv_nls {
  int32_t loaded = 1;
};

struct quv_transcoder {
  int32_t from = 0, to = 0;
  int32_t from_unit = 1;  // bytes skipped past an invalid input sequence
  iconv_t decode = reinterpret_cast<iconv_t>(-1);
  iconv_t encode = reinterpret_cast<iconv_t>(-1);
  std::string substitute;  // the target's form of U+FFFD, or of '?'
};

namespace quvhost {

namespace {

enum Kind { SINGLE, CP1252, ASCII, MULTI, UTF16, UTF32 };

struct Encoding {
  int32_t number;
  const char *canonical;
  const char *iconv_name;
  int32_t locale;
  Kind kind;
  std::vector<const char *> aliases;  // in the compared form (see fold)
};

const char *utf16_machine() {
  return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

const char *utf32_machine() {
  return std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
}

const std::vector<Encoding> &encodings() {
  static const std::vector<Encoding> table = {
      {QUV_ENC_LATIN1, "latin1", "ISO-8859-1", QUV_LOCALE_WESTERN, SINGLE,
       {"latin1", "iso88591", "isolatin1", "l1"}},
      {QUV_ENC_CP1252, "cp1252", "CP1252", QUV_LOCALE_WESTERN, CP1252,
       {"cp1252", "windows1252", "wlatin1", "ms1252"}},
      {QUV_ENC_LATIN9, "latin9", "ISO-8859-15", QUV_LOCALE_WESTERN, SINGLE,
       {"latin9", "iso885915"}},
      {QUV_ENC_ASCII, "us-ascii", "ASCII", QUV_LOCALE_WESTERN, ASCII, {"usascii", "ascii"}},
      {QUV_ENC_UTF8, "utf-8", "UTF-8", QUV_LOCALE_WESTERN, MULTI, {"utf8"}},
      {QUV_ENC_UTF16, "utf-16", utf16_machine(), QUV_LOCALE_WESTERN, UTF16, {"utf16", "ucs2"}},
      {QUV_ENC_UTF16LE, "utf-16le", "UTF-16LE", QUV_LOCALE_WESTERN, UTF16, {"utf16le"}},
      {QUV_ENC_UTF16BE, "utf-16be", "UTF-16BE", QUV_LOCALE_WESTERN, UTF16, {"utf16be"}},
      {QUV_ENC_UTF32, "utf-32", utf32_machine(), QUV_LOCALE_WESTERN, UTF32, {"utf32", "ucs4"}},
      {QUV_ENC_SHIFT_JIS, "shift-jis", "CP932", QUV_LOCALE_JAPANESE, MULTI,
       {"shiftjis", "sjis", "cp932", "ms932", "windows31j"}},
      {QUV_ENC_EUC_JP, "euc-jp", "EUC-JP", QUV_LOCALE_JAPANESE, MULTI, {"eucjp"}},
      {QUV_ENC_GB2312, "gb2312", "GB2312", QUV_LOCALE_CHINESE_SIMPLIFIED, MULTI,
       {"gb2312", "euccn"}},
      {QUV_ENC_GBK, "gbk", "GBK", QUV_LOCALE_CHINESE_SIMPLIFIED, MULTI, {"gbk", "cp936"}},
      {QUV_ENC_BIG5, "big5", "BIG5", QUV_LOCALE_CHINESE_TRADITIONAL, MULTI, {"big5", "cp950"}},
      {QUV_ENC_EUC_KR, "euc-kr", "CP949", QUV_LOCALE_KOREAN, MULTI,
       {"euckr", "cp949", "ksc5601"}},
  };
  return table;
}

// Names compare lower case, without '-', '_' and surrounding blanks.
std::string fold(const std::string &name) {
  std::string r;
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    r += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  return r;
}

const Encoding *by_number(int32_t n) {
  for (const Encoding &e : encodings())
    if (e.number == n) return &e;
  return nullptr;
}

NationalStore *store() {
  Session *s = current_session_or_null();
  return s ? s->national.get() : nullptr;
}

bool live_ext(quv_nls *n) {
  NationalStore *st = store();
  return n && st && st->exts_.count(n);
}

bool live_transcoder(quv_transcoder *t) {
  NationalStore *st = store();
  return t && st && st->transcoders_.count(t);
}

const Encoding *session_encoding_entry() {
  Session *s = current_session_or_null();
  return s ? by_number(encoding_number(s->encoding)) : nullptr;
}

// First pass: the source into UTF-32 (little-endian units).
int32_t decode_all(quv_transcoder *t, const char *in, size_t in_len,
                   std::vector<uint32_t> &units, bool &partial) {
  iconv(t->decode, nullptr, nullptr, nullptr, nullptr);
  units.assign(in_len + 8, 0);
  char *ip = const_cast<char *>(in);
  size_t il = in_len;
  size_t used = 0;  // bytes of units filled
  auto room = [&]() { return units.size() * 4 - used; };
  const uint32_t replacement = 0xFFFD;
  for (;;) {
    char *op = reinterpret_cast<char *>(units.data()) + used;
    size_t ol = room();
    size_t rc = iconv(t->decode, il ? &ip : nullptr, il ? &il : nullptr, &op, &ol);
    int err = errno;
    used = static_cast<size_t>(op - reinterpret_cast<char *>(units.data()));
    if (rc != static_cast<size_t>(-1)) {
      if (il == 0) break;
      continue;
    }
    if (err == E2BIG || room() < 4) {
      units.resize(units.size() * 2 + 16);
      continue;
    }
    if (err == EILSEQ || err == EINVAL) {
      // Not valid in the source, or cut off at its end: one substitute.
      partial = true;
      std::memcpy(reinterpret_cast<char *>(units.data()) + used, &replacement, 4);
      used += 4;
      size_t skip = err == EINVAL ? il : std::min<size_t>(il, static_cast<size_t>(t->from_unit));
      ip += skip;
      il -= skip;
      if (il == 0) break;
      continue;
    }
    return QUV_NLS_FAILED;
  }
  units.resize(used / 4);
  return 0;
}

// Second pass: UTF-32 into the target. With out null only counts. Answers
// the byte count; sets truncated when out runs full.
int32_t encode_all(quv_transcoder *t, const std::vector<uint32_t> &units, char *out,
                   size_t cap, size_t &written, bool &partial, bool &truncated) {
  iconv(t->encode, nullptr, nullptr, nullptr, nullptr);
  char *ip = const_cast<char *>(reinterpret_cast<const char *>(units.data()));
  size_t il = units.size() * 4;
  std::vector<char> scratch;
  if (!out) scratch.resize(65536);
  written = 0;
  char *op = out ? out : scratch.data();
  size_t ol = out ? cap : scratch.size();
  auto count_scratch = [&]() {
    if (!out) {
      written += static_cast<size_t>(op - scratch.data());
      op = scratch.data();
      ol = scratch.size();
    }
  };
  bool flushing = false;
  for (;;) {
    size_t rc = flushing ? iconv(t->encode, nullptr, nullptr, &op, &ol)
                         : iconv(t->encode, &ip, &il, &op, &ol);
    int err = errno;
    if (rc != static_cast<size_t>(-1)) {
      if (flushing) break;
      flushing = true;  // stateful targets end in their initial shift state
      continue;
    }
    if (err == E2BIG) {
      if (out) {
        truncated = true;
        break;
      }
      count_scratch();
      continue;
    }
    if (err == EILSEQ && !flushing) {
      partial = true;
      if (ol < t->substitute.size()) {
        if (out) {
          truncated = true;
          break;
        }
        count_scratch();
      }
      std::memcpy(op, t->substitute.data(), t->substitute.size());
      op += t->substitute.size();
      ol -= t->substitute.size();
      ip += 4;
      il -= 4;
      continue;
    }
    return QUV_NLS_FAILED;
  }
  if (out) written = static_cast<size_t>(op - out);
  else count_scratch();
  return 0;
}

int32_t convert(quv_transcoder *t, const void *in, int32_t in_len, char *out, int32_t out_size,
                int32_t *out_len) {
  *out_len = 0;
  if (in_len < 0 || (in_len > 0 && !in) || (out && out_size < 0)) return QUV_NLS_BAD_ARGUMENT;
  bool partial = false, truncated = false;
  std::vector<uint32_t> units;
  if (int32_t rc = decode_all(t, static_cast<const char *>(in), static_cast<size_t>(in_len),
                              units, partial))
    return rc;
  size_t written = 0;
  if (int32_t rc = encode_all(t, units, out, out ? static_cast<size_t>(out_size) : 0, written,
                              partial, truncated))
    return rc;
  if (written > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return QUV_NLS_FAILED;
  *out_len = static_cast<int32_t>(written);
  if (truncated) return QUV_NLS_TRUNCATED;
  return partial ? QUV_NLS_PARTIAL : 0;
}

// ---- Routines ------------------------------------------------------------------

int32_t n_load(const char *name, int32_t name_len, quv_nls **out) {
  if (out) *out = nullptr;
  NationalStore *st = store();
  if (!st || !name || !out) return QUV_NLS_BAD_ARGUMENT;
  std::string n(name, name_len < 0 ? std::strlen(name) : strnlen(name, static_cast<size_t>(name_len)));
  if (fold(n) != "tknls") return QUV_NLS_NO_EXTENSION;
  auto *e = new quv_nls;
  st->exts_.insert(e);
  *out = e;
  return 0;
}

int32_t n_unload(quv_nls *nls) {
  NationalStore *st = store();
  if (!st || !st->exts_.erase(nls)) return QUV_NLS_BAD_ARGUMENT;
  delete nls;
  return 0;
}

int32_t n_encoding_number(quv_nls *nls, const char *name, int32_t name_len, int32_t *number) {
  if (number) *number = 0;
  if (!live_ext(nls) || !name || !number) return QUV_NLS_BAD_ARGUMENT;
  std::string n(name, name_len < 0 ? std::strlen(name) : strnlen(name, static_cast<size_t>(name_len)));
  *number = encoding_number(n);
  return *number ? 0 : QUV_NLS_UNKNOWN_ENCODING;
}

int32_t n_encoding_number_wide(quv_nls *nls, const uint32_t *name, int32_t count,
                               int32_t *number) {
  if (number) *number = 0;
  if (!live_ext(nls) || !name || !number || count < 0) return QUV_NLS_BAD_ARGUMENT;
  std::string n;
  for (int32_t i = 0; i < count && name[i] != 0; ++i) {
    if (name[i] > 0x7F) return QUV_NLS_UNKNOWN_ENCODING;
    n += static_cast<char>(name[i]);
  }
  *number = encoding_number(n);
  return *number ? 0 : QUV_NLS_UNKNOWN_ENCODING;
}

int32_t n_encoding_name(quv_nls *nls, int32_t number, char *buf, int32_t size, int32_t *length) {
  if (buf && size > 0) buf[0] = 0;
  if (length) *length = 0;
  if (!live_ext(nls)) return QUV_NLS_BAD_ARGUMENT;
  std::string n = encoding_canonical_name(number);
  if (n.empty()) return QUV_NLS_UNKNOWN_ENCODING;
  if (buf && size > 0) {
    size_t k = std::min(n.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, n.data(), k);
    buf[k] = 0;
  }
  if (length) *length = static_cast<int32_t>(n.size());
  return 0;
}

int32_t n_session_encoding(quv_nls *nls, int32_t *number) {
  if (number) *number = 0;
  if (!live_ext(nls) || !number) return QUV_NLS_BAD_ARGUMENT;
  const Encoding *e = session_encoding_entry();
  if (!e) return QUV_NLS_UNKNOWN_ENCODING;
  *number = e->number;
  return 0;
}

int32_t n_session_locale(quv_nls *nls, int32_t *code, char *enc4) {
  if (code) *code = 0;
  if (enc4) enc4[0] = 0;
  if (!live_ext(nls) || !code) return QUV_NLS_BAD_ARGUMENT;
  Session &s = current_session();
  if (enc4) {
    std::string p = locale_prefix(s.encoding);
    std::memcpy(enc4, p.c_str(), p.size() + 1);
  }
  const Encoding *e = session_encoding_entry();
  if (!e) return QUV_NLS_UNKNOWN_ENCODING;
  *code = e->locale;
  return 0;
}

int32_t n_printable(quv_nls *nls, int32_t byte) {
  if (!live_ext(nls) || byte < 0 || byte > 255) return 0;
  if (byte >= 0x20 && byte < 0x7F) return 1;
  if (byte < 0x80) return 0;
  const Encoding *e = session_encoding_entry();
  switch (e ? e->kind : ASCII) {
    case SINGLE: return byte >= 0xA0;
    case CP1252:
      return byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D;
    case ASCII: return 0;
    default: return 1;  // a byte of a multi-byte character
  }
}

int32_t n_transcoder_create(quv_nls *nls, int32_t from, int32_t to, quv_transcoder **out) {
  if (out) *out = nullptr;
  if (!live_ext(nls) || !out) return QUV_NLS_BAD_ARGUMENT;
  const Encoding *f = by_number(from), *t = by_number(to);
  if (!f || !t) return QUV_NLS_UNKNOWN_ENCODING;
  auto tc = std::make_unique<quv_transcoder>();
  tc->from = from;
  tc->to = to;
  tc->from_unit = f->kind == UTF16 ? 2 : f->kind == UTF32 ? 4 : 1;
  tc->decode = iconv_open("UTF-32LE", f->iconv_name);
  if (tc->decode == reinterpret_cast<iconv_t>(-1)) return QUV_NLS_NO_TRANSCODER;
  tc->encode = iconv_open(t->iconv_name, "UTF-32LE");
  if (tc->encode == reinterpret_cast<iconv_t>(-1)) {
    iconv_close(tc->decode);
    return QUV_NLS_NO_TRANSCODER;
  }
  // The substitute: U+FFFD where the target has it, else '?'.
  for (uint32_t u : {0xFFFDu, 0x3Fu}) {
    char buf[16];
    char *ip = reinterpret_cast<char *>(&u), *op = buf;
    size_t il = 4, ol = sizeof buf;
    iconv(tc->encode, nullptr, nullptr, nullptr, nullptr);
    if (iconv(tc->encode, &ip, &il, &op, &ol) != static_cast<size_t>(-1) &&
        iconv(tc->encode, nullptr, nullptr, &op, &ol) != static_cast<size_t>(-1)) {
      tc->substitute.assign(buf, static_cast<size_t>(op - buf));
      break;
    }
  }
  store()->transcoders_.insert(tc.get());
  *out = tc.release();
  return 0;
}

void close_transcoder(quv_transcoder *t) {
  iconv_close(t->decode);
  iconv_close(t->encode);
  delete t;
}

int32_t n_transcoder_destroy(quv_transcoder *t) {
  NationalStore *st = store();
  if (!st || !t || !st->transcoders_.erase(t)) return QUV_NLS_BAD_ARGUMENT;
  close_transcoder(t);
  return 0;
}

int32_t n_transcoder_identity(quv_transcoder *t) {
  return live_transcoder(t) && t->from == t->to ? 1 : 0;
}

int32_t n_transcode_size(quv_transcoder *t, const void *in, int32_t in_len, int32_t *out_len) {
  if (out_len) *out_len = 0;
  if (!live_transcoder(t) || !out_len) return QUV_NLS_BAD_ARGUMENT;
  if (t->from == t->to) {
    if (in_len < 0) return QUV_NLS_BAD_ARGUMENT;
    *out_len = in_len;
    return 0;
  }
  return convert(t, in, in_len, nullptr, 0, out_len);
}

int32_t n_transcode(quv_transcoder *t, const void *in, int32_t in_len, void *out,
                    int32_t out_size, int32_t *out_len) {
  if (out_len) *out_len = 0;
  if (!live_transcoder(t) || !out_len || (!out && out_size > 0)) return QUV_NLS_BAD_ARGUMENT;
  if (t->from == t->to && in_len >= 0 && in_len <= out_size) {
    if (in_len > 0) std::memcpy(out, in, static_cast<size_t>(in_len));
    *out_len = in_len;
    return 0;
  }
  // Also the same encoding when it does not fit: the cut must fall on a
  // character boundary, which the conversion knows.
  char dummy = 0;
  return convert(t, in, in_len, out ? static_cast<char *>(out) : &dummy, out ? out_size : 0,
                 out_len);
}

int32_t n_unicode_transcoder_create(quv_nls *nls, int32_t from, int32_t request,
                                    quv_transcoder **out) {
  if (out) *out = nullptr;
  if (request != QUV_UNI_TO_CODE_POINTS) return QUV_NLS_BAD_ARGUMENT;
  return n_transcoder_create(nls, from, QUV_ENC_UTF32, out);
}

int32_t n_code_point_class(quv_nls *nls, uint32_t code_point, int32_t *bit) {
  if (bit) *bit = 0;
  if (!live_ext(nls) || !bit) return QUV_NLS_BAD_ARGUMENT;
  *bit = code_point_class(code_point);
  return *bit ? 0 : QUV_NLS_UNASSIGNED;
}

}  // namespace

int32_t encoding_number(const std::string &name) {
  std::string f = fold(name);
  if (f.empty()) return 0;
  for (const Encoding &e : encodings())
    for (const char *a : e.aliases)
      if (f == a) return e.number;
  return 0;
}

std::string encoding_canonical_name(int32_t number) {
  const Encoding *e = by_number(number);
  return e ? e->canonical : "";
}

int32_t encoding_locale(int32_t number) {
  const Encoding *e = by_number(number);
  return e ? e->locale : 0;
}

std::string locale_prefix(const std::string &name) { return fold(name).substr(0, 4); }

NationalStore::~NationalStore() {
  for (quv_transcoder *t : transcoders_) close_transcoder(t);
  for (quv_nls *n : exts_) delete n;
}

quv_national_routines *NationalStore::routines() {
  static quv_national_routines r = [] {
    quv_national_routines x{};
    x.size = sizeof x;
    x.load = n_load;
    x.unload = n_unload;
    x.encoding_number = n_encoding_number;
    x.encoding_number_wide = n_encoding_number_wide;
    x.encoding_name = n_encoding_name;
    x.session_encoding = n_session_encoding;
    x.session_locale = n_session_locale;
    x.printable = n_printable;
    x.transcoder_create = n_transcoder_create;
    x.transcoder_destroy = n_transcoder_destroy;
    x.transcoder_identity = n_transcoder_identity;
    x.transcode_size = n_transcode_size;
    x.transcode = n_transcode;
    x.unicode_transcoder_create = n_unicode_transcoder_create;
    x.code_point_class = n_code_point_class;
    return x;
  }();
  return &r;
}

}  // namespace quvhost
