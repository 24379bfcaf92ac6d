// Resolution of the engine's resource files: environment key, statement
// option, or the language's default under the installation root.
#include "driver/engine_provider.h"

#include <cstring>
#include <string>

#include "host/fileref_routines.h"
#include "host/host.h"
#include "lexorine/parse_options.h"

namespace {

constexpr const char kResourceDir[] = "/misc/zxine/";

// One row of default names per language group.
struct DefaultNames {
  const char *stkzo, *tagger, *compounds, *dictionary, *oxle, *tokenizer;
};

struct LanguageRow {
  const char *prefix;  // compared over its own length
  DefaultNames names;
};

constexpr DefaultNames kChinese = {"zh.utf8.stkzo", "chinese.uhtagger", "zh-compounds.txt",
                                   "en.utf8.AnaInfTagFas.mdic", "zh-oxle-ne.ox", "zh.tkzo"};

#define KX_ROW(code, tokfile)                                                          \
  DefaultNames {                                                                        \
    code ".utf8.stkzo", code ".utf8.std.htagger", code "-compounds.txt",               \
        code ".utf8.AnaInfTagFas.mdic", code "-oxle-ne.ox", tokfile                     \
  }

const LanguageRow kRows[] = {
    {"chinese", kChinese},
    {"traditional-chinese", kChinese},
    {"simplified-chinese", kChinese},
    {"japanese", {"jp.utf8.stkzo", "jp.uhtagger", "jp-compounds.txt", "jp.utf8.AnaInfTagFas.mdic",
                  "jp-oxle-ne.ox", "jp.tkzo"}},
    {"korean", {"kr.utf8.stkzo", "kr.uhtagger", "kr-compounds.txt", "kr.utf8.AnaInfTagFas.mdic",
                "kr-oxle-ne.ox", "kr.tkzo"}},
    {"arabic", {"ar.utf8.stkzo", "ar.uhtagger", "ar-compounds.txt", "ar.utf8.AnaInfTagFas.mdic",
                "ar-oxle-ne.ox", "ar.utf8.tkzo"}},
    {"german", KX_ROW("de", "de.utf8.tkzo")},
    {"spanish", KX_ROW("es", "es.utf8.tkzo")},
    {"french", KX_ROW("fr", "fr.utf8.tkzo")},
    {"portuguese", KX_ROW("pt", "pt.utf8.tkzo")},
    {"italian", KX_ROW("it", "it.utf8.tkzo")},
    {"dutch", KX_ROW("nl", "nl.utf8.tkzo")},
    {"swedish", KX_ROW("sv", "sv.utf8.tkzo")},
    {"polish", KX_ROW("pl", "pl.utf8.tkzo")},
};
#undef KX_ROW

constexpr DefaultNames kOther = {"en.utf8.stkzo", "en.utf8.std.htagger", "compounds.txt",
                                 "en.utf8.AnaInfTagFas.mdic", "en-oxle-ne.ox", "en.utf8.tkzo"};

const DefaultNames &namesFor(const char *language, size_t length) {
  for (const LanguageRow &row : kRows) {
    size_t n = std::strlen(row.prefix);
    if (length >= n && std::memcmp(language, row.prefix, n) == 0) return row.names;
  }
  return kOther;
}

// The language text of the options: up to its length, at most 32 bytes.
std::string languageOf(const parseOptions *options) {
  if (!options) return std::string();
  size_t n = options->languageLength > 0 ? static_cast<size_t>(options->languageLength) : 0;
  if (n > sizeof options->language) n = sizeof options->language;
  return std::string(options->language, n);
}

// A NUL-terminated copy in the step's pool; null when the pool is exhausted.
char *poolCopy(const char *text, size_t length) {
  auto *p = static_cast<char *>(xmalloc(length + 1, QUV_ALLOC_ZERO));
  if (!p) return nullptr;
  if (length) std::memcpy(p, text, length);
  p[length] = 0;
  return p;
}

// The value of an environment variable. Returns false when it is unset,
// empty, or longer than the host's 1024-byte buffer holds.
bool environment(const char *key, std::string &value) {
  char buf[1024];
  int32_t n = wzosvar(key, buf);
  if (n <= 0 || n > 1023) return false;
  value.assign(buf, static_cast<size_t>(n));
  return true;
}

std::string installationRoot() {
  std::string root;
  environment("QUVROOT", root);
  return root;
}

// Whether a file exists at path: through a temporary file reference, which
// is released again. 1 exists, 0 not, negative: the host's code.
int32_t fileExists(const std::string &path) {
  char name[QUV_FILEREF_NAME_LENGTH + 1] = {};
  int32_t rc = xxrasgn("", 0, path.data(), static_cast<int32_t>(path.size()), name);
  if (rc != 0) return rc < 0 ? rc : QUV_RC_FAILURE;
  int32_t exists = xxrexsp(name, -1);
  xxrdasg(name, -1);
  return exists;
}

// The physical path of a file reference (blank-padded name of 8 bytes is
// accepted as well as a NUL-terminated one).
int32_t referencePath(const char *ref, std::string &path) {
  char buf[4096];
  int32_t length = 0;
  int32_t rc = xxrinfo(ref, -1, buf, sizeof buf, &length);
  if (rc != 0) return rc;
  if (length < 0 || length >= static_cast<int32_t>(sizeof buf)) return QUV_RC_FAILURE;
  path.assign(buf, static_cast<size_t>(length));
  return 0;
}

void noteUsing(const parseOptions *options, const char *path, size_t length) {
  if (options && (options->flags & PO_VERBOSE))
    xpslog("Note: Using %*s.", static_cast<int>(length), path);
}

oxleListNode *newNode(const char *path, size_t length, oxleListNode *next) {
  auto *node = static_cast<oxleListNode *>(xmalloc(sizeof(oxleListNode), QUV_ALLOC_ZERO));
  if (!node) return nullptr;
  node->path = poolCopy(path, length);
  if (!node->path) {
    xmfree(node, sizeof(oxleListNode));
    return nullptr;
  }
  node->next = next;
  return node;
}

}  // namespace

