// The index file and the files of an index under a path prefix P: saving,
// loading and the older readers.
//
// P".idx": file header (1, 298338), then the index record, version 3
// (little-endian int32; a table of n is n int32 values; a string is bytes up
// to and including a 0 byte):
//    1 298338              2 3 (version)
//    3 index-type block    4 stored word
//    5 the tokenizer's form (kind, body), or a default character-set one
//    6 document table      7 term count        8 alphabet size
//    9 8533 and the alphabet's generic block, or 100000000
//   10 highest term id H   11-13 tables of H + 1: ft, tdpos, lastdoc
//   14 posting width W     15 postings-in-file flag   16 memory posting count M
//   17 flag set: the postings path; clear: table of M x W memory postings
//   18 occurrences-in-file flag    19 occurrence count C
//   20 flag set: 1 and the occurrence path, or 0; clear: table of C positions
//   21 has-aux flag        22 the auxiliary record (1 to 28) when set
//   23 tc flag; 24 when set: tc lengths, tc offsets (tables of term count),
//      tc coded flag, the Huffman table when coded
//   25 tcx flag; 26 when set: tcx tables B then A (term count each)
//   27 doc_ft flag; 28 when set: table of H + 1 doc_ft
// Version 2 has no fields 25 to 28; version 1 reads its tokenizer with the
// general reader, has no marker word before the alphabet, and when field
// 18 is set only one word in field 20, then the path and fields 21 and 22
// when that word is not zero (fields 21 and 22 absent when field 18 is
// clear), and no fields 23 to 28.
//
// An index built in memory is saved with its postings in the file form of
// P".td" (term after term in id order: per posting the document gap, the
// frequency, the gap of the posting's start in P".tocc"), its occurrence
// positions in P".tocc" (per posting its positions as gaps from 0, in the
// alpha-byte code) and both in-file flags set, so that the index loaded
// from P serves every reader and cursor.
#pragma once

#include <cstdint>
#include <cstdio>

struct kx_index;

// Fields 1 to 28 of the index, no file header. 1, or 0 on a write error.
int write_kx_index(FILE *stream, kx_index *index);
// One record of version 1, 2 or 3 with its nested auxiliary record. Null
// after "Unknown object type (%u)\n" (first word not 298338), "Unknown
// version (%u)\n", the index-type block's messages or "Bad classic index in
// file.\n" (level 0): a count, length or table the file cannot hold, a
// posting width outside 2 to 4, memory postings outside their table, an
// unknown tokenizer kind or a part that does not read.
kx_index *read_idx_kx_index(FILE *stream);

// Writes P".alph" (the alphabet's generic block), then P".idx" with the
// alphabet fields of the index and of its auxiliary index empty; an index
// whose postings are in memory also gets P".td" and P".tocc" (above), and
// one reading them from the files of another prefix gets copies of those
// files, which its record names. Every
// file is written beside its name and put in place only when all were
// written, so a failed save leaves the earlier files as they were. 1, or 0
// after "%s: cannot open file for writing\n" or the writer's report.
int save_index_kx_index(const char *prefix, kx_index *index);

// The loading sequence: P".idx" (none, without a message, when it is empty
// or cannot be opened), the postings P".td" and, for a width above 2, the
// occurrences P".tocc", the concordances, the auxiliary index P".aux",
// type changes P".modif", token positions, co-occurrence files, the
// postings patch P".idxp" and P".tdp", the alphabet P".alph" when the
// record holds none, the index patch P".patch", the document sets P".fas",
// the matchers "vant.set1" and "vant.set2" of the current folder and the
// category index P".cat". A file the sequence must open and cannot gives
// "%s: cannot open file\n" and no index; a damaged P".idxp" gives "Bad
// postings patch in file.\n" and no index. Type changes and index patches
// need the upkeep's services (kx_index_patch.h); without them those files
// are passed over with "%s: passed over: no index patch services\n"
// (level 1).
kx_index *load_kx_index(const char *prefix);

// Version-1 records whose postings and occurrence files are opened under
// the paths stored in them; nested auxiliary records alike. Null after the
// record reader's messages or "%s: cannot open file\n".
kx_index *read_kx_index_old(FILE *stream);
// The file at the path: header (type 298338 required), then
// read_kx_index_old. "%s: cannot open file\n" or "%s: unknown file type
// (%u)\n" and null.
kx_index *load_kx_index_old(const char *path);
// P".idx" read so, then the type changes of P".modif".
kx_index *load_with_type_modif_kx_index_old(const char *prefix);
