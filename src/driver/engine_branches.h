// What the engine loads for one language: the branch of the known
// language names (compared as prefixes, in a fixed order; any other name
// takes the English branch), with its tagger kind, tag mapper, sentence
// callbacks and further objects. The engine loader reads a branch and does
// what it says; nothing here loads anything.
#pragma once

#include <cstdint>

#include "driver/engine_provider.h"

enum kxTaggerKind : int32_t {
  KX_TAGGER_BYTE,     // the rule tagger over UTF-8 bytes
  KX_TAGGER_UNICODE,  // the Unicode tagger
};

// The callbacks that go into the four sentence slots (stems and roles,
// stems, roles, neither).
enum kxCallbackFamily : int32_t {
  KX_CALLBACKS_ENGLISH,   // KXsentence in all four
  KX_CALLBACKS_STEMTAG,   // KXStemTag, KXStemTag, KXnoStemTag, KXnoStemNoTag
  KX_CALLBACKS_UNICODE,   // KXuSentence in all four
  KX_CALLBACKS_UNICODE2,  // KXu2Sentence in all four
};

// When an object is made: never, only once the tagger loaded, or whether
// it loaded or not.
enum kxWhen : int32_t { KX_NEVER, KX_WITH_TAGGER, KX_ALWAYS };

struct kxLanguageBranch {
  const char *name;          // the known name that matched; "english" for any other
  int32_t tagger;            // kxTaggerKind
  kxTagMapperFn mapper;      // set only once the tagger loaded
  int32_t callbacks;         // kxCallbackFamily
  int32_t assocArray;        // kxWhen: the tag-to-role array (bldAssocArray's table)
  int32_t sentenceTokenizer; // kxWhen: the byte sentence tokenizer
  int32_t sentenceToken;     // kxWhen: its token record and the line-tokenizer engine
  int32_t unicodeTokenizer;  // kxWhen: the sentence tokenizer over the tagger's Unicode tokenizer
  int32_t morphology;        // kxWhen: the morphology scratch engine (compounds)
  int32_t dictionary;        // kxWhen: the morphological dictionary
};

// The branch of a language name (null: the English branch).
const kxLanguageBranch &kxBranchOf(const char *language);

// Whether the engine serves a language, or the simple parser stays: the
// engine needs the tagger file at `taggerPath` (the resolved path; absent
// today for all but the languages whose tagger the build makes) and, for
// a Unicode tagger, the Unicode tagger's entries (`unicodeEntries`). A
// tagger file that is there but fails to load is the loader's failure,
// not a reason to stay with the simple parser.
bool kxEngineServes(const kxLanguageBranch &branch, const char *taggerPath, bool unicodeEntries);
