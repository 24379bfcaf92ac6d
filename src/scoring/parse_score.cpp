// One document of a scoring call parsed as LEXORINE parses it, its terms
// looked up in the input data set through a host index and counted.
#include <algorithm>
#include <new>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver/oxle_groups.h"
#include "driver/simple_provider.h"
#include "driver/term_arena.h"
#include "driver/term_node.h"
#include "driver/uhtagger_entries.h"
#include "host/dataset_routines.h"
#include "host/tkbplus_routines.h"
#include "lexorine/doc_fold.h"
#include "lexorine/doc_text.h"
#include "lexorine/lexorine_step.h"
#include "lexorine/simple_parser.h"
#include "lexorine/term_case.h"
#include "lexorine/term_table.h"
#include "scoring/score_context.h"

// What the look-ups of the step found, by look-up key: an open-addressing
// table whose keys sit in one text, so that a probe reads one slot and one
// key. A key is the term part without its padding, then the role part
// without its trailing blanks (the role part is blank-padded, so that no
// two role parts differ only there); the term part's length is kept apart.
struct lookupCache {
  struct Found {
    bool found;
    double number;
    char keep;
  };
  struct Slot {
    uint64_t hash = 0;
    uint32_t offset = 0, length = 0, termLength = 0;
    bool used = false;
    Found value{};
  };
  std::vector<Slot> slots = std::vector<Slot>(1024);  // a power of two, at most half used
  std::string keys;
  size_t count = 0;
  // The term numbers of the document being scored, one per occurrence,
  // and how many of its terms were looked up and how many found.
  std::vector<double> terms;
  int32_t lookedUp = 0, found = 0;
  // termPairs's counts by term number and distinct numbers, and the pairs.
  std::vector<uint32_t> counts, seen;
  std::vector<double> pairs;

  // A list's cache keys (one after the other in listKeys) and their
  // hashes, made before its terms are looked up so that their slots can be
  // asked for all at once, and each key is made once.
  struct Listed {
    uint64_t hash;
    uint32_t offset, length;
    int32_t own;
  };
  std::vector<Listed> listed;
  std::string listKeys;

  // The words of one document: taken from an arena kept for the step (one
  // chunk, reset after each document), the simple parser's by UTF-8
  // tables filled once, instead of two pool blocks a word (and the tables
  // made again on every call).
  kxArena arena;
  sbUtf8Tables utf8{};
  kxWorkerContext words{&arena, utf8.classes, utf8.lower};

  // Asks for the slot a probe of `hash` starts at: a table of the terms of
  // a collection is larger than the caches, and a list's probes then wait
  // on memory one after the other.
  void prefetch(uint64_t hash) const { __builtin_prefetch(&slots[hash & (slots.size() - 1)]); }

  const Found *find(std::string_view key, uint32_t termLength, uint64_t hash) const {
    const size_t mask = slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot &s = slots[i];
      if (!s.used) return nullptr;
      if (s.hash == hash && s.termLength == termLength && s.length == key.size() &&
          std::memcmp(keys.data() + s.offset, key.data(), key.size()) == 0)
        return &s.value;
    }
  }
  void add(std::string_view key, uint32_t termLength, uint64_t hash, Found value) {
    if (2 * (count + 1) > slots.size()) {
      std::vector<Slot> old(slots.size() * 2);
      old.swap(slots);
      for (const Slot &s : old)
        if (s.used) place(s);
    }
    place(Slot{hash, static_cast<uint32_t>(keys.size()), static_cast<uint32_t>(key.size()), termLength, true, value});
    keys.append(key);
    ++count;
  }
  void place(const Slot &s) {
    const size_t mask = slots.size() - 1;
    size_t i = s.hash & mask;
    while (slots[i].used) i = (i + 1) & mask;
    slots[i] = s;
  }
};

void releaseLookupCache(scoreContext *ctx) {
  delete ctx->lookups;
  ctx->lookups = nullptr;
}

