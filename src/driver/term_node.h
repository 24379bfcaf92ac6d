// One term of a parsed document, as the providers hand it to the front end.
//
// Every node and every text in it comes from the step's host pool,
// zero-filled; texts are NUL-terminated and their lengths exclude the NUL.
// A list is owned by whoever received it and is released with KXfreeList.
#pragma once

#include <cstdint>

// Attribute codes of a term (bit values).
enum : uint32_t {
  KX_ATTR_ALPHA = 1,
  KX_ATTR_NUM = 2,
  KX_ATTR_PUNCT = 4,
  KX_ATTR_ENTITY = 8,
  KX_ATTR_ABBR = 16,
  KX_ATTR_MIXED = 32,
};

struct termNode {
  char *tag;              // role name, engine tag, or entity/concept name
  int32_t tagLength;      // -1: roles were not wanted for this node
  char *term;
  int32_t termLength;     // negative in a first node: a provider's error report
  char *stem;
  int32_t stemLength;
  char *extra1;
  int32_t extra1Length;
  char *extra2;
  int32_t extra2Length;
  char *extra3;
  int32_t extra3Length;
  uint32_t attribute;     // KX_ATTR_*
  int32_t offset;         // start of the term in the text the provider worked on
  uint32_t paragraph;
  uint32_t sentence;      // 1-based when sentence numbers were asked for, else 0
  termNode *next;
};
static_assert(sizeof(termNode) == 120, "term nodes are 120-byte host-pool blocks");

// Releases a list: for each node its present texts (tag, term, stem and the
// three spare texts, each a pool block of its length + 1 bytes), then the
// node. A null list does nothing. Returns 0.
int32_t KXfreeList(termNode *first);

// Attribute code of a term from the session's character-class table:
// 1 letters and blanks only, else 4 punctuation and blanks only, else 2
// digits, blanks, "." "," and a leading sign only, else 16 more than one
// letter and a final ".", else 32. An empty text gives 1; without a host
// table every byte counts in no class.
int32_t assignNumAttr(const char *text, int32_t length);
// The same by a class table of the caller's (256 entries, the host's class
// bits; null: every byte in no class), for text that is not in the
// session's encoding.
int32_t assignNumAttrIn(const uint8_t *classes, const char *text, int32_t length);
