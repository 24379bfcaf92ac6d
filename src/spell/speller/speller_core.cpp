// The speller core: first-transition tables, init file, block.
#include "spell/speller/speller_core.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "fst/fso_checks.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "grammar/gene_map/gene_map_fso.h"
#include "spell/speller/speller_report.h"

namespace {

void hold_fso(FSOBJECT *fso) {
  if (fso != nullptr && fso->owner_tag == 0) ++fso->ref_count;
}

void release_fso(FSOBJECT *fso) {
  if (fso != nullptr && fso->rmO != nullptr) fso->rmO(fso, 0);
}

void release_parts(speller_core *core) {
  release_fso(core->main_fso);
  if (core->map != nullptr) rm_gene_map_fso(core->map, 0);
  release_fso(core->checking_fso);
  if (core->fcheck != nullptr) rm_at_dir_13(core->fcheck, 0);
  core->main_fso = nullptr;
  core->map = nullptr;
  core->checking_fso = nullptr;
  core->fcheck = nullptr;
}

void free_tables(speller_core *core) {
  kx_free(core->first_index);
  kx_free(core->first_arrivals);
  kx_free(core->checking_first);
  core->first_index = nullptr;
  core->first_arrivals = nullptr;
  core->checking_first = nullptr;
}

// Calls f(label, arrival) for every transition of state 0, in order.
template <class F>
void walk_initial(FSOBJECT *fso, F f) {
  if (fso == nullptr || fso->getTransX == nullptr) return;
  void *cursor = fso->getTransX(fso);
  if (cursor == nullptr) return;
  for (void *t = fso->firstTransX(fso, cursor, 0); t != nullptr; t = fso->nextTransX(fso, cursor))
    f(fso->labelX(fso, cursor, 0), fso->arrStateX(fso, cursor));
  fso->freeTransX(fso, cursor);
}

// The parts read for a core, released unless a core takes them.
struct core_parts {
  FSOBJECT *main = nullptr;
  gene_map_fso *map = nullptr;
  FSOBJECT *checking = nullptr;
  AT_DIR_13 *fcheck = nullptr;
  uint32_t complete = 0;
  void release() {
    if (main != nullptr) rm_fsobject(main);
    if (map != nullptr) rm_gene_map_fso(map, 0);
    if (checking != nullptr) rm_fsobject(checking);
    if (fcheck != nullptr) rm_at_dir_13(fcheck, 0);
    *this = core_parts{};
  }
  speller_core *assemble() {
    speller_core *core = make_speller_core(main, map, checking, fcheck);
    if (core != nullptr) {
      core->checking_complete = complete;
      // The core now holds each part; drop the reader's own holding so that
      // the core's release frees them.
      for (FSOBJECT *f : {main, checking})
        if (f != nullptr && f->ref_count > 1) --f->ref_count;
      if (map != nullptr && map->ref_count > 1) --map->ref_count;
      if (fcheck != nullptr && fcheck->ref_count > 1) --fcheck->ref_count;
    } else {
      release();
    }
    *this = core_parts{};
    return core;
  }
};

// A read object arrives with no holding; give it the reader's one.
FSOBJECT *held(FSOBJECT *fso) {
  if (fso != nullptr && fso->ref_count == 0) fso->ref_count = 1;
  return fso;
}

// The state-0 walk of the first-letter tables reads state 0: a main
// automaton read from a file must have it.
bool has_start(const FSOBJECT *fso) { return fso != nullptr && nbStates_fsobject(fso) > 0; }

}  // namespace

speller_core *init_speller_core() {
  return static_cast<speller_core *>(kx_alloc0(sizeof(speller_core)));
}