namespace {

// Warned once in the life of the loaded module.
bool transcodeWarning = true;

const char *const kLanguages[] = {"english",  "french",   "german",  "italian",
                                  "portuguese", "spanish", "simplified-chinese",
                                  "traditional-chinese", "chinese", "swedish", "dutch",
                                  "japanese", "polish", "arabic", "korean"};

const char *attributeText(uint32_t code) {
  switch (code) {
    case KX_ATTR_ALPHA: return "Alpha   ";
    case KX_ATTR_NUM: return "Num     ";
    case KX_ATTR_PUNCT: return "Punct   ";
    case KX_ATTR_ENTITY: return "Entity  ";
    case KX_ATTR_ABBR: return "Abbr    ";
    case KX_ATTR_MIXED: return "Mixed   ";
    default: return "Unknown ";
  }
}

// An entry of a selection list equal to the role (same length, any case).
bool roleListed(const selectionList &l, const char *role, int32_t length) {
  for (int32_t i = 0; i < l.count; ++i) {
    const selectionEntry &e = l.entries[i];
    if (e.length == length && wzbcup(l.text + e.start, role, length) == 0) return true;
  }
  return false;
}

// An entry of a selection list that the attribute text begins with.
bool attributeListed(const selectionList &l, const char *attribute) {
  for (int32_t i = 0; i < l.count; ++i) {
    const selectionEntry &e = l.entries[i];
    if (e.length <= 8 && wzbcup(l.text + e.start, attribute, e.length) == 0) return true;
  }
  return false;
}

bool attributeRule(const parseOptions &o, const termNode *n, const char *attribute) {
  if (attributeListed(o.attributeList, attribute)) return true;
  if ((o.flags & PO_STEMMING) && n->stem && n->stemLength > 0) {
    char stemAttr[9] = {};
    std::memcpy(stemAttr, attributeText(static_cast<uint32_t>(assignNumAttr(n->stem, n->stemLength))), 8);
    return attributeListed(o.attributeList, stemAttr);
  }
  return false;
}

bool selected(const parseOptions &o, const termNode *n, const char *attribute) {
  if (std::strcmp(attribute, "Entity  ") == 0) return true;
  const char *role = n->tag && n->tagLength > 0 ? n->tag : "";
  const int32_t roleLength = n->tag && n->tagLength > 0 ? n->tagLength : 0;
  const char posMode = o.posList.mode, attrMode = o.attributeList.mode;
  if (posMode == SEL_DROP && roleListed(o.posList, role, roleLength)) return false;
  if (attrMode == SEL_DROP && attributeListed(o.attributeList, attribute)) return false;
  if (posMode == SEL_KEEP) {
    if (roleListed(o.posList, role, roleLength)) return true;
    return attrMode == SEL_KEEP && attributeRule(o, n, attribute);
  }
  if (attrMode == SEL_KEEP) return attributeRule(o, n, attribute);
  return true;
}

// The look-up key: the term part lower-cased as LEXORINE lowers its keys
// and blank-padded to the term width, then the role part: the role the
// node keeps in LEXORINE's key under the list's flags, blank-padded (blanks
// for a term whose key has no role). Returns the length of the term part
// before its padding.
int32_t buildKey(const scoreContext *ctx, char *key, const char *term, int32_t termLength, const termNode *n,
                 uint32_t flags) {
  const int32_t own = std::min(termLength, ctx->termWidth);
  vzmp(key, ctx->termWidth, term, own);
  lowerTermText(ctx->options.sessionEncoding, key, own);  // the padding is blanks already
  if (ctx->roleWidth <= 0) return own;
  char *role = key + ctx->termWidth;
  vzsebl(role, ctx->roleWidth);
  const int32_t roleLength = keyRoleLength(n, flags, true);
  if (roleLength > 0) vzmp(role, ctx->roleWidth, n->tag, std::min(roleLength, ctx->roleWidth));
  return own;
}

// Positions the index on a key: 0 found, QUV_DS_EOF absent, else a status.
int32_t lookUp(scoreContext *ctx, const char *key) {
  int32_t rc = xikpnt(ctx->input, ctx->indexId, key, QUV_IK_EQ, key, QUV_IK_EQ);
  if (rc != 0) return rc;
  return xoget(ctx->input);
}

}  // namespace

