// A small host for the dictionary-parser tests: numbered messages are
// recorded, pool memory is counted, files are plain files, and the national
// extension converts between UTF-8 (the session) and UTF-16. Allocation,
// the session encoding and the step's exit routines are under the test's
// control.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "host/extfile_routines.h"
#include "host/host.h"
#include "host/national_routines.h"

namespace segtest {

struct Message {
  int32_t set, number;
};

struct FakeFile {
  std::string path;
  FILE *fp = nullptr;
};

class SegHost {
 public:
  SegHost() {
    current() = this;
    t_.size = sizeof t_;
    t_.version = QUV_HOST_TABLE_VERSION;
    t_.vpmlog = [](int32_t set, int32_t number, va_list) -> int32_t {
      current()->messages.push_back({set, number});
      return 0;
    };
    t_.vpslog = [](const char *format, va_list ap) -> int32_t {
      char buf[1024];
      std::vsnprintf(buf, sizeof buf, format, ap);
      current()->lines.emplace_back(buf);
      return 0;
    };
    t_.rclog = [](int32_t code) { current()->codes.push_back(code); };
    t_.step_alloc = [](size_t size, int32_t flags) -> void * {
      SegHost *h = current();
      if (h->failAllocAfter == 0) return nullptr;
      if (h->failAllocAfter > 0) --h->failAllocAfter;
      void *b = (flags & QUV_ALLOC_ZERO) ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
      h->live[b] = size;
      return b;
    };
    t_.step_free = [](void *p, size_t) {
      if (p && current()->live.erase(p)) std::free(p);
    };
    t_.env_get = [](const char *name, char *buf, int32_t size) -> int32_t {
      auto it = current()->env.find(name);
      if (it == current()->env.end()) return -1;
      std::snprintf(buf, static_cast<size_t>(size), "%s", it->second.c_str());
      return static_cast<int32_t>(it->second.size());
    };
    t_.char_classes = []() -> const uint8_t * { return current()->classes; };
    t_.lower_map = []() -> const uint8_t * { return current()->lower; };
    t_.str_len = [](const char *s) -> int32_t { return static_cast<int32_t>(std::strlen(s)); };
    t_.str_lower = [](char *s, int32_t n) {
      for (int32_t i = 0; i < n; ++i)
        if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] + 32);
    };
    t_.str_strip = [](const char *s, int32_t n) -> int32_t {
      while (n > 0 && s[n - 1] == ' ') --n;
      return n;
    };
    t_.exit_register = [](quv_exit_routine r) -> int32_t {
      if (!current()->stepRunning) return QUV_RC_FAILURE;
      current()->exitRoutines.push_back(r);
      return 0;
    };
    for (int c = 0; c < 256; ++c) {
      classes[c] = 0;
      lower[c] = static_cast<uint8_t>(c);
      if (c >= 'A' && c <= 'Z') classes[c] = QUV_CC_UPPER, lower[c] = static_cast<uint8_t>(c + 32);
      if (c >= 'a' && c <= 'z') classes[c] = QUV_CC_LOWER;
      if (c >= '0' && c <= '9') classes[c] = QUV_CC_DIGIT;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') classes[c] = QUV_CC_BLANK;
      if (c > 32 && c < 127 && !classes[c]) classes[c] = QUV_CC_PUNCT;
    }
    setupFiles();
    setupNational();
    t_.extfiles = &x_;
    t_.national = &n_;
    anchor_ = {QUV_ANCHOR_MAGIC, 1, &t_, nullptr, nullptr};
    quv_host_attach(&anchor_, &anchor_);
  }
  ~SegHost() {
    quv_host_attach(nullptr, nullptr);
    for (auto &[p, size] : live) std::free(p);
    current() = nullptr;
  }
  SegHost(const SegHost &) = delete;
  SegHost &operator=(const SegHost &) = delete;

  bool logged(int32_t number) const {
    for (const Message &m : messages)
      if (m.set == 842 && m.number == number) return true;
    return false;
  }
  // Runs the exit routines the step registered, as the host does at its end.
  void endStep() {
    auto routines = exitRoutines;
    exitRoutines.clear();
    for (auto r : routines) r();
  }

  std::vector<Message> messages;
  std::vector<std::string> lines;
  std::vector<int32_t> codes;
  std::map<void *, size_t> live;
  std::map<std::string, std::string> env;
  std::vector<quv_exit_routine> exitRoutines;
  bool stepRunning = false;
  int failAllocAfter = -1;  // -1: never
  int32_t sessionEncoding = QUV_ENC_UTF8;
  int opens = 0;            // successful opens for input
  int32_t localeCode = 1;
  std::string localeEncoding = "utf-";
  int32_t termConversionCode = 0;  // answer of conversions back from UTF-16
  uint8_t classes[256];
  uint8_t lower[256];
  quv_host_table t_{};

 private:
  static SegHost *&current() {
    static SegHost *h = nullptr;
    return h;
  }

  void setupFiles() {
    x_.size = sizeof x_;
    x_.assign = [](const char *, int32_t, const char *, int32_t, const char *path,
                   int32_t len, int32_t, quv_extfile **out) -> int32_t {
      auto *f = new FakeFile;
      f->path = len < 0 ? std::string(path) : std::string(path, static_cast<size_t>(len));
      *out = reinterpret_cast<quv_extfile *>(f);
      return 0;
    };
    x_.open = [](quv_extfile *x, int32_t mode, int32_t) -> int32_t {
      auto *f = reinterpret_cast<FakeFile *>(x);
      f->fp = std::fopen(f->path.c_str(), (mode & QUV_XF_OUTPUT) ? "wb" : "rb");
      if (!f->fp) return QUV_XF_NOT_FOUND;
      if (!(mode & QUV_XF_OUTPUT)) ++current()->opens;
      return 0;
    };
    x_.read = [](quv_extfile *x, void *buf, int32_t size, int32_t *length) -> int32_t {
      auto *f = reinterpret_cast<FakeFile *>(x);
      size_t got = std::fread(buf, 1, static_cast<size_t>(size), f->fp);
      *length = static_cast<int32_t>(got);
      return got == 0 ? QUV_XF_EOF : 0;
    };
    x_.info = [](quv_extfile *x, int32_t, double *value, char *, int32_t) -> int32_t {
      struct stat st;
      if (::stat(reinterpret_cast<FakeFile *>(x)->path.c_str(), &st) != 0) return QUV_XF_NOT_FOUND;
      *value = static_cast<double>(st.st_size);
      return 0;
    };
    x_.write = [](quv_extfile *x, const void *buf, int32_t length) -> int32_t {
      auto *f = reinterpret_cast<FakeFile *>(x);
      return std::fwrite(buf, 1, static_cast<size_t>(length), f->fp) == size_t(length) ? 0
                                                                                      : QUV_XF_IO_ERROR;
    };
    x_.remove = [](quv_extfile *x) -> int32_t {
      std::remove(reinterpret_cast<FakeFile *>(x)->path.c_str());
      return 0;
    };
    x_.close = [](quv_extfile *x) -> int32_t {
      auto *f = reinterpret_cast<FakeFile *>(x);
      if (f->fp) std::fclose(f->fp);
      delete f;
      return 0;
    };
  }

  struct Transcoder {
    int32_t from, to;
  };

  static std::u16string fromUtf8(const unsigned char *s, int32_t n, bool *bad) {
    std::u16string out;
    for (int32_t i = 0; i < n;) {
      uint32_t c = s[i];
      int k = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      if (i + k > n) { *bad = true; break; }
      if (k == 2) c = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
      if (k == 3) c = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      if (k == 4)
        c = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
      i += k;
      if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
      } else {
        out.push_back(static_cast<char16_t>(c));
      }
    }
    return out;
  }
  static std::string toUtf8(const char16_t *u, int32_t n) {
    std::string out;
    for (int32_t i = 0; i < n; ++i) {
      uint32_t c = u[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) c = 0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00);
      if (c < 0x80) out += static_cast<char>(c);
      else if (c < 0x800) out += static_cast<char>(0xC0 | (c >> 6)), out += static_cast<char>(0x80 | (c & 0x3F));
      else if (c < 0x10000)
        out += static_cast<char>(0xE0 | (c >> 12)), out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            out += static_cast<char>(0x80 | (c & 0x3F));
      else
        out += static_cast<char>(0xF0 | (c >> 18)), out += static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)), out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
  }

  void setupNational() {
    n_.size = sizeof n_;
    n_.load = [](const char *, int32_t, quv_nls **out) -> int32_t {
      *out = reinterpret_cast<quv_nls *>(current());
      return 0;
    };
    n_.unload = [](quv_nls *) -> int32_t { return 0; };
    n_.encoding_number_wide = [](quv_nls *, const uint32_t *name, int32_t count,
                                 int32_t *number) -> int32_t {
      std::string s;
      for (int32_t i = 0; i < count; ++i) s += static_cast<char>(std::tolower(static_cast<int>(name[i])));
      if (s == "utf-8") return *number = QUV_ENC_UTF8, 0;
      if (s == "utf-16") return *number = QUV_ENC_UTF16, 0;
      return QUV_NLS_UNKNOWN_ENCODING;
    };
    n_.session_encoding = [](quv_nls *, int32_t *number) -> int32_t {
      *number = current()->sessionEncoding;
      return 0;
    };
    n_.session_locale = [](quv_nls *, int32_t *code, char *enc4) -> int32_t {
      *code = current()->localeCode;
      if (enc4) std::snprintf(enc4, 5, "%s", current()->localeEncoding.c_str());
      return 0;
    };
    n_.transcoder_create = [](quv_nls *, int32_t from, int32_t to, quv_transcoder **out) -> int32_t {
      *out = reinterpret_cast<quv_transcoder *>(new Transcoder{from, to});
      return 0;
    };
    n_.transcoder_destroy = [](quv_transcoder *t) -> int32_t {
      delete reinterpret_cast<Transcoder *>(t);
      return 0;
    };
    n_.transcode = [](quv_transcoder *tc, const void *in, int32_t inLen, void *out, int32_t size,
                      int32_t *outLen) -> int32_t {
      auto *t = reinterpret_cast<Transcoder *>(tc);
      std::string bytes;
      if (t->from == QUV_ENC_UTF8 && t->to == QUV_ENC_UTF16) {
        bool bad = false;
        std::u16string u = fromUtf8(static_cast<const unsigned char *>(in), inLen, &bad);
        bytes.assign(reinterpret_cast<const char *>(u.data()), u.size() * 2);
      } else if (t->from == QUV_ENC_UTF16 && t->to == QUV_ENC_UTF8) {
        std::u16string u(static_cast<const char16_t *>(in), static_cast<size_t>(inLen / 2));
        bytes = toUtf8(u.data(), static_cast<int32_t>(u.size()));
      } else {
        bytes.assign(static_cast<const char *>(in), static_cast<size_t>(inLen));
      }
      if (t->from == QUV_ENC_UTF16 && current()->termConversionCode) {
        std::memcpy(out, bytes.data(), std::min(bytes.size(), size_t(size)));
        *outLen = static_cast<int32_t>(std::min(bytes.size(), size_t(size)));
        return current()->termConversionCode;
      }
      if (static_cast<int32_t>(bytes.size()) > size) {
        std::memcpy(out, bytes.data(), static_cast<size_t>(size));
        *outLen = size;
        return QUV_NLS_TRUNCATED;
      }
      std::memcpy(out, bytes.data(), bytes.size());
      *outLen = static_cast<int32_t>(bytes.size());
      return 0;
    };
  }

  quv_extfile_routines x_{};
  quv_national_routines n_{};
  quv_anchor anchor_{};
};

// UTF-16 (machine order) of a UTF-8 text.
inline std::u16string u16(const std::string &s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    uint32_t c = static_cast<unsigned char>(s[i]);
    int k = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (k == 2) c = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
    if (k == 3) c = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
    if (k == 4)
      c = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
    i += static_cast<size_t>(k);
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// A text dictionary file's bytes: mark, then one line per term.
inline std::string textDictionary(const std::vector<std::string> &terms, bool swapped = false) {
  std::u16string all = u"\xFEFF";
  for (const std::string &t : terms) all += u16(t) + u"\n";
  std::string bytes(reinterpret_cast<const char *>(all.data()), all.size() * 2);
  if (swapped)
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

}  // namespace segtest
