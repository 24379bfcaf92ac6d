#include "lexorine/observation_loop.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "driver/simple_provider.h"
#include "foundation/hooks.h"
#include "host/dataset_routines.h"
#include "host/host.h"
#include "host/national_routines.h"
#include "host/tkbplus_routines.h"
#include "lexorine/dict_parser.h"
#include "lexorine/doc_text.h"
#include "lexorine/inkey.h"
#include "lexorine/key_dataset.h"
#include "lexorine/lexorine_options.h"
#include "lexorine/out_dataset.h"
#include "lexorine/parents.h"
#include "lexorine/simple_parser.h"
#include "lexorine/term_table.h"

namespace {

constexpr int64_t kMaxDocumentNumber = int64_t{1} << 53;
constexpr int32_t kCatchTextLimit = 128;
constexpr int32_t kEndOfDefinitions = static_cast<int32_t>(0x8001f915u);
constexpr int32_t kVariableEnd = static_cast<int32_t>(0x8001f834u);

// What the catcher throws; only the loop catches it.
struct kxCaught {};

// Chinese, Japanese and Korean: entities and groups come as separate lists.
bool doubleByteLanguage(const parseOptions *o) {
  for (const char *name : {"chinese", "japanese", "korean"})
    if (std::strncmp(o->language, name, std::strlen(name)) == 0) return true;
  return false;
}
// Languages whose named files the dictionary parser's reader takes whole.
bool dbcsLanguage(const parseOptions *o) {
  char language[33];
  std::memcpy(language, o->language, 32);
  language[std::clamp(o->languageLength, 0, 32)] = 0;
  return GetDBCSLanguageCode(language) != DBT_LANG_NONE;
}

// A provider's error report: a first node with a negative term length.
int32_t providerFailure(termNode *first) {
  if (first->term) {
    xpmlog(842, 116);
    int32_t n = static_cast<int32_t>(strnlen(first->term, 1024));
    xpslog("%.*s", static_cast<int>(n), first->term);
  } else {
    xpmlog(842, 117);
  }
  return QUV_RC_FAILURE;
}

struct loopState {
  engineProvider *provider;
  parseOptions *options;
  docState *state;
  stepDataSets *sets;
  stepLists *lists;
  quv_tkb_ext *ext;
  quv_tkb_tree *dupTree = nullptr, *terms = nullptr, *rows = nullptr;
  quv_tkb_tree *childToParent = nullptr, *parentToChildren = nullptr;
  char *text = nullptr;  // the text variable's value, or the named file's text
  int32_t textCapacity = 0;
  char *path = nullptr;  // the named file's path
  int32_t pathCapacity = 0;
  char *utf8 = nullptr;
  int32_t utf8Capacity = 0;
  char *record = nullptr;
  int32_t listKeyWidth = 0;
  termNode *mainList = nullptr, *groups = nullptr, *entities = nullptr;
  int64_t documents = 0;
  bool failed = false;  // the provider's release discards what it built
  int32_t code = 0;
};

void freeLists(loopState &l) {
  kxFreeListFn f = l.provider->freeList ? l.provider->freeList : KXfreeList;
  for (termNode **list : {&l.mainList, &l.groups, &l.entities}) {
    if (*list) f(*list);
    *list = nullptr;
  }
}

quv_tkb_tree *makeTree(loopState &l, bool duplicates, bool scratch) {
  quv_tkb_params p{QUV_TKB_KEY_STRING, 0, l.options->treePool, duplicates ? 1 : 0, 1,
                   scratch ? 1 : 0};
  quv_tkb_tree *t = nullptr;
  if (tkb_create(l.ext, &p, &t) != 0) return nullptr;
  return t;
}

// Start: provider, buffers, trees, input key, transcoders, OUT=.
int32_t startLoop(loopState &l, const providerStart &start, const char *compoundFile) {
  (void)compoundFile;  // read by an outside plug-in's loader only
  parseOptions *o = l.options;
  if (o->providerNumber == PROVIDER_ENGINE) {
    int32_t rc = start.load ? start.load(l.provider) : QUV_RC_FAILURE;
    if (rc == 0 && (o->flags & (PO_NOUN_GROUPS | PO_ENTITIES)) && start.loadExtraction)
      rc = start.loadExtraction(l.provider);
    if (rc != 0) {
      l.failed = true;
      return QUV_RC_FAILURE;
    }
  }
  stepDataSets *d = l.sets;
  int32_t rc = xffile(d->data, 0, 0, 0);
  if (rc != 0) return rc;
  quv_var_info info{};
  if ((rc = xvname(d->data, d->textVar, &info)) != 0) return rc;
  if ((rc = xvallvr(d->data)) != 0) return rc;
  int32_t width = std::max(info.length, 1);
  int32_t *capacity = (o->flags & PO_NAMEDFILE) ? &l.pathCapacity : &l.textCapacity;
  char **buffer = (o->flags & PO_NAMEDFILE) ? &l.path : &l.text;
  *buffer = static_cast<char *>(xmalloc(static_cast<size_t>(width) + 1, QUV_ALLOC_ZERO));
  if (!*buffer) return QUV_RC_POOL_EXHAUSTED;
  *capacity = width + 1;

  docState *s = l.state;
  if ((rc = growKeyBuffer(s, TERM_BUFFER_START)) != 0) return rc;
  if (s->recordCapacity < TERM_BUFFER_START) s->recordCapacity = TERM_BUFFER_START;
  if (!(l.record = static_cast<char *>(xmalloc(static_cast<size_t>(s->recordCapacity), 0))))
    return QUV_RC_POOL_EXHAUSTED;
  if (quv_tkb_tree *list = l.lists->ignore ? l.lists->ignore : l.lists->retain) {
    l.listKeyWidth = std::max(tkb_key_width(list), 1);
    s->listKeyBuffer = static_cast<char *>(xmalloc(static_cast<size_t>(l.listKeyWidth), 0));
    if (!s->listKeyBuffer) return QUV_RC_POOL_EXHAUSTED;
  }
  // Row keys repeat within a document when every occurrence is kept.
  const bool detail = (o->flags & PO_OFFSETS) || d->outoffset;
  if (!(l.dupTree = makeTree(l, false, true)) || !(l.terms = makeTree(l, false, false)) ||
      !(l.rows = makeTree(l, detail, true)))
    return QUV_RC_POOL_EXHAUSTED;
  if (!l.lists->parents && (o->flags & PO_STEMMING) && !(l.lists->parents = makeTree(l, false, false)))
    return QUV_RC_POOL_EXHAUSTED;

  if (d->inkey && (rc = popKeyIndex(l.lists->parents, l.terms, d, s, o)) != 0) return rc;
  if (d->outoffset && (rc = openOut(d->outoffset, o, d)) != 0) return rc;

  quv_nls *nls = nullptr;
  if ((rc = nls_load("tknls", -1, &nls)) != 0) return rc;
  o->national = nls;
  if ((rc = nls_session_encoding(nls, &o->sessionEncoding)) != 0 ||
      (rc = nls_encoding_number(nls, "utf-8", -1, &o->utf8Encoding)) != 0)
    return rc;
  quv_transcoder *to = nullptr, *from = nullptr;
  if ((rc = nls_transcoder_create(nls, o->sessionEncoding, o->utf8Encoding, &to)) != 0) return rc;
  o->toUtf8 = to;
  if ((rc = nls_transcoder_create(nls, o->utf8Encoding, o->sessionEncoding, &from)) != 0) return rc;
  o->fromUtf8 = from;
  char name[64] = {};
  int32_t n = wztxcnm(name, sizeof name);
  if (n > 0) o->encodingLength = setPaddedText(o->encoding, 16, name, std::min(n, 63));
  return openOut(d->out, o, d);
}

// One group or entity list from the provider, converted and checked.
int32_t groupList(loopState &l, termNode **out, kxListGroupsFn withList, kxSentenceFn single,
                  const char *text, int32_t length, const char *language, const char *encoding,
                  bool sessionUtf8) {
  parseOptions *o = l.options;
  termNode *list = nullptr;
  if (l.provider->oxleList && withList)
    list = withList(text, length, language, encoding, l.provider);
  else if (single)
    list = single(text, length, language, encoding, o->flags);
  *out = list;
  if (!list) return 0;
  if (!sessionUtf8) {
    int32_t rc = utf8toQUV(o, list, l.state->documentNumber);
    if (rc != 0) return rc;
  }
  return list->termLength < 0 ? providerFailure(list) : 0;
}

// Links the nodes of a list to their stems (the selection relaxed for stem
// links), all or only those that carry a stem or the noun-group tag.
int32_t linkStems(loopState &l, termNode *list, bool onlyStemmed, bool onlyNounGroups) {
  for (termNode *n = list; n; n = n->next) {
    if (onlyStemmed && (!n->stem || n->stemLength <= 0)) continue;
    if (onlyNounGroups && !(n->tag && n->tagLength == 10 && std::memcmp(n->tag, "NOUN_GROUP", 10) == 0))
      continue;
    if (!n->stem || n->stemLength < 0) continue;
    if (!termSelected(n, l.state, l.lists, l.options, true)) continue;
    int32_t rc = InsertChild(n, l.state, &l.record, l.lists->parents, l.options, 0, 0, nullptr);
    if (rc != 0) return rc;
  }
  return 0;
}

// One observation: 0 to go on, QUV_DS_EOF at the end, else a failure.
int32_t oneDocument(loopState &l) {
  parseOptions *o = l.options;
  stepDataSets *d = l.sets;
  docState *s = l.state;
  int32_t rc = xvread(d->data);
  if (rc == QUV_DS_EOF) return QUV_DS_EOF;
  if (rc != 0 && rc != kEndOfDefinitions) return rc;

  const char *text = nullptr;
  int32_t length = 0;
  if (o->flags & PO_NAMEDFILE) {
    rc = xvget1c(d->data, d->textVar, l.path, l.pathCapacity - 1);
    if (rc == kVariableEnd) return QUV_DS_EOF;
    if (rc != 0) return rc;
    int32_t n = wzstrip(l.path, l.pathCapacity - 1);
    if (dbcsLanguage(o)) {
      rc = getTextDB(l.path, n, &l.text, &length, &l.textCapacity);
      if (rc == 1) return 1;  // an empty file in a double-byte language ends the step
    } else {
      rc = getText(s, l.path, n, &l.text, &length, &l.textCapacity);
    }
    if (rc == QUV_RC_POOL_EXHAUSTED) return rc;
    if (rc != 0) return unreadableFile(o, l.path, n, l.documents + 1, rc);
  } else {
    rc = xvget1c(d->data, d->textVar, l.text, l.textCapacity - 1);
    if (rc == kVariableEnd) return QUV_DS_EOF;
    if (rc != 0) return rc;
    length = wzstrip(l.text, l.textCapacity - 1);
    l.text[length] = 0;
  }
  ++l.documents;
  text = l.text ? l.text : "";

  // The dictionary parser decodes the text by the name of the session's
  // encoding (the options' encoding text), so it gets the text as the
  // session holds it; the engine gets UTF-8.
  const char *sessionText = text;
  const int32_t sessionLength = length;
  const bool sessionUtf8 = o->sessionEncoding == o->utf8Encoding;
  if (!sessionUtf8 && length > 0) {
    int32_t utf8Length = 0;
    rc = transcodeDocument(o, text, length, &l.utf8, &utf8Length, &l.utf8Capacity,
                           s->documentNumber + 1);
    if (rc != 0) return rc;
    text = l.utf8;
    length = utf8Length;
  }

  if (s->documentNumber == kMaxDocumentNumber) {
    s->documentNumber = 1;
  } else if (d->docIdVar > 0) {
    double v = 0;
    rc = xvget1f(d->data, d->docIdVar, &v);
    if (rc != 0) return rc;
    // A missing or unusable number falls back to the running count.
    if (!quv_is_missing(v) && v >= -9.0e15 && v <= 9.0e15)
      s->documentNumber = static_cast<int64_t>(v);
    else
      ++s->documentNumber;
  } else {
    ++s->documentNumber;
  }

  char language[33], encoding[17];
  std::memcpy(language, o->language, 32);
  language[std::clamp(o->languageLength, 0, 32)] = 0;
  std::memcpy(encoding, o->encoding, 16);
  encoding[std::clamp(o->encodingLength, 0, 16)] = 0;
  engineProvider *p = l.provider;

  if (o->flags & PO_ROLES) {
    if (o->providerNumber == PROVIDER_DICTIONARY) {
      std::string copy(sessionText, static_cast<size_t>(sessionLength));
      int32_t table[SB_TABLE_CELLS];
      table[0] = -1;
      l.mainList = zxobspar(copy.data(), sessionLength, language, encoding, 0, table);
    } else {
      const bool stem = o->flags & PO_STEMMING;
      const bool tag = o->flags & (PO_TAGGING | PO_ROLE_FILTER);
      kxSentenceFn f = stem ? (tag ? p->stemTagSentence : p->stemSentence)
                            : (tag ? p->tagSentence : p->plainSentence);
      l.mainList = f ? f(text, length, language, encoding, o->flags) : nullptr;
      if (l.mainList && !sessionUtf8 && o->providerNumber == PROVIDER_ENGINE &&
          (rc = utf8toQUV(o, l.mainList, s->documentNumber)) != 0)
        return rc;
    }
    if (l.mainList && l.mainList->termLength < 0) return providerFailure(l.mainList);
  }
  if ((o->flags & PO_STEMMING) && l.lists->parents &&
      (rc = linkStems(l, l.mainList, false, false)) != 0)
    return rc;

  if (o->providerNumber == PROVIDER_ENGINE && (o->flags & (PO_NOUN_GROUPS | PO_ENTITIES))) {
    if (!doubleByteLanguage(o)) {
      rc = groupList(l, &l.groups, p->listNounGroups, p->nounGroups, text, length, language,
                     encoding, sessionUtf8);
    } else {
      rc = 0;
      if (o->flags & PO_ENTITIES)
        rc = groupList(l, &l.entities, p->listNounGroups, p->nounGroups, text, length, language,
                       encoding, sessionUtf8);
      if (rc == 0 && (p->oxleList || (o->flags & PO_NOUN_GROUPS)))
        rc = groupList(l, &l.groups, p->uListNounGroups, p->uNounGroups, text, length, language,
                       encoding, sessionUtf8);
    }
    if (rc != 0) return rc;
  }
  if ((o->flags & PO_STEMMING) && l.lists->parents) {
    uint32_t saved = o->flags;
    o->flags &= ~PO_ROLE_FILTER;
    rc = linkStems(l, l.entities, true, false);
    o->flags = saved;
    if (rc != 0) return rc;
    if (o->flags & PO_NOUN_GROUPS) {
      o->flags |= PO_TAGGING;
      rc = linkStems(l, l.groups, false, true);
      o->flags = saved;
      if (rc != 0) return rc;
    }
  }

  termNode *noMain = nullptr;
  rc = removeDups(l.entities, &l.groups, (o->flags & PO_ROLES) ? &l.mainList : &noMain, p,
                  l.dupTree);
  if (rc != 0) return rc;
  {
    uint32_t saved = o->flags;
    o->flags &= ~PO_ROLE_FILTER;
    rc = processList(l.entities, s, l.lists, o, l.terms, l.rows, d);
    o->flags = saved;
  }
  if (rc == 0) rc = processList(l.groups, s, l.lists, o, l.terms, l.rows, d);
  if (rc == 0) rc = processList(l.mainList, s, l.lists, o, l.terms, l.rows, d);
  if (rc != 0) return rc;

  if ((rc = appendOut(l.rows, d->out, o, d)) != 0) return rc;
  if (d->outoffset && (rc = appendOut(l.rows, d->outoffset, o, d)) != 0) return rc;
  if ((rc = tkb_empty(l.rows)) != 0) return rc;
  freeLists(l);
  if (o->flags & PO_BUILD_INDEX) KXdocInsert(text, length, s->documentNumber);
  return 0;
}

// End of a loop whose reading stopped cleanly: parents, then KEY=.
int32_t finishKey(loopState &l) {
  docState *s = l.state;
  int32_t rc = 0;
  if (l.lists->parents) {
    rc = normalizeParentTree(l.ext, l.terms, l.lists->parents, s->distinctTerms + 1,
                             &l.childToParent, &l.parentToChildren);
    if (rc != 0) return rc;
  }
  if (s->longestTerm > 0)
    rc = makeKey(l.ext, l.sets, l.terms, l.childToParent, l.parentToChildren, s->longestTerm,
                 s->longestRole, l.lists->start, l.lists->stop, l.options);
  return rc;
}

// Gives back what the loop took; the first failing release's code.
// OUT= and KEY= stay open for the step's end, which keeps them only when
// the whole step succeeds.
int32_t releaseLoop(loopState &l) {
  parseOptions *o = l.options;
  docState *s = l.state;
  int32_t first = 0;
  auto note = [&](int32_t rc) {
    if (rc != 0 && first == 0) first = rc;
  };
  freeLists(l);
  for (auto [buffer, capacity] : {std::pair{&l.utf8, l.utf8Capacity}, std::pair{&l.text, l.textCapacity},
                                  std::pair{&l.path, l.pathCapacity}, std::pair{&l.record, s->recordCapacity}}) {
    if (*buffer) xmfree(*buffer, static_cast<size_t>(capacity));
    *buffer = nullptr;
  }
  if (s->keyBuffer) xmfree(s->keyBuffer, static_cast<size_t>(s->keyCapacity));
  s->keyBuffer = nullptr;
  if (s->listKeyBuffer) xmfree(s->listKeyBuffer, static_cast<size_t>(l.listKeyWidth));
  s->listKeyBuffer = nullptr;
  if (o->toUtf8) note(nls_transcoder_destroy(static_cast<quv_transcoder *>(o->toUtf8)));
  if (o->fromUtf8) note(nls_transcoder_destroy(static_cast<quv_transcoder *>(o->fromUtf8)));
  o->toUtf8 = o->fromUtf8 = nullptr;
  if (o->national) note(nls_unload(static_cast<quv_nls *>(o->national)));
  o->national = nullptr;
  if ((o->flags & (PO_NOUN_GROUPS | PO_ENTITIES)) && l.provider->freeOxle)
    note(l.provider->freeOxle(l.provider));
  for (quv_tkb_tree **t : {&l.dupTree, &l.terms, &l.rows, &l.childToParent, &l.parentToChildren}) {
    if (*t) note(tkb_destroy(*t));
    *t = nullptr;
  }
  return first;
}

}  // namespace