namespace {

// The cache key of a term looked up by its own text: the term part as
// buildKey lays it out (lower-cased, at most the term width) and the role
// part without its trailing blanks, so that a term met before needs no
// padded key at all. Appended to `out`; returns the term part's length.
int32_t cacheKeyOf(const scoreContext *ctx, const termNode *n, uint32_t flags, std::string &out) {
  const int32_t own = std::max(0, std::min(n->termLength, ctx->termWidth));
  const size_t at = out.size();
  out.append(n->term, static_cast<size_t>(own));
  lowerTermText(ctx->options.sessionEncoding, out.data() + at, own);
  const int32_t keyRole = ctx->roleWidth > 0 ? keyRoleLength(n, flags, true) : -1;
  if (keyRole > 0) {
    int32_t roleLength = std::min(keyRole, ctx->roleWidth);
    while (roleLength > 0 && n->tag[roleLength - 1] == ' ') --roleLength;
    out.append(n->tag, static_cast<size_t>(roleLength));
  }
  return own;
}

bool byStemOf(const scoreContext *ctx, const termNode *n) {
  return (ctx->options.flags & PO_STEMMING) && n->stem && n->stemLength > 0;
}

}  // namespace

bool termPairs(std::vector<double> &terms, std::vector<uint32_t> &counts, std::vector<uint32_t> &seen,
               std::vector<double> &pairs) {
  pairs.clear();
  seen.clear();
  double largest = 0;
  for (double t : terms) {
    if (!(t >= 1 && t <= termPairsDense && t == static_cast<double>(static_cast<uint32_t>(t)))) {
      largest = -1;
      break;
    }
    largest = std::max(largest, t);
  }
  try {
    if (largest < 0) {
      std::sort(terms.begin(), terms.end());
      for (size_t i = 0; i < terms.size(); ++i) {
        if (i == 0 || terms[i] != terms[i - 1]) {
          pairs.push_back(terms[i]);
          pairs.push_back(0.0);
        }
        pairs.back() += 1.0;
      }
      return true;
    }
    // Everything that can fail is asked for before the first count.
    const auto top = static_cast<size_t>(largest);
    if (top >= counts.size())
      counts.resize(std::min(std::max(top + 1, 2 * counts.size()), static_cast<size_t>(termPairsDense) + 1));
    seen.reserve(terms.size());
    pairs.reserve(2 * terms.size());
  } catch (const std::bad_alloc &) {
    return false;
  }
  for (double t : terms)
    if (counts[static_cast<uint32_t>(t)]++ == 0) seen.push_back(static_cast<uint32_t>(t));
  std::sort(seen.begin(), seen.end());
  for (uint32_t n : seen) {
    pairs.push_back(n);
    pairs.push_back(counts[n]);
    counts[n] = 0;
  }
  return true;
}

