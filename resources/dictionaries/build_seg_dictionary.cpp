// Build-time tool: turns a UTF-16 text dictionary into the binary
// segmentation dictionary of one language.
//
//   build_seg_dictionary zh|zt|jp|kr TEXT OUTPUT
//
// The tool runs the module's own builder under a small in-process host that
// serves memory and the log; it reads and writes the files itself.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "lexorine/dict_parser.h"

namespace {

int32_t logMessage(int32_t set, int32_t number, va_list) {
  std::fprintf(stderr, "build_seg_dictionary: message %d/%d\n", set, number);
  return 0;
}
int32_t logLine(const char *format, va_list ap) {
  std::fputs("build_seg_dictionary: ", stderr);
  std::vfprintf(stderr, format, ap);
  std::fputc('\n', stderr);
  return 0;
}
void logCode(int32_t code) {
  if (code) std::fprintf(stderr, "build_seg_dictionary: host code 0x%08x\n", unsigned(code));
}
void *alloc(size_t size, int32_t flags) {
  return (flags & QUV_ALLOC_ZERO) ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
}
void release(void *p, size_t) { std::free(p); }

bool readAll(const char *path, std::vector<unsigned char> *out) {
  FILE *f = std::fopen(path, "rb");
  if (!f) return false;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s zh|zt|jp|kr TEXT OUTPUT\n", argv[0]);
    return 2;
  }
  const std::string lang = argv[1];
  const int32_t code = lang == "zh"   ? DBT_LANG_SIMPLIFIED_CHINESE
                       : lang == "zt" ? DBT_LANG_TRADITIONAL_CHINESE
                       : lang == "jp" ? DBT_LANG_JAPANESE
                       : lang == "kr" ? DBT_LANG_KOREAN
                                      : 0;
  if (!code) {
    std::fprintf(stderr, "%s: unknown language %s\n", argv[0], argv[1]);
    return 2;
  }
  quv_host_table table{};
  table.size = sizeof table;
  table.version = QUV_HOST_TABLE_VERSION;
  table.vpmlog = logMessage;
  table.vpslog = logLine;
  table.rclog = logCode;
  table.step_alloc = alloc;
  table.step_free = release;
  quv_anchor anchor{QUV_ANCHOR_MAGIC, 1, &table, nullptr, nullptr};
  quv_host_attach(&anchor, &anchor);

  std::vector<unsigned char> text;
  if (!readAll(argv[2], &text) || text.size() > 0x7fffffffu) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[2]);
    return 1;
  }
  auto *ctx = new DBTParseContext{};
  SetLanguage(ctx, code);
  unsigned char *out = nullptr;
  int32_t size = 0;
  if (fBuildBinDictBytes(ctx, text.data(), static_cast<int32_t>(text.size()), nullptr, 0, 0, &out,
                         &size) != 0) {
    std::fprintf(stderr, "%s: the dictionary could not be built\n", argv[0]);
    return 1;
  }
  const std::string tmp = std::string(argv[3]) + ".tmp";
  FILE *f = std::fopen(tmp.c_str(), "wb");
  bool ok = f && std::fwrite(out, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok || std::rename(tmp.c_str(), argv[3]) != 0) {
    std::remove(tmp.c_str());
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
    return 1;
  }
  xmfree(out, static_cast<size_t>(size));
  delete ctx;
  quv_host_attach(nullptr, nullptr);
  return 0;
}
