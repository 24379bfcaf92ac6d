// Windows of a long document for the callbacks: a document is parsed one
// window at a time, so that only a window's nodes stand at once, and the
// nodes of all its windows, their offsets moved by the window's start, are
// the nodes the callback gives over the whole text, in the same order.
//
// The sentence callback of English (KXsentence) splits the text into
// sentences and tags each on its own: its windows are cut at sentence
// starts of the loaded sentence tokenizer, where a split of the window
// finds the sentences the split of the whole text finds there. The noun
// groups and entities of the rule files are matched chunk by chunk (the
// matcher's chunks, OX_DEFAULT_CHUNK_SIZE): their windows are whole chunks,
// cut where a chunk ends after a blank, so that a group is read over the
// same bytes around it.
//
// A window never starts with text the callbacks would take for HTML, and a
// document that looks like HTML is not cut (the callbacks convert it
// whole). Any other road (other languages, the Unicode tagger, stand-in
// callbacks) gives no windows: its documents are parsed whole.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/engine_provider.h"
#include "driver/term_node.h"

struct kxTextWindow {
  int32_t start;       // byte offset in the document's text
  int32_t length;
  uint32_t sentences;  // sentences of the text before the window
};

// The sentence windows of a text for the callback `sentences` (the slot
// the step calls): windows of at least `size` bytes (the last may be
// shorter), each starting at a sentence start. False, with nothing in
// `out`, when the text is not longer than `size`, when the callback is not
// the English one or no sentence tokenizer is loaded, when the text looks
// like HTML, or out of memory: the text is then parsed whole. Runs on any
// thread (the sentence tokenizer's cursor is the thread's).
bool kxSentenceWindows(kxSentenceFn sentences, const char *text, int32_t length, int32_t size,
                       std::vector<kxTextWindow> *out);

// The group windows of a text: whole chunks of the rule matcher, at least
// `size` bytes each (the last may be shorter). False, as above, when the
// text is not longer than `size`, when the group callback the step calls
// for the provider (its rule-file list's when it has a list, else its
// single rule file's) is not the rule files' own (KXoxleGroups,
// KXnounGroups), when the text looks like HTML, or out of memory.
bool kxGroupWindows(const engineProvider *provider, const char *text, int32_t length,
                    int32_t size, std::vector<kxTextWindow> *out);

// How many rule files that callback goes through (one for a single rule
// file), and the groups and entities of one of them (0 the first) over a
// window: the nodes the callback gives for that file, as it gives the
// files' nodes one file after the other. Null as the callback gives null.
int32_t kxGroupRuleFiles(const engineProvider *provider);
termNode *kxWindowGroups(const engineProvider *provider, int32_t ruleFile, const char *text,
                         int32_t length, const char *language, const char *encoding,
                         uint32_t flags);