int32_t processList(termNode *list, scoreContext *ctx, char *key, uint32_t flags) {
  if (!list) return 0;
  lookupCache &cache = *ctx->lookups;
  // Every key and its hash first, its slot asked for ahead.
  cache.listed.clear();
  cache.listKeys.clear();
  for (termNode *n = list; n; n = n->next) {
    lookupCache::Listed l{0, 0, 0, 0};
    if (n->term && n->termLength > 0) {
      l.offset = static_cast<uint32_t>(cache.listKeys.size());
      l.own = cacheKeyOf(ctx, n, flags, cache.listKeys);
      l.length = static_cast<uint32_t>(cache.listKeys.size() - l.offset);
      l.hash = std::hash<std::string_view>()(std::string_view(cache.listKeys.data() + l.offset, l.length));
      cache.prefetch(l.hash);
    }
    cache.listed.push_back(l);
  }
  size_t position = 0;
  for (termNode *n = list; n; n = n->next) {
    const lookupCache::Listed &listed = cache.listed[position++];
    if (!n->term || n->termLength <= 0) continue;
    const char *attribute = attributeText(n->attribute);
    if (!selected(ctx->options, n, attribute)) continue;
    double t0 = scoreNow(ctx);
    // The term is looked up first, as LEXORINE keyed it: KEY holds one
    // parent a term, the stem of its first occurrence, while a word's stem
    // may differ from one occurrence to another (a lemma chosen in
    // context). Only a term KEY lacks is looked up by its own stem.
    const bool byStem = byStemOf(ctx, n);
    const int32_t own = listed.own;
    const uint64_t hash = listed.hash;
    const std::string_view cacheText(cache.listKeys.data() + listed.offset, listed.length);
    const lookupCache::Found *cached = cache.find(cacheText, static_cast<uint32_t>(own), hash);
    double t1 = scoreNow(ctx);
    ctx->timing[ST_STRING_MOVES] += t1 - t0;
    char keep = 'Y';
    double number = 0;
    ++cache.lookedUp;
    if (cached && (cached->found || !byStem)) {
      if (!cached->found) continue;
      number = cached->number;
      keep = cached->keep;
    } else {
      int32_t rc = QUV_DS_EOF;
      if (!cached) {
        buildKey(ctx, key, n->term, n->termLength, n, flags);
        rc = lookUp(ctx, key);
      }
      const bool byTerm = rc == 0;
      if (rc == QUV_DS_EOF && !cached) cache.add(cacheText, static_cast<uint32_t>(own), hash, lookupCache::Found{false, 0, ' '});
      if (rc == QUV_DS_EOF && byStem) {
        buildKey(ctx, key, n->stem, n->stemLength, n, flags);
        rc = lookUp(ctx, key);
      }
      if (rc == QUV_DS_EOF) continue;
      if (rc != 0) {
        xprrlog(0, rc);
        return 0;
      }
      double parent = quv_missing();
      if (ctx->varKeep) xvget1c(ctx->input, ctx->varKeep, &keep, 1);
      xvget1f(ctx->input, ctx->varKey, &number);
      if (ctx->varParent) xvget1f(ctx->input, ctx->varParent, &parent);
      if (!quv_is_missing(parent)) number = parent;
      if (byTerm) cache.add(cacheText, static_cast<uint32_t>(own), hash, lookupCache::Found{true, number, keep});
    }
    ++cache.found;
    double t2 = scoreNow(ctx);
    ctx->timing[ST_LOOKUPS] += t2 - t1;
    if (ctx->varKeep && keep != 'Y') continue;
    if (quv_is_missing(number)) continue;
    cache.terms.push_back(number);
    ctx->timing[ST_BTREE] += scoreNow(ctx) - t2;
  }
  return 0;
}

