// KXload and KXrelease.
#include "driver/engine_load.h"

#include <cstring>
#include <mutex>

#include "concepts/tx/concepts.h"
#include "driver/byte_callbacks.h"
#include "driver/concept_extraction.h"
#include "driver/engine_branches.h"
#include "driver/engine_state.h"
#include "driver/tagged_words.h"
#include "driver/simple_provider.h"
#include "driver/unicode_callbacks.h"
#include "driver/unicode_entries.h"
#include "host/host.h"
#include "lexorine/parse_options.h"

namespace {

constexpr int32_t kNoMemory = static_cast<int32_t>(0x80000803u);

bool begins(const char *text, const char *prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The options' language as a NUL-terminated name: the field is 32 bytes,
// blank-padded, not always NUL-terminated.
void languageOf(const parseOptions *o, char *out) {
  size_t n = 0;
  if (o)
    while (n < 32 && o->language[n]) ++n;
  if (o) std::memcpy(out, o->language, n);
  while (n > 0 && out[n - 1] == ' ') --n;
  out[n] = 0;
}

bool made(int32_t when, bool taggerLoaded) {
  return when == KX_ALWAYS || (when == KX_WITH_TAGGER && taggerLoaded);
}

void setSentenceSlots(engineProvider *p, kxSentenceFn all) {
  p->stemTagSentence = p->stemSentence = p->tagSentence = p->plainSentence = all;
}

}  // namespace

int32_t KXload(engineProvider *provider, parseOptions *options) {
  if (!provider) return QUV_RC_FAILURE;
  parseOptions *o = options ? options : provider->options;
  kxEngineState &g = kxEngine();
  // A second load without a release in between would lose the first
  // load's objects.
  if (g.loaded) KXrelease(1);

  char language[33];
  languageOf(o, language);
  const kxLanguageBranch &branch = kxBranchOf(language);
  if (!kxEngineServes(branch, provider->taggerPath, kxUnicodeEntriesInUse() != nullptr)) {
    kxFillSimpleSlots(provider);
    xpslog("NOTE: The linguistic engine has no tagger for the language %s; its documents are "
           "parsed into plain words.",
           *language ? language : "(none)");
    return 0;
  }

  const kxEngineOps &ops = kxEngineOpsInUse();
  g = kxEngineState{};
  std::memcpy(g.language, language, sizeof g.language);
  g.branch = &branch;
  g.loaded = true;
  kxNextTaggingGeneration();
  // The step's use of category matching; concepts take their own.
  kxTakeCategoryMatching();
  // Category objects with concept terms and rule files with a concepts
  // pass read their concepts through these tables: fill them before any
  // resource is read.
  static std::once_flag concepts_services;
  std::call_once(concepts_services, register_concepts_services);

  // 1. The case mapping; without it nothing else is loaded.
  g.case_mapping = ops.open(KX_OBJ_CASE_MAPPING, provider->caseMappingPath, nullptr);
  if (!g.case_mapping) {
    g = kxEngineState{};
    return kNoMemory;
  }

  // 2. The language's branch.
  const bool unicode = branch.tagger == KX_TAGGER_UNICODE;
  if (unicode)
    g.uhtagger = ops.open(KX_OBJ_UNICODE_TAGGER, provider->taggerPath, nullptr);
  else
    g.htagger = ops.open(KX_OBJ_TAGGER, provider->taggerPath, nullptr);
  const bool tagger = g.htagger || g.uhtagger;
  if (tagger) g.mapper = branch.mapper;
  if (made(branch.assocArray, tagger))
    g.assocArray = ops.open(KX_OBJ_ASSOC_ARRAY, language, nullptr) != nullptr;
  if (made(branch.sentenceTokenizer, tagger))
    g.sentence_tkzo = ops.open(KX_OBJ_SENTENCE_TKZO, provider->sentenceTokenizerPath, nullptr);
  g.wantsSentenceToken = made(branch.sentenceToken, tagger);
  if (made(branch.unicodeTokenizer, tagger)) {
    g.ustkzo = ops.open(KX_OBJ_USTKZO, nullptr, g.uhtagger);
    g.wantsUstk = true;
  }
  g.wantsUengine = unicode && tagger;
  g.wantsMorphology = made(branch.morphology, tagger);

  // 3. Multi-word compounds: a file that cannot be added is noted and
  // loading goes on.
  if (g.htagger && provider->compoundsPath && *provider->compoundsPath &&
      !ops.addCompounds(g.htagger, provider->compoundsPath))
    xpmlog(710, 954, static_cast<int>(std::strlen(provider->compoundsPath)),
           provider->compoundsPath);

  // 4. The byte-tagger engine, whatever the language; the step's thread
  // makes its scratch now, every other thread on its first call.
  g.wantsEngine = true;
  int32_t status = kxThreadScratch() ? 0 : kNoMemory;
  if (g.htagger) {
    provider->tagger = g.htagger;
    if (begins(language, "english")) {
      setSentenceSlots(provider, KXsentence);
    } else {
      provider->stemTagSentence = KXStemTag;
      provider->stemSentence = KXStemTag;
      provider->tagSentence = KXnoStemTag;
      provider->plainSentence = KXnoStemNoTag;
    }
  } else if (g.uhtagger) {
    provider->unicodeTagger = g.uhtagger;
    setSentenceSlots(provider, branch.callbacks == KX_CALLBACKS_UNICODE2 ? KXu2Sentence
                                                                         : KXuSentence);
  }
  provider->tagMapper = g.mapper;

  // 5. The release and free-list slots, or no tagger.
  if (tagger) {
    provider->release = KXrelease;
    provider->freeList = KXfreeList;
    provider->concurrent = 1;
  } else {
    status = 1;
  }

  // 6. The dictionary (not for Korean and Arabic).
  if (status == 0 && branch.dictionary != KX_NEVER) {
    g.mdic = ops.open(KX_OBJ_DICTIONARY, provider->dictionaryPath, nullptr);
    // Only German compounds need it; the step goes on without.
    if (!g.mdic)
      xpslog("NOTE: The linguistic engine has no dictionary %s; compounds are not split.",
             provider->dictionaryPath && *provider->dictionaryPath ? provider->dictionaryPath
                                                                    : "(none)");
  }

  // 7. Category matching needs nothing yet; 8. the index waits for the
  // index builder.
  if (o && (o->flags & PO_BUILD_INDEX))
    xpslog("NOTE: The text index is not available yet; the step goes on without it.");

  if (status != 0) {
    // The release slot stays empty, so nobody else would release what was
    // made.
    KXrelease(1);
    provider->tagger = nullptr;
    provider->unicodeTagger = nullptr;
    setSentenceSlots(provider, nullptr);
    provider->tagMapper = nullptr;
    provider->release = nullptr;
    provider->freeList = nullptr;
  }
  return status;
}

int32_t KXrelease(int32_t) {
  kxEngineState &g = kxEngine();
  if (!g.loaded) return 0;
  const kxEngineOps &ops = kxEngineOpsInUse();
  auto close = [&](int32_t kind, void *&object, void *from = nullptr) {
    if (object) ops.close(kind, object, from);
    object = nullptr;
  };
  close(KX_OBJ_CASE_MAPPING, g.case_mapping);
  // No index builder is made yet.
  if (g.assocArray) {
    void *none = const_cast<char *>("tkeaah");
    close(KX_OBJ_ASSOC_ARRAY, none);
    g.assocArray = false;
  }
  kxReleaseScratch(KX_OBJ_ENGINE);
  kxReleaseScratch(KX_OBJ_RESULT);  // before the tagger they were made for
  close(KX_OBJ_TAGGER, g.htagger);
  kxReleaseScratch(KX_OBJ_UENGINE);
  close(KX_OBJ_UNICODE_TAGGER, g.uhtagger);
  close(KX_OBJ_DICTIONARY, g.mdic);
  kxReleaseScratch(KX_OBJ_MRPH_ENGINE);
  kxReleaseScratch(KX_OBJ_STOKEN);
  close(KX_OBJ_SENTENCE_TKZO, g.sentence_tkzo);
  kxReleaseScratch(KX_OBJ_LTK_ENGINE);
  kxReleaseScratch(KX_OBJ_USTK);
  close(KX_OBJ_USTKZO, g.ustkzo);
  kxForgetScratch();
  kxNextTaggingGeneration();
  kxGiveBackCategoryMatching();
  g = kxEngineState{};
  return 0;
}
