#include "lexorine/seg_dictionary.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "host/extfile_routines.h"
#include "host/host.h"
#include "lexorine/dict_parser.h"

namespace {

constexpr int32_t kOutputFirst = 4194304;
constexpr int32_t kOutputStep = 2097152;
constexpr uint16_t kLF = 0x000A, kCR = 0x000D;

uint16_t nativeU16(const unsigned char *at) {
  uint16_t v;
  std::memcpy(&v, at, 2);
  return v;
}
uint32_t nativeU32(const unsigned char *at) {
  uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}
void putLE16(unsigned char *at, uint16_t v) {
  at[0] = static_cast<unsigned char>(v);
  at[1] = static_cast<unsigned char>(v >> 8);
}

bool inRange(uint16_t u, uint16_t lo, uint16_t hi) { return u >= lo && u <= hi; }

void freeDictInfoImage(DictInfo *info) {
  if (!info) return;
  if (info->image) xmfree(info->image, static_cast<size_t>(info->imageSize));
  *info = DictInfo{};
}

// ---- Byte sources of the loader ---------------------------------------------

struct DictSource {
  virtual ~DictSource() = default;
  // Reads exactly n bytes; false when fewer were available.
  virtual bool readExact(void *buf, int64_t n) = 0;
  // Bytes left, or -1 when unknown.
  virtual int64_t remaining() const = 0;
};

struct MemorySource final : DictSource {
  const unsigned char *bytes;
  size_t size, at = 0;
  MemorySource(const unsigned char *b, size_t s) : bytes(b), size(s) {}
  bool readExact(void *buf, int64_t n) override {
    if (n < 0 || static_cast<uint64_t>(n) > size - at) return false;
    if (buf) std::memcpy(buf, bytes + at, static_cast<size_t>(n));
    at += static_cast<size_t>(n);
    return true;
  }
  int64_t remaining() const override { return static_cast<int64_t>(size - at); }
};

struct FileSource final : DictSource {
  quv_extfile *file;
  int64_t left;
  FileSource(quv_extfile *f, int64_t size) : file(f), left(size) {}
  bool readExact(void *buf, int64_t n) override {
    unsigned char scratch[4096];
    auto *out = static_cast<unsigned char *>(buf);
    while (n > 0) {
      int32_t want = static_cast<int32_t>(std::min<int64_t>(n, DICT_IO_PIECE));
      if (!out) want = std::min<int32_t>(want, static_cast<int32_t>(sizeof scratch));
      int32_t got = 0;
      int32_t rc = wxread(file, out ? out : scratch, want, &got);
      if ((rc != 0 && rc != QUV_XF_CONTINUED) || got <= 0 || got > want) return false;
      if (out) out += got;
      n -= got;
      if (left >= 0) left -= got;
    }
    return true;
  }
  int64_t remaining() const override { return left; }
};

// Places the sections of a loaded body; false when the sizes do not fit.
bool placeSections(DictInfo *info, uint16_t flags, bool foreign) {
  unsigned char *body = info->image;
  const int64_t n = info->imageSize;
  auto readSize = [&](int64_t at, int64_t *size) {
    if (at + 4 > n) return false;
    if (foreign) ReverseBytes(body + at, 4);
    *size = static_cast<int32_t>(nativeU32(body + at));
    return *size >= DICT_CLASS_TABLE_BYTES;
  };
  const bool a = flags & DICT_HAS_SECTION_A, b = flags & DICT_HAS_SECTION_B;
  if (a && b) {
    int64_t ea = 0, eb = 0;
    if (!readSize(0, &ea) || !readSize(4 + ea, &eb)) return false;
    if (4 + ea + 4 + eb != n) return false;
    info->tableA = body + 4;
    info->nodesA = info->tableA + DICT_CLASS_TABLE_BYTES;
    info->tableB = body + 4 + ea + 4;
    info->nodesB = info->tableB + DICT_CLASS_TABLE_BYTES;
    return true;
  }
  if (a || b) {
    int64_t s = 0;
    if (!readSize(0, &s) || 4 + s != n) return false;
    unsigned char *table = body + 4;
    (a ? info->tableA : info->tableB) = table;
    (a ? info->nodesA : info->nodesB) = table + DICT_CLASS_TABLE_BYTES;
    return true;
  }
  return true;  // neither: reported by the caller
}

int32_t loadFrom(DBTParseContext *ctx, DictSource &src) {
  DictInfo *info = ctx->dictionary;
  unsigned char two[2], four[4];
  if (!src.readExact(two, 2)) return xpmlog(842, 141), QUV_RC_FAILURE;
  const bool foreign = nativeU16(two) != 0xFEFF;
  if (!src.readExact(two, 2)) return xpmlog(842, 142), QUV_RC_FAILURE;
  if (foreign) ReverseBytes(two, 2);
  const uint16_t flags = nativeU16(two);
  if (flags & DICT_HAS_TEXT_BLOCK) {
    if (!src.readExact(four, 4)) return xpmlog(842, 143), QUV_RC_FAILURE;
    if (foreign) ReverseBytes(four, 4);
    const int64_t l = static_cast<int32_t>(nativeU32(four));
    const int64_t left = src.remaining();
    if (l < 0 || (left >= 0 && l > left) || !src.readExact(nullptr, l))
      return xpmlog(842, 144), QUV_RC_FAILURE;
  }
  unsigned char check[4];
  if (!src.readExact(check, 4)) return xpmlog(842, 145), QUV_RC_FAILURE;
  if (!src.readExact(four, 4)) return xpmlog(842, 146), QUV_RC_FAILURE;
  if (foreign) ReverseBytes(four, 4);
  const int32_t n = static_cast<int32_t>(nativeU32(four));
  const int64_t left = src.remaining();
  // A size beyond the file is as bad as a missing one.
  if (n < 1 || (left >= 0 && n > left)) return xpmlog(842, 146), QUV_RC_FAILURE;
  auto *image = static_cast<unsigned char *>(xmalloc(static_cast<size_t>(n), 0));
  if (!image) return xpmlog(842, 148), QUV_RC_FAILURE;
  if (!src.readExact(image, n)) {
    xmfree(image, static_cast<size_t>(n));
    return xpmlog(842, 147), QUV_RC_FAILURE;
  }
  unsigned char sum[4] = {0, 0, 0, 0};
  for (int32_t i = 0; i < n; ++i) sum[i & 3] ^= image[i];
  if (std::memcmp(sum, check, 4) != 0) {
    xmfree(image, static_cast<size_t>(n));
    return xpmlog(842, 149), QUV_RC_FAILURE;
  }
  info->image = image;
  info->imageSize = n;
  if (!placeSections(info, flags, foreign) || (!info->tableA && !info->tableB) ||
      (foreign && ReverseDictBytesEndian(ctx) != 0)) {
    freeDictInfoImage(info);
    return xpmlog(842, 125), QUV_RC_FAILURE;
  }
  info->classTable = info->tableA ? info->tableA : info->tableB;
  return 0;
}

std::string stripped(const char *path) {
  std::string p = path ? path : "";
  while (!p.empty() && p.back() == ' ') p.pop_back();
  return p;
}

int32_t assignPath(const std::string &p, quv_extfile **file) {
  *file = nullptr;
  int32_t rc = wxasgn(file, "", "DISK    ", p.c_str(), static_cast<int32_t>(p.size()), 0);
  if (rc != 0 || !*file) {
    xpmlog(842, 310, static_cast<int>(p.size()), p.c_str());
    if (*file) wxclose(*file);
    *file = nullptr;
    return QUV_RC_FAILURE;
  }
  return 0;
}

// ---- Builder output -------------------------------------------------------------

int32_t pushLE16(DBTParseContext *ctx, uint16_t v, int32_t *written) {
  unsigned char b[2];
  putLE16(b, v);
  return PushIntoStackBuf(ctx, b, 2, written);
}
int32_t pushLE32(DBTParseContext *ctx, uint32_t v, int32_t *written) {
  unsigned char b[4];
  kx_put_le32(b, v);
  return PushIntoStackBuf(ctx, b, 4, written);
}

// Serialises the trie and puts the headers in front: 0 or 0x80000000 after
// its message. The result is the last *written bytes of the output buffer.
int32_t finishBuild(DBTParseContext *ctx, DictTrieNode *root, const unsigned char *ip,
                    int32_t ipSize, int32_t *written) {
  *written = 0;
  if (fSerializeTrieTree(ctx, root, written) != 0) {
    ResetDictBuildBuf(ctx, 0);
    ResetStackBuf(ctx);
    xpmlog(842, 135);
    return QUV_RC_FAILURE;
  }
  ResetDictBuildBuf(ctx, 0);
  auto fail = [&]() {
    ResetStackBuf(ctx);
    xpmlog(842, 135);
    return QUV_RC_FAILURE;
  };
  if (pushLE32(ctx, static_cast<uint32_t>(*written), written) != 0) return fail();
  const int32_t n = *written;
  const unsigned char *body = ctx->outBuffer + (ctx->outBufferSize - n);
  unsigned char check[4] = {0, 0, 0, 0};
  for (int32_t i = 0; i < n; ++i) check[i & 3] ^= body[i];
  if (pushLE32(ctx, static_cast<uint32_t>(n), written) != 0 ||
      PushIntoStackBuf(ctx, check, 4, written) != 0)
    return fail();
  uint16_t flags = DICT_HAS_SECTION_B;
  if (ip && ipSize > 2) {
    // The companion text goes in as UTF-16 in the machine's order, between
    // line breaks; readers skip it.
    const int32_t textBytes = (ipSize - 2) & ~1;
    std::vector<unsigned char> block(static_cast<size_t>(textBytes) + 8);
    const uint16_t lf = kLF, cr = kCR;
    std::memcpy(block.data(), &lf, 2);
    std::memcpy(block.data() + 2, &cr, 2);
    std::memcpy(block.data() + 4, ip + 2, static_cast<size_t>(textBytes));
    if (nativeU16(ip) != 0xFEFF)
      for (int32_t i = 0; i + 1 < textBytes; i += 2) std::swap(block[4 + i], block[4 + i + 1]);
    std::memcpy(block.data() + 4 + textBytes, &lf, 2);
    std::memcpy(block.data() + 6 + textBytes, &cr, 2);
    if (PushIntoStackBuf(ctx, block.data(), static_cast<int32_t>(block.size()), written) != 0 ||
        pushLE32(ctx, static_cast<uint32_t>(block.size()), written) != 0)
      return fail();
    flags |= DICT_HAS_TEXT_BLOCK;
  }
  if (pushLE16(ctx, flags, written) != 0 || pushLE16(ctx, 0xFEFF, written) != 0) return fail();
  return 0;
}

}  // namespace