namespace {

// Converts a list's texts back to the session encoding as LEXORINE does;
// a character that could not be converted is warned about once per module.
int32_t convertBack(scoreContext *ctx, termNode *list) {
  const int32_t budget = transcodeBudget;
  transcodeBudget = 0;  // no per-term messages: the two lines below say it
  const uint32_t verbose = ctx->options.flags & PO_VERBOSE;
  ctx->options.flags &= ~PO_VERBOSE;
  int32_t rc = utf8toQUV(&ctx->options, list, ctx->callCount);
  ctx->options.flags |= verbose;
  const bool lost = transcodeBudget < 0;
  transcodeBudget = budget;
  if (lost && transcodeWarning) {
    transcodeWarning = false;
    xpslog("Warning: some code points did not transcode.");
    xpslog("...make sure QUV session encoding matches input data.");
  }
  return rc;
}

int32_t failParse(scoreContext *ctx, int32_t status) {
  ctx->lastParseStatus = status ? status : QUV_RC_FAILURE;
  return status;
}

// The set-up of the step's first parse. 0 when the engine runs; otherwise
// the status the calls of the step answer (parseFailure) is set.
int32_t parseSetup(scoreContext *ctx) {
  quv_tkb_params p{QUV_TKB_KEY_STRING, 0, ctx->stepPool, 0, 1, 1};
  if (tkb_create(ctx->trees, &p, &ctx->dupTree) != 0) return ctx->parseFailure = QUV_RC_POOL_EXHAUSTED;
  // The variables of the input data set.
  struct {
    const char *name;
    int32_t *number;
    bool required;
  } vars[] = {{"term", &ctx->varTerm, true}, {"key", &ctx->varKey, true}, {"role", &ctx->varRole, false},
              {"parent", &ctx->varParent, false}, {"keep", &ctx->varKeep, false}};
  for (auto &v : vars) {
    *v.number = xvfind(ctx->input, v.name, static_cast<int32_t>(std::strlen(v.name)));
    if (*v.number < 0) *v.number = 0;
    if (*v.number == 0 && v.required) {
      char buf[1024];
      const int n = static_cast<int>(std::strlen(v.name));
      xpmstr(buf, 842, 123, n, v.name, 3, "KEY");
      xpmlog(842, 123, n, v.name, 3, "KEY");
      setSyslexorine(buf, static_cast<int32_t>(std::strlen(buf)), 0);
      return ctx->parseFailure = QUV_RC_FAILURE;
    }
  }
  parseOptions &o = ctx->options;
  if (o.providerNumber != PROVIDER_ENGINE) {
    o.providerNumber = PROVIDER_ENGINE;
    xpmlog(710, 955);
  }
  const int32_t languageLength = wzbstrp(o.language, 32);
  wzstrlo(o.language, languageLength);
  bool known = false;
  for (const char *l : kLanguages) {
    const int32_t n = static_cast<int32_t>(std::strlen(l));
    if (languageLength >= n && wzbcup(o.language, l, n) == 0) {
      known = true;
      break;
    }
  }
  if (!known) {
    xpmlog(842, 119, static_cast<int>(languageLength), o.language);
    xpmlog(710, 956);
    ctx->parseFailure = 0;
    return failParse(ctx, 956);
  }
  // The resource files, each by its environment key or the language's default.
  engineProvider &pr = ctx->provider;
  struct {
    int32_t slot;
    const char *key;
    char **path;
  } resources[] = {{KX_RES_STKZO, "KX_STKZO", &pr.sentenceTokenizerPath},
                   {KX_RES_TAGGER, "KX_TAGGER", &pr.taggerPath},
                   {KX_RES_DIC_NAME, "KX_DIC_NAME", &pr.dictionaryPath}};
  for (auto &r : resources) {
    int32_t rc = 0;
    *r.path = KXloadFiles(&o, nullptr, r.slot, r.key, &rc);
    if (rc != 0) xprrlog(0, rc);
  }
  const char *list = ctx->config.oxlelist;
  const int32_t listLength = list ? wzbstrp(list, ctx->config.oxlelistLength) : 0;
  if (listLength <= 1) {
    int32_t rc = 0;
    pr.oxlePath = KXloadFiles(&o, nullptr, KX_RES_OXLE, "KX_OXLE", &rc);
    if (rc != 0) xprrlog(0, rc);
  } else {
    // The rule-file list, split at ';', in the global pool.
    oxleListNode **tail = &pr.oxleList;
    int32_t start = 0;
    for (int32_t i = 0; i <= listLength; ++i) {
      if (i < listLength && list[i] != ';') continue;
      auto *node = static_cast<oxleListNode *>(xmpalloc(xmglobal(), sizeof(oxleListNode), QUV_ALLOC_ZERO));
      auto *path = static_cast<char *>(xmpalloc(xmglobal(), static_cast<size_t>(i - start) + 1, QUV_ALLOC_ZERO));
      if (!node || !path) return ctx->parseFailure = QUV_RC_POOL_EXHAUSTED;
      std::memcpy(path, list + start, static_cast<size_t>(i - start));
      node->path = path;
      *tail = node;
      tail = &node->next;
      start = i + 1;
    }
  }
  struct {
    int32_t slot;
    const char *key;
    char **path;
  } more[] = {{KX_RES_TOKENIZER, "KX_TOKENIZER", &pr.tokenizerPath},
              {KX_RES_INDEXCFG, "KX_INDEXCFG", &pr.indexConfigPath},
              {KX_RES_CASEMAPPING, "KX_CASEMAPPING", &pr.caseMappingPath}};
  for (auto &r : more) {
    int32_t rc = 0;
    *r.path = KXloadFiles(&o, nullptr, r.slot, r.key, &rc);
    if (rc != 0) xprrlog(0, rc);
  }
  if (ctx->config.multiterm && wzbstrp(ctx->config.multiterm, ctx->config.multitermLength) > 1)
    pr.compoundsPath = ctx->config.multiterm;
  // The engine (Chinese and Japanese through the Unicode tagger's entry
  // table), then the rules of noun groups and entities.
  kxSetUnicodeEntries(kxUhtaggerEntries());
  const int32_t loaded = KXload(&pr, &o);
  pr.compoundsPath = nullptr;
  if (loaded != 0) {
    ctx->parseFailure = 0;
    return failParse(ctx, loaded);
  }
  ctx->parseReady = 1;
  if ((o.flags & (PO_NOUN_GROUPS | PO_ENTITIES)) && KXloadOXLE(&pr) != 0) {
    ctx->parseFailure = 0;
    return failParse(ctx, QUV_RC_FAILURE);
  }
  quv_var_info info{};
  if (xvname(ctx->input, ctx->varTerm, &info) != 0 || info.type != QUV_VAR_CHARACTER)
    return ctx->parseFailure = QUV_RC_FAILURE;
  ctx->termWidth = info.length;
  ctx->roleWidth = 0;
  if (ctx->varRole && xvname(ctx->input, ctx->varRole, &info) == 0 && info.type == QUV_VAR_CHARACTER)
    ctx->roleWidth = info.length;
  else
    ctx->varRole = 0;
  // The index over the look-up key: a lasting index of the data set, so
  // that LEXORINE's KEY data set serves as it is.
  const int32_t keyVars[2] = {ctx->varTerm, ctx->varRole};
  if (xikdef2(ctx->input, ctx->varRole ? "TERMROLE" : "TERM", ctx->varRole ? 2 : 1, keyVars, &ctx->indexId) != 0 ||
      xikset(ctx->input, ctx->indexId) != 0) {
    char buf[1024];
    xpmstr(buf, 710, 962);
    xpmlog(710, 962);
    setSyslexorine(buf, static_cast<int32_t>(std::strlen(buf)), 0);
    return ctx->parseFailure = QUV_RC_FAILURE;
  }
  ctx->lookups = new (std::nothrow) lookupCache;
  if (!ctx->lookups) return ctx->parseFailure = QUV_RC_POOL_EXHAUSTED;
  fillUtf8Tables(&ctx->lookups->utf8);
  return 0;
}

char *nulTerminatedCopy(char *to, const char *from, int32_t width) {
  const int32_t n = wzbstrp(from, width);
  std::memcpy(to, from, static_cast<size_t>(n));
  to[n] = 0;
  return to;
}

}  // namespace

