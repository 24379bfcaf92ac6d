#include "lexorine/config_dataset.h"


#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/system.h"
#include "host/dataset_routines.h"
#include "host/host.h"

namespace {

constexpr int32_t kDefinitionsDone = static_cast<int32_t>(0x8001f915u);

const char *const kNames[CONFIG_VARIABLES] = {
    "namedfile", "language", "encoding", "plugin",  "stemming", "tagging",   "NG",       "entities",
    "entList",   "attributes", "attrList", "pos",   "posList",  "multiterm", "oxlelist"};

int32_t trimmed(const char *s, int32_t n) {
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

int32_t fail(int32_t rc) {
  xprrlog(0, rc);
  return rc;
}

void freeText(char *&text, int32_t &length) {
  if (text) xmfree(text, static_cast<size_t>(length) + 1);
  text = nullptr;
  length = 0;
}

// A pool copy of length bytes followed by a NUL; length 0 gives no text.
int32_t copyText(const char *src, int32_t length, char *&text, int32_t &textLength) {
  freeText(text, textLength);
  if (!src || length <= 0) return 0;
  text = static_cast<char *>(xmalloc(static_cast<size_t>(length) + 1, QUV_ALLOC_ZERO));
  if (!text) return QUV_RC_POOL_EXHAUSTED;
  std::memcpy(text, src, static_cast<size_t>(length));
  textLength = length;
  return 0;
}

// The one-character value of a flag, and the texts of the 15 variables in
// their order: value and width (an absent text is 200 blanks).
struct Value {
  const char *text;
  int32_t length;
};

// The texts the values point to: 200 blanks for an absent text, and the
// attribute list blank-padded to its fixed width.
struct ValueTexts {
  std::string blanks = std::string(CONFIG_EMPTY_WIDTH, ' ');
  std::string attrList = std::string(CONFIG_EMPTY_WIDTH, ' ');
};

void values(const configRecord *r, Value out[CONFIG_VARIABLES], ValueTexts *texts) {
  const char *blanks = texts->blanks.data();
  auto text = [&](const char *t, int32_t n) {
    return (t && n > 0) ? Value{t, n} : Value{blanks, CONFIG_EMPTY_WIDTH};
  };
  out[0] = {&r->namedfile, 1};
  out[1] = {r->language, 32};
  out[2] = {r->encoding, 16};
  out[3] = {r->plugin, 12};
  out[4] = {&r->stemming, 1};
  out[5] = {&r->tagging, 1};
  out[6] = {r->NG, 3};
  out[7] = {&r->entities, 1};
  out[8] = text(r->entList, r->entListLength);
  out[9] = {&r->attributes, 1};
  // The attribute list always has the fixed width, so that a longer list
  // written over it later is not cut to the first one's length.
  if (r->attrList && r->attrListLength > 0)
    std::memcpy(texts->attrList.data(), r->attrList,
                static_cast<size_t>(std::min(r->attrListLength, CONFIG_EMPTY_WIDTH)));
  out[10] = {texts->attrList.data(), CONFIG_EMPTY_WIDTH};
  out[11] = {&r->pos, 1};
  out[12] = text(r->posList, r->posListLength);
  out[13] = text(r->multiterm, r->multitermLength);
  out[14] = text(r->oxlelist, r->oxlelistLength);
}

// Builds a selection list from a configuration value.
int32_t listFrom(selectionList *list, char mode, const char *text, int32_t length) {
  return setSelectionList(list, mode, text, text ? trimmed(text, length) : 0);
}

}  // namespace

void initConfigRecord(configRecord *record, quv_dataset *dataset) {
  std::memset(record, 0, sizeof *record);
  record->dataset = dataset;
  record->namedfile = record->stemming = record->tagging = 'N';
  record->entities = 'N';
  record->attributes = record->pos = 'Y';
  record->debug = 'N';
  std::memset(record->language, ' ', sizeof record->language);
  std::memset(record->encoding, ' ', sizeof record->encoding);
  std::memset(record->plugin, ' ', sizeof record->plugin);
  std::memcpy(record->NG, "OFF", 3);
}

void releaseConfigRecord(configRecord *record) {
  freeText(record->attrList, record->attrListLength);
  freeText(record->posList, record->posListLength);
  freeText(record->entList, record->entListLength);
  freeText(record->multiterm, record->multitermLength);
  freeText(record->oxlelist, record->oxlelistLength);
}

int32_t readConfig(configRecord *record) {
  quv_dataset *ds = record->dataset;
  int32_t rc = xffile(ds, 70, 0, 0);
  if (rc != 0) return fail(rc);
  int32_t vars[CONFIG_VARIABLES];
  int32_t widths[CONFIG_VARIABLES];
  for (int32_t i = 0; i < CONFIG_VARIABLES; ++i) {
    vars[i] = xvfind(ds, kNames[i], static_cast<int32_t>(std::strlen(kNames[i])));
    quv_var_info info{};
    if (vars[i] <= 0 || xvname(ds, vars[i], &info) != 0 || info.type != QUV_VAR_CHARACTER ||
        info.length <= 0) {
      xpmlog(842, 123, static_cast<int>(std::strlen(kNames[i])), kNames[i], 6, "CONFIG");
      return fail(QUV_DS_BAD_VARIABLE);
    }
    widths[i] = info.length;
  }
  int32_t debugVar = xvfind(ds, "debug", 5);
  if ((rc = xvallvr(ds)) != 0) return fail(rc);
  rc = xvread(ds);
  if ((rc & static_cast<int32_t>(0x803fffff)) == 0x801) return 0;
  if (rc != 0) return fail(rc);

  auto fixed = [&](int32_t i, char *field, int32_t width) {
    return xvget1c(ds, vars[i], field, width);
  };
  auto text = [&](int32_t i, char *&t, int32_t &n, int32_t extra) -> int32_t {
    freeText(t, n);
    int32_t w = widths[i];
    t = static_cast<char *>(xmalloc(static_cast<size_t>(w + extra) + 1, QUV_ALLOC_ZERO));
    if (!t) return QUV_RC_POOL_EXHAUSTED;
    n = w;
    return xvget1c(ds, vars[i], t, w);
  };
  if ((rc = fixed(0, &record->namedfile, 1)) != 0 || (rc = fixed(1, record->language, 32)) != 0 ||
      (rc = fixed(2, record->encoding, 16)) != 0 || (rc = fixed(3, record->plugin, 12)) != 0 ||
      (rc = fixed(4, &record->stemming, 1)) != 0 || (rc = fixed(5, &record->tagging, 1)) != 0 ||
      (rc = fixed(6, record->NG, 3)) != 0 || (rc = fixed(7, &record->entities, 1)) != 0 ||
      (rc = text(8, record->entList, record->entListLength, 0)) != 0 ||
      (rc = fixed(9, &record->attributes, 1)) != 0 ||
      (rc = text(10, record->attrList, record->attrListLength, 0)) != 0 ||
      (rc = fixed(11, &record->pos, 1)) != 0 ||
      (rc = text(12, record->posList, record->posListLength, 0)) != 0 ||
      (rc = text(13, record->multiterm, record->multitermLength, 1)) != 0 ||
      (rc = text(14, record->oxlelist, record->oxlelistLength, 1)) != 0)
    return rc == QUV_RC_POOL_EXHAUSTED ? rc : fail(rc);
  if (debugVar > 0 && (rc = xvget1c(ds, debugVar, &record->debug, 1)) != 0) return fail(rc);
  return 0;
}

int32_t fillFlags(configRecord *record, parseOptions *options) {
  xpmlog(842, 201);
  if (record->namedfile == 'Y') options->flags |= PO_NAMEDFILE;
  options->languageLength =
      setPaddedText(options->language, 32, record->language, trimmed(record->language, 32));
  options->encodingLength =
      setPaddedText(options->encoding, 16, record->encoding, trimmed(record->encoding, 16));
  options->providerNameLength =
      setPaddedText(options->providerName, 12, record->plugin, trimmed(record->plugin, 12));
  if (record->stemming == 'Y') options->flags |= PO_STEMMING;
  if (record->tagging == 'Y') options->flags |= PO_TAGGING;
  if (std::memcmp(record->NG, "MAX", 3) == 0) options->flags |= PO_NG_MAX | PO_NOUN_GROUPS;
  if (std::memcmp(record->NG, "SUB", 3) == 0) options->flags |= PO_NG_SUB | PO_NOUN_GROUPS;
  if (std::memcmp(record->NG, "STD", 3) == 0) options->flags |= PO_NG_STD | PO_NOUN_GROUPS;

  // The provider, by the plugin value over its own length.
  int32_t n = trimmed(record->plugin, 12);
  if (n > 0) {
    if (std::memcmp(record->plugin, "Orvanta     ", static_cast<size_t>(n)) == 0)
      options->providerNumber = PROVIDER_PLUGIN;
    else if (kx_strncasecmp(record->plugin, "QUV         ", static_cast<uint32_t>(n)) == 0)
      options->providerNumber = PROVIDER_DICTIONARY;
    else if (kx_strncasecmp(record->plugin, "KX          ", static_cast<uint32_t>(n)) == 0 ||
             kx_strncasecmp(record->plugin, "Vantrelo    ", static_cast<uint32_t>(n)) == 0)
      options->providerNumber = PROVIDER_ENGINE;
  }

  int32_t rc = 0;
  if (record->entities == 'Y') {
    options->flags |= PO_ENTITIES;
    options->entityList.mode = SEL_ALL;
  } else if (record->entities == 'K' || record->entities == 'D') {
    options->flags |= PO_ENTITIES;
    if ((rc = listFrom(&options->entityList, record->entities, record->entList,
                       record->entListLength)) != 0)
      return rc;
  }
  if (record->pos == 'Y') {
    options->flags |= PO_ROLES;
    options->posList.mode = SEL_ALL;
  } else if (record->pos == 'K' || record->pos == 'D') {
    options->flags |= PO_ROLES;
    if (!(options->flags & PO_TAGGING)) options->flags |= PO_ROLE_FILTER;
    if ((rc = listFrom(&options->posList, record->pos, record->posList, record->posListLength)) !=
        0)
      return rc;
  } else if (record->pos == 'N') {
    // Kept as the list's mode too, so that the data set is written back as read.
    options->flags &= ~PO_ROLES;
    options->posList.mode = SEL_NONE;
  }
  if (record->attributes == 'K' || record->attributes == 'D') {
    if ((rc = listFrom(&options->attributeList, record->attributes, record->attrList,
                       record->attrListLength)) != 0)
      return rc;
  }
  if (record->multiterm) {
    if (options->compoundFile)
      xmfree(options->compoundFile, static_cast<size_t>(options->compoundLength) + 1);
    options->compoundFile = nullptr;
    options->compoundLength = 0;
    int32_t m = trimmed(record->multiterm, record->multitermLength);
    if ((rc = copyText(record->multiterm, m, options->compoundFile, options->compoundLength)) != 0)
      return rc;
  }
  return 0;
}

int32_t fillConfig(configRecord *record, parseOptions *options) {
  uint32_t f = options->flags;
  record->namedfile = (f & PO_NAMEDFILE) ? 'Y' : 'N';
  record->stemming = (f & PO_STEMMING) ? 'Y' : 'N';
  record->tagging = (f & PO_TAGGING) ? 'Y' : 'N';
  setPaddedText(record->language, 32, options->language, options->languageLength);
  setPaddedText(record->encoding, 16, options->encoding, options->encodingLength);
  setPaddedText(record->plugin, 12, options->providerName, options->providerNameLength);
  record->entities = (f & PO_ENTITIES) ? options->entityList.mode : 'N';
  const char *ng = (f & PO_NG_MAX) ? "MAX" : (f & PO_NG_SUB) ? "SUB" : (f & PO_NG_STD) ? "STD" : "OFF";
  std::memcpy(record->NG, ng, 3);
  record->pos = options->posList.mode;
  record->attributes = options->attributeList.mode;
  int32_t rc = 0;
  if ((rc = copyText(options->entityList.text, options->entityList.textLength, record->entList,
                     record->entListLength)) != 0 ||
      (rc = copyText(options->posList.text, options->posList.textLength, record->posList,
                     record->posListLength)) != 0 ||
      (rc = copyText(options->attributeList.text, options->attributeList.textLength,
                     record->attrList, record->attrListLength)) != 0 ||
      (rc = copyText(options->compoundFile, options->compoundLength, record->multiterm,
                     record->multitermLength)) != 0 ||
      (rc = copyText(options->oxleText, options->oxleTextLength, record->oxlelist,
                     record->oxlelistLength)) != 0)
    return rc;
  return 0;
}

int32_t createConfig(configRecord *record) {
  quv_dataset *ds = record->dataset;
  ValueTexts texts;
  Value v[CONFIG_VARIABLES];
  values(record, v, &texts);
  int32_t rc = xvputi(ds, 9, 16);
  if (rc != 0) return fail(rc);
  for (int32_t i = 0; i < CONFIG_VARIABLES; ++i) {
    rc = xvputd(ds, kNames[i], static_cast<int32_t>(std::strlen(kNames[i])), QUV_VAR_CHARACTER,
                v[i].length, -1, nullptr);
    if (rc != 0) return fail(rc);
  }
  rc = xvpute(ds);
  if (rc != 0 && rc != kDefinitionsDone) return fail(rc);
  for (int32_t i = 0; i < CONFIG_VARIABLES; ++i)
    if ((rc = xvput1(ds, i + 1, v[i].text, v[i].length)) != 0) return fail(rc);
  rc = xoadd(ds);
  if (rc != 0 && rc != kDefinitionsDone) return fail(rc);
  return 0;
}

int32_t updateConfig(configRecord *record) {
  quv_dataset *ds = record->dataset;
  ValueTexts texts;
  Value v[CONFIG_VARIABLES];
  values(record, v, &texts);
  int32_t rc = 0;
  for (int32_t i = 0; i < CONFIG_VARIABLES; ++i)
    if ((rc = xvput1(ds, i + 1, v[i].text, v[i].length)) != 0) return fail(rc);
  if ((rc = xoupd(ds)) != 0) return fail(rc);
  return 0;
}

int32_t openConfigDataSet(const char *spec, int32_t length, quv_dataset **out, bool *created) {
  *out = nullptr;
  *created = false;
  int32_t exists = xoexist(spec, length);
  if (exists < 0) return exists;
  if (exists == 1) {
    int32_t rc = xoopen(spec, length, QUV_DS_UPDATE, out);
    // Gone between the question and the open: created like a new one.
    if (rc != QUV_DS_NOT_FOUND) return rc;
  }
  *created = true;
  return xoopen(spec, length, QUV_DS_OUTPUT, out);
}