// ---- Class functions --------------------------------------------------------------

void func_SetHashNode_EnglishChar(uint16_t u, uint32_t *entry) {
  if (inRange(u, '0', '9') || inRange(u, 'A', 'Z') || inRange(u, 'a', 'z') ||
      inRange(u, 0xFF10, 0xFF19) || inRange(u, 0xFF21, 0xFF3A) || inRange(u, 0xFF41, 0xFF5A)) {
    *entry |= DICT_CLASS_ALNUM;
    return;
  }
  static const uint16_t symbols[] = {
      '#',    '$',    '%',    '*',    '+',    ',',    '-',    '.',    '/',    ':',
      0x0040, '_',    0x00B1, 0x00D7, 0x00F7, 0x2030, 0x20AC, 0x221D, 0x221E, 0x222B,
      0x222E, 0x2234, 0x2235, 0x223D, 0x2248, 0x224C, 0x2260, 0x2261, 0x2264, 0x2265,
      0x226E, 0x226F, 0xFF03, 0xFF04, 0xFF05, 0xFF1A, 0xFF1D, 0xFF20, 0xFF3F, 0xFFE1,
      0xFFE5};
  if (inRange(u, 0xFF0A, 0xFF0F) || std::find(std::begin(symbols), std::end(symbols), u) !=
                                        std::end(symbols))
    *entry |= DICT_CLASS_SYMBOL;
}