speller_core *make_speller_core(FSOBJECT *main, gene_map_fso *map, FSOBJECT *checking,
                                AT_DIR_13 *fcheck) {
  if (main == nullptr) return nullptr;
  speller_core *core = init_speller_core();
  if (core == nullptr) return nullptr;
  core->main_fso = main;
  ++main->ref_count;
  core->map = map;
  if (map != nullptr && map->owner_tag == 0) ++map->ref_count;
  core->checking_fso = checking;
  hold_fso(checking);
  core->fcheck = fcheck;
  if (fcheck != nullptr && fcheck->owner_tag == 0) ++fcheck->ref_count;
  if (checking != nullptr) {
    build_first_trans_speller_core(core);
  } else {
    build_first_trans_undet_speller_core(core);
  }
  return core;
}

void build_first_trans_speller_core(speller_core *core) {
  kx_free(core->checking_first);
  core->checking_first = static_cast<int32_t *>(kx_alloc(256 * sizeof(int32_t)));
  if (core->checking_first == nullptr) return;
  for (int i = 0; i < 256; ++i) core->checking_first[i] = SPELLER_NONE;
  walk_initial(core->checking_fso, [core](uint32_t label, uint32_t arrival) {
    if (label < 256) core->checking_first[label] = static_cast<int32_t>(arrival);
  });
}

int32_t *first_arrivals_speller_core(FSOBJECT *main, uint32_t *index, uint32_t *cells,
                                     plmr *region) {
  std::vector<int32_t> list{0};
  walk_initial(main, [index, &list](uint32_t label, uint32_t arrival) {
    if (label >= 256) return;
    if (index[label] == 0) {
      if (list.size() > 1) list.push_back(SPELLER_NONE);
      index[label] = static_cast<uint32_t>(list.size());
    }
    list.push_back(static_cast<int32_t>(arrival));
  });
  list.push_back(SPELLER_NONE);
  const uint64_t bytes = list.size() * sizeof(int32_t);
  auto *arrivals = static_cast<int32_t *>(
      region != nullptr ? plmr_alloc(region, static_cast<uint32_t>(bytes)) : kx_alloc(bytes));
  if (arrivals == nullptr) return nullptr;
  memcpy(arrivals, list.data(), bytes);
  *cells = static_cast<uint32_t>(list.size());
  return arrivals;
}

void build_first_trans_undet_speller_core(speller_core *core) {
  kx_free(core->first_index);
  kx_free(core->first_arrivals);
  core->first_arrivals = nullptr;
  core->first_index = static_cast<uint32_t *>(kx_alloc0(256 * sizeof(uint32_t)));
  if (core->first_index == nullptr) return;
  core->first_arrivals = first_arrivals_speller_core(core->main_fso, core->first_index,
                                                     &core->first_arrivals_cells, nullptr);
}

// ---------------------------------------------------------------------------
// Init file

