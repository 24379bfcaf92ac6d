#include "foundation/llist.h"

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"

namespace {

llist *new_cell(int32_t value, llist *next, plmr *region) {
  auto *cell = static_cast<llist *>(region != nullptr ? plmr_alloc(region, sizeof(llist))
                                                      : kx_alloc(sizeof(llist)));
  if (cell == nullptr) return nullptr;
  cell->value = value;
  cell->next = next;
  return cell;
}

bool not_above(int32_t a, int32_t b) {
  return static_cast<uint32_t>(a) <= static_cast<uint32_t>(b);
}

bool read_exact_int32(FILE *stream, int32_t *value) {
  unsigned char b[4];
  if (fread(b, 1, 4, stream) != 4) return false;
  *value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 |
                                static_cast<uint32_t>(b[3]) << 24);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lists

llist *addEltList(llist *list, int32_t value, plmr *region) {
  llist *cell = new_cell(value, list, region);
  return cell != nullptr ? cell : list;
}

int add_elt_l_list(llist **list, int32_t value, plmr *region) {
  if (PUP_FAILED(list != NULL)) return 0;
  llist *cell = new_cell(value, *list, region);
  if (cell == nullptr) return 0;
  *list = cell;
  return 1;
}

llist *add_elt_if_absent_llist(llist *list, int32_t value, plmr *region) {
  if (is_in_llist(value, list)) return list;
  return addEltList(list, value, region);
}

int is_in_llist(int32_t value, const llist *list) {
  for (; list != nullptr; list = list->next)
    if (list->value == value) return 1;
  return 0;
}

int add_elt_l_list_ordered(llist **list, int32_t value, int allow_equal, plmr *region) {
  if (PUP_FAILED(list != NULL)) return 0;
  // `link` ends at the slot after the last cell whose value is at most value.
  llist **link = list;
  llist *last = nullptr;
  while (*link != nullptr && not_above((*link)->value, value)) {
    last = *link;
    link = &(*link)->next;
  }
  if (last != nullptr && last->value == value && !allow_equal) return 0;
  llist *cell = new_cell(value, *link, region);
  if (cell == nullptr) return 0;
  *link = cell;
  return 1;
}

int merge_l_list(llist **list, const llist *other, plmr *region) {
  if (PUP_FAILED(list != NULL)) return 0;
  llist **link = list;
  for (; other != nullptr; other = other->next) {
    uint32_t v = static_cast<uint32_t>(other->value);
    while (*link != nullptr && static_cast<uint32_t>((*link)->value) < v) link = &(*link)->next;
    if (*link != nullptr && static_cast<uint32_t>((*link)->value) == v) continue;
    llist *cell = new_cell(other->value, *link, region);
    if (cell == nullptr) return 0;
    *link = cell;
    link = &cell->next;
  }
  return 1;
}

llist *copy_llist(const llist *list, plmr *region) {
  llist *head = nullptr;
  llist **link = &head;
  for (; list != nullptr; list = list->next) {
    llist *cell = new_cell(list->value, nullptr, region);
    if (cell == nullptr) {
      if (region == nullptr) det_llist(&head);
      return nullptr;
    }
    *link = cell;
    link = &cell->next;
  }
  return head;
}

int l_list_cat(llist **list, const llist *other, plmr *region) {
  if (PUP_FAILED(list != NULL)) return 0;
  for (; other != nullptr; other = other->next)
    if (!add_elt_l_list(list, other->value, region)) return 0;
  return 1;
}

void reverse_l_list(llist **list) {
  if (PUP_FAILED(list != NULL)) return;
  llist *done = nullptr;
  llist *cell = *list;
  while (cell != nullptr) {
    llist *next = cell->next;
    cell->next = done;
    done = cell;
    cell = next;
  }
  *list = done;
}

uint32_t rm_elt_l_list(llist **list, int32_t value) {
  if (PUP_FAILED(list != NULL)) return 0;
  uint32_t removed = 0;
  llist **link = list;
  while (*link != nullptr) {
    if ((*link)->value == value) {
      *link = (*link)->next;
      ++removed;
    } else {
      link = &(*link)->next;
    }
  }
  return removed;
}

void det_llist(llist **list) {
  if (list == nullptr) return;
  llist *cell = *list;
  while (cell != nullptr) {
    llist *next = cell->next;
    kx_free(cell);
    cell = next;
  }
  *list = nullptr;
}

int write_l_list(FILE *stream, const llist *list) {
  if (PUP_FAILED(stream != NULL)) return 0;
  int32_t n = 0;
  for (const llist *c = list; c != nullptr; c = c->next) ++n;
  kx_write_int32_t(stream, n);
  for (const llist *c = list; c != nullptr; c = c->next) kx_write_int32_t(stream, c->value);
  return ferror(stream) ? 0 : 1;
}

llist *read_l_list(FILE *stream, plmr *region) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  int32_t n = 0;
  bool ok = read_exact_int32(stream, &n) && n >= 0;
  if (ok) {
    int64_t left = kx_stream_bytes_left(stream);
    ok = left < 0 || static_cast<int64_t>(n) * 4 <= left;
  }
  llist *head = nullptr;
  llist **link = &head;
  // Cells are taken one value at a time, so a count that the stream does not
  // back never costs more than the bytes actually there.
  for (int32_t i = 0; ok && i < n; ++i) {
    int32_t value = 0;
    if (!read_exact_int32(stream, &value)) {
      ok = false;
      break;
    }
    llist *cell = new_cell(value, nullptr, region);
    if (cell == nullptr) {
      if (region == nullptr) det_llist(&head);
      return nullptr;
    }
    *link = cell;
    link = &cell->next;
  }
  if (!ok) {
    if (region == nullptr) det_llist(&head);
    pup_exeption(KX_LEVEL_ERROR, KX_BAD_L_LIST);
    return nullptr;
  }
  return head;
}