void func_SetHashNode_kr(uint16_t u, uint32_t *entry) {
  if (u == 0x3007 || inRange(u, 0x3400, 0x4DBF) || inRange(u, 0x4E00, 0x9FBF) ||
      inRange(u, 0xAC00, 0xD7AF) || inRange(u, 0xF900, 0xFAFF))
    *entry |= DICT_CLASS_KOREAN;
  func_SetHashNode_EnglishChar(u, entry);
}

void func_SetHashNode_cn(uint16_t u, uint32_t *entry) {
  if (u == 0x25CB || u == 0x3007 || inRange(u, 0x3400, 0x4DBF) || inRange(u, 0x4E00, 0x9FBF) ||
      inRange(u, 0xF900, 0xFAFF))
    *entry |= DICT_CLASS_CHINESE;
  if (u == 0x00B7 || u == 0x2022) *entry |= DICT_CLASS_SYMBOL;
  func_SetHashNode_EnglishChar(u, entry);
}

void func_SetHashNode_jp(uint16_t u, uint32_t *entry) {
  if (u == 0x3005 || u == 0x3006 || u == 0x3007 || u == 0x301C || u == 0x3024 || u == 0x3031 ||
      u == 0x3032 || inRange(u, 0x3040, 0x30FF) || inRange(u, 0x31F0, 0x31FF) ||
      inRange(u, 0x3400, 0x4DBF) || inRange(u, 0x4E00, 0x9FBF) || inRange(u, 0xF900, 0xFAFF))
    *entry |= DICT_CLASS_JAPANESE;
  func_SetHashNode_EnglishChar(u, entry);
}

uint32_t dictClassEntry(const DictInfo *dict, uint16_t unit) {
  if (!dict || !dict->classTable) return 0;
  return nativeU32(dict->classTable + 4 * static_cast<size_t>(unit));
}

uint32_t dictSectionBPosition(const DictInfo *dict, uint16_t unit) {
  if (!dict || !dict->tableB) return 0;
  return nativeU32(dict->tableB + 4 * static_cast<size_t>(unit)) & DICT_POSITION_MASK;
}

int32_t dictNodeAreaSize(const DictInfo *dict, int32_t sectionB) {
  if (!dict || !dict->image) return 0;
  const unsigned char *end = dict->image + dict->imageSize;
  if (sectionB) return dict->nodesB ? static_cast<int32_t>(end - dict->nodesB) : 0;
  if (!dict->nodesA) return 0;
  if (dict->tableB) return static_cast<int32_t>((dict->tableB - 4) - dict->nodesA);
  return static_cast<int32_t>(end - dict->nodesA);
}

int32_t dictReadNode(const unsigned char *area, int32_t areaSize, int32_t pos, int32_t withValues,
                     DictNodeView *view) {
  if (!area || pos < 0 || pos >= areaSize) return 0;
  const int64_t size = areaSize;
  int64_t at = pos;
  view->flags = area[at];
  if (view->flags & DICT_NODE_WIDE_COUNT) {
    if (at + 4 > size) return 0;
    view->count = nativeU16(area + at + 2);
    at += 4;
  } else {
    if (at + 2 > size) return 0;
    view->count = area[at + 1];
    at += 2;
  }
  view->offsetWidth = (view->flags & DICT_NODE_WIDE_OFFSETS) ? 4 : 2;
  const int64_t keysEnd = at + 2 * int64_t{view->count};
  const int64_t offsetsEnd = keysEnd + int64_t{view->offsetWidth} * view->count;
  const int64_t recordEnd = offsetsEnd + (withValues ? 2 * int64_t{view->count} : 0);
  if (recordEnd > size) return 0;
  view->keys = area + at;
  view->offsets = area + keysEnd;
  view->end = static_cast<int32_t>(offsetsEnd);
  return 1;
}

