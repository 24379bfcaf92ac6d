// Mixed-path segmentation of Chinese text: the text is cut into regions no
// candidate word crosses; a region with one reading, or spanned end to end
// by one word, is decided at once, and only the other regions go through
// the shortest-path search.
#pragma once

#include <cstdint>

struct FSOBJECT;
struct c_mdic;
struct d_string;
struct d_ustring;
struct dl_tab;

// The work area: every table is reused from region to region and call to
// call, growing when needed.
struct loc_seg_cmdic_engine {
  int32_t refcount;
  int32_t owner;
  FSOBJECT *graph;
  dl_tab *edges;
  dl_tab *region_edges;
  dl_tab *path;
  d_string *edge_flags;
  d_string *region_flags;
  dl_tab *inner_cover;  // per position k: edges with start < k <= end
  dl_tab *starts;       // per position: edges starting there
  d_ustring *region_text;
  dl_tab *region_codes;
  dl_tab *reach;        // per position: largest end + 1 of the edges starting there
};

loc_seg_cmdic_engine *init_loc_seg_cmdic_engine();
void rm_loc_seg_cmdic_engine(loc_seg_cmdic_engine *engine, int32_t owner);
// boundaries[k]: index after word k; codes[k]: its token code; from index 0.
// The number of words.
uint32_t segment_mixed_path_c_mdic(dl_tab *boundaries, dl_tab *codes, const uint16_t *text, const c_mdic *dic,
                                   loc_seg_cmdic_engine *engine);
