// The builder object: blocks read through a named-file reader, merged on a
// stack of levels, kept in memory (pooled automata, reused regions) or, in
// save-RAM mode, in one temporary file per stack position.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/named_file.h"
#include "foundation/plmr.h"
#include "foundation/slp.h"
#include "foundation/stacks.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_engine.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/dicnum.h"
#include "fst/layouts/dicnum_lines.h"
#include "fst/props.h"

namespace {

constexpr uint32_t kBlockRoom = 200000;
constexpr int32_t kAtL13Type = 24;

// The open file of position p, made on first use; null after the report.
FILE *file_of(dicnum_stack *stack, uint32_t p) {
  if (p >= stack->files_room) {
    uint32_t room = std::max<uint32_t>(p + 1, 2 * stack->files_room);
    auto **files = static_cast<FILE **>(kx_alloc0(sizeof(FILE *) * room));
    if (files == nullptr) return nullptr;
    std::copy(stack->files, stack->files + stack->files_room, files);
    kx_free(stack->files);
    stack->files = files;
    stack->files_room = room;
  }
  if (stack->files[p] != nullptr) return stack->files[p];
  d_string *path = init_d_string(64);
  int fd = -1;
  FILE *f = nullptr;
  // The descriptor mkstemp opened stays the only way to the file: every
  // later write and read goes through it, never through the name.
  if (kx_tempfile(path, nullptr, &fd) == 0) {
    f = fdopen(fd, "w+b");
    if (f == nullptr) {
      close(fd);
      unlink(path->buffer);
    }
  }
  if (f == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("%s: cannot open temporary file for writing\n",
                                              path->length > 0 ? path->buffer : "kxXXXXXX"));
    free_d_string(path);
    return nullptr;
  }
  set_at_d_strings(stack->paths, p, path->buffer);
  free_d_string(path);
  stack->files[p] = f;
  stack->highest = std::max(stack->highest, static_cast<int32_t>(p));
  return f;
}

bool write_at(FILE *f, const AT_L13 *aut) {
  if (fflush(f) != 0) return false;
  rewind(f);
  if (ftruncate(fileno(f), 0) != 0) return false;
  write_file_type(f, KX_FAMILY_ENGINE, kAtL13Type);
  int32_t ok = write_at_l13(f, aut);
  return ok != 0 && fflush(f) == 0 && !ferror(f);
}

AT_L13 *read_at(FILE *f) {
  if (fflush(f) != 0) return nullptr;
  rewind(f);
  int32_t family = 0;
  if (read_file_type(f, &family) != kAtL13Type) return nullptr;
  return read_at_l13(f);
}

// An automaton from the pool (memory) or a new one (save-RAM).
AT_L13 *take(dicnum_builder *b) {
  if (b->save_ram) return init_at_l13(kBlockRoom);
  return get_aut_at_l13_engine(b->pool);
}
void give_back(dicnum_builder *b, AT_L13 *aut) {
  if (aut == nullptr) return;
  if (b->save_ram)
    free_at_l13(aut);
  else
    release_aut_at_l13_engine(b->pool, aut);
}

// The pooled automaton handed to the caller: its place in the pool gets a
// fresh one, so that releasing the builder leaves it alone.
AT_L13 *detach(dicnum_builder *b, AT_L13 *aut) {
  if (b->save_ram) return aut;
  at_l13_engine *pool = b->pool;
  for (uint32_t i = 0; i < pool->nb_automata; ++i)
    if (get_at_dp_tab(pool->automata, i) == aut) {
      AT_L13 *fresh = init_at_l13(1000);
      if (fresh == nullptr) return nullptr;
      ++fresh->ref_count;
      set_at_dp_tab(pool->automata, i, fresh);
      pool->in_use->buffer[i] = 0;
      --aut->ref_count;
      return aut;
    }
  return aut;
}