providerStart engineProviderStart() { return providerStart{KXload, KXloadOXLE}; }

void kxCatch(int32_t level, const char *text) {
  (void)level;
  const char *t = text ? text : "";
  int32_t n = static_cast<int32_t>(strnlen(t, kCatchTextLimit));
  xpmlog(710, 965, static_cast<int>(n), t);
  throw kxCaught{};
}

int32_t doctextd(engineProvider *provider, parseOptions *options, docState *state,
                 stepDataSets *sets, stepLists *lists, int32_t textVar, quv_tkb_ext *ext,
                 const char *compoundFile, const providerStart &start) {
  transcodeBudget = TRANSCODE_BUDGET;
  namedFileBudget = NAMED_FILE_BUDGET;
  const kx_hook savedError = pup_catch, savedMemory = imem_catch;
  set_pcatch(kxCatch);
  set_pmemcatch(kxCatch);
  loopState l{provider, options, state, sets, lists, ext};
  sets->textVar = textVar;
  bool clean = false;
  try {
    l.code = startLoop(l, start, compoundFile);
    while (l.code == 0) {
      int32_t rc = oneDocument(l);
      if (rc == QUV_DS_EOF) {
        clean = true;
        break;
      }
      if (rc != 0) l.code = rc;
    }
    if (clean) l.code = finishKey(l);
    // A step that found nothing fails; OUT= is then dropped with the rest.
    if (clean && l.code == 0 && l.documents == 0) {
      xpmlog(842, 110);
      l.code = QUV_RC_FAILURE;
    }
    if (clean && l.code == 0 && (state->longestTerm == 0 || state->distinctTerms <= 0)) {
      xpmlog(842, 109);
      l.code = QUV_RC_FAILURE;
    }
  } catch (const kxCaught &) {
    l.code = QUV_RC_FAILURE;
    clean = false;
  }
  if (l.code != 0) {
    clean = false;
    l.failed = true;
  }
  int32_t rc = 0;
  try {
    rc = releaseLoop(l);
  } catch (const kxCaught &) {
    rc = QUV_RC_FAILURE;
  }
  if (l.code == 0) l.code = rc;
  options->statistics[0] = static_cast<double>(l.documents);
  options->statistics[1] = state->distinctTerms;
  options->statistics[2] = 0;
  if (options->providerNumber != PROVIDER_DICTIONARY && provider->release) {
    try {
      int32_t r = provider->release(l.failed || l.code != 0 ? 1 : 0);
      if (l.code == 0) l.code = r;
    } catch (const kxCaught &) {
      if (l.code == 0) l.code = QUV_RC_FAILURE;
    }
  }
  if (l.code == QUV_TKB_NO_MEMORY) {
    l.code = QUV_RC_POOL_EXHAUSTED;
    xprrlog(0, l.code);
  }
  set_pcatch(savedError);
  set_pmemcatch(savedMemory);
  return l.code;
}

int32_t lexorineLoop(lexorineStep *st, const providerStart &start) {
  return doctextd(&st->provider, &st->options, &st->doc, &st->data, &st->lists, st->data.textVar,
                  st->trees, st->provider.compoundsPath, start);
}