// ---- DictInfo -----------------------------------------------------------------------

int32_t InitDictInfo(DictInfo **info) {
  if (!info) return -1;
  if (!*info) {
    *info = static_cast<DictInfo *>(xmalloc(sizeof(DictInfo), QUV_ALLOC_ZERO));
    if (!*info) {
      xpslog("%s", "InitDictInfo: out of memory!");
      return -1;
    }
  }
  **info = DictInfo{};
  return 0;
}

void UnloadDict(DBTParseContext *ctx) {
  if (!ctx || !ctx->dictionary) return;
  if (dictCacheHolds(ctx->dictionary)) return;  // the cache releases it
  freeDictInfoImage(ctx->dictionary);
}

int32_t fWhetherFileAvailablet(const char *path) {
  std::string p = stripped(path);
  quv_extfile *f = nullptr;
  if (p.empty() || wxasgn(&f, "", "DISK    ", p.c_str(), static_cast<int32_t>(p.size()), 0) != 0 ||
      !f) {
    if (f) wxclose(f);
    return 0;
  }
  int32_t rc = wxopen(f, QUV_XF_INPUT | QUV_XF_BINARY | QUV_XF_SEQUENTIAL, DICT_IO_PIECE);
  wxclose(f);
  return rc == 0 ? 1 : 0;
}

// Empties the context's DictInfo for a new load; one that the cache holds
// stays as it is and the context gets a fresh record.
static int32_t freshDictInfo(DBTParseContext *ctx) {
  if (!ctx) return QUV_RC_FAILURE;
  if (ctx->dictionary && dictCacheHolds(ctx->dictionary)) ctx->dictionary = nullptr;
  if (!ctx->dictionary) return InitDictInfo(&ctx->dictionary) == 0 ? 0 : QUV_RC_FAILURE;
  UnloadDict(ctx);
  *ctx->dictionary = DictInfo{};
  return 0;
}

int32_t LoadDictFile(DBTParseContext *ctx, const char *path) {
  if (freshDictInfo(ctx) != 0) return QUV_RC_FAILURE;
  quv_extfile *f = nullptr;
  if (assignPath(stripped(path), &f) != 0) return QUV_RC_FAILURE;
  int32_t rc = wxopen(f, QUV_XF_INPUT | QUV_XF_BINARY | QUV_XF_SEQUENTIAL, DICT_IO_PIECE);
  if (rc != 0) {
    wxclose(f);
    return rc;
  }
  double size = -1;
  if (wxinfo(f, QUV_XFI_SIZE, &size) != 0) size = -1;
  FileSource src(f, size >= 0 ? static_cast<int64_t>(size) : -1);
  rc = loadFrom(ctx, src);
  wxclose(f);
  return rc;
}

int32_t LoadDictImage(DBTParseContext *ctx, const unsigned char *bytes, size_t size) {
  if (freshDictInfo(ctx) != 0) return QUV_RC_FAILURE;
  MemorySource src(bytes, bytes ? size : 0);
  return loadFrom(ctx, src);
}

// ---- Foreign byte order -------------------------------------------------------------

void ReverseBytes(void *bytes, int32_t n) {
  auto *b = static_cast<unsigned char *>(bytes);
  if (b && n > 1) std::reverse(b, b + n);
}

int32_t ReverseDictBytesEndian_(unsigned char *area, int32_t areaSize, int32_t node,
                                int32_t withValues, unsigned char *visited) {
  std::vector<int32_t> stack{node};
  while (!stack.empty()) {
    const int32_t pos = stack.back();
    stack.pop_back();
    if (pos < 0 || pos >= areaSize) return -1;
    if (visited[pos]) continue;  // reached twice: turn it only once
    visited[pos] = 1;
    if ((area[pos] & DICT_NODE_WIDE_COUNT)) {
      if (int64_t{pos} + 4 > areaSize) return -1;
      ReverseBytes(area + pos + 2, 2);
    }
    DictNodeView v;
    if (!dictReadNode(area, areaSize, pos, withValues, &v)) return -1;
    auto *keys = const_cast<unsigned char *>(v.keys);
    auto *offsets = const_cast<unsigned char *>(v.offsets);
    for (int32_t i = 0; i < v.count; ++i) ReverseBytes(keys + 2 * i, 2);
    for (int32_t i = 0; i < v.count; ++i) ReverseBytes(offsets + v.offsetWidth * i, v.offsetWidth);
    if (withValues)
      for (int32_t i = 0; i < v.count; ++i) ReverseBytes(area + v.end + 2 * i, 2);
    for (int32_t i = 0; i < v.count; ++i) {
      const uint32_t off = v.offsetWidth == 4 ? nativeU32(v.offsets + 4 * i)
                                              : nativeU16(v.offsets + 2 * i);
      if (off == 0) continue;
      const int64_t child = int64_t{v.end} + off - 1;
      if (child >= areaSize) return -1;
      stack.push_back(static_cast<int32_t>(child));
    }
  }
  return 0;
}