int32_t parseScore(scoreContext *ctx) {
  ctx->pairCount = 0;
  parseOptions &o = ctx->options;
  if (ctx->callCount == 1) {
    const double t0 = scoreNow(ctx);
    const int32_t rc = parseSetup(ctx);
    ctx->timing[ST_PARSER_INIT] += scoreNow(ctx) - t0;
    if (rc != 0 || !ctx->parseReady) return rc;
  } else if (!ctx->parseReady || !ctx->dupTree) {
    // The first call's set-up did not complete: nothing to parse with.
    return ctx->parseFailure;
  }
  char language[33], encoding[17];
  nulTerminatedCopy(language, o.language, 32);
  nulTerminatedCopy(encoding, o.encoding, 16);
  if (ctx->textLength <= 0 || !ctx->text) {
    ctx->lastParseStatus = 0;
    return 0;
  }

  // The text in UTF-8.
  const double tPlugin = scoreNow(ctx);
  const char *utf8 = ctx->text;
  int32_t utf8Length = ctx->textLength;
  char *converted = nullptr;
  int32_t convertedSize = 0;
  if (o.sessionEncoding != o.utf8Encoding) {
    int32_t rc = transcodeDocument(&o, ctx->text, ctx->textLength, &converted, &utf8Length, &convertedSize,
                                   ctx->callCount);
    if (rc == QUV_RC_POOL_EXHAUSTED) return failParse(ctx, rc);
    if (rc != 0) {
      if (converted) xmfree(converted, static_cast<size_t>(convertedSize));
      return 0;
    }
    utf8 = converted;
  } else if (o.providerNumber != PROVIDER_DICTIONARY) {
    // As LEXORINE gives the engine a UTF-8 session's document: a byte that
    // is not UTF-8 reads as U+FFFD, so the terms are those KEY holds.
    thread_local std::vector<char> kept;
    thread_local std::vector<int32_t> replaced;
    const int64_t count = copyReplacingNotUtf8(ctx->text, ctx->textLength, kept, replaced);
    if (count < 0) return failParse(ctx, QUV_RC_POOL_EXHAUSTED);
    if (count > 0) {
      utf8 = kept.data();
      utf8Length = static_cast<int32_t>(kept.size()) - 1;
    }
  }
  auto cleanup = [&] {
    if (converted) xmfree(converted, static_cast<size_t>(convertedSize));
    converted = nullptr;
  };
  engineProvider &pr = ctx->provider;
  termNode *sentences = nullptr, *groups = nullptr, *entities = nullptr;
  bool inArena = false;
  auto freeSentences = [&] {
    if (inArena) ctx->lookups->arena.reset();
    else if (pr.freeList) pr.freeList(sentences);
    sentences = nullptr;
  };
  if (o.flags & PO_ROLES) {
    // LEXORINE's callback for the flags: another one may cut or tag the
    // words otherwise, and the roles it gives are those of the keys.
    kxSentenceFn f = sentenceCallback(&pr, o.flags);
    // The words of a provider that parses into arenas (the engine, the
    // simple parser) in a UTF-8 session need no pool blocks: nothing
    // converts or frees them one by one before the document is counted.
    inArena = f && pr.concurrent && pr.freeList == KXfreeList &&
              o.sessionEncoding == o.utf8Encoding && !(o.flags & (PO_NOUN_GROUPS | PO_ENTITIES));
    if (inArena) kxSetWorker(&ctx->lookups->words);
    sentences = f ? f(utf8, utf8Length, language, encoding, o.flags) : nullptr;
    if (inArena) kxSetWorker(nullptr);
    if (sentences && sentences->termLength < 0) {
      sentences->termLength = 0;
      char buf[1024];
      int n = sentences->tag && sentences->tagLength > 0 ? sentences->tagLength
              : sentences->term ? static_cast<int>(strnlen(sentences->term, 1023))
                                : 0;
      const char *text = sentences->tag && sentences->tagLength > 0 ? sentences->tag : sentences->term;
      if (n > 0) {
        std::snprintf(buf, sizeof buf, "%.*s", n, text);
      } else {
        std::snprintf(buf, sizeof buf, "Unknown error");
      }
      xpslog("%s", buf);
      setSyslexorine(buf, static_cast<int32_t>(std::strlen(buf)), 0);
      freeSentences();
      cleanup();
      return failParse(ctx, QUV_RC_FAILURE);
    }
    if (sentences && o.sessionEncoding != o.utf8Encoding) {
      if (int32_t rc = convertBack(ctx, sentences); rc != 0) {
        freeSentences();
        cleanup();
        return failParse(ctx, rc);
      }
    } else if (sentences) {
      // As LEXORINE does: the attributes come from the terms themselves.
      utf8Attributes(sentences);
    }
  }
  // Groups and entities as LEXORINE takes them: for Chinese, Japanese and
  // Korean the entities of the rules and the Unicode tagger's groups as two
  // lists, for the other languages one list of both.
  auto freeGroups = [&] {
    if (pr.freeList) {
      pr.freeList(groups);
      pr.freeList(entities);
    }
    groups = entities = nullptr;
  };
  if (o.flags & (PO_NOUN_GROUPS | PO_ENTITIES)) {
    auto call = [&](kxListGroupsFn withList, kxSentenceFn single, termNode **out) -> int32_t {
      *out = pr.oxleList && withList ? withList(utf8, utf8Length, language, encoding, &pr)
             : single               ? single(utf8, utf8Length, language, encoding, o.flags)
                                    : nullptr;
      if (*out && (*out)->termLength < 0) {
        // The provider's failure report, as a sentence list's below.
        (*out)->termLength = 0;
        const char *text = (*out)->term ? (*out)->term : "Unknown error";
        char buf[1024];
        std::snprintf(buf, sizeof buf, "%.*s", static_cast<int>(strnlen(text, 1023)), text);
        xpslog("%s", buf);
        setSyslexorine(buf, static_cast<int32_t>(std::strlen(buf)), 0);
        return QUV_RC_FAILURE;
      }
      if (*out && o.sessionEncoding != o.utf8Encoding) return convertBack(ctx, *out);
      if (*out) utf8Attributes(*out);  // as LEXORINE takes the groups' attributes
      return 0;
    };
    int32_t rc = 0;
    if (!doubleByteLanguage(&o)) {
      rc = call(pr.listNounGroups, pr.nounGroups, &groups);
    } else {
      if (o.flags & PO_ENTITIES) rc = call(pr.listNounGroups, pr.nounGroups, &entities);
      if (rc == 0 && (pr.oxleList || (o.flags & PO_NOUN_GROUPS)))
        rc = call(pr.uListNounGroups, pr.uNounGroups, &groups);
    }
    if (rc != 0) {
      freeGroups();
      freeSentences();
      cleanup();
      return failParse(ctx, rc);
    }
  }
  ctx->timing[ST_PLUGIN] += scoreNow(ctx) - tPlugin;

  // Look-ups.
  const double tAlloc = scoreNow(ctx);
  auto *key = static_cast<char *>(xmpalloc(ctx->stepPool, static_cast<size_t>(ctx->termWidth + ctx->roleWidth) + 1, 0));
  int32_t rc = key ? 0 : QUV_RC_POOL_EXHAUSTED;
  std::vector<double> &terms = ctx->lookups->terms;
  terms.clear();
  ctx->timing[ST_LIST_ALLOC] += scoreNow(ctx) - tAlloc;
  ctx->lookups->lookedUp = ctx->lookups->found = 0;
  if (rc == 0 && (groups || entities)) {
    termNode *none = nullptr;
    rc = removeDups(entities, &groups, sentences ? &sentences : &none, &pr, ctx->dupTree);
  }
  if (rc == 0) {
    // The flags LEXORINE folds each list with: entities keep their roles.
    processList(entities, ctx, key, o.flags & ~PO_ROLE_FILTER);
    processList(groups, ctx, key, o.flags);
    processList(sentences, ctx, key, o.flags);
  }
  freeSentences();
  freeGroups();
  // The pairs (term number, count) in term-number order.
  if (rc == 0 && !terms.empty()) {
    const double tCount = scoreNow(ctx);
    lookupCache &c = *ctx->lookups;
    const bool counted = termPairs(terms, c.counts, c.seen, c.pairs);
    const auto distinct = static_cast<int32_t>(c.pairs.size() / 2);
    ctx->pairs = counted ? static_cast<double *>(xmpalloc(ctx->stepPool, sizeof(double) * c.pairs.size(), 0))
                         : nullptr;
    if (!ctx->pairs) {
      rc = QUV_RC_POOL_EXHAUSTED;
    } else {
      std::memcpy(ctx->pairs, c.pairs.data(), sizeof(double) * c.pairs.size());
      ctx->pairCount = distinct;
    }
    ctx->timing[ST_BTREE] += scoreNow(ctx) - tCount;
  }
  // Terms looked up and not one of them in the data set: while no document
  // of the step has found a term, the data set is taken for one of another
  // parse (another configuration, say), as the scores would be zero with
  // nothing to tell why; once one has, the document is new text, whose
  // words the training documents did not have: it counts as a document
  // without terms, noted for the first ten.
  if (rc == 0 && ctx->lookups->found > 0) ctx->termsFound = 1;
  if (rc == 0 && ctx->lookups->lookedUp > 0 && ctx->lookups->found == 0) {
    char name[48];
    scoreDatasetName(ctx->input, name, sizeof name);
    if (!ctx->termsFound) {
      xpmlog(710, 989, static_cast<int>(ctx->callCount), static_cast<int>(std::strlen(name)), name,
             static_cast<int>(ctx->lookups->lookedUp));
      rc = QUV_RC_FAILURE;
    } else if (ctx->newTermsNoted < 10) {
      xpmlog(710, 991, static_cast<int>(ctx->callCount), static_cast<int>(std::strlen(name)), name,
             static_cast<int>(ctx->lookups->lookedUp));
      if (++ctx->newTermsNoted == 10) xpmlog(710, 992);
    }
  }
  if (rc == 0 && (o.flags & PO_BUILD_INDEX)) KXdocInsert(utf8, utf8Length, ctx->callCount);
  cleanup();
  if (key) xmpfree(ctx->stepPool, key);
  if (rc != 0) {
    releasePairs(ctx);
    return failParse(ctx, rc);
  }
  ctx->lastParseStatus = 0;
  return 0;
}
