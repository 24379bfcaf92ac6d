// The engine objects of the loaded language, and the seam through which
// they are opened, used and released.
//
// Loaded objects (case mapping, taggers, sentence tokenizers, dictionary)
// are module-wide and only read once KXload has returned, so any number of
// threads may tag with them at once. Scratch objects (tagger engines and
// results, the line-tokenizer pools, sentence cursors, the morphology
// engine) belong to one thread each: a thread's set is made on its first
// call after a load and kept in a registry, and KXrelease releases every
// thread's set.
//
// Threads tag, split sentences and analyse compounds at once, without a
// lock: the loaded objects are readied for shared reads when they are
// loaded (the tagger's automata stop caching look-ups in themselves) and
// every run writes only the thread's scratch. Only the scratch registry
// is locked, so making and releasing scratch (which counts references on
// the shared tokenizers) is one thread at a time.
//
// Every object is opened and released through the operations of
// kxEngineOps, and the callbacks tag, split sentences and analyse compounds
// through them, so that a test can put stand-ins in their place (count
// opens, record the order of release, make a tagger fail to load, give
// words the real files do not).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/engine_branches.h"

enum kxObjectKind : int32_t {
  // Loaded once per KXload, shared.
  KX_OBJ_CASE_MAPPING,
  KX_OBJ_ASSOC_ARRAY,     // the tag-to-role pairs (path: the language name)
  KX_OBJ_TAGGER,          // byte tagger
  KX_OBJ_UNICODE_TAGGER,
  KX_OBJ_SENTENCE_TKZO,   // byte sentence tokenizer
  KX_OBJ_USTKZO,          // sentence tokenizer over the Unicode tagger's tokenizer (from: the tagger)
  KX_OBJ_DICTIONARY,
  // Scratch, one per thread.
  KX_OBJ_ENGINE,          // byte-tagger engine
  KX_OBJ_RESULT,          // byte-tagger result (from: the tagger)
  KX_OBJ_UENGINE,         // Unicode-tagger engine
  KX_OBJ_LTK_ENGINE,
  KX_OBJ_STOKEN,          // cursor of the byte sentence tokenizer (from: the tokenizer)
  KX_OBJ_USTK,            // cursor of the Unicode one (from: it)
  KX_OBJ_MRPH_ENGINE,
  KX_OBJ_KINDS
};

// The variable's name of a kind ("case_mapping", "htagger", "engine", ...).
const char *kxObjectName(int32_t kind);

// One word of a tagged text: byte offsets in the text tagged (end
// inclusive), the word, its engine tag and its root.
struct kxTaggedWord {
  int32_t start = 0;
  int32_t end = -1;
  std::string word;
  std::string tag;
  std::string root;
  bool hasRoot = false;
};

// One sentence: its start in the text and its own text.
struct kxSentenceSpan {
  int32_t start = 0;
  std::string text;
};

// One part of a compound: its surface text and its analysis.
struct kxPartAnalysis {
  std::string text;
  std::string analysis;
};

struct kxEngineOps {
  // Opens an object of a kind from a path (files) or from another object
  // (`from`: what a cursor or a tokenizer is made over); null on failure.
  void *(*open)(int32_t kind, const char *path, void *from);
  // Releases an object; `from` as it was opened.
  void (*close)(int32_t kind, void *object, void *from);
  // Adds a multi-word compounds file to a byte tagger; non-zero when added.
  int32_t (*addCompounds)(void *tagger, const char *path);
  // The sentences of a NUL-terminated text, in order; false on failure.
  bool (*sentences)(void *tokenizer, void *cursor, void *ltk, const char *text, int32_t length,
                    std::vector<kxSentenceSpan> *out);
  // Tags a NUL-terminated text into the thread's result (by `sentences`
  // when given, walked with the thread's `cursor` over them when given,
  // else as one piece); false on failure.
  bool (*tag)(void *tagger, void *engine, void *result, void *sentences, void *cursor,
              const char *text, std::vector<kxTaggedWord> *out);
  // The parts of a word as a compound of the dictionary (none or one: no
  // compound).
  bool (*compound)(void *dictionary, void *morphology, const char *word,
                   std::vector<kxPartAnalysis> *out);
  // The words `tag` gives a NUL-terminated text tagged as one piece, for a
  // caller that reads no role and no stem: no root, and a tag that is
  // exactly "newline" where `tag` gives that tag, any other tag (maybe
  // none) elsewhere, so that the tagger's rules run only where they could
  // make a word "newline". False on failure. Null: the callers use `tag`.
  bool (*words)(void *tagger, void *engine, void *result, const char *text,
                std::vector<kxTaggedWord> *out);
};

// The operations over the engine's real objects.
const kxEngineOps &kxDefaultEngineOps();
// The operations in use; null restores the defaults. Only while nothing
// is loaded (tests).
void kxSetEngineOps(const kxEngineOps *ops);
const kxEngineOps &kxEngineOpsInUse();

// The loaded language.
struct kxEngineState {
  bool loaded = false;
  char language[33] = {};        // NUL-terminated, trailing blanks cut
  const kxLanguageBranch *branch = nullptr;
  void *case_mapping = nullptr;
  bool assocArray = false;
  void *htagger = nullptr;
  void *uhtagger = nullptr;
  void *sentence_tkzo = nullptr;
  void *ustkzo = nullptr;
  void *mdic = nullptr;
  kxTagMapperFn mapper = nullptr;
  // Which scratch objects a thread needs.
  bool wantsEngine = false;
  bool wantsUengine = false;
  bool wantsSentenceToken = false;  // stoken and ltk_engine
  bool wantsMorphology = false;
  bool wantsUstk = false;
};

kxEngineState &kxEngine();

// The calling thread's scratch objects (each null when the loaded
// language does not need it).
struct kxScratch {
  void *engine = nullptr;
  void *result = nullptr;
  void *uengine = nullptr;
  void *ltk_engine = nullptr;
  void *stoken = nullptr;
  void *ustk = nullptr;
  void *mrph_engine = nullptr;
};

// Makes the set on the thread's first call after a load; null when an
// object wanted could not be made.
kxScratch *kxThreadScratch();

// Releases every thread's scratch of one kind (in the order the threads
// first called), then forgets them all once `last` is set.
void kxReleaseScratch(int32_t kind);
void kxForgetScratch();
