#include "lexorine/lexorine_options.h"


#include <cstring>
#include <string>

#include "foundation/system.h"
#include "host/dataset_routines.h"
#include "host/empty_variable.h"
#include "host/fileref_routines.h"
#include "host/host.h"
#include "host/statement.h"
#include "host/tkbplus_routines.h"
#include "lexorine/key_dataset.h"
#include "lexorine/lexorine_step.h"
#include "lexorine/synonyms.h"
#include "lexorine/term_case.h"
#include "lexorine/term_lists.h"

const char *const lexorineLanguages[15] = {
    "english",  "french",  "german", "italian",  "portuguese", "spanish", "simplified-chinese",
    "traditional-chinese", "chinese", "swedish", "dutch", "japanese", "polish", "arabic", "korean"};

namespace {

constexpr double kMaxDocumentNumber = 9007199254740992.0;  // 2^53

// Source lines the path diagnostics name, as users and support know them.
constexpr int32_t kBothIndexPath = 245, kBothIndexName = 286;
constexpr int32_t kAssignIndexPath = 260, kAssignIndexName = 301;
constexpr int32_t kInfoIndexPath = 271, kInfoIndexName = 312;

int32_t textLength(const quv_stmt_slot *s) {
  if (!s || !s->text) return 0;
  int64_t n = s->value.count;
  if (n < 0 || n > static_cast<int64_t>(std::strlen(s->text))) n = static_cast<int64_t>(std::strlen(s->text));
  return static_cast<int32_t>(n);
}

// A NUL-terminated pool copy; null when the pool is exhausted.
char *poolCopy(const char *text, size_t length) {
  auto *p = static_cast<char *>(xmalloc(length + 1, QUV_ALLOC_ZERO));
  if (!p) return nullptr;
  if (length) std::memcpy(p, text, length);
  return p;
}

void poolFree(char *&text) {
  if (text) xmfree(text, std::strlen(text) + 1);
  text = nullptr;
}

// Stores a numbered message's text in SYSLEXORINE (the last one stored
// wins while the step has not failed otherwise).
void storeMessageText(parseOptions *o, int32_t set, int32_t number, int32_t n1 = -1,
                      const char *t1 = nullptr) {
  char text[1024];
  int32_t n = n1 >= 0 ? xpmstr(text, set, number, n1, t1) : xpmstr(text, set, number);
  if (n > 0 && setSyslexorine(text, n, 0) == 0) o->flags |= PO_FAILURE_TEXT;
}

// Logs a message and stores its text; the step then ends with 0x80000000.
int32_t failWithText(parseOptions *o, int32_t set, int32_t number, int32_t n1 = -1,
                     const char *t1 = nullptr) {
  if (n1 >= 0)
    xpmlog(set, number, n1, t1);
  else
    xpmlog(set, number);
  storeMessageText(o, set, number, n1, t1);
  return QUV_RC_FAILURE;
}

// The open form of a data set named in the statement: its name as written
// and its data set options.
std::string dataSetSpec(const quv_dsref *ref) {
  std::string spec = ref->name ? ref->name : "";
  if (spec.empty()) spec = std::string(ref->libref) + "." + ref->member;
  if (ref->options && *ref->options) spec += std::string("(") + ref->options + ")";
  return spec;
}

const quv_dsref *dataSetRef(const quv_stmt *s, int32_t slot) {
  const quv_stmt_slot *p = quv_stmt_get_slot(s, slot);
  if (!p || !p->given || p->kind != QUV_SLOT_DATASET) return nullptr;
  return p->value.dataset;
}

int32_t openDataSet(const quv_stmt *s, int32_t slot, int32_t mode, quv_dataset **out) {
  *out = nullptr;
  const quv_dsref *ref = dataSetRef(s, slot);
  if (!ref) return 0;
  std::string spec = dataSetSpec(ref);
  return xoopen(spec.data(), static_cast<int32_t>(spec.size()), mode, out);
}

// A path given as a string gets a temporary file reference, and the
// physical path is asked of the host. The reference name is handed back
// (to be released by the caller).
enum class PathFailure { None, Assign, Info };
PathFailure resolvePath(const char *ref, const char *text, int32_t length, char tempName[9],
                        std::string &path, int32_t &code) {
  code = 0;
  tempName[0] = 0;
  const char *name = ref;
  if (!ref) {
    code = xxrasgn("", 0, text, length, tempName);
    if (code != 0) return PathFailure::Assign;
    name = tempName;
  }
  char buf[4096];
  int32_t n = 0;
  code = xxrinfo(name, -1, buf, sizeof buf, &n);
  if (code == 0 && (n < 0 || n >= static_cast<int32_t>(sizeof buf))) code = QUV_RC_FAILURE;
  if (code != 0) return PathFailure::Info;
  path.assign(buf, static_cast<size_t>(n));
  return PathFailure::None;
}

// INDEXPATH= and INDEXNAME=.
int32_t indexOption(lexorineStep *st, int32_t refSlot, bool isPath) {
  parseOptions *o = &st->options;
  const quv_stmt *s = st->statement;
  bool byRef = quv_stmt_given(s, refSlot), byText = quv_stmt_given(s, refSlot + 1);
  if (!byRef && !byText) return 0;
  if (byRef && byText) {
    xpslog("cannot have both line %d of lexorine", isPath ? kBothIndexPath : kBothIndexName);
    return QUV_RC_FAILURE;
  }
  const quv_stmt_slot *ref = quv_stmt_get_slot(s, refSlot);
  const quv_stmt_slot *txt = quv_stmt_get_slot(s, refSlot + 1);
  char temp[QUV_FILEREF_NAME_LENGTH + 1] = {};
  std::string path;
  int32_t code = 0;
  PathFailure f = resolvePath(byRef ? ref->text : nullptr, byText ? txt->text : nullptr,
                              byText ? textLength(txt) : 0, temp, path, code);
  if (temp[0]) xxrdasg(temp, -1);
  if (f == PathFailure::Assign) {
    xpslog("bad assign line %d of lexorine", isPath ? kAssignIndexPath : kAssignIndexName);
    return QUV_RC_FAILURE;
  }
  if (f == PathFailure::Info) {
    if (setSyslexorineRC(code, 0) == 0) o->flags |= PO_FAILURE_TEXT;
    xpslog("xxinfo failes line %d of lexorine", isPath ? kInfoIndexPath : kInfoIndexName);
    return code;
  }
  if (isPath) {
    poolFree(o->indexPath);
    if (!(o->indexPath = poolCopy(path.data(), path.size()))) return QUV_RC_POOL_EXHAUSTED;
  } else {
    // The name is kept as it was given.
    const char *given = byRef ? ref->text : txt->text;
    size_t n = byRef ? std::strlen(given) : static_cast<size_t>(textLength(txt));
    poolFree(o->indexName);
    if (!(o->indexName = poolCopy(given, n))) return QUV_RC_POOL_EXHAUSTED;
  }
  return 0;
}

// The statement's switches and texts (after a configuration was folded in).
void statementOptions(lexorineStep *st) {
  parseOptions *o = &st->options;
  const quv_stmt *s = st->statement;
  auto flag = [&](int32_t n) { return quv_stmt_flag(s, n); };
  if (flag(LX_FLAG_NOMULTI)) {
    o->flags &= ~PO_MULTIWORD;
    xpmlog(710, 958);
  } else {
    o->flags |= PO_MULTIWORD;
  }
  if (flag(LX_FLAG_STEMMING_YES)) o->flags |= PO_STEMMING;
  if (flag(LX_FLAG_STEMMING_NO)) o->flags &= ~PO_STEMMING;
  if (flag(LX_FLAG_TAGGING_YES)) o->flags |= PO_TAGGING;
  if (flag(LX_FLAG_TAGGING_NO)) o->flags &= ~PO_TAGGING;
  if (flag(LX_FLAG_ENTITIES_YES) || flag(LX_FLAG_ENTITIES_NO)) {
    bool yes = flag(LX_FLAG_ENTITIES_YES);
    releaseSelectionList(&o->entityList);
    o->entityList.mode = yes ? SEL_ALL : SEL_NONE;
    if (yes)
      o->flags |= PO_ENTITIES;
    else
      o->flags &= ~PO_ENTITIES;
  }
  if (flag(LX_FLAG_NOPOS)) {
    o->flags &= ~PO_ROLES;
    releaseSelectionList(&o->posList);
    o->posList.mode = SEL_NONE;
  }
  if (flag(LX_FLAG_NAMEDFILE)) o->flags |= PO_NAMEDFILE;
  if (const quv_stmt_slot *ng = quv_stmt_get_slot(s, LX_SLOT_NG); ng && ng->given) {
    // One kind of noun groups at a time: the statement's replaces the
    // configuration's.
    switch (static_cast<int>(ng->value.number)) {
      case 1: o->flags = (o->flags & ~(PO_NG_SUB | PO_NG_STD)) | PO_NG_MAX | PO_NOUN_GROUPS; break;
      case 2: o->flags = (o->flags & ~(PO_NG_MAX | PO_NG_STD)) | PO_NG_SUB | PO_NOUN_GROUPS; break;
      case 3: o->flags &= ~(PO_NG_MAX | PO_NG_SUB | PO_NG_STD | PO_NOUN_GROUPS); break;
      case 4: o->flags = (o->flags & ~(PO_NG_MAX | PO_NG_SUB)) | PO_NG_STD | PO_NOUN_GROUPS; break;
      default: break;
    }
  }
  if (const quv_stmt_slot *e = quv_stmt_get_slot(s, LX_SLOT_ENCODING); e && e->given)
    o->encodingLength = setPaddedText(o->encoding, 16, e->text, textLength(e));
  if (const quv_stmt_slot *l = quv_stmt_get_slot(s, LX_SLOT_LANGUAGE); l && l->given)
    o->languageLength = setPaddedText(o->language, 32, l->text, textLength(l));
}

// SELECT and FILTER statements: each one replaces the list its GROUP= names.
int32_t selectStatements(lexorineStep *st) {
  parseOptions *o = &st->options;
  for (const quv_stmt *s = st->statement ? st->statement->next : nullptr; s; s = s->next) {
    if (!quv_stmt_is(s, "SELECT") && !quv_stmt_is(s, "FILTER")) continue;
    std::string joined;
    int32_t strings = zparmn(s, 1);
    for (int32_t i = 0; i < strings; ++i) {
      int32_t n = 0;
      const char *t = zparm(s, 1, i, &n);
      std::string v;
      for (int32_t k = 0; t && k < n; ++k)
        if (t[k] != ' ') v += t[k];
      if (v.empty()) continue;
      if (!joined.empty()) joined += ' ';
      joined += v;
    }
    if (joined.empty()) return failWithText(o, 842, 122);
    selectionList *list = &o->posList;
    const quv_stmt_slot *group = quv_stmt_get_slot(s, 2);
    if (group && group->given) {
      const char *g = group->text ? group->text : "";
      int32_t n = textLength(group);
      auto is = [&](const char *name) {
        return n > 0 && n <= static_cast<int32_t>(std::strlen(name)) && kx_strncasecmp(g, name, static_cast<uint32_t>(n)) == 0;
      };
      if (is("ENTITIES")) {
        list = &o->entityList;
        o->flags |= PO_ENTITIES;
      } else if (is("POS")) {
        o->flags |= PO_ROLE_FILTER;
      } else if (is("ATTRIBUTES")) {
        list = &o->attributeList;
      } else {
        return failWithText(o, 842, 112, n, g);
      }
    } else {
      o->flags |= PO_ROLE_FILTER;
    }
    char mode;
    if (quv_stmt_flag(s, LX_SELECT_KEEP))
      mode = SEL_KEEP;
    else if (quv_stmt_flag(s, LX_SELECT_DROP))
      mode = SEL_DROP;
    else
      return failWithText(o, 842, 114);
    int32_t rc = setSelectionList(list, mode, joined.data(), static_cast<int32_t>(joined.size()));
    if (rc != 0) return rc;
  }
  return 0;
}

// The configuration data set: an existing one is read and folded in; a
// new one is created at the end of the step.
int32_t configuration(lexorineStep *st) {
  const quv_dsref *ref = dataSetRef(st->statement, LX_SLOT_CONFIG);
  if (!ref) return 0;
  std::string spec = dataSetSpec(ref);
  quv_dataset *ds = nullptr;
  bool created = false;
  int32_t rc = openConfigDataSet(spec.data(), static_cast<int32_t>(spec.size()), &ds, &created);
  if (rc == 0 && created) {
    st->data.config = ds;
    initConfigRecord(&st->config, ds);
    st->configState = CONFIG_NEW;
    return 0;
  }
  if (rc != 0) return rc;
  st->data.config = ds;
  initConfigRecord(&st->config, ds);
  st->configState = CONFIG_EXISTING;
  if ((rc = readConfig(&st->config)) != 0) return rc;
  int64_t nobs = 0;
  if (xoinfo(ds, QUV_DSI_NOBS, &nobs, nullptr, 0) == 0 && nobs == 0) {
    // Nothing to rewrite in place: the data set is written anew.
    xoclose(ds, 0);
    st->data.config = nullptr;
    rc = xoopen(spec.data(), static_cast<int32_t>(spec.size()), QUV_DS_OUTPUT, &ds);
    if (rc != 0) return rc;
    st->data.config = ds;
    st->config.dataset = ds;
    st->configState = CONFIG_NEW;
    return 0;
  }
  return fillFlags(&st->config, &st->options);
}

// The data sets of the step, opened as the host's statement parser
// describes them.
int32_t openDataSets(lexorineStep *st) {
  const quv_stmt *s = st->statement;
  stepDataSets *d = &st->data;
  int32_t rc = openDataSet(s, LX_SLOT_DATA, QUV_DS_INPUT, &d->data);
  if (rc != 0) return rc;
  char member[64] = {}, library[64] = {};
  if ((rc = xoinfo(d->data, QUV_DSI_MEMBER, nullptr, member, sizeof member)) != 0 ||
      (rc = xoinfo(d->data, QUV_DSI_LIBRARY, nullptr, library, sizeof library)) != 0 ||
      (rc = xoinfo(d->data, QUV_DSI_CHECK, nullptr, nullptr, 0)) != 0)
    return rc < 0 ? rc : QUV_RC_FAILURE;
  struct {
    int32_t slot, mode;
    quv_dataset **handle;
  } const others[] = {
      {LX_SLOT_KEY, QUV_DS_OUTPUT, &d->key},       {LX_SLOT_NEWKEY, QUV_DS_OUTPUT, &d->newkey},
      {LX_SLOT_OUT, QUV_DS_OUTPUT, &d->out},       {LX_SLOT_OUTOFFSET, QUV_DS_OUTPUT, &d->outoffset},
      {LX_SLOT_INKEY, QUV_DS_INPUT, &d->inkey},
  };
  for (const auto &o : others)
    if ((rc = openDataSet(s, o.slot, o.mode, o.handle)) != 0) return rc;
  xpmlog(842, 200, static_cast<int>(std::strlen(member)), member,
         static_cast<int>(std::strlen(library)), library);
  return 0;
}

// IGNORE=, RETAIN=, START=, STOP= and SYN= into their trees.
int32_t readLists(lexorineStep *st) {
  const quv_stmt *s = st->statement;
  parseOptions *o = &st->options;
  stepDataSets *d = &st->data;
  if (quv_stmt_given(s, LX_SLOT_IGNORE) && quv_stmt_given(s, LX_SLOT_RETAIN))
    return failWithText(o, 842, 318);
  if (quv_stmt_given(s, LX_SLOT_STOP) && quv_stmt_given(s, LX_SLOT_START))
    return failWithText(o, 842, 319);

  int32_t rc = tkb_load("tkbplus", -1, &st->trees);
  if (rc != 0 || !st->trees) {
    st->trees = nullptr;
    return QUV_RC_POOL_EXHAUSTED;
  }
  struct {
    int32_t slot;
    quv_dataset **handle;
    quv_tkb_tree **tree;
  } const lists[] = {
      {LX_SLOT_RETAIN, &d->retain, &st->lists.retain},
      {LX_SLOT_IGNORE, &d->ignore, &st->lists.ignore},
      {LX_SLOT_START, &d->start, &st->lists.start},
      {LX_SLOT_STOP, &d->stop, &st->lists.stop},
  };
  for (const auto &l : lists)
    if ((rc = openDataSet(s, l.slot, QUV_DS_INPUT, l.handle)) != 0) return rc;
  // Whether list keys carry roles is one decision for the whole step, taken
  // before any list is read so that all of them are keyed alike.
  if (o->flags & PO_TAGGING)
    for (const auto &l : lists)
      if (listHasRoles(*l.handle)) o->flags |= PO_LIST_ROLES;
  for (const auto &l : lists) {
    if (!*l.handle) continue;
    rc = makeStopList(*l.handle, l.tree, st->trees, o->treePool, o, d);
    if (rc != 0) return rc;
  }
  for (const auto &l : lists) {
    if (*l.handle) xoclose(*l.handle, 0);
    *l.handle = nullptr;
  }
  if ((rc = openDataSet(s, LX_SLOT_SYN, QUV_DS_INPUT, &d->syn)) != 0) return rc;
  if (d->syn) {
    rc = makeSynList(d->syn, &st->lists.parents, st->trees, o->treePool, o, &st->doc);
    d->syn = nullptr;  // closed by the reader
    if (rc != 0) return rc;
  }
  return 0;
}

// VAR: the text variable, which must be character, and, when given, the
// document-number variable, which must be numeric.
int32_t variables(lexorineStep *st) {
  const quv_stmt *var = nullptr;
  for (const quv_stmt *s = st->statement ? st->statement->next : nullptr; s; s = s->next)
    if (quv_stmt_is(s, "VAR")) var = s;
  int32_t n = var ? zparmn(var, 1) : 0;
  if (n < 1 || n > 2) {
    xpmlog(842, 101);
    return QUV_RC_FAILURE;
  }
  int32_t *targets[2] = {&st->data.textVar, &st->data.docIdVar};
  char member[64] = {}, library[16] = {};
  xoinfo(st->data.data, QUV_DSI_MEMBER, nullptr, member, sizeof member);
  xoinfo(st->data.data, QUV_DSI_LIBRARY, nullptr, library, sizeof library);
  for (int32_t i = 0; i < n; ++i) {
    int32_t len = 0;
    const char *name = zparm(var, 1, i, &len);
    int32_t v = name ? xvfind(st->data.data, name, len) : 0;
    if (v <= 0) {
      xpmlog(842, 123, len, name ? name : "", static_cast<int>(std::strlen(member)), member);
      return QUV_RC_FAILURE;
    }
    quv_var_info info{};
    if (int32_t rc = xvname(st->data.data, v, &info); rc != 0) return rc;
    const int32_t wanted = i == 0 ? QUV_VAR_CHARACTER : QUV_VAR_NUMERIC;
    if (info.type != wanted) {
      const bool text = i == 0;
      // A column left empty comes back from a CSV file as numeric: what is
      // wrong with it is that it is empty, not its type.
      if (text && quv_var_holds_nothing(st->data.data, v, info.type)) {
        stepFailure(&st->options,
                    "The text variable %.*s of %s.%s is empty in every observation (IMPORT reads a "
                    "column without values as numeric); there is no text to parse.",
                    static_cast<int>(len), name, library, member);
        return QUV_RC_FAILURE;
      }
      stepFailure(&st->options, "The %s variable %.*s of %s.%s is %s; it must be %s.",
                  text ? "text" : "document-number", static_cast<int>(len), name, library, member,
                  text ? "numeric" : "character", text ? "character" : "numeric");
      return QUV_RC_FAILURE;
    }
    *targets[i] = v;
  }
  return 0;
}

// MULTITERM=: the compound-term file.
int32_t multiterm(lexorineStep *st) {
  parseOptions *o = &st->options;
  const quv_stmt *s = st->statement;
  bool byRef = quv_stmt_given(s, LX_SLOT_MULTITERM_REF);
  bool byText = quv_stmt_given(s, LX_SLOT_MULTITERM);
  if (!byRef && !byText) return 0;
  if (byRef && byText) {
    xpmlog(842, 103);
    return QUV_RC_FAILURE;
  }
  const quv_stmt_slot *ref = quv_stmt_get_slot(s, LX_SLOT_MULTITERM_REF);
  const quv_stmt_slot *txt = quv_stmt_get_slot(s, LX_SLOT_MULTITERM);
  std::string path;
  int32_t code = 0;
  PathFailure f = resolvePath(byRef ? ref->text : nullptr, byText ? txt->text : nullptr,
                              byText ? textLength(txt) : 0, st->multitermRef, path, code);
  if (f == PathFailure::Assign) {
    xpmlog(842, 104);
    return QUV_RC_FAILURE;
  }
  if (f == PathFailure::Info) {
    xpmlog(842, 105);
    if (setSyslexorineRC(code, 0) == 0) o->flags |= PO_FAILURE_TEXT;
    return code;
  }
  poolFree(st->provider.compoundsPath);
  if (!(st->provider.compoundsPath = poolCopy(path.data(), path.size())))
    return QUV_RC_POOL_EXHAUSTED;
  if (o->compoundFile) xmfree(o->compoundFile, static_cast<size_t>(o->compoundLength) + 1);
  o->compoundFile = nullptr;
  o->compoundLength = 0;
  if (byText) {
    int32_t n = textLength(txt);
    if (!(o->compoundFile = poolCopy(txt->text, static_cast<size_t>(n)))) return QUV_RC_POOL_EXHAUSTED;
    o->compoundLength = n;
  }
  return 0;
}

// The language must be one of the supported ones (a prefix is enough).
int32_t language(lexorineStep *st) {
  parseOptions *o = &st->options;
  wzstrlo(o->language, o->languageLength);
  for (const char *name : lexorineLanguages) {
    int32_t n = static_cast<int32_t>(std::strlen(name));
    if (kx_strncasecmp(o->language, name, static_cast<uint32_t>(n)) != 0) continue;
    if (std::strstr(name, "chinese") && (o->flags & PO_STEMMING)) {
      o->flags &= ~PO_STEMMING;
      xpmlog(710, 961);
    }
    return 0;
  }
  xpmlog(842, 119, o->languageLength, o->language);
  return QUV_RC_FAILURE;
}

// The resource files of the language, into the provider record.
int32_t resources(lexorineStep *st) {
  parseOptions *o = &st->options;
  engineProvider *p = &st->provider;
  const quv_stmt *s = st->statement;
  auto resolve = [&](char *&slotPath, int32_t slot, const char *key) -> int32_t {
    int32_t rc = 0;
    poolFree(slotPath);
    slotPath = KXloadFiles(o, s, slot, key, &rc);
    if (rc != 0) xprrlog(0, rc);
    return rc;
  };
  int32_t rc;
  if ((rc = resolve(p->sentenceTokenizerPath, KX_RES_STKZO, "KX_STKZO")) != 0 ||
      (rc = resolve(p->taggerPath, KX_RES_TAGGER, "KX_TAGGER")) != 0 ||
      (rc = resolve(p->dictionaryPath, KX_RES_DIC_NAME, "KX_DIC_NAME")) != 0)
    return rc;
  if (o->flags & (PO_NOUN_GROUPS | PO_ENTITIES)) {
    rc = 0;
    freeOxleList(p->oxleList);
    p->oxleList = KXoxleList(o, s, KX_RES_OXLELIST_PATHS, "KX_OXLELIST", &rc);
    if (rc != 0) {
      xprrlog(0, rc);
      return rc;
    }
    if (p->oxleList) {
      std::string joined;
      for (oxleListNode *n = p->oxleList; n; n = n->next) {
        if (n != p->oxleList) joined += ';';
        joined += n->path ? n->path : "";
      }
      poolFree(o->oxleText);
      if (!(o->oxleText = poolCopy(joined.data(), joined.size()))) return QUV_RC_POOL_EXHAUSTED;
      o->oxleTextLength = static_cast<int32_t>(joined.size());
    } else if ((rc = resolve(p->oxlePath, KX_RES_OXLE, "KX_OXLE")) != 0) {
      return rc;
    }
  }
  if ((rc = resolve(p->tokenizerPath, KX_RES_TOKENIZER, "KX_TOKENIZER")) != 0 ||
      (rc = resolve(p->indexConfigPath, KX_RES_INDEXCFG, "KX_INDEXCFG")) != 0 ||
      (rc = resolve(p->caseMappingPath, KX_RES_CASEMAPPING, "KX_CASEMAPPING")) != 0)
    return rc;
  return 0;
}

}  // namespace