speller_core *read_with_init_file_speller_core(FILE *stream) {
  core_parts parts;
  bool failed = false;
  d_string *line = init_d_string(200);
  if (line == nullptr) return nullptr;
  struct key_row {
    const char *key;
    int32_t type;
    const char *cannot_open;
    const char *type_name;
  };
  static const key_row rows[] = {
      {"zip", T_FSOBJECT, "cannot open cor_init dictionary file %s.", "FSOBJECT"},
      {"map", GENE_MAP_FSO_FILE_TYPE, "cannot open cor_inite dictionary file %s.",
       "GENE_MAP_FSO"},
      {"checking", T_FSOBJECT, "cannot open the checking dictionary file %s.", "FSOBJECT"},
      {"fcheck", static_cast<int32_t>(FSO_TYPE_AT_DIR_13),
       "cannot open the checking dictionary file %s.", "AT_DIR_13"},
  };
  while (d_string_fgets(line, stream)) {
    const char *text = get_buff_d_string(line);
    if (text[0] == 0) continue;
    const char *tab = strchr(text, '\t');
    if (tab == nullptr) {
      speller_report("init_file: incorrect syntax.");
      failed = true;
      continue;
    }
    const std::string key(text, tab - text);
    const std::string value(tab + 1);
    if (key == "checking_complete") {
      if (value == "1") parts.complete = 1;
      continue;
    }
    const key_row *row = nullptr;
    for (const key_row &r : rows)
      if (key == r.key) row = &r;
    if (row == nullptr) continue;
    FILE *in = fopen(value.c_str(), "rb");
    if (in == nullptr) {
      speller_report(row->cannot_open, value.c_str());
      failed = true;
      continue;
    }
    int32_t family = 0;
    if (read_file_type(in, &family) != row->type) {
      speller_report("The file %s should be of type %s.", value.c_str(), row->type_name);
      p_fclose(in);
      failed = true;
      continue;
    }
    bool ok = true;
    if (row->type == T_FSOBJECT) {
      FSOBJECT *fso = held(read_fsobject(in));
      ok = fso != nullptr;
      FSOBJECT *&slot = key == "zip" ? parts.main : parts.checking;
      if (ok) {
        if (slot != nullptr) rm_fsobject(slot);
        slot = fso;
      }
    } else if (row->type == GENE_MAP_FSO_FILE_TYPE) {
      gene_map_fso *map = read_gene_map_fso(in);
      ok = map != nullptr;
      if (ok) {
        if (map->ref_count == 0) map->ref_count = 1;
        if (parts.map != nullptr) rm_gene_map_fso(parts.map, 0);
        parts.map = map;
      }
    } else {
      AT_DIR_13 *dir = read_at_dir_13(in);
      ok = dir != nullptr;
      if (ok) {
        if (dir->ref_count == 0) dir->ref_count = 1;
        if (parts.fcheck != nullptr) rm_at_dir_13(parts.fcheck, 0);
        parts.fcheck = dir;
      }
    }
    p_fclose(in);
    if (!ok) failed = true;
  }
  free_d_string(line);
  if (parts.main == nullptr) {
    speller_report("No zip dictionary specified.");
    failed = true;
  } else if (parts.map == nullptr) {
    speller_report("No map specified.");
    failed = true;
  }
  if (failed) {
    parts.release();
    return nullptr;
  }
  return parts.assemble();
}

// ---------------------------------------------------------------------------
// Block

speller_core *read_speller_core(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!speller_get_i32(stream, &type) || type != SPELLER_CORE_TYPE) {
    speller_report("incorrect file type");
    return nullptr;
  }
  if (!speller_get_i32(stream, &version) || (version != 2 && version != 3)) {
    speller_report("unknown version.");
    return nullptr;
  }
  core_parts parts;
  auto bad = [&parts]() -> speller_core * {
    speller_report("Bad speller core in file.");
    parts.release();
    return nullptr;
  };
  parts.main = held(read_fsobject(stream));
  if (parts.main == nullptr) {
    parts.release();
    return nullptr;
  }
  if (!has_start(parts.main)) return bad();
  parts.map = read_gene_map_fso(stream);
  if (parts.map == nullptr) {
    parts.release();
    return nullptr;
  }
  if (parts.map->ref_count == 0) parts.map->ref_count = 1;
  int32_t tag = 0;
  if (!speller_get_i32(stream, &tag)) return bad();
  if (tag == T_FSOBJECT) {
    parts.checking = held(read_fsobject(stream));
    if (parts.checking == nullptr) {
      parts.release();
      return nullptr;
    }
    if (!has_start(parts.checking)) return bad();
  }
  if (!speller_get_i32(stream, &tag)) return bad();
  if (tag == static_cast<int32_t>(FSO_TYPE_AT_DIR_13)) {
    parts.fcheck = read_at_dir_13(stream);
    if (parts.fcheck == nullptr) {
      parts.release();
      return nullptr;
    }
    if (parts.fcheck->ref_count == 0) parts.fcheck->ref_count = 1;
  }
  if (version == 3) {
    int32_t complete = 0;
    if (!speller_get_i32(stream, &complete)) return bad();
    parts.complete = static_cast<uint32_t>(complete);
  }
  return parts.assemble();
}

