// One document's terms folded on their own: the selection of the term
// table applied to every node, equal keys gathered with their counts and
// OUT rows, the keys sorted once at the document's end. The fold reads the
// options and the lists only and writes nothing shared, so documents can be
// folded on several threads; merging the folds into the term table in
// document order gives what folding node by node into it gives.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "driver/engine_provider.h"
#include "driver/term_node.h"
#include "lexorine/parse_options.h"
#include "lexorine/step_state.h"
#include "lexorine/term_table.h"

struct quv_tkb_tree;

// An IGNORE or RETAIN list as the fold looks terms up in it: the step's
// tree, or a copy of its keys (for threads other than the step's own, which
// never call the host).
struct listLookup {
  quv_tkb_tree *tree = nullptr;
  const std::unordered_set<std::string> *keys = nullptr;
  int32_t width = 0;  // key width; 0: no list
  explicit operator bool() const { return width > 0; }
  // Whether the text, lower-cased and blank-padded to the width, is listed;
  // texts longer than the width never are.
  bool has(const char *text, int32_t length, int32_t encoding) const;
};
// A copy of a list tree's keys, made on the step's thread.
std::unordered_set<std::string> copyListKeys(quv_tkb_tree *tree);

struct foldContext {
  const parseOptions *options = nullptr;
  listLookup ignore, retain;
  quv_tkb_tree *parents = nullptr;  // read only with stemming, on the step's thread
  bool newkey = false;              // NEWKEY= given
  bool outoffset = false;           // OUTOFFSET= given
};

constexpr uint32_t kNoText = 0xffffffffu;

// One distinct key of a document, first occurrence first.
struct foldedTerm {
  uint32_t key;            // offset of the key in docFold::bytes
  int32_t keyLength;       // as the term table stores it (up to a NUL)
  uint64_t hash;           // termKeyHash of the key
  uint64_t head;           // the key's first 8 bytes, big-endian, zero-padded (sorting)
  uint32_t slot;           // in docFold::slots
  int32_t termLength;      // of the node that brought the key first
  int32_t roleLength;      // -1: none
  uint32_t attribute;      // KX_ATTR_* code
  int32_t count;
  // The OUT row of the first occurrence.
  int32_t offset, sentence, paragraph;
  int32_t rowTermLength, parentLength, tagLength;
  uint32_t termText, parentText, tagText;  // offsets in bytes (at most 48 each), or kNoText
  int32_t spanLength;  // bytes of the first occurrence in the document (_LENGTH_)
  int32_t firstOcc, lastOcc;               // later occurrences (detail form), -1: none
};

struct foldedOccurrence {
  int32_t values[3];  // offset, sentence, paragraph as outOccurrence keeps them
  int32_t next;
};

// Why a fold stopped early.
enum foldFailure : int32_t {
  FOLD_OK = 0,
  FOLD_TOO_LONG,    // a term, stem or role longer than KEY can hold
  FOLD_PROVIDER,    // the provider's error report
  FOLD_CAUGHT,      // the engine's error or memory hook
  FOLD_CODE,        // a host code (in `code`)
};

struct docFold {
  int64_t documentNumber = 0;
  std::vector<char> bytes;
  std::vector<foldedTerm> terms;
  std::vector<foldedOccurrence> occurrences;
  std::vector<uint32_t> order;  // terms in key order, after finishFold
  int32_t longestRole = 0, longestTerm = 0;
  // A failure, reported by the step's thread when the document's turn comes.
  foldFailure failure = FOLD_OK;
  int32_t code = 0;
  int32_t failLongest = 0;
  const char *failWhat = "";
  std::string failText;
  // The document's index of keys (term number + 1 per slot).
  std::vector<uint32_t> slots;
  // Offsets in the provider's text of the U+FFFD characters that each stand
  // for one byte of the document that is not UTF-8, in order
  // (copyReplacingNotUtf8): the fold gives offsets and lengths in the
  // document's own bytes.
  std::vector<int32_t> replaced;
  // For a document converted to UTF-8 from another session encoding, the
  // document's offset of each byte of the provider's text and of its end
  // (mapSessionOffsets): the fold gives offsets and lengths in the
  // document's bytes as the session holds them.
  std::vector<int32_t> sessionOffsets;
  // The document's byte offset of a position in the provider's text; an
  // end position inside a replacement counts the byte it stands for.
  int32_t documentOffset(int32_t offset, bool end) const;
  void clear();
  const char *keyOf(const foldedTerm &t) const { return bytes.data() + t.key; }
};

// Folds one list of a document (flags as the list is folded with). Stops at
// a term too long for KEY (the failure is recorded, the terms before it
// stay). Returns false when it stopped.
bool foldList(const termNode *first, uint32_t flags, const foldContext &ctx, docFold *fold);
// Sorts the document's keys (unsigned bytes, a prefix first: the order of
// the term table's keys).
void finishFold(docFold *fold);

// A hash of a key's bytes (the document's and the step's key tables).
uint64_t termKeyHash(const char *key, int32_t length);

// The selection of the term table (see termSelected) over a node whose key
// (term lower-cased, then blank and role) is built in `key`.
bool nodeSelected(const termNode *node, uint32_t flags, const foldContext &ctx, const char *key,
                  int32_t keyLength, bool forStem);
// The role a node keeps in its key (-1: none).
int32_t keyRoleLength(const termNode *node, uint32_t flags, bool entityException);
// Builds a node's key into `key` (grown as needed): the lower-cased term,
// then a blank and the role. Returns its length.
int32_t buildTermKey(const termNode *node, int32_t roleLength, int32_t encoding, std::string &key);

// The provider callbacks a parse calls, shared by LEXORINE and the scoring
// functions so that both find the same words in a document.
// The sentence callback of the flags: stems under PO_STEMMING, roles under
// PO_TAGGING or a part-of-speech selection (PO_ROLE_FILTER).
kxSentenceFn sentenceCallback(const engineProvider *p, uint32_t flags);
// Whether the options' language (chinese…, japanese…, korean…) takes its
// noun groups from the Unicode tagger and its entities as a list apart.
bool doubleByteLanguage(const parseOptions *o);
