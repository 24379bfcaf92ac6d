#include "lexorine/doc_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "driver/term_attributes.h"
#include "driver/utf8_chars.h"
#include "host/extfile_routines.h"
#include "host/host.h"
#include "host/national_routines.h"
#include "lexorine/lexorine_step.h"

int32_t transcodeBudget = TRANSCODE_BUDGET;
int32_t namedFileBudget = NAMED_FILE_BUDGET;
int64_t namedFileObservation = 0;
int64_t namedFilesMissing = 0;

namespace {

constexpr int32_t kReadChunk = QUV_XF_MAX_RECORD;
constexpr int32_t kDbRecordLength = 1048576;

int32_t unpadded(const char *s, int32_t n) {
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == 0)) --n;
  return n;
}

// Grows a pool buffer to at least `need` bytes, keeping `keep` bytes.
int32_t growBuffer(char **buffer, int32_t *capacity, int32_t need, int32_t keep) {
  if (*buffer && *capacity >= need) return 0;
  int64_t size = *capacity > 0 ? *capacity : kReadChunk;
  while (size < need) size *= 2;
  if (size > INT32_MAX) return QUV_RC_POOL_EXHAUSTED;
  auto *fresh = static_cast<char *>(xmalloc(static_cast<size_t>(size), 0));
  if (!fresh) return QUV_RC_POOL_EXHAUSTED;
  if (*buffer) {
    if (keep > 0) std::memcpy(fresh, *buffer, static_cast<size_t>(keep));
    xmfree(*buffer, static_cast<size_t>(*capacity));
  }
  *buffer = fresh;
  *capacity = static_cast<int32_t>(size);
  return 0;
}

// The observation, not the document number: a document-number variable is
// read after the text, and the observation is what the user can find.
void missingFile(const char *path, int32_t n) {
  ++namedFilesMissing;
  if (namedFileBudget > 0)
    xpmlog(710, 959, static_cast<int>(n), path, static_cast<long long>(namedFileObservation));
  else if (namedFileBudget == 0)
    xpmlog(710, 960);
  --namedFileBudget;
}

bool partial(int32_t rc) { return rc == QUV_NLS_PARTIAL; }

}  // namespace

int32_t getText(const docState * /*state*/, const char *path, int32_t pathLength, char **text,
                int32_t *length, int32_t *capacity) {
  *length = 0;
  int32_t n = unpadded(path, pathLength);
  int32_t rc = growBuffer(text, capacity, kReadChunk, 0);
  if (rc != 0) return rc;
  (*text)[0] = 0;
  quv_extfile *file = nullptr;
  rc = n > 0 ? wxasgn(&file, "COMDHIST", "DISK", path, n, 0) : QUV_XF_NOT_FOUND;
  if (rc == 0) rc = wxopen(file, QUV_XF_INPUT | QUV_XF_BINARY, kReadChunk);
  if (rc != 0) {
    if (file) wxclose(file);
    // A file that is not there is not a failure: the document is empty.
    if (rc == QUV_XF_NOT_FOUND || !file) {
      missingFile(path, n);
      return 0;
    }
    return rc;
  }
  // The bytes come as they stand: line ends stay, so the last word of a
  // line never runs into the first word of the next.
  int32_t used = 0;
  for (;;) {
    if ((rc = growBuffer(text, capacity, used + kReadChunk + 1, used)) != 0) break;
    int32_t got = 0;
    rc = wxread(file, *text + used, kReadChunk, &got);
    if (rc == QUV_XF_EOF) {
      rc = 0;
      break;
    }
    if (rc != 0 && (rc & 0x803fffff) != QUV_XF_CONTINUED) break;
    if (got > 0) used += got;
    rc = 0;
  }
  (*text)[used] = 0;
  *length = rc == 0 ? used : 0;
  int32_t closed = wxclose(file);
  if (closed != 0) xprrlog(0, closed);
  return rc;
}

int32_t getTextDB(const char *path, int32_t pathLength, char **text, int32_t *length,
                  int32_t *capacity) {
  *length = 0;
  int32_t n = unpadded(path, pathLength);
  quv_extfile *file = nullptr;
  int32_t rc = wxasgn(&file, "", "DISK", path, n, 0);
  if (rc != 0) {
    xpmlog(842, 310, static_cast<int>(pathLength), path);
    return 0;
  }
  rc = wxopen(file, QUV_XF_INPUT | QUV_XF_BINARY | QUV_XF_SEQUENTIAL, kDbRecordLength);
  if (rc == QUV_XF_NOT_FOUND) {
    wxclose(file);
    ++namedFilesMissing;
    xpmlog(710, 959, static_cast<int>(n), path, static_cast<long long>(namedFileObservation));
    return 0;
  }
  if (rc != 0) {
    wxclose(file);
    return rc;
  }
  double size = 0;
  rc = wxinfo(file, QUV_XFI_SIZE, &size);
  if (rc != 0 || size <= 0 || size > INT32_MAX - 1) {
    wxclose(file);
    return rc != 0 ? rc : 1;
  }
  if (*text) xmfree(*text, static_cast<size_t>(*capacity));
  *text = nullptr;
  *capacity = 0;
  auto want = static_cast<int32_t>(size);
  *text = static_cast<char *>(xmalloc(static_cast<size_t>(want), 0));
  if (!*text) {
    wxclose(file);
    return QUV_RC_POOL_EXHAUSTED;
  }
  *capacity = want;
  int32_t used = 0;
  rc = 0;
  while (used < want) {
    int32_t got = 0;
    rc = wxread(file, *text + used, want - used, &got);
    if (rc == QUV_XF_EOF) rc = 0;
    if (rc != 0 || got <= 0) break;
    used += got;
  }
  *length = rc == 0 ? used : 0;
  wxclose(file);
  return rc;
}