int32_t ReverseDictBytesEndian(DBTParseContext *ctx) {
  DictInfo *d = ctx ? ctx->dictionary : nullptr;
  if (!d || !d->image) return -1;
  for (int32_t sectionB = 0; sectionB < 2; ++sectionB) {
    unsigned char *table = sectionB ? d->tableB : d->tableA;
    unsigned char *area = sectionB ? d->nodesB : d->nodesA;
    if (!table) continue;
    const int32_t size = dictNodeAreaSize(d, sectionB);
    const int32_t withValues = sectionB && d->tableA ? 1 : 0;
    std::vector<unsigned char> visited(static_cast<size_t>(size) + 1, 0);
    for (int32_t u = 0; u < 65536; ++u) {
      ReverseBytes(table + 4 * u, 4);
      const uint32_t pos = nativeU32(table + 4 * u) & DICT_POSITION_MASK;
      if (pos && ReverseDictBytesEndian_(area, size, static_cast<int32_t>(pos - 1), withValues,
                                         visited.data()) != 0)
        return -1;
    }
  }
  return 0;
}

// ---- Whole files ----------------------------------------------------------------------

int32_t ReadFileContent(const char *path, unsigned char **data, int32_t *size) {
  if (!data || !size) return QUV_RC_FAILURE;
  *data = nullptr;
  *size = 0;
  quv_extfile *f = nullptr;
  std::string p = stripped(path);
  if (assignPath(p, &f) != 0) return QUV_RC_FAILURE;
  if (wxopen(f, QUV_XF_INPUT | QUV_XF_BINARY | QUV_XF_SEQUENTIAL, DICT_IO_PIECE) != 0) {
    wxclose(f);
    return QUV_RC_FAILURE;
  }
  double bytes = 0;
  int32_t rc = wxinfo(f, QUV_XFI_SIZE, &bytes);
  if (rc != 0 || bytes < 0 || bytes > 2147483647.0) {
    wxclose(f);
    return rc != 0 ? rc : QUV_RC_FAILURE;
  }
  const auto n = static_cast<int32_t>(bytes);
  if (n == 0) {
    wxclose(f);
    return 0;
  }
  auto *buf = static_cast<unsigned char *>(xmalloc(static_cast<size_t>(n), 0));
  if (!buf) {
    wxclose(f);
    return QUV_RC_POOL_EXHAUSTED;
  }
  FileSource src(f, n);
  if (!src.readExact(buf, n)) {
    xmfree(buf, static_cast<size_t>(n));
    wxclose(f);
    xpmlog(842, 131);
    return QUV_RC_FAILURE;
  }
  wxclose(f);
  *data = buf;
  *size = n;
  return 0;
}

int32_t WriteFileContent(const char *path, const unsigned char *bytes, int32_t size) {
  quv_extfile *f = nullptr;
  std::string p = stripped(path);
  if (assignPath(p, &f) != 0) return QUV_RC_FAILURE;
  wxdelet(f);
  int32_t rc = wxopen(f, QUV_XF_OUTPUT, DICT_IO_PIECE);
  if (rc != 0) {
    // The output cannot be created: the caller must not take the build
    // for a success.
    if (rc == QUV_XF_NOT_FOUND) xpmlog(842, 111, static_cast<int>(p.size()), p.c_str());
    else xprrlog(0, rc);
    wxclose(f);
    return rc;
  }
  for (int32_t at = 0; at < size;) {
    const int32_t piece = std::min(size - at, DICT_IO_PIECE);
    rc = wxwrite(f, bytes + at, piece);
    if (rc < 0) {
      xprrlog(0, rc);
      wxclose(f);
      return QUV_RC_FAILURE;
    }
    at += piece;
  }
  rc = wxclose(f);
  return rc < 0 ? rc : 0;
}

// ---- Node and output buffers ---------------------------------------------------------

int32_t ResetDictBuildBuf(DBTParseContext *ctx, int32_t capacity) {
  if (ctx->nodeBuffer) xmfree(ctx->nodeBuffer, static_cast<size_t>(ctx->nodeBufferCapacity));
  ctx->nodeBuffer = nullptr;
  ctx->nodeBufferCapacity = ctx->nodeBufferUsed = 0;
  if (capacity <= 0) return 0;
  ctx->nodeBuffer = static_cast<unsigned char *>(xmalloc(static_cast<size_t>(capacity), 0));
  if (!ctx->nodeBuffer) {
    xpmlog(842, 129);
    return QUV_RC_FAILURE;
  }
  ctx->nodeBufferCapacity = capacity;
  return 0;
}

void *MallocFromDictBuildBuf(DBTParseContext *ctx, int32_t n) {
  if (!ctx->nodeBuffer || n < 0 || n > ctx->nodeBufferCapacity - ctx->nodeBufferUsed) {
    xpmlog(842, 130);
    return nullptr;
  }
  void *p = ctx->nodeBuffer + ctx->nodeBufferUsed;
  ctx->nodeBufferUsed += n;
  return p;
}