// Removes the temporary files, then reports the failure.
AT_L13 *fail(dicnum_builder *b, const std::string &text) {
  remove_files_dicnum_stack(b->stack);
  if (!text.empty()) pup_exeption(KX_LEVEL_ERROR, text.c_str());
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Stack

dicnum_stack *init_dicnum_stack(int32_t save_ram) {
  auto *s = static_cast<dicnum_stack *>(kx_alloc0(sizeof(dicnum_stack)));
  if (s == nullptr) return nullptr;
  s->save_ram = save_ram;
  s->automata = init_pstack(100);
  s->levels = init_lstack(100);
  s->paths = init_d_strings(100);
  s->highest = -1;
  if (s->automata == nullptr || s->levels == nullptr || s->paths == nullptr) {
    free_dicnum_stack(s);
    return nullptr;
  }
  return s;
}

void remove_files_dicnum_stack(dicnum_stack *stack) {
  if (stack == nullptr) return;
  for (uint32_t p = 0; p < stack->files_room; ++p)
    if (stack->files[p] != nullptr) {
      fclose(stack->files[p]);
      stack->files[p] = nullptr;
    }
  if (stack->paths == nullptr) return;
  for (int32_t p = 0; p <= stack->highest; ++p) {
    char *path = get_at_d_strings(nullptr, stack->paths, static_cast<uint32_t>(p));
    if (path != nullptr && path[0] != 0) unlink(path);
    set_at_d_strings(stack->paths, static_cast<uint32_t>(p), "");
  }
}

void free_dicnum_stack(dicnum_stack *stack) {
  if (stack == nullptr) return;
  remove_files_dicnum_stack(stack);
  if (stack->automata != nullptr) {
    while (!eopstack(stack->automata)) free_at_l13(static_cast<AT_L13 *>(pop_pstack(stack->automata)));
    free_pstack(stack->automata);
  }
  if (stack->levels != nullptr) free_lstack(stack->levels);
  if (stack->paths != nullptr) rm_d_strings(stack->paths, 0);
  kx_free(stack->files);
  kx_free(stack);
}

uint32_t depth_dicnum_stack(const dicnum_stack *stack) { return depth_lstack(stack->levels); }

int32_t push_dicnum_stack(dicnum_stack *stack, AT_L13 *aut, int32_t level) {
  if (stack->save_ram) {
    FILE *f = file_of(stack, depth_lstack(stack->levels));
    bool ok = f != nullptr && write_at(f, aut);
    free_at_l13(aut);
    if (!ok) return 0;
  } else {
    push_pstack(stack->automata, aut);
  }
  push_lstack(stack->levels, level);
  return 1;
}

AT_L13 *pop_dicnum_stack(dicnum_stack *stack, int32_t *level) {
  if (eolstack(stack->levels)) return nullptr;
  int32_t l = pop_lstack(stack->levels);
  if (level != nullptr) *level = l;
  if (!stack->save_ram) return static_cast<AT_L13 *>(pop_pstack(stack->automata));
  uint32_t p = depth_lstack(stack->levels);
  if (p >= stack->files_room || stack->files[p] == nullptr) return nullptr;
  return read_at(stack->files[p]);
}

// ---------------------------------------------------------------------------
// Builder

dicnum_builder *init_dicnum_builder() {
  auto *b = static_cast<dicnum_builder *>(kx_alloc0(sizeof(dicnum_builder)));
  if (b == nullptr) return nullptr;
  b->block_size = DICNUM_DEFAULT_BLOCK;
  b->sep = ',';
  b->format = DICNUM_DEFAULT_FORMAT;
  b->stack = init_dicnum_stack(0);
  b->region = init_plmr(10000);
  b->list_region = init_plmr(10000);
  b->pairs = init_slp(10000);
  b->pool = init_at_l13_engine();
  if (b->stack == nullptr || b->region == nullptr || b->list_region == nullptr ||
      b->pairs == nullptr || b->pool == nullptr) {
    rm_dicnum_builder(b, 0);
    return nullptr;
  }
  return b;
}

void rm_dicnum_builder(dicnum_builder *b, int32_t tag) {
  if (b == nullptr || tag != b->owner_tag) return;
  if (b->ref_count > 1) {
    --b->ref_count;
    return;
  }
  if (b->input != nullptr) rm_tvf(b->input, b->input->owner);
  // Partial automata left on the stack by a failed build belong to the pool.
  if (b->stack != nullptr && b->stack->automata != nullptr && b->pool != nullptr)
    while (!eopstack(b->stack->automata))
      release_aut_at_l13_engine(b->pool, static_cast<AT_L13 *>(pop_pstack(b->stack->automata)));
  free_dicnum_stack(b->stack);
  if (b->region != nullptr) free_plmr(b->region);
  if (b->list_region != nullptr) free_plmr(b->list_region);
  if (b->pairs != nullptr) free_slp(b->pairs);
  if (b->pool != nullptr) rm_at_l13_engine(b->pool, tag);
  kx_free(b);
}

void set_sep_dicnum_builder(dicnum_builder *b, char sep) { b->sep = sep; }
void set_block_size_dicnum_builder(dicnum_builder *b, int32_t n) { b->block_size = n; }
void set_fixed_type_dicnum_builder(dicnum_builder *b, int32_t format) { b->format = format; }

int32_t set_file_dicnum_builder(dicnum_builder *b, const char *path) {
  if (b->input != nullptr) rm_tvf(b->input, b->input->owner);
  b->input = open_from_filename_tvf(path, "r");
  if (b->input == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: cannot open file\n", path));
    return 0;
  }
  return 1;
}

void set_save_ram_dicnum_builder(dicnum_builder *b, int32_t flag) {
  b->save_ram = flag;
  b->stack->save_ram = flag;
  if (flag) {
    if (b->region != nullptr) free_plmr(b->region);
    if (b->list_region != nullptr) free_plmr(b->list_region);
    if (b->pairs != nullptr) free_slp(b->pairs);
    b->region = b->list_region = nullptr;
    b->pairs = nullptr;
  }
}

int32_t reduce_dicnum_stack(dicnum_stack *stack, int32_t force, dicnum_builder *b) {
  while (depth_lstack(stack->levels) >= 2 &&
         (force || n_from_top_lstack(stack->levels, 0) == n_from_top_lstack(stack->levels, 1))) {
    int32_t recent_level = 0, older_level = 0;
    AT_L13 *recent = pop_dicnum_stack(stack, &recent_level);
    AT_L13 *older = pop_dicnum_stack(stack, &older_level);
    AT_L13 *merged = recent != nullptr && older != nullptr ? take(b) : nullptr;
    slp *pairs = b->save_ram ? init_slp(10000) : b->pairs;
    bool ok = merged != nullptr && pairs != nullptr;
    if (ok) {
      clear_slp(pairs);
      // The most recent block first: its types win for a word of both.
      ok = union_l13_buff(merged, recent, older, pairs) != 0;
    }
    if (b->save_ram && pairs != nullptr) free_slp(pairs);
    give_back(b, recent);
    give_back(b, older);
    if (!ok) {
      give_back(b, merged);
      return 0;
    }
    gmnm_atl13(merged, 0, b->region, b->list_region);
    if (!push_dicnum_stack(stack, merged, std::max(recent_level, older_level) + 1)) return 0;
  }
  return 1;
}

AT_L13 *dicnum_aut_new(dicnum_builder *b) {
  if (PUP_FAILED(b != NULL) || PUP_FAILED(b->input != NULL) || PUP_FAILED(b->block_size > 0))
    return nullptr;
  int32_t mode = dicnum_mode_of(b->format);
  int64_t total = 0;
  dicnum_progress("0...");
  for (;;) {
    AT_L13 *block = take(b);
    if (block == nullptr) return fail(b, "");
    std::string refused;
    int32_t read = lst_tvf_block_atl13(block, b->input, mode, b->sep, b->block_size, b->format,
                                       &refused);
    if (read < 0) {
      give_back(b, block);
      return fail(b, refused);
    }
    if (read == 0) {
      give_back(b, block);
      break;
    }
    total += b->block_size;
    dicnum_progress_count(total);
    if (!push_dicnum_stack(b->stack, block, 0) || !reduce_dicnum_stack(b->stack, 0, b))
      return fail(b, "");
  }
  dicnum_progress("done.\n");
  if (!reduce_dicnum_stack(b->stack, 1, b)) return fail(b, "");
  AT_L13 *result = nullptr;
  if (depth_dicnum_stack(b->stack) == 0) {
    // No word: the automaton of the empty list.
    result = init_at_l13(10);
    if (result == nullptr || add_state_atl13(result) == 0) return fail(b, "");
    set_listed_props_at_l13(result);
  } else {
    result = pop_dicnum_stack(b->stack, nullptr);
    if (result == nullptr) return fail(b, "");
    result = detach(b, result);
  }
  result->prop->subsequential[0] = 1;
  return result;
}