const char *kxDefaultFileName(const char *language, kxResourceKind kind) {
  const char *lang = language ? language : "";
  const DefaultNames &n = namesFor(lang, std::strlen(lang));
  switch (kind) {
    case KX_KIND_STKZO: return n.stkzo;
    case KX_KIND_TAGGER: return n.tagger;
    case KX_KIND_COMPOUNDS: return n.compounds;
    case KX_KIND_DICTIONARY: return n.dictionary;
    case KX_KIND_OXLE: return n.oxle;
    case KX_KIND_TOKENIZER: return n.tokenizer;
    case KX_KIND_INDEXCFG: return "kix.config";
    case KX_KIND_CASEMAPPING: return "case_mapping.bin";
  }
  return nullptr;
}

int32_t kxResourceKindOf(int32_t slot) {
  switch (slot) {
    case KX_RES_STKZO: return KX_KIND_STKZO;
    case KX_RES_TAGGER: return KX_KIND_TAGGER;
    case KX_RES_COMPOUNDS: return KX_KIND_COMPOUNDS;
    case KX_RES_DIC_NAME: return KX_KIND_DICTIONARY;
    case KX_RES_OXLE: return KX_KIND_OXLE;
    case KX_RES_INDEXCFG: return KX_KIND_INDEXCFG;
    case KX_RES_TOKENIZER: return KX_KIND_TOKENIZER;
    case KX_RES_CASEMAPPING: return KX_KIND_CASEMAPPING;
    default: return -1;
  }
}

