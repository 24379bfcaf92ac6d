// Mixed-path segmentation of Japanese text: the text is cut into islands no
// candidate word crosses; an island with one reading is taken as it is, one
// spanned by its longest word is taken whole when the longest-match test
// allows it, the others go through the shortest-path search, and katakana
// runs the path keeps whole are split again over the dictionary.
#pragma once

#include <cstdint>

struct FSOBJECT;
struct j_mdic;
struct d_string;
struct d_ustring;
struct dl_tab;

// The work area: every table is reused from island to island and call to
// call, growing when needed.
struct loc_seg_jmdic_engine {
  int32_t refcount;
  int32_t owner;
  FSOBJECT *graph;
  dl_tab *edges;
  dl_tab *local_edges;
  dl_tab *path_ends;
  d_string *flags;
  d_string *local_flags;
  dl_tab *cover;   // per position q: edges with start < q <= end
  dl_tab *starts;  // per position: edges starting there
  d_ustring *island_text;
  dl_tab *path_codes;
  dl_tab *reach;   // per position: largest end + 1 of the edges starting there
  // The katakana re-segmentation's tables, made at its first use and kept
  // so that a warm walk allocates nothing; its engine borrows the graph.
  loc_seg_jmdic_engine *katakana;
  d_ustring *katakana_text;
  dl_tab *katakana_ends;
  dl_tab *katakana_codes;
};

loc_seg_jmdic_engine *init_loc_seg_jmdic_engine();
void rm_loc_seg_jmdic_engine(loc_seg_jmdic_engine *engine, int32_t owner);
// Sizes the three tables to the largest edge end + 10, zeroed, and fills
// them; the largest edge end.
int32_t initialize_dl_tabs(dl_tab *cover, dl_tab *starts, dl_tab *reach, uint32_t nb_edges, const int32_t *edges);
// ends[k]: index after word k; codes[k]: its code; from index 0. The number
// of words (0 for an empty text).
uint32_t segment_mixed_path_j_mdic(dl_tab *ends, dl_tab *codes, const uint16_t *text, const j_mdic *dic,
                                   loc_seg_jmdic_engine *engine);
// One katakana token split over the dictionary; ends relative to it.
uint32_t segment_katakana_mixed_path_j_mdic(dl_tab *ends, dl_tab *codes, const uint16_t *text, const j_mdic *dic,
                                            loc_seg_jmdic_engine *engine);
// Whether the island [start, end) spanned by its longest edge is taken
// whole; `cursor` is the edge the search starts from.
bool longest_satisfied(uint32_t cursor, uint32_t nb_edges, const int32_t *edges, uint32_t end,
                       const uint16_t *island_text, uint32_t island_length, const j_mdic *dic);
