// Segmentation dictionaries of the dictionary parser: the class table of all
// 65,536 UTF-16 code units and a trie of the terms stored back to front,
// packed so that matching reads the records in place.
//
// Binary file (every field little-endian when written here; a reader takes
// the order from the mark and accepts both):
//   mark 0xFEFF (2) | flags (2) | [L (4) | text block (L)] | check bytes (4)
//   | body size N (4) | body (N)
// The body holds section A and/or section B, each a 4-byte size followed by
// the class table (262,144 bytes) and the node area.
#pragma once

#include <cstddef>
#include <cstdint>

struct DBTParseContext;  // lexorine/dict_parser.h

// A loaded dictionary. All section pointers point into the image.
struct DictInfo {
  unsigned char *image;       // body bytes as read
  int32_t imageSize;
  unsigned char *tableA;      // section A class table
  unsigned char *nodesA;      // section A node area
  unsigned char *tableB;      // section B class table
  unsigned char *nodesB;      // section B node area
  unsigned char *classTable;  // the table in use: A's when present, else B's
};

// Class bits in the high byte of a class-table entry; the low 24 bits hold
// 1 + the offset of the unit's first-level node record (0: none).
enum : uint32_t {
  DICT_CLASS_ALNUM = 0x01000000u,
  DICT_CLASS_SYMBOL = 0x02000000u,
  DICT_CLASS_CHINESE = 0x10000000u,
  DICT_CLASS_JAPANESE = 0x20000000u,
  DICT_CLASS_KOREAN = 0x40000000u,
  DICT_POSITION_MASK = 0x00FFFFFFu,
};

// File flags.
enum : uint16_t {
  DICT_HAS_SECTION_A = 0x0002,
  DICT_HAS_SECTION_B = 0x0004,
  DICT_HAS_TEXT_BLOCK = 0x0008,
};

// Node record flags.
enum : uint8_t {
  DICT_NODE_TERM = 0x01,
  DICT_NODE_WIDE_COUNT = 0x02,
  DICT_NODE_WIDE_OFFSETS = 0x04,
};

constexpr int32_t DICT_CLASS_TABLE_BYTES = 65536 * 4;
constexpr int32_t DICT_IO_PIECE = 1048576;

// Build-time trie node: one 32-byte slot of the context's node buffer.
// Siblings are kept in descending order of code unit.
struct DictTrieNode {
  uint16_t unit;
  uint16_t termEnd;
  DictTrieNode *child;
  DictTrieNode *sibling;
  int32_t position;
};

// Class functions: OR the unit's class bits into *entry.
void func_SetHashNode_EnglishChar(uint16_t unit, uint32_t *entry);
void func_SetHashNode_kr(uint16_t unit, uint32_t *entry);
void func_SetHashNode_cn(uint16_t unit, uint32_t *entry);
void func_SetHashNode_jp(uint16_t unit, uint32_t *entry);

// Class entry of a unit in a loaded dictionary's table in use (0 without one).
uint32_t dictClassEntry(const DictInfo *dict, uint16_t unit);
// Position bits of a unit in section B's own table (0 without section B).
uint32_t dictSectionBPosition(const DictInfo *dict, uint16_t unit);

// Allocates *info from the host pool when it holds null, then clears it.
// 0, or -1 (null argument, no memory).
int32_t InitDictInfo(DictInfo **info);
// Loads directory/<dictionary name> into the context's DictInfo: 0 or a code.
int32_t InitDictEnv(DBTParseContext *ctx, const char *directory);
// 1 when the path can be assigned and opened for input, else 0.
int32_t fWhetherFileAvailablet(const char *path);
// Reads and checks a binary dictionary file: 0 or a failure code; on
// failure the DictInfo holds nothing.
int32_t LoadDictFile(DBTParseContext *ctx, const char *path);
// The same over bytes already in memory (a copy is made; the caller keeps
// its bytes).
int32_t LoadDictImage(DBTParseContext *ctx, const unsigned char *bytes, size_t size);
// Releases the image and clears every pointer of the DictInfo.
void UnloadDict(DBTParseContext *ctx);