// ---------------------------------------------------------------------------
// Queue

namespace {

l_fifo *new_fifo(plmr *region, uint32_t maximum) {
  bool own = region == nullptr;
  if (own) {
    region = init_plmr(100);
    if (region == nullptr) return nullptr;
  }
  auto *q = static_cast<l_fifo *>(own ? kx_alloc(sizeof(l_fifo))
                                      : plmr_alloc(region, sizeof(l_fifo)));
  if (q == nullptr) {
    if (own) free_plmr(region);
    return nullptr;
  }
  q->ref_count = 0;
  q->owner = 0;
  q->maximum = maximum;
  q->nb = 0;
  q->newest = nullptr;
  q->oldest = nullptr;
  q->free_cells = nullptr;
  q->region = region;
  q->own_region = own ? 1 : 0;
  return q;
}

void release_fifo(l_fifo *q) {
  if (!q->own_region) return;
  free_plmr(q->region);
  kx_free(q);
}

}  // namespace

l_fifo *init_l_fifo(plmr *region) { return new_fifo(region, static_cast<uint32_t>(KX_ABSENT)); }

l_fifo *init_with_max_elt_l_fifo(uint32_t maximum) { return new_fifo(nullptr, maximum); }

int push_l_fifo(l_fifo *queue, int32_t value) {
  if (PUP_FAILED(queue != NULL)) return 0;
  if (queue->maximum != static_cast<uint32_t>(KX_ABSENT) && queue->nb >= queue->maximum) return 0;
  l_fifo_cell *cell = queue->free_cells;
  if (cell != nullptr) {
    queue->free_cells = cell->older;
  } else {
    cell = static_cast<l_fifo_cell *>(plmr_alloc(queue->region, sizeof(l_fifo_cell)));
    if (cell == nullptr) return 0;
  }
  cell->value = value;
  cell->older = queue->newest;
  cell->newer = nullptr;
  if (queue->newest != nullptr)
    queue->newest->newer = cell;
  else
    queue->oldest = cell;
  queue->newest = cell;
  ++queue->nb;
  return 1;
}

int32_t pop_l_fifo(l_fifo *queue) {
  if (PUP_FAILED(queue != NULL)) return KX_ABSENT;
  l_fifo_cell *cell = queue->oldest;
  if (cell == nullptr) return KX_ABSENT;
  queue->oldest = cell->newer;
  if (queue->oldest != nullptr)
    queue->oldest->older = nullptr;
  else
    queue->newest = nullptr;
  cell->older = queue->free_cells;
  cell->newer = nullptr;
  queue->free_cells = cell;
  --queue->nb;
  return cell->value;
}

int is_empty_l_fifo(const l_fifo *queue) {
  return queue == nullptr || queue->oldest == nullptr ? 1 : 0;
}

uint32_t nb_elt_l_fifo(const l_fifo *queue) { return queue != nullptr ? queue->nb : 0; }

void clear_l_fifo(l_fifo *queue) {
  if (PUP_FAILED(queue != NULL)) return;
  queue->newest = nullptr;
  queue->oldest = nullptr;
  queue->free_cells = nullptr;
  queue->nb = 0;
  // Resetting a caller's region would also forget the queue record and
  // whatever else the caller keeps there.
  if (queue->own_region) clear_plmr(queue->region);
}

void rm_l_fifo(l_fifo *queue, int32_t tag) {
  if (queue == nullptr || tag != queue->owner) return;
  if (queue->ref_count <= 1)
    release_fifo(queue);
  else
    --queue->ref_count;
}

void free_l_fifo(l_fifo *queue) {
  if (queue != nullptr) release_fifo(queue);
}