void initLexorineStep(lexorineStep *step) {
  std::memset(step, 0, sizeof *step);
  initParseOptions(&step->options);
  step->doc.keyCapacity = 1024;
  step->doc.recordCapacity = 1024;
}

int32_t lexorineStartup(lexorineStep *st) {
  parseOptions *o = &st->options;
  const quv_stmt *s = st->statement = xsfirst();
  if (!s) return QUV_RC_FAILURE;
  // Term keys of the lists read below are folded in the session's encoding.
  o->sessionEncoding = sessionEncodingNumber();
  int32_t rc = readyTermCase(o);
  if (rc != 0) return rc;
  if ((rc = configuration(st)) != 0) return rc;

  if (quv_stmt_given(s, LX_SLOT_PLUGIN)) xpmlog(710, 955);
  // No part of the parse reads a concepts file: the option is kept so that
  // programs that give it still run, and it says it does nothing.
  if (quv_stmt_given(s, LX_SLOT_CONCEPTS_REF) || quv_stmt_given(s, LX_SLOT_CONCEPTS)) xpmlog(710, 990);
  if (quv_stmt_flag(s, LX_FLAG_VERBOSE)) o->flags |= PO_VERBOSE;
  if (quv_stmt_flag(s, LX_FLAG_BUILDINDEX_YES)) o->flags |= PO_BUILD_INDEX;
  if (quv_stmt_flag(s, LX_FLAG_BUILDINDEX_NO)) o->flags &= ~PO_BUILD_INDEX;
  if (quv_stmt_flag(s, LX_FLAG_FORCEINDEX)) o->flags |= PO_FORCE_INDEX;
  if ((rc = indexOption(st, LX_SLOT_INDEXPATH_REF, true)) != 0) return rc;
  if ((rc = indexOption(st, LX_SLOT_INDEXNAME_REF, false)) != 0) return rc;

  statementOptions(st);
  if ((rc = selectStatements(st)) != 0) return rc;

  if (quv_stmt_given(s, LX_SLOT_NEWKEY) && !quv_stmt_given(s, LX_SLOT_INKEY)) {
    xpmlog(842, 153);
    return QUV_RC_FAILURE;
  }
  bool haveKey = quv_stmt_given(s, LX_SLOT_KEY);
  if (!quv_stmt_given(s, LX_SLOT_OUT)) {
    failWithText(o, 842, 108);
    if (!haveKey) failWithText(o, 842, 107);
    return QUV_RC_FAILURE;
  }
  if (!haveKey) return failWithText(o, 842, 107);
  if (!quv_stmt_given(s, LX_SLOT_DATA)) {
    xpmlog(842, 106);
    return QUV_RC_FAILURE;
  }
  if (const quv_stmt_slot *id = quv_stmt_get_slot(s, LX_SLOT_DOC_ID); id && id->given) {
    double n = id->value.number;
    if (n > 0 && n <= kMaxDocumentNumber) st->doc.documentNumber = static_cast<int64_t>(n) - 1;
  }

  if ((rc = openDataSets(st)) != 0) return rc;
  if ((rc = readLists(st)) != 0) return rc;
  if ((rc = variables(st)) != 0) return rc;

  struct {
    int32_t flag;
    uint32_t bits;
  } const columns[] = {
      {LX_FLAG_RAWTAGS, PO_RAWTAGS},       {LX_FLAG_ADDOFFSET, PO_OFFSETS},
      {LX_FLAG_ADDSENTENCE, PO_SENTENCES}, {LX_FLAG_ADDPARAGRAPH, PO_PARAGRAPHS},
      {LX_FLAG_ADDTERM, PO_TERM_COLUMN},   {LX_FLAG_ADDTAG, PO_TAG_COLUMN},
      {LX_FLAG_ADDPARENT, PO_PARENT_COLUMN},
  };
  for (const auto &c : columns)
    if (quv_stmt_flag(s, c.flag)) o->flags |= c.bits;
  // Sentence and paragraph numbers go with the offsets into OUT unless a
  // separate OUTOFFSET= data set takes them.
  if ((o->flags & (PO_SENTENCES | PO_PARAGRAPHS)) && !quv_stmt_given(s, LX_SLOT_OUTOFFSET))
    o->flags |= PO_OFFSETS;
  if ((o->flags & PO_TAG_COLUMN) && !(o->flags & PO_TAGGING)) {
    o->flags &= ~PO_TAG_COLUMN;
    xpmlog(842, 308);
  }
  if ((o->flags & PO_PARENT_COLUMN) && !(o->flags & PO_STEMMING)) {
    o->flags &= ~PO_PARENT_COLUMN;
    xpmlog(842, 307);
  }

  if ((rc = multiterm(st)) != 0) return rc;
  if (o->flags & PO_NAMEDFILE)
    xpmlog(842, 303);
  else
    xpmlog(842, 304, st->data.textVar);

  o->providerNumber = PROVIDER_ENGINE;
  if ((rc = language(st)) != 0) return rc;
  if ((rc = resources(st)) != 0) return rc;
  if (!(o->flags & (PO_NOUN_GROUPS | PO_ENTITIES | PO_ROLES))) {
    xpmlog(842, 120);
    return QUV_RC_FAILURE;
  }
  o->provider = &st->provider;
  st->provider.options = o;
  return 0;
}

