// Outside bytes through KXuGroups over a stand-in Unicode tagger behind the
// entry table: its sentences end after each "." (kept with their
// sentence), and its noun phrases take their starts and lengths from the
// sentence's own bytes, so that phrases begin anywhere, inside and outside
// the sentence, and run past 256 bytes. Nothing may read outside the text;
// a phrase the sentence cannot hold makes no node, and every node's offset
// lies in the text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/oxle_groups.h"
#include "driver/unicode_entries.h"
#include "driver_fuzz_support.h"

namespace {

int g_object;
void *load(const char *) { return &g_object; }
void release(void *) {}
void *initEngine() { return &g_object; }
void releaseEngine(void *) {}
void *initSentences(void *) { return &g_object; }
void releaseSentences(void *) {}
void *initCursor(void *) { return &g_object; }
void releaseCursor(void *, void *) {}

bool sentences(void *, void *, void *, const char *text, int32_t length,
               std::vector<std::string> *out) {
  out->clear();
  int32_t from = 0;
  for (int32_t i = 0; i < length; ++i)
    if (text[i] == '.' || i + 1 == length) {
      out->emplace_back(text + from, static_cast<size_t>(i + 1 - from));
      from = i + 1;
    }
  return true;
}

bool tag(void *, void *, const char *, int32_t, std::vector<kxUnicodeTagged> *out) {
  out->clear();
  return true;
}

// Phrase k starts at the signed byte k and takes the next byte's value
// times 3 bytes (past the sentence's end, the rest of it).
bool nounPhrases(void *, void *, const char *text, int32_t length,
                 std::vector<kxUnicodePhrase> *out) {
  out->clear();
  for (int32_t k = 0; k + 1 < length && k < 16; k += 2) {
    kxUnicodePhrase p;
    p.start = static_cast<int8_t>(text[k]);
    const int32_t want = static_cast<uint8_t>(text[k + 1]) * 3;
    if (p.start >= 0 && p.start < length)
      p.text.assign(text + p.start, static_cast<size_t>(std::min(want, length - p.start)));
    else
      p.text = "x";
    p.root = p.text.substr(0, p.text.size() / 2);
    out->push_back(std::move(p));
  }
  return true;
}

const kxUnicodeEntries kEntries = {load,          release,          initEngine, releaseEngine,
                                   initSentences, releaseSentences, initCursor, releaseCursor,
                                   sentences,     tag,              nounPhrases};

struct Loaded : driver_fuzz::Engine {
  bool ok = false;
  Loaded() : Engine("korean") {
    kxSetUnicodeEntries(&kEntries);
    tagger = cases;  // any file: the stand-in reads none
    provider.taggerPath = tagger.data();
    provider.dictionaryPath = nullptr;
    ok = load();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Loaded engine;
  if (!engine.ok || size < 1) return 0;
  driver_fuzz::WorkerScope worker;
  const char *language = (data[0] & 1) ? "korean" : "chinese";
  const char *text = reinterpret_cast<const char *>(data + 1);
  const size_t length = size - 1;
  for (const termNode *n = KXuGroups(text, static_cast<int32_t>(length), language, "UTF-8", 0); n;
       n = n->next) {
    if (n->offset < 0 || static_cast<size_t>(n->offset) >= length) std::abort();
    if (n->termLength <= 0 || n->termLength > 256 || n->stemLength > 256) std::abort();
  }
  return 0;
}
