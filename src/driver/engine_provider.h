// The provider record of the front ends and the resolution of the engine's
// resource files.
//
// The record is 34 pointer-sized slots, zero-filled before use; an empty
// slot means the operation or resource is not available. The front end
// fills the resource paths and the options slot; the engine loader and the
// extraction loaders fill the operation slots.
//
// Several threads. A provider whose loader sets `concurrent` lets the
// front end parse several documents at once, each on a thread of its own,
// while the step's own thread reads the documents and a writer thread
// writes the results.
// Such a provider guarantees, for its sentence callbacks:
//  - they may run at the same time on different threads, each call with a
//    document of its own; whatever state they share (loaded resources) is
//    only read;
//  - on a thread where kxWorker() (driver/term_arena.h) gives a context,
//    every node and text of the returned list comes from the context's
//    arena and is never freed one by one (the front end resets the arena
//    after the document), and no host routine is called: not the pools,
//    the log, the session's tables nor any other (the context holds the
//    byte classes to use); the host serves one thread only;
//  - failures come back as a first node with a negative term length and
//    its message, never through the host's log; a report through the error
//    or memory hook ends the step as on the step's thread (the front end
//    logs it in document order);
//  - the result depends on the document's text and the step's settings
//    only, not on which documents came before, so that parsing out of order
//    and merging in document order gives what one thread gives.
// The group and entity callbacks of the engine driver keep the same
// promises; stemming of groups and entities, the extraction callbacks and
// a session encoding other than UTF-8 keep the front end on one thread.
#pragma once

#include <cstdint>

#include "driver/term_node.h"

struct parseOptions;  // lexorine/parse_options.h
struct quv_stmt;      // host/statement.h
struct engineProvider;

// A document's text (UTF-8), its length in bytes, the NUL-terminated
// language and encoding names, and the flags word of the options.
using kxSentenceFn = termNode *(*)(const char *text, int32_t length, const char *language,
                                   const char *encoding, uint32_t flags);
// The Oxle-list group callbacks take the provider record in place of the flags.
using kxListGroupsFn = termNode *(*)(const char *text, int32_t length, const char *language,
                                     const char *encoding, engineProvider *provider);
// Fills tag and tagLength of a node from an engine tag.
using kxTagMapperFn = int32_t (*)(uint32_t flags, termNode *node, const char *engineTag,
                                  int32_t tagLength);
using kxFreeListFn = int32_t (*)(termNode *first);
using kxProviderFn = int32_t (*)(engineProvider *provider);
using kxReleaseFn = int32_t (*)(int32_t failure);
// An outside plug-in's answer: a message and a code (negative: failure).
struct kxPluginAnswer {
  const char *message;
  int32_t messageLength;
  int32_t code;
};
using kxPluginLoadFn = kxPluginAnswer *(*)(const char *compounds, const char *language,
                                           const char *encoding);
using kxFreeEntityListsFn = int32_t (*)(void *lists);

// One file of the Oxle rule-file list, from the host pool.
struct oxleListNode {
  void *rules;         // the loaded rule object; empty until loaded
  char *path;          // NUL-terminated, host pool
  oxleListNode *next;
};

struct engineProvider {
  void *instance;                       // 1  outside provider's instance
  kxPluginLoadFn load;                  // 2  outside provider's load
  kxSentenceFn stemTagSentence;         // 3  stems and roles
  kxSentenceFn stemSentence;            // 4  stems, no roles
  kxSentenceFn tagSentence;             // 5  roles, no stems
  kxSentenceFn plainSentence;           // 6  neither
  kxSentenceFn uNounGroups;             // 7  Unicode-tagger noun groups
  kxSentenceFn nounGroups;              // 8  noun groups and entities, one rule file
  kxListGroupsFn listNounGroups;        // 9  the same over the rule-file list
  kxListGroupsFn uListNounGroups;       // 10 Unicode noun groups once per listed file
  kxTagMapperFn tagMapper;              // 11
  kxFreeListFn freeList;                // 12
  kxFreeEntityListsFn freeEntityLists;  // 13 outside provider only
  kxSentenceFn extract;                 // 14 entity or concept extraction
  kxProviderFn loadExtraction;          // 15
  kxProviderFn freeExtraction;          // 16
  intptr_t concurrent;                  // 17 nonzero: see "Several threads" above
  kxProviderFn freeOxle;                // 18
  kxReleaseFn release;                  // 19
  char *resourceDirectory;              // 20
  void *tagger;                         // 21 byte tagger
  void *unicodeTagger;                  // 22
  char *sentenceTokenizerPath;          // 23 KX_STKZO
  char *taggerPath;                     // 24 KX_TAGGER
  void *spare2;                         // 25
  char *compoundsPath;                  // 26
  char *dictionaryPath;                 // 27 KX_DIC_NAME
  char *conceptsPath;                   // 28
  char *oxlePath;                       // 29 KX_OXLE
  char *tokenizerPath;                  // 30 KX_TOKENIZER
  char *indexConfigPath;                // 31 KX_INDEXCFG
  char *caseMappingPath;                // 32 KX_CASEMAPPING
  oxleListNode *oxleList;               // 33
  parseOptions *options;                // 34
};
static_assert(sizeof(engineProvider) == 34 * 8, "34 pointer-sized slots");

// Resource numbers: the file-reference slot of each resource in the
// procedure's statement record; the path slot is the next number.
enum : int32_t {
  KX_RES_STKZO = 30,
  KX_RES_TAGGER = 32,
  KX_RES_COMPOUNDS = 34,
  KX_RES_DIC_NAME = 36,
  KX_RES_OXLE = 40,
  KX_RES_OXLELIST_PATHS = 42,
  KX_RES_OXLELIST_REFS = 43,
  KX_RES_INDEXCFG = 48,
  KX_RES_TOKENIZER = 50,
  KX_RES_CASEMAPPING = 52,
};

// Resolves one resource file: the environment key first, then the
// statement's option (slot: file reference, slot + 1: path), else the
// language's default under $QUVROOT/misc/zxine/. A candidate that exists
// neither as given nor under the installation root logs a warning and
// gives way to the default. Returns a NUL-terminated path in the host pool
// (owned by the caller; size strlen + 1), or null with *rc set to the
// failing host code. `stmt` may be null (environment and default only).
char *KXloadFiles(parseOptions *options, const quv_stmt *stmt, int32_t slot, const char *key,
                  int32_t *rc);

// The Oxle rule-file list: from the environment key (';'-separated, each
// name a node, empty ones too, the last name first), else from the statement's path list
// (slot 42) and then its file-reference list (slot 43), each new node in
// front. Null when nothing names a file or on failure (*rc set).
oxleListNode *KXoxleList(parseOptions *options, const quv_stmt *stmt, int32_t slot,
                         const char *key, int32_t *rc);

// Gives back a list built by KXoxleList: paths and nodes (not rule objects).
void freeOxleList(oxleListNode *first);

// The default resource file names of a language (prefix comparison in the
// driver's fixed order; any other language takes the last row).
enum kxResourceKind : int32_t {
  KX_KIND_STKZO,
  KX_KIND_TAGGER,
  KX_KIND_COMPOUNDS,
  KX_KIND_DICTIONARY,
  KX_KIND_OXLE,
  KX_KIND_TOKENIZER,
  KX_KIND_INDEXCFG,
  KX_KIND_CASEMAPPING,
};
const char *kxDefaultFileName(const char *language, kxResourceKind kind);
// The kind a resource number names (KX_RES_*); -1 for none.
int32_t kxResourceKindOf(int32_t slot);