int32_t unreadableFile(parseOptions *options, const char *path, int32_t pathLength,
                       int64_t observation, int32_t code) {
  char reason[1024];
  int32_t n = std::max(xprlstr(reason, code), 0);
  stepFailure(options, "The file %.*s named by observation %lld could not be read: %.*s",
              static_cast<int>(unpadded(path, pathLength)), path,
              static_cast<long long>(observation), static_cast<int>(n), reason);
  return code;
}

void noteMissingFiles(int64_t documents) {
  if (namedFilesMissing <= 0) return;
  const bool one = namedFilesMissing == 1;
  xpslog("NOTE: %lld of the %lld documents %s not read: the %s %s name%s not exist.",
         static_cast<long long>(namedFilesMissing), static_cast<long long>(documents),
         one ? "was" : "were", one ? "file" : "files", one ? "its observation" : "their observations",
         one ? "s does" : " do");
}

int32_t transcodeDocument(parseOptions *options, const char *text, int32_t length, char **out,
                          int32_t *outLength, int32_t *capacity, int64_t document) {
  *outLength = 0;
  auto *t = static_cast<quv_transcoder *>(options->toUtf8);
  int32_t size = 0;
  int32_t rc = nls_transcode_size(t, text, length, &size);
  if (rc != 0 && !partial(rc)) return rc;
  int64_t need = 2 * static_cast<int64_t>(size) + 1;
  if (need > INT32_MAX) return QUV_RC_POOL_EXHAUSTED;
  if (!*out || *capacity < need) {
    if (*out) xmfree(*out, static_cast<size_t>(*capacity));
    *out = static_cast<char *>(xmalloc(static_cast<size_t>(need), 0));
    *capacity = *out ? static_cast<int32_t>(need) : 0;
    if (!*out) return QUV_RC_POOL_EXHAUSTED;
  }
  int32_t written = 0;
  rc = nls_transcode(t, text, length, *out, *capacity - 1, &written);
  if (partial(rc)) {
    if ((options->flags & PO_VERBOSE) || transcodeBudget > 0)
      xpmlog(710, 953, static_cast<int>(document));
    --transcodeBudget;
    rc = 0;
  }
  if (rc != 0) return rc;
  (*out)[written] = 0;
  *outLength = written;
  return 0;
}

int32_t mapSessionOffsets(parseOptions *options, const char *utf8, int32_t length,
                          std::vector<int32_t> &offsets, std::vector<uint8_t> &lengths) {
  offsets.clear();
  if (length < 0 || length >= INT32_MAX) return QUV_RC_POOL_EXHAUSTED;
  offsets.reserve(static_cast<size_t>(length) + 1);
  auto *back = static_cast<quv_transcoder *>(options->fromUtf8);
  const auto *u = reinterpret_cast<const unsigned char *>(utf8);
  int32_t document = 0;
  for (int32_t p = 0; p < length;) {
    int32_t n = 1;
    if (u[p] >= 0x80) {
      n = u[p] >= 0xF0 ? 4 : u[p] >= 0xE0 ? 3 : u[p] >= 0xC0 ? 2 : 1;
      if (p + n > length) n = length - p;
      for (int32_t k = 1; k < n; ++k)
        if ((u[p + k] & 0xC0) != 0x80) {
          n = k;
          break;
        }
    }
    int32_t bytes = 1;
    if (n > 1) {
      uint32_t code = 0;
      if (n == 2) code = ((u[p] & 0x1Fu) << 6) | (u[p + 1] & 0x3Fu);
      else if (n == 3) code = ((u[p] & 0x0Fu) << 12) | ((u[p + 1] & 0x3Fu) << 6) | (u[p + 2] & 0x3Fu);
      else code = 0x10000;  // beyond the cache
      const bool cached = code < 0x10000 && code < lengths.size() && lengths[code] != 0;
      if (cached) {
        bytes = lengths[code];
      } else {
        int32_t size = 0;
        const int32_t rc = back != nullptr ? nls_transcode_size(back, utf8 + p, n, &size) : -1;
        bytes = (rc == 0 || partial(rc)) && size > 0 ? size : 1;
        if (code < 0x10000 && bytes < 256) {
          if (lengths.size() <= code) lengths.resize(0x10000, 0);
          lengths[code] = static_cast<uint8_t>(bytes);
        }
      }
    }
    offsets.push_back(document);
    for (int32_t k = 1; k < n; ++k) offsets.push_back(-1 - document);
    document += bytes;
    p += n;
  }
  offsets.push_back(document);
  return 0;
}