int32_t PushIntoStackBuf(DBTParseContext *ctx, const void *bytes, int32_t n, int32_t *written) {
  if (n <= 0) return 0;
  if (int64_t{*written} + n > ctx->outBufferSize) {
    int64_t size = ctx->outBufferSize ? int64_t{ctx->outBufferSize} + kOutputStep : kOutputFirst;
    while (size < int64_t{*written} + n) size += kOutputStep;
    unsigned char *grown =
        size > 2147483647 ? nullptr : static_cast<unsigned char *>(xmalloc(size_t(size), 0));
    if (!grown) {
      ResetStackBuf(ctx);
      *written = 0;
      xprrlog(0, QUV_RC_POOL_EXHAUSTED);
      return QUV_RC_POOL_EXHAUSTED;
    }
    if (*written)
      std::memcpy(grown + size - *written, ctx->outBuffer + ctx->outBufferSize - *written,
                  static_cast<size_t>(*written));
    ResetStackBuf(ctx);
    ctx->outBuffer = grown;
    ctx->outBufferSize = static_cast<int32_t>(size);
  }
  std::memcpy(ctx->outBuffer + ctx->outBufferSize - *written - n, bytes, static_cast<size_t>(n));
  *written += n;
  return 0;
}

void ResetStackBuf(DBTParseContext *ctx) {
  if (ctx->outBuffer) xmfree(ctx->outBuffer, static_cast<size_t>(ctx->outBufferSize));
  ctx->outBuffer = nullptr;
  ctx->outBufferSize = 0;
}

// ---- Trie ------------------------------------------------------------------------------

void findParentNode(DictTrieNode **node, const uint16_t *units, int32_t count, int32_t *index) {
  while (*index < count) {
    DictTrieNode *s = (*node)->child;
    const uint16_t u = units[*index];
    while (s && s->unit > u) s = s->sibling;
    if (!s || s->unit != u) return;
    *node = s;
    ++*index;
  }
}

int32_t InsertTerm(DBTParseContext *ctx, DictTrieNode **root, const uint16_t *units,
                   int32_t count) {
  if (count <= 0) return 0;
  auto take = [&]() -> DictTrieNode * {
    void *p = MallocFromDictBuildBuf(ctx, static_cast<int32_t>(sizeof(DictTrieNode)));
    if (!p) return nullptr;
    return new (p) DictTrieNode{0, 0, nullptr, nullptr, 0};
  };
  if (!*root && !(*root = take())) {
    xprrlog(0, QUV_RC_POOL_EXHAUSTED);
    return QUV_RC_POOL_EXHAUSTED;
  }
  DictTrieNode *node = *root;
  int32_t i = 0;
  findParentNode(&node, units, count, &i);
  if (i == count) {
    node->termEnd = 1;
    return 0;
  }
  // All new nodes or none: a half-inserted term would read as a shorter term.
  const int64_t need = int64_t{count - i} * int64_t{sizeof(DictTrieNode)};
  if (need > ctx->nodeBufferCapacity - ctx->nodeBufferUsed) {
    xpmlog(842, 130);
    xprrlog(0, QUV_RC_POOL_EXHAUSTED);
    return QUV_RC_POOL_EXHAUSTED;
  }
  for (; i < count; ++i) {
    DictTrieNode *fresh = take();
    fresh->unit = units[i];
    DictTrieNode **link = &node->child;
    while (*link && (*link)->unit > fresh->unit) link = &(*link)->sibling;
    fresh->sibling = *link;
    *link = fresh;
    node = fresh;
  }
  node->termEnd = 1;
  return 0;
}

int32_t LoadTextDictBytes(DBTParseContext *ctx, unsigned char *data, int32_t size,
                          DictTrieNode **root, int32_t reverse, int32_t force) {
  if (!force && size < ctx->minTextDictSize) {
    xpmlog(842, 132);
    return QUV_RC_FAILURE;
  }
  if (!data || size <= 0) return 0;
  int64_t capacity = int64_t{size} * 32;
  if (capacity < 102400) capacity = 204800;
  if (capacity > 2147483647 || ResetDictBuildBuf(ctx, static_cast<int32_t>(capacity)) != 0) {
    xpmlog(842, 129);
    return QUV_RC_FAILURE;
  }
  const int32_t units = size / 2;
  if (units > 0 && nativeU16(data) == 0xFFFE)
    for (int32_t i = 0; i + 1 < size; i += 2) std::swap(data[i], data[i + 1]);
  std::vector<uint16_t> term;
  int32_t i = 1;  // the byte-order mark
  while (i < units) {
    int32_t start = i;
    while (i < units) {
      const uint16_t u = nativeU16(data + 2 * i);
      if (u == kLF || u == kCR) break;
      ++i;
    }
    const int32_t lineEnd = i;
    ++i;  // past the line end
    if (lineEnd == start) continue;
    uint16_t first = nativeU16(data + 2 * start);
    if (first == ' ' || first == '\t') continue;
    term.clear();
    for (int32_t k = start; k < lineEnd; ++k) {
      const uint16_t u = nativeU16(data + 2 * k);
      if (u == ' ' || u == '\t') break;
      term.push_back(u);
    }
    // Longer terms could never be emitted; keeping them out also bounds the
    // depth of the serialiser.
    if (term.size() > static_cast<size_t>(DBT_MAX_TERM_UNITS)) continue;
    if (reverse) std::reverse(term.begin(), term.end());
    InsertTerm(ctx, root, term.data(), static_cast<int32_t>(term.size()));
  }
  return 0;
}