char *KXloadFiles(parseOptions *options, const quv_stmt *stmt, int32_t slot, const char *key,
                  int32_t *rc) {
  int32_t dummy = 0;
  int32_t &status = rc ? *rc : dummy;
  status = 0;
  std::string candidate;
  bool have = key && environment(key, candidate);

  if (!have && stmt) {
    bool byRef = quv_stmt_given(stmt, slot);
    bool byPath = quv_stmt_given(stmt, slot + 1);
    if (byRef && byPath) {
      xpmlog(842, 103);
      status = QUV_RC_FAILURE;
      return nullptr;
    }
    if (byPath) {
      const quv_stmt_slot *s = quv_stmt_get_slot(stmt, slot + 1);
      if (s->text) candidate.assign(s->text, std::strlen(s->text));
      have = !candidate.empty();
    } else if (byRef) {
      const quv_stmt_slot *s = quv_stmt_get_slot(stmt, slot);
      int32_t code = s->text ? referencePath(s->text, candidate) : QUV_RC_FAILURE;
      if (code != 0) {
        xpmlog(842, 105);
        status = code;
        return nullptr;
      }
      have = !candidate.empty();
    }
  }

  std::string root = installationRoot();
  std::string result;
  if (have) {
    int32_t exists = fileExists(candidate);
    if (exists < 0) {
      status = exists;
      return nullptr;
    }
    if (exists) {
      result = candidate;
    } else {
      std::string rooted = root + kResourceDir + candidate;
      int32_t under = root.empty() ? 0 : fileExists(rooted);
      if (under < 0) {
        status = under;
        return nullptr;
      }
      if (under) {
        result = rooted;
      } else {
        xpslog("Warning: %*s not found, will use default.", static_cast<int>(candidate.size()),
               candidate.c_str());
      }
    }
  }
  if (result.empty()) {
    int32_t kind = kxResourceKindOf(slot);
    std::string lang = languageOf(options);
    const char *name =
        kind < 0 ? "" : kxDefaultFileName(lang.c_str(), static_cast<kxResourceKind>(kind));
    // Without an installation root the default is looked for below the
    // working directory.
    result = (root.empty() ? std::string(kResourceDir + 1) : root + kResourceDir) + name;
  }
  char *path = poolCopy(result.data(), result.size());
  if (!path) {
    status = QUV_RC_POOL_EXHAUSTED;
    return nullptr;
  }
  noteUsing(options, path, result.size());
  return path;
}

void freeOxleList(oxleListNode *first) {
  while (first) {
    oxleListNode *next = first->next;
    if (first->path) xmfree(first->path, std::strlen(first->path) + 1);
    xmfree(first, sizeof(oxleListNode));
    first = next;
  }
}

oxleListNode *KXoxleList(parseOptions *options, const quv_stmt *stmt, int32_t /*slot*/,
                         const char *key, int32_t *rc) {
  int32_t dummy = 0;
  int32_t &status = rc ? *rc : dummy;
  status = 0;
  oxleListNode *list = nullptr;

  char buf[1024];
  int32_t n = key ? wzosvar(key, buf) : -1;
  if (n > 0) {
    if (n > 1023) return nullptr;  // more than the host hands over: not readable
    size_t start = 0;
    for (size_t i = 0; i <= static_cast<size_t>(n); ++i) {
      if (i < static_cast<size_t>(n) && buf[i] != ';') continue;
      oxleListNode *node = newNode(buf + start, i - start, list);
      if (!node) {
        freeOxleList(list);
        status = QUV_RC_POOL_EXHAUSTED;
        return nullptr;
      }
      list = node;
      noteUsing(options, node->path, i - start);
      start = i + 1;
    }
    return list;
  }
  if (!stmt) return nullptr;

  int32_t paths = zparmn(stmt, KX_RES_OXLELIST_PATHS);
  for (int32_t i = 0; i < paths; ++i) {
    int32_t len = 0;
    const char *text = zparm(stmt, KX_RES_OXLELIST_PATHS, i, &len);
    if (!text || len < 0) continue;
    oxleListNode *node = newNode(text, static_cast<size_t>(len), list);
    if (!node) {
      freeOxleList(list);
      status = QUV_RC_POOL_EXHAUSTED;
      return nullptr;
    }
    list = node;
    noteUsing(options, node->path, static_cast<size_t>(len));
  }
  int32_t refs = zparmn(stmt, KX_RES_OXLELIST_REFS);
  for (int32_t i = 0; i < refs; ++i) {
    int32_t len = 0;
    const char *ref = zparm(stmt, KX_RES_OXLELIST_REFS, i, &len);
    std::string path;
    int32_t code = ref ? referencePath(ref, path) : QUV_RC_FAILURE;
    if (code != 0) {
      xpmlog(842, 105);
      freeOxleList(list);
      status = code;
      return nullptr;
    }
    oxleListNode *node = newNode(path.data(), path.size(), list);
    if (!node) {
      freeOxleList(list);
      status = QUV_RC_POOL_EXHAUSTED;
      return nullptr;
    }
    list = node;
    noteUsing(options, node->path, path.size());
  }
  return list;
}
