// Path enumerators: the accepted paths of an object one at a time, depth
// first, through its slots. `npath_fso` walks the extended cursor and keeps
// a cursor per depth; `path_fso` walks the old interface and keeps a handle
// per depth. Both grow as paths get longer, so a path longer than the size
// given at creation (an input-epsilon transducer's) is still produced.
// Meant for acyclic objects in which every state reaches a final state: the
// enumeration ends at the first state that is neither final nor has a
// transition, and the empty word (a final start state) is never a path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

struct FSOBJECT;
struct d_string;
struct dl_tab;

struct npath_fso {
  int32_t ref_count;
  int32_t owner_tag;
  uint32_t *states;         // capacity + 1: states[i] reached after i transitions
  unsigned char *cursors;   // capacity + 1 blocks: the transition taken from states[i]
  uint32_t cursor_size;     // the object's sizeTransX
  uint32_t length;          // transitions of the current path
  uint32_t capacity;
};

struct path_fso {
  uint32_t *states;       // maximum + 1
  uint32_t *transitions;  // maximum + 1 old-interface handles
  uint32_t length;
  uint32_t maximum;       // grows with the paths
};

// A walker for paths of up to `capacity` transitions (grown when longer).
npath_fso *init_npath_fso(uint32_t capacity, FSOBJECT *fso);
// Frees below 2 holdings; else, for the owner's tag, drops one.
void rm_npath_fso(npath_fso *path, int32_t tag);
// Room for n transitions: when the capacity is smaller it becomes n + 30,
// the stored states and cursors kept, the rest zero.
void adapt_size_npath_fso(npath_fso *path, uint32_t n);
// The first path from the state, descending by first transitions to the
// first final state: its type, or 100000000 at a state without transitions.
uint32_t first_npath_fso(npath_fso *path, FSOBJECT *fso, uint32_t start);
// The next path: longer paths through the current last state first, then
// the next transition of the deepest position that has one. Its type, or
// 100000000 when no path is left (or a dead end is met).
uint32_t next_npath_fso(npath_fso *path, FSOBJECT *fso);
// The same walk ending at the target state (answer 0) instead of at final
// states; a target of 100000000 ends at final states as above.
uint32_t first_npath_from_to_fso(npath_fso *path, FSOBJECT *fso, uint32_t start, uint32_t target);
uint32_t next_npath_from_to_fso(npath_fso *path, FSOBJECT *fso, uint32_t target);
// The current path as text, the output emptied first: for one CHAR band (or
// one band without alphabet) the labels other than the epsilon label as
// bytes; for one INT band the sum of the labels ("%d"); otherwise each
// band's label text, the band separator between bands and the end
// separator after each transition.
void dsprint_npath_fso(d_string *out, d_string *work, npath_fso *path, FSOBJECT *fso,
                       const char *band_separator, const char *end_separator);
// Appends to the output, for every transition and band of the current path,
// the label text the object's vlabel slot writes into the work buffer (at
// least 1001 bytes): the band separator between the bands of a transition,
// the transition separator between transitions, nothing after the last. An
// object without a vlabel slot adds the separators only.
void strcat_path_d_string_fso(d_string *out, path_fso *path, FSOBJECT *fso,
                              const char *band_separator, const char *transition_separator,
                              char *work);
// The same text into a character buffer the caller sized, ended by a zero
// byte. The path length.
uint32_t sprint_path_fso(char *buffer, path_fso *path, FSOBJECT *fso, const char *band_separator,
                         const char *transition_separator);
// The band's label of every transition of the path, then 100000001.
void dlprint_long_proj_npath_fso(dl_tab *table, npath_fso *path, uint32_t band, FSOBJECT *fso);
// Every path from state 0, one "%s\n" line each (":" between bands, "/"
// after each transition). A state that is neither final nor has
// transitions ends only the branch that meets it.
void lst_paths_fso(FILE *stream, FSOBJECT *fso);

path_fso *init_path_fso(uint32_t maximum);
void free_path_fso(path_fso **path);
uint32_t first_path_fso(path_fso *path, FSOBJECT *fso, uint32_t start);
uint32_t next_path_fso(path_fso *path, FSOBJECT *fso);
void dsprint_path_fso(d_string *out, d_string *work, path_fso *path, FSOBJECT *fso,
                      const char *band_separator, const char *end_separator);
void fprint_path_fso(FILE *stream, d_string *out, d_string *work, path_fso *path, FSOBJECT *fso,
                     const char *band_separator, const char *end_separator);

namespace fst_paths {
// The text of a path whose label vectors are given one by one, as the
// display operations above print it (a bare band as bytes when asked).
void path_text(d_string *out, d_string *work, FSOBJECT *fso, uint32_t length,
               const std::vector<std::vector<uint32_t>> &labels, const char *band_separator,
               const char *end_separator, bool bare_band_is_char);
// Calls emit(labels, length) for every path from the start state to a final
// state that passes no state twice, in the walkers' order (a final state's
// path before its longer ones). Safe on cyclic objects, where the walkers
// above never end.
void each_simple_path(FSOBJECT *fso, uint32_t start,
                      void (*emit)(void *data, const std::vector<std::vector<uint32_t>> &labels, uint32_t length),
                      void *data);
// Whether a cycle is reachable from the start state.
bool reaches_cycle(FSOBJECT *fso, uint32_t start);
}  // namespace fst_paths