int32_t writeLexorineConfig(lexorineStep *st) {
  if (st->configState == CONFIG_NONE || !st->config.dataset) return 0;
  int32_t rc = fillConfig(&st->config, &st->options);
  if (rc != 0) return rc;
  if (st->configState == CONFIG_NEW) {
    rc = createConfig(&st->config);
    st->data.config = st->config.dataset;  // kept by lexorineRelease after a success
    return rc;
  }
  rc = updateConfig(&st->config);
  if (rc == 0) {
    rc = xoclose(st->config.dataset, 0);
    if (rc != 0) xprrlog(0, rc);
    st->config.dataset = nullptr;
    st->data.config = nullptr;
  }
  return rc;
}

int32_t lexorineRelease(lexorineStep *st, bool failed) {
  parseOptions *o = &st->options;
  engineProvider *p = &st->provider;
  int32_t first = closeStepOutputs(&st->data, !failed);
  if (first != 0) failed = true;
  releaseConfigRecord(&st->config);
  if (st->data.config) {
    int32_t mode = (failed && st->configState == CONFIG_NEW) ? QUV_DS_CLOSE_DISCARD : QUV_DS_CLOSE_KEEP;
    int32_t rc = xoclose(st->data.config, mode);
    if (rc != 0) {
      xprrlog(0, rc);
      if (!first) first = rc;
    }
    st->data.config = st->config.dataset = nullptr;
  }
  if (st->multitermRef[0]) {
    xxrdasg(st->multitermRef, -1);
    st->multitermRef[0] = 0;
  }
  for (quv_tkb_tree **t : {&st->lists.retain, &st->lists.ignore, &st->lists.start, &st->lists.stop,
                           &st->lists.parents}) {
    if (*t) tkb_destroy(*t);
    *t = nullptr;
  }
  if (st->trees) tkb_unload(st->trees);
  st->trees = nullptr;
  // Input data sets are closed.
  for (quv_dataset **d : {&st->data.retain, &st->data.ignore, &st->data.start, &st->data.stop,
                          &st->data.syn, &st->data.inkey, &st->data.data}) {
    if (*d) xoclose(*d, 0);
    *d = nullptr;
  }
  freeOxleList(p->oxleList);
  p->oxleList = nullptr;
  for (char **path : {&p->sentenceTokenizerPath, &p->taggerPath, &p->compoundsPath,
                      &p->dictionaryPath, &p->conceptsPath, &p->oxlePath, &p->tokenizerPath,
                      &p->indexConfigPath, &p->caseMappingPath})
    poolFree(*path);
  releaseSelectionList(&o->entityList);
  releaseSelectionList(&o->posList);
  releaseSelectionList(&o->attributeList);
  poolFree(o->indexPath);
  poolFree(o->indexName);
  poolFree(o->oxleText);
  o->oxleTextLength = 0;
  if (o->compoundFile) xmfree(o->compoundFile, static_cast<size_t>(o->compoundLength) + 1);
  o->compoundFile = nullptr;
  o->compoundLength = 0;
  return first;
}
