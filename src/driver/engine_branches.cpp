// The engine's language branches.
#include "driver/engine_branches.h"

#include <cstring>

#include <sys/stat.h>

#include "driver/tag_mapping.h"

namespace {

constexpr kxLanguageBranch unicodeBranch(const char *name, kxTagMapperFn mapper) {
  return {name, KX_TAGGER_UNICODE, mapper, KX_CALLBACKS_UNICODE, KX_NEVER, KX_NEVER, KX_NEVER,
          KX_WITH_TAGGER, KX_NEVER, KX_WITH_TAGGER};
}

// The byte taggers' languages other than English: the sentence tokenizer
// is made whether the tagger loaded or not.
constexpr kxLanguageBranch byteBranch(const char *name, kxTagMapperFn mapper) {
  return {name, KX_TAGGER_BYTE, mapper, KX_CALLBACKS_STEMTAG, KX_NEVER, KX_ALWAYS, KX_NEVER,
          KX_NEVER, KX_NEVER, KX_WITH_TAGGER};
}

const kxLanguageBranch kBranches[] = {
    unicodeBranch("chinese", zhFillTag),
    unicodeBranch("traditional-chinese", zhFillTag),
    unicodeBranch("simplified-chinese", zhFillTag),
    unicodeBranch("japanese", jpFillTag),
    // Korean and Arabic: roles through the associative array, the byte
    // sentence tokenizer beside the tagger, no dictionary.
    {"korean", KX_TAGGER_UNICODE, fillTag, KX_CALLBACKS_UNICODE2, KX_WITH_TAGGER, KX_WITH_TAGGER,
     KX_WITH_TAGGER, KX_WITH_TAGGER, KX_NEVER, KX_NEVER},
    {"arabic", KX_TAGGER_UNICODE, fillTag, KX_CALLBACKS_UNICODE2, KX_WITH_TAGGER, KX_WITH_TAGGER,
     KX_WITH_TAGGER, KX_NEVER, KX_NEVER, KX_NEVER},
    {"german", KX_TAGGER_BYTE, deFillTag, KX_CALLBACKS_STEMTAG, KX_NEVER, KX_ALWAYS, KX_NEVER,
     KX_NEVER, KX_ALWAYS, KX_WITH_TAGGER},
    byteBranch("spanish", ESfillTag),
    byteBranch("french", frFillTag),
    byteBranch("portuguese", PTfillTag),
    byteBranch("italian", ITfillTag),
    byteBranch("dutch", nlFillTag),
    byteBranch("swedish", svFillTag),
    byteBranch("polish", plFillTag),
};

// Any other name: the English tagger's road; only a name beginning with
// "english" takes KXsentence (the other callbacks and the Korean table
// serve the rest).
const kxLanguageBranch kEnglish = {"english", KX_TAGGER_BYTE, fillTag, KX_CALLBACKS_ENGLISH,
                                   KX_WITH_TAGGER, KX_WITH_TAGGER, KX_WITH_TAGGER, KX_NEVER,
                                   KX_NEVER, KX_WITH_TAGGER};
const kxLanguageBranch kOther = {"english", KX_TAGGER_BYTE, fillTag, KX_CALLBACKS_STEMTAG,
                                 KX_WITH_TAGGER, KX_WITH_TAGGER, KX_WITH_TAGGER, KX_NEVER,
                                 KX_NEVER, KX_WITH_TAGGER};

}  // namespace

const kxLanguageBranch &kxBranchOf(const char *language) {
  const char *lang = language ? language : "";
  for (const kxLanguageBranch &b : kBranches)
    if (std::strncmp(lang, b.name, std::strlen(b.name)) == 0) return b;
  return std::strncmp(lang, "english", 7) == 0 ? kEnglish : kOther;
}

bool kxEngineServes(const kxLanguageBranch &branch, const char *taggerPath, bool unicodeEntries) {
  if (branch.tagger == KX_TAGGER_UNICODE && !unicodeEntries) return false;
  struct stat st;
  return taggerPath && *taggerPath && ::stat(taggerPath, &st) == 0 && S_ISREG(st.st_mode);
}
