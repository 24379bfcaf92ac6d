// The Unicode tagger and its sentence tokenizer as the driver reaches them:
// a table of operations that the module entries fill once the Unicode
// tagger exists. While the table is empty no Unicode tagger is loaded and
// Chinese, Japanese, Korean and Arabic keep the simple parser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One word of a tagged sentence: positions within the sentence as the
// tagger reports them (end inclusive), the word, its root (may be empty)
// and its candidate tags (one, or more when the word was ambiguous).
struct kxUnicodeTagged {
  int32_t start = 0;
  int32_t end = -1;
  std::string word;
  std::string root;
  std::vector<std::string> candidates;
};

// One noun phrase of a tagged sentence: its byte start within the
// sentence, its text and its root form (may be empty).
struct kxUnicodePhrase {
  int32_t start = 0;
  std::string text;
  std::string root;
};

struct kxUnicodeEntries {
  void *(*load)(const char *path);
  void (*release)(void *tagger);
  void *(*initEngine)();
  void (*releaseEngine)(void *engine);
  // The sentence tokenizer over the tagger's Unicode tokenizer, and its
  // cursor.
  void *(*initSentences)(void *tagger);
  void (*releaseSentences)(void *sentences);
  void *(*initCursor)(void *sentences);
  void (*releaseCursor)(void *cursor, void *sentences);
  // The sentences of a UTF-8 text through the tagger's character map and
  // that tokenizer, separators kept with their sentence, each as UTF-8;
  // false on failure.
  bool (*sentences)(void *tagger, void *sentences, void *cursor, const char *text,
                    int32_t length, std::vector<std::string> *out);
  // Tags one UTF-8 text; false on failure.
  bool (*tag)(void *tagger, void *engine, const char *text, int32_t length,
              std::vector<kxUnicodeTagged> *out);
  // The noun phrases of one UTF-8 text; false on failure.
  bool (*nounPhrases)(void *tagger, void *engine, const char *text, int32_t length,
                      std::vector<kxUnicodePhrase> *out);
};

// The table in use, or null while it is empty.
const kxUnicodeEntries *kxUnicodeEntriesInUse();
// Fills (or, with null, empties) the table; only while nothing is loaded.
void kxSetUnicodeEntries(const kxUnicodeEntries *entries);