int32_t LoadTextDictFile(DBTParseContext *ctx, const char *path, DictTrieNode **root,
                         int32_t reverse, int32_t force) {
  unsigned char *data = nullptr;
  int32_t size = 0;
  if (ReadFileContent(path, &data, &size) != 0) {
    xpmlog(842, 131);
    return QUV_RC_FAILURE;
  }
  int32_t rc = LoadTextDictBytes(ctx, data, size, root, reverse, force);
  if (data) xmfree(data, static_cast<size_t>(size));
  return rc;
}

int32_t fSerializeTreeNode(DBTParseContext *ctx, DictTrieNode *node, int32_t *written) {
  if (!node || !node->child) return 0;
  int32_t count = 0;
  for (DictTrieNode *c = node->child; c; c = c->sibling) {
    if (fSerializeTreeNode(ctx, c, written) != 0) return QUV_RC_FAILURE;
    c->position = *written;
    ++count;
  }
  if (count > 65535) {
    xpmlog(842, 133);
    return QUV_RC_FAILURE;
  }
  const int32_t total = *written;
  const bool wideOffsets = int64_t{total} - node->child->position + 1 > 65535;
  const bool wideCount = count > 255;
  const int32_t width = wideOffsets ? 4 : 2;
  std::vector<unsigned char> rec(static_cast<size_t>((wideCount ? 4 : 2) + 2 * count +
                                                     width * count));
  rec[0] = static_cast<unsigned char>((node->termEnd ? DICT_NODE_TERM : 0) |
                                      (wideCount ? DICT_NODE_WIDE_COUNT : 0) |
                                      (wideOffsets ? DICT_NODE_WIDE_OFFSETS : 0));
  size_t at;
  if (wideCount) {
    rec[1] = 0;
    putLE16(&rec[2], static_cast<uint16_t>(count));
    at = 4;
  } else {
    rec[1] = static_cast<unsigned char>(count);
    at = 2;
  }
  // The list is in descending order; the file wants ascending keys.
  size_t keyAt = at + 2 * static_cast<size_t>(count), offAt = keyAt + width * size_t(count);
  for (DictTrieNode *c = node->child; c; c = c->sibling) {
    keyAt -= 2;
    offAt -= width;
    putLE16(&rec[keyAt], c->unit);
    const uint32_t off = c->child ? static_cast<uint32_t>(total - c->position + 1) : 0;
    if (wideOffsets) kx_put_le32(&rec[offAt], off);
    else putLE16(&rec[offAt], static_cast<uint16_t>(off));
  }
  return PushIntoStackBuf(ctx, rec.data(), static_cast<int32_t>(rec.size()), written) == 0
             ? 0
             : QUV_RC_FAILURE;
}

int32_t fSerializeTrieTree(DBTParseContext *ctx, DictTrieNode *root, int32_t *written) {
  if (!ctx->classFunction) {
    xpmlog(842, 134);
    return QUV_RC_FAILURE;
  }
  for (DictTrieNode *c = root ? root->child : nullptr; c; c = c->sibling) {
    if (fSerializeTreeNode(ctx, c, written) != 0) return QUV_RC_FAILURE;
    c->position = *written;
  }
  const int32_t total = *written;
  std::vector<uint32_t> entries(65536, 0);
  for (uint32_t u = 0; u < 65536; ++u) {
    if (SetHashNode(ctx, static_cast<uint16_t>(u), &entries[u]) != 0) {
      xpmlog(842, 134);
      return QUV_RC_FAILURE;
    }
  }
  for (DictTrieNode *c = root ? root->child : nullptr; c; c = c->sibling) {
    uint32_t pos = 0;
    if (c->child) {
      const int64_t p = int64_t{total} - c->position + 1;
      if (p > int64_t{DICT_POSITION_MASK}) return QUV_RC_FAILURE;  // beyond 24 bits
      pos = static_cast<uint32_t>(p);
    }
    entries[c->unit] = (entries[c->unit] & ~DICT_POSITION_MASK) | pos;
  }
  std::vector<unsigned char> table(DICT_CLASS_TABLE_BYTES);
  for (size_t u = 0; u < entries.size(); ++u) kx_put_le32(&table[4 * u], entries[u]);
  return PushIntoStackBuf(ctx, table.data(), DICT_CLASS_TABLE_BYTES, written) == 0
             ? 0
             : QUV_RC_FAILURE;
}

