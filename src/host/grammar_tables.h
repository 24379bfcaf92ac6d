// The grammar table set a procedure hands to the host's statement parser.
//
// The set is a 336-byte header followed (by address) by fifteen tables. All
// values are 16-bit little-endian unless the table is a byte table:
//   bytes 0..7     format (1), first nonterminal, number of terminals,
//                  number of parse entries (prslst)
//   bytes 8..127   addresses of prdlst, prdndx, lhstbl, prslst, prsndx,
//                  actmap, argndx, argtbl, symtbl, symndx, symmap, delcost,
//                  inscost, insndx, instbl (8 bytes each, little-endian)
//   bytes 128..133 the highest repair cost ("never"), the cost above which
//                  a repair abandons the rest of the statement, the number
//                  of instbl entries
//   bytes 192..193 the number of host token classes
// prdlst: per production its symbol count, then its right side last symbol
// first (actions negative); prdndx: start of each production in prdlst;
// lhstbl: left side minus the first nonterminal; prslst/prsndx: the LL(1)
// table, entry for nonterminal N and terminal t at prslst[prsndx[N-first]+t],
// holding production + 1 (0 = none; an entry whose production has another
// left side is none too); actmap/argndx/argtbl: kind of each action, start
// of its arguments (-1 none) as count then values; symtbl: the terminal
// names in byte order, each as a length byte and its characters, symndx the
// offset of each and symmap its symbol number; delcost/inscost: byte costs
// of deleting a terminal and inserting a symbol (terminals then
// nonterminals); insndx/instbl: the cheapest terminal string of each
// nonterminal as a count followed by the symbols.
#pragma once

#include <cstdint>

enum quv_grammar_table : int {
  QUV_GT_PRDLST, QUV_GT_PRDNDX, QUV_GT_LHSTBL, QUV_GT_PRSLST, QUV_GT_PRSNDX,
  QUV_GT_ACTMAP, QUV_GT_ARGNDX, QUV_GT_ARGTBL, QUV_GT_SYMTBL, QUV_GT_SYMNDX,
  QUV_GT_SYMMAP, QUV_GT_DELCOST, QUV_GT_INSCOST, QUV_GT_INSNDX, QUV_GT_INSTBL,
  QUV_GT_COUNT
};

constexpr int QUV_GRAMMAR_HEADER_SIZE = 336;
constexpr int QUV_GRAMMAR_ADDR_OFFSET = 8;
constexpr int QUV_GRAMMAR_COSTS_OFFSET = 128;
constexpr int QUV_GRAMMAR_CLASSES_OFFSET = 192;

// A module's compiled grammar: the header template and its tables, as the
// generator writes them. `sizes` counts entries (bytes for byte tables).
struct quv_grammar_image {
  const unsigned char *header;
  const unsigned char *tables[QUV_GT_COUNT];
  uint32_t sizes[QUV_GT_COUNT];
};

inline uint16_t quv_gt_u16(const unsigned char *p, long index) {
  return static_cast<uint16_t>(p[2 * index] | (p[2 * index + 1] << 8));
}
inline int16_t quv_gt_i16(const unsigned char *p, long index) {
  return static_cast<int16_t>(quv_gt_u16(p, index));
}
inline const unsigned char *quv_gt_address(const unsigned char *header, int table) {
  uint64_t a = 0;
  for (int i = 7; i >= 0; --i) a = (a << 8) | header[QUV_GRAMMAR_ADDR_OFFSET + 8 * table + i];
  return reinterpret_cast<const unsigned char *>(static_cast<uintptr_t>(a));
}
