#include "foundation/system.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"

namespace {

constexpr const char kDefaultTempDir[] = "/var/tmp/";
constexpr size_t kMaxTempDirLength = 950;
// kx_tempdir gives up after this many names that exist already.
constexpr int kTempDirAttempts = 10000;

// The directory for temporary names. Temporary files of a superuser process
// ignore the environment (`honour_root` false) so that it cannot be steered
// into a directory an ordinary user controls.
std::string temp_directory(bool honour_root) {
  if (honour_root || geteuid() != 0) {
    for (const char *key : {"TMPDIR", "TMP", "TEMP"}) {
      const char *value = getenv(key);
      if (value == nullptr || *value == 0) continue;
      if (strlen(value) > kMaxTempDirLength) break;
      return value;
    }
  }
  return kDefaultTempDir;
}

std::string with_slash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

void report_path(const char *format, const char *path) {
  pup_throw_exception(KX_LEVEL_ERROR, __FILE__, __LINE__, __func__,
                      init_sprintf_d_string(format, path));
}

// Stores `bytes` as the whole content of `result`.
char *set_result(d_string *result, const std::string &bytes) {
  clear_d_string(result);
  if (!bytes.empty()) memcat_d_string(result, bytes.data(), bytes.size());
  return get_buff_d_string(result);
}

void escape_byte(std::string &out, unsigned char c) {
  switch (c) {
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    case '"': out += "\\\""; return;
    case '\'': out += "\\'"; return;
    case '\\': out += "\\\\"; return;
    default: break;
  }
  if (c < 32 || c > 126) {
    static const char hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
  } else {
    out += static_cast<char>(c);
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_octal(char c) { return c >= '0' && c <= '7'; }

unsigned char ascii_lower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

locale_t c_locale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

constexpr uint32_t kSpacedPrimes[] = {
    11,      19,      37,      73,      109,     163,      251,      367,      557,
    823,     1237,    1861,    2777,    4177,    6247,     9371,     14057,    21089,
    31627,   47431,   71143,   106721,  160073,  240101,   360163,   540217,   810343,
    1215497, 1823231, 2734867, 4102283, 6153409, 9230113,  13845163};
static_assert(sizeof kSpacedPrimes / sizeof kSpacedPrimes[0] == 34);

}  // namespace

// ---------------------------------------------------------------------------
// Temporary files and directories

int kx_tempfile(d_string *path, FILE **stream, int *fd) {
  std::string name = with_slash(temp_directory(false)) + "kxXXXXXX";
  int descriptor = mkstemp(name.data());
  if (descriptor < 0) return -1;
  if (stream != nullptr) {
    FILE *f = fdopen(descriptor, "wb");
    if (f == nullptr) {
      // Without the stream the caller has no use for the file.
      close(descriptor);
      unlink(name.c_str());
      return -1;
    }
    *stream = f;
    if (fd != nullptr) *fd = descriptor;
  } else if (fd != nullptr) {
    *fd = descriptor;
  } else if (close(descriptor) != 0) {
    return -1;
  }
  if (path != nullptr) strcpy_d_string(path, name.c_str());
  return 0;
}

char *kx_tempfile_prefix(const char *prefix, d_string *path) {
  std::string name = std::string(prefix != nullptr ? prefix : "") + "XXXXXX";
  int descriptor = mkstemp(name.data());
  if (descriptor < 0) {
    clear_d_string(path);
  } else {
    close(descriptor);
    strcpy_d_string(path, name.c_str());
  }
  return get_buff_d_string(path);
}

char *kx_tempdir(d_string *path) {
  std::string base = with_slash(temp_directory(true));
  unsigned long number = static_cast<unsigned long>(getpid());
  clear_d_string(path);
  for (int attempt = 0; attempt < kTempDirAttempts; ++attempt, ++number) {
    std::string name = base + std::to_string(number);
    if (mkdir(name.c_str(), 0755) == 0) {
      strcpy_d_string(path, name.c_str());
      break;
    }
    // Only a name in use is worth another number; a missing or read-only
    // directory fails the same way for every name.
    if (errno != EEXIST) break;
  }
  return get_buff_d_string(path);
}

// ---------------------------------------------------------------------------
// File sizes and copies

uint64_t kx_get_file_size_fd(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    pup_exeption(KX_LEVEL_ERROR, "fstat() error\n");
    return 0;
  }
  return static_cast<uint64_t>(st.st_size);
}

uint64_t kx_get_file_size_fp(FILE *stream) {
  return kx_get_file_size_fd(stream != nullptr ? fileno(stream) : -1);
}

uint64_t kx_get_file_size(const char *path) {
  struct stat st;
  if (path == nullptr || stat(path, &st) != 0) {
    report_path("%s: stat() error\n", path != nullptr ? path : "");
    return 0;
  }
  return static_cast<uint64_t>(st.st_size);
}

int f_copy(const char *source, const char *destination) {
  FILE *in = fopen(source, "rb");
  if (in == nullptr) {
    report_path("Unable to open %s.", source);
    return 0;
  }
  struct stat st;
  if (fstat(fileno(in), &st) != 0) {
    fclose(in);
    report_path("Unable to open %s.", source);
    return 0;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  char *buffer = static_cast<char *>(kx_alloc(size + 1));
  if (buffer == nullptr) {
    fclose(in);
    return 0;
  }
  // A source that opens but cannot be read (a directory, an I/O error) must
  // not turn into a destination of stale bytes.
  const bool read_all = fread(buffer, 1, size, in) == size && !ferror(in);
  fclose(in);
  if (!read_all) {
    kx_free(buffer);
    report_path("Unable to open %s.", source);
    return 0;
  }
  FILE *out = fopen(destination, "wb");
  if (out == nullptr) {
    kx_free(buffer);
    report_path("Unable to write %s.", destination);
    return 0;
  }
  bool written = fwrite(buffer, 1, size, out) == size;
  written = (fclose(out) == 0) && written;
  kx_free(buffer);
  if (!written) {
    report_path("Unable to write %s.", destination);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Numbers and text

uint32_t kx_spaced_primes_closest(uint32_t n) {
  for (uint32_t prime : kSpacedPrimes)
    if (prime > n) return prime;
  return kSpacedPrimes[33];
}

int kx_strncasecmp(const char *a, const char *b, uint32_t count) {
  const auto *p = reinterpret_cast<const unsigned char *>(a);
  const auto *q = reinterpret_cast<const unsigned char *>(b);
  for (uint32_t i = 0; i < count; ++i) {
    int d = ascii_lower(p[i]) - ascii_lower(q[i]);
    if (d != 0 || p[i] == 0) return d;
  }
  return 0;
}

int kx_strcasecmp(const char *a, const char *b) {
  const auto *p = reinterpret_cast<const unsigned char *>(a);
  const auto *q = reinterpret_cast<const unsigned char *>(b);
  for (size_t i = 0;; ++i) {
    int d = ascii_lower(p[i]) - ascii_lower(q[i]);
    if (d != 0 || p[i] == 0) return d;
  }
}

double kx_strtod(const char *text, char **end) {
  locale_t locale = c_locale();
  if (locale == static_cast<locale_t>(nullptr)) return strtod(text, end);
  return strtod_l(text, end, locale);
}

double kx_atof(const char *text) { return kx_strtod(text, nullptr); }

char *add_c_string_escaping(const char *text, d_string *result) {
  std::string out;
  for (const char *p = text; *p != 0; ++p) escape_byte(out, static_cast<unsigned char>(*p));
  return set_result(result, out);
}

char *add_c_string_escaping_to_binary(const void *bytes, int64_t count, d_string *result) {
  std::string out;
  const auto *p = static_cast<const unsigned char *>(bytes);
  for (int64_t i = 0; i < count; ++i) escape_byte(out, p[i]);
  return set_result(result, out);
}

char *remove_c_string_escaping(const char *text, d_string *result) {
  std::string out;
  const char *p = text;
  while (*p != 0) {
    if (*p != '\\') {
      out += *p++;
      continue;
    }
    ++p;  // past the backslash
    if (*p == 0) {
      out += '\\';
      break;
    }
    switch (*p) {
      case 'a': out += '\a'; ++p; continue;
      case 'b': out += '\b'; ++p; continue;
      case 'f': out += '\f'; ++p; continue;
      case 'n': out += '\n'; ++p; continue;
      case 'r': out += '\r'; ++p; continue;
      case 't': out += '\t'; ++p; continue;
      case 'v': out += '\v'; ++p; continue;
      default: break;
    }
    if (*p == 'x') {
      ++p;
      int high = hex_value(*p);
      if (high < 0) {
        out += 'x';
        continue;
      }
      ++p;
      int value = high;
      int low = hex_value(*p);
      if (low >= 0) {
        value = high * 16 + low;
        ++p;
      }
      out += static_cast<char>(value);
    } else if (is_octal(*p)) {
      int value = 0;
      for (int digits = 0; digits < 3 && is_octal(*p); ++digits, ++p) value = value * 8 + (*p - '0');
      out += static_cast<char>(value & 0xFF);
    } else {
      out += *p++;
    }
  }
  return set_result(result, out);
}