int32_t fBuildBinDictBytes(DBTParseContext *ctx, const unsigned char *text, int32_t textSize,
                           const unsigned char *ip, int32_t ipSize, int32_t force,
                           unsigned char **out, int32_t *outSize) {
  if (!ctx || !out || !outSize) return QUV_RC_FAILURE;
  *out = nullptr;
  *outSize = 0;
  ResetStackBuf(ctx);
  unsigned char *copy = nullptr;
  if (text && textSize > 0) {
    copy = static_cast<unsigned char *>(xmalloc(static_cast<size_t>(textSize), 0));
    if (!copy) {
      xprrlog(0, QUV_RC_POOL_EXHAUSTED);
      xpmlog(842, 127);
      return QUV_RC_FAILURE;
    }
    std::memcpy(copy, text, static_cast<size_t>(textSize));
  }
  DictTrieNode *root = nullptr;
  int32_t rc = LoadTextDictBytes(ctx, copy, copy ? textSize : 0, &root, 1, force);
  if (copy) xmfree(copy, static_cast<size_t>(textSize));
  if (rc != 0) {
    ResetDictBuildBuf(ctx, 0);
    xpmlog(842, 127);
    return QUV_RC_FAILURE;
  }
  int32_t written = 0;
  if (finishBuild(ctx, root, ip, ipSize, &written) != 0) return QUV_RC_FAILURE;
  auto *result = static_cast<unsigned char *>(xmalloc(static_cast<size_t>(written), 0));
  if (!result) {
    ResetStackBuf(ctx);
    xprrlog(0, QUV_RC_POOL_EXHAUSTED);
    xpmlog(842, 135);
    return QUV_RC_FAILURE;
  }
  std::memcpy(result, ctx->outBuffer + ctx->outBufferSize - written, static_cast<size_t>(written));
  ResetStackBuf(ctx);
  *out = result;
  *outSize = written;
  return 0;
}

int32_t fBuildBinDict(DBTParseContext *ctx, const char *directory) {
  if (!ctx || !ctx->dictName || !directory) return QUV_RC_FAILURE;
  const std::string base = stripped(directory) + "/";
  ResetStackBuf(ctx);
  DictTrieNode *root = nullptr;
  if (LoadTextDictFile(ctx, (base + ctx->dictName + ".txt").c_str(), &root, 1, 0) != 0) {
    ResetDictBuildBuf(ctx, 0);
    xpmlog(842, 127);
    return QUV_RC_FAILURE;
  }
  unsigned char *ip = nullptr;
  int32_t ipSize = 0;
  if (ReadFileContent((base + ctx->dictName + ".IP").c_str(), &ip, &ipSize) != 0 || !ip) {
    if (ip) xmfree(ip, static_cast<size_t>(ipSize));
    ip = nullptr;
    ipSize = 0;
    if (ReadFileContent((base + "dict.IP").c_str(), &ip, &ipSize) != 0) ip = nullptr;
  }
  int32_t written = 0;
  int32_t rc = finishBuild(ctx, root, ip, ipSize, &written);
  if (ip) xmfree(ip, static_cast<size_t>(ipSize));
  if (rc != 0) return QUV_RC_FAILURE;
  rc = WriteFileContent((base + ctx->dictName).c_str(),
                        ctx->outBuffer + ctx->outBufferSize - written, written);
  ResetStackBuf(ctx);
  // A dictionary that was not written is a failed build.
  return rc == 0 ? 0 : QUV_RC_FAILURE;
}

// ---- Loading by name, with the per-step cache --------------------------------------

namespace {

struct CachedDict {
  std::string path;
  DictInfo *info;
};
// Dictionaries loaded during the running step. Their memory is the step's
// pool; the exit routine registered with the first entry releases them
// before the host drops the pool.
std::vector<CachedDict> g_cache;
bool g_cacheRegistered = false;

int32_t dictCacheExit() {
  releaseDictCache();
  return 0;
}

}  // namespace

void releaseDictCache() {
  for (CachedDict &c : g_cache) {
    freeDictInfoImage(c.info);
    xmfree(c.info, sizeof(DictInfo));
  }
  g_cache.clear();
  g_cacheRegistered = false;
}

int32_t dictCacheHolds(const DictInfo *info) {
  if (!info) return 0;
  for (const CachedDict &c : g_cache)
    if (c.info == info) return 1;
  return 0;
}

int32_t InitDictEnv(DBTParseContext *ctx, const char *directory) {
  if (!ctx || !ctx->dictName || !directory) return QUV_RC_FAILURE;
  std::string path = stripped(directory) + "/" + ctx->dictName;
  if (path.size() >= 2048) {
    xpmlog(842, 310, 2047, path.c_str());
    return QUV_RC_FAILURE;
  }
  for (const CachedDict &c : g_cache) {
    if (c.path != path) continue;
    if (ctx->dictionary && !dictCacheHolds(ctx->dictionary)) {
      UnloadDict(ctx);
      xmfree(ctx->dictionary, sizeof(DictInfo));
    }
    ctx->dictionary = c.info;
    return 0;
  }
  if (!fWhetherFileAvailablet(path.c_str())) {
    xpmlog(842, 310, static_cast<int>(path.size()), path.c_str());
    return QUV_RC_FAILURE;
  }
  if (!ctx->dictionary && InitDictInfo(&ctx->dictionary) != 0) return QUV_RC_FAILURE;
  int32_t rc = LoadDictFile(ctx, path.c_str());
  if (rc != 0) return rc;
  // Keep it for the rest of the step when the host can tell us its end;
  // otherwise it is read per call as before.
  if (!g_cacheRegistered && xexreg(dictCacheExit) == 0) g_cacheRegistered = true;
  if (g_cacheRegistered) g_cache.push_back({path, ctx->dictionary});
  return 0;
}