// Builds directory/<name> from directory/<name>.txt: 0 or 0x80000000.
int32_t fBuildBinDict(DBTParseContext *ctx, const char *directory);
// Builds the binary form of a UTF-16 text dictionary held in memory, with an
// optional companion text (ip, may be null), into a host-pool buffer that the
// caller releases with xmfree(*out, *outSize). 0 or 0x80000000.
int32_t fBuildBinDictBytes(DBTParseContext *ctx, const unsigned char *text, int32_t textSize,
                           const unsigned char *ip, int32_t ipSize, int32_t force,
                           unsigned char **out, int32_t *outSize);
// Builds the trie from a text dictionary file: 0 or 0x80000000.
int32_t LoadTextDictFile(DBTParseContext *ctx, const char *path, DictTrieNode **root,
                         int32_t reverse, int32_t force);
// The same over the file's bytes in memory (modified in place when they are
// in the other byte order).
int32_t LoadTextDictBytes(DBTParseContext *ctx, unsigned char *data, int32_t size,
                          DictTrieNode **root, int32_t reverse, int32_t force);
int32_t InsertTerm(DBTParseContext *ctx, DictTrieNode **root, const uint16_t *units,
                   int32_t count);
// Follows the existing path from *node as far as the units go; *node ends at
// the last node of the path and *index at the first unit not on it.
void findParentNode(DictTrieNode **node, const uint16_t *units, int32_t count, int32_t *index);
int32_t fSerializeTrieTree(DBTParseContext *ctx, DictTrieNode *root, int32_t *written);
int32_t fSerializeTreeNode(DBTParseContext *ctx, DictTrieNode *node, int32_t *written);

// Node buffer of the builder.
int32_t ResetDictBuildBuf(DBTParseContext *ctx, int32_t capacity);
void *MallocFromDictBuildBuf(DBTParseContext *ctx, int32_t n);
// Output buffer of the builder, filled from its end towards its start.
// 0, or 0x80000803 after an allocation failure (the buffer is then gone).
int32_t PushIntoStackBuf(DBTParseContext *ctx, const void *bytes, int32_t n, int32_t *written);
void ResetStackBuf(DBTParseContext *ctx);

// Whole files through the host's external-file routines.
int32_t ReadFileContent(const char *path, unsigned char **data, int32_t *size);
int32_t WriteFileContent(const char *path, const unsigned char *bytes, int32_t size);

void ReverseBytes(void *bytes, int32_t n);
// Turns a foreign-order image into the machine's order: 0, or nonzero when a
// record lies outside its section.
int32_t ReverseDictBytesEndian(DBTParseContext *ctx);
// Reverses the records reachable from the one at area offset node; each
// record is turned once (visited holds one byte per area byte).
int32_t ReverseDictBytesEndian_(unsigned char *area, int32_t areaSize, int32_t node,
                                int32_t withValues, unsigned char *visited);
// Size of section A's or section B's node area (0 when absent).
int32_t dictNodeAreaSize(const DictInfo *dict, int32_t sectionB);

// One node record read in place, checked against its area.
struct DictNodeView {
  uint8_t flags;
  int32_t count;
  const unsigned char *keys;     // count 16-bit keys
  const unsigned char *offsets;  // count offsets of offsetWidth bytes
  int32_t offsetWidth;
  int32_t end;                   // area offset just past the offsets array
};
// 1 when a valid record starts at area offset pos (values arrays counted when
// withValues), else 0.
int32_t dictReadNode(const unsigned char *area, int32_t areaSize, int32_t pos,
                     int32_t withValues, DictNodeView *view);

// Per-step cache of loaded dictionaries, keyed by path. The step's exit
// routine releases it; releaseDictCache() may also be called directly.
void releaseDictCache();
// 1 when the DictInfo belongs to the cache (the context must not free it).
int32_t dictCacheHolds(const DictInfo *info);