int64_t copyReplacingNotUtf8(const char *text, int32_t length, std::vector<char> &out,
                             std::vector<int32_t> &replaced) {
  out.clear();
  replaced.clear();
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  const int32_t n = text ? std::max(length, 0) : 0;
  // Most documents are well formed: one pass finds the first bad byte, and
  // a document without one is copied whole.
  auto badAt = [&](int32_t from) {
    uint32_t cp = 0;
    for (int32_t i = from; i < n;) {
      // Eight ASCII bytes at a time: most of most documents.
      uint64_t word;
      if (i + 8 <= n && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ull) == 0)) {
        i += 8;
        continue;
      }
      if (p[i] < 0x80) {
        ++i;
        continue;
      }
      const int32_t k = kxUtf8Char(p + i, n - i, &cp);
      if (k == 0) return i;
      i += k;
    }
    return n;
  };
  int32_t bad = badAt(0);
  if (bad == n) {
    out.assign(p, p + n);
    out.push_back(0);
    return 0;
  }
  int64_t count = 0;
  for (int32_t i = bad; i < n; i = badAt(i + 1)) ++count;
  if (int64_t{n} + 2 * count > INT32_MAX - 1) return -1;
  out.reserve(static_cast<size_t>(n + 2 * count + 1));
  replaced.reserve(static_cast<size_t>(count));
  static const unsigned char kReplacement[] = {0xEF, 0xBF, 0xBD};
  int32_t from = 0;
  while (from < n) {
    bad = badAt(from);
    out.insert(out.end(), p + from, p + bad);
    if (bad == n) break;
    replaced.push_back(static_cast<int32_t>(out.size()));
    out.insert(out.end(), kReplacement, kReplacement + 3);
    from = bad + 1;
  }
  out.push_back(0);
  return count;
}

void utf8Attributes(termNode *first) {
  for (termNode *node = first; node; node = node->next)
    if (node->attribute != KX_ATTR_ENTITY && node->term)
      node->attribute = static_cast<uint32_t>(utf8NumAttr(node->term, node->termLength));
}

int32_t utf8toQUV(parseOptions *options, termNode *first, int64_t document) {
  auto *t = static_cast<quv_transcoder *>(options->fromUtf8);
  auto *nls = static_cast<quv_nls *>(options->national);
  std::string scratch;
  for (termNode *node = first; node; node = node->next) {
    struct Field {
      char **text;
      int32_t *length;
      char **spare;
      int32_t *spareLength;
    } fields[3] = {{&node->tag, &node->tagLength, &node->extra1, &node->extra1Length},
                   {&node->term, &node->termLength, &node->extra2, &node->extra2Length},
                   {&node->stem, &node->stemLength, &node->extra3, &node->extra3Length}};
    for (const Field &f : fields) {
      if (!*f.text || *f.length < 0) continue;
      *f.spare = *f.text;
      *f.spareLength = *f.length;
      *f.text = nullptr;
      *f.length = 0;
      int32_t size = 0;
      int32_t rc = nls_transcode_size(t, *f.spare, *f.spareLength, &size);
      if (rc != 0 && !partial(rc)) return rc;
      scratch.resize(2 * static_cast<size_t>(size) + 1);
      int32_t written = 0;
      rc = nls_transcode(t, *f.spare, *f.spareLength, scratch.data(),
                         static_cast<int32_t>(scratch.size()), &written);
      if (partial(rc)) {
        for (int32_t i = 0; i < written; ++i)
          if (!nls_printable(nls, static_cast<unsigned char>(scratch[static_cast<size_t>(i)])))
            scratch[static_cast<size_t>(i)] = '?';
        if ((options->flags & PO_VERBOSE) || transcodeBudget > 0)
          xpmlog(710, 957, static_cast<int>(written), scratch.data(), static_cast<int>(node->offset),
                 static_cast<int>(document));
        --transcodeBudget;
        rc = 0;
      }
      if (rc != 0) return rc;
      auto *copy = static_cast<char *>(xmalloc(static_cast<size_t>(written) + 1, QUV_ALLOC_ZERO));
      if (!copy) return QUV_RC_POOL_EXHAUSTED;
      std::memcpy(copy, scratch.data(), static_cast<size_t>(written));
      *f.text = copy;
      *f.length = written;
    }
    // From the term's characters as the engine gave them (now the spare
    // pair): the same code in every session encoding.
    if (node->attribute != KX_ATTR_ENTITY && node->extra2)
      node->attribute = static_cast<uint32_t>(utf8NumAttr(node->extra2, node->extra2Length));
  }
  return 0;
}