int32_t write_speller_core(FILE *stream, const speller_core *core) {
  if (core == nullptr || core->main_fso == nullptr || core->map == nullptr) {
    speller_report("A speller core needs its automaton and its mapping to be written.");
    return 0;
  }
  kx_write_int32_t(stream, SPELLER_CORE_TYPE);
  kx_write_int32_t(stream, SPELLER_CORE_VERSION);
  write_fsobject(core->main_fso, stream);
  write_gene_map_fso(stream, core->map);
  if (core->checking_fso != nullptr) {
    kx_write_int32_t(stream, T_FSOBJECT);
    write_fsobject(core->checking_fso, stream);
  } else {
    kx_write_int32_t(stream, SPELLER_NONE);
  }
  if (core->fcheck != nullptr) {
    kx_write_int32_t(stream, static_cast<int32_t>(FSO_TYPE_AT_DIR_13));
    write_at_dir_13(stream, core->fcheck);
  } else {
    kx_write_int32_t(stream, SPELLER_NONE);
  }
  kx_write_int32_t(stream, static_cast<int32_t>(core->checking_complete));
  return 1;
}

// ---------------------------------------------------------------------------
// Release, display, checks

void free_speller_core(speller_core *core) {
  if (core == nullptr) return;
  release_parts(core);
  if (core->owner_tag != -1) free_tables(core);
  kx_free(core);
}

void rm_speller_core(speller_core *core, int32_t owner) {
  if (core == nullptr) return;
  if (core->ref_count < 2) {
    if (core->owner_tag == -1) return;
    free_speller_core(core);
  } else if (owner == core->owner_tag) {
    --core->ref_count;
  }
}

uint64_t display_memory_speller_core(FILE *stream, const speller_core *core) {
  fputs("Memory used within SPELLER_CORE:\n", stream);
  uint64_t total = sizeof(speller_core);
  fprintf(stream, "The structure itself:%d\n", static_cast<int>(total));
  if (core->main_fso != nullptr && core->main_fso->memFSO != nullptr) {
    const uint64_t m = core->main_fso->memFSO(core->main_fso);
    fprintf(stream, "The main automaton: %d.\n", static_cast<int>(m));
    total += m;
  } else {
    fputs("Unable to compute the memory of spc->main_fso.\n", stream);
  }
  const uint64_t map = core->map != nullptr ? mem_gene_map_fso(core->map) : 0;
  fprintf(stream, "the extended mapping GENE_MAP: %d\n", static_cast<int>(map));
  total += map;
  if (core->checking_fso != nullptr) {
    if (core->checking_fso->memFSO != nullptr) {
      total += core->checking_fso->memFSO(core->checking_fso);
    } else {
      fputs("Unable to compute the memory of spc->checking_fso.\n", stream);
    }
  }
  if (core->fcheck != nullptr) {
    const uint64_t f = mem_at_dir_13(core->fcheck);
    if (f == 0) fputs("Unable to compute the memory of spc->fcheck.\n", stream);
    total += f;
  }
  if (core->first_index != nullptr) total += 256 * sizeof(uint32_t);
  total += core->first_arrivals_cells * sizeof(int32_t);
  if (core->checking_first != nullptr) total += 256 * sizeof(int32_t);
  fprintf(stream, "TOTAL MEMORY OF SPELLER CORE:%d.\n", static_cast<int>(total));
  return total;
}

int32_t assert_struct_speller_core(const speller_core *core) {
  if (core->main_fso != nullptr) assert_struct_fsobject(core->main_fso);
  if (core->map != nullptr) assert_struct_gene_map_fso(core->map);
  if (core->checking_fso != nullptr) assert_struct_fsobject(core->checking_fso);
  if (core->fcheck != nullptr) assert_struct_at_dir_13(core->fcheck);
  return 1;
}
