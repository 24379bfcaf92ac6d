#include "foundation/jeepsort.h"

#include <cstdio>
#include <cstring>

#include "foundation/hooks.h"

// ---------------------------------------------------------------- sorting

void _quicksort_jeepsort(uint32_t low, uint32_t high, jeepsort_compare compare,
                         jeepsort_exchange exchange, void *context) {
  // Recurse into the smaller part and loop on the larger, so the depth
  // stays logarithmic whatever the input.
  while (high > low + 1) {
    uint32_t pivot = low;
    uint32_t a = low + 1, i = high;
    while (a < i) {
      if (compare(a, pivot, context) <= 0) {
        ++a;
      } else {
        exchange(a, i - 1, context);
        --i;
      }
    }
    exchange(a - 1, pivot, context);
    // Left part: low .. a - 2; right part: a .. high - 1.
    uint32_t left_high = a - 1, right_low = a;
    if (left_high - low <= high - right_low) {
      _quicksort_jeepsort(low, left_high, compare, exchange, context);
      low = right_low;
    } else {
      _quicksort_jeepsort(right_low, high, compare, exchange, context);
      high = left_high;
    }
  }
}

void quicksort_jeepsort(uint32_t n, jeepsort_compare compare, jeepsort_exchange exchange,
                        void *context) {
  if (PUP_FAILED(compare != NULL && exchange != NULL)) return;
  _quicksort_jeepsort(0, n, compare, exchange, context);
}

void jeepsort(uint32_t n, jeepsort_compare compare, jeepsort_exchange exchange, void *context) {
  quicksort_jeepsort(n, compare, exchange, context);
}

namespace {

void sift_down(uint32_t k, uint32_t last, jeepsort_compare compare, jeepsort_exchange exchange,
               void *context) {
  for (;;) {
    uint64_t left = 2 * static_cast<uint64_t>(k) + 1;
    if (left > last) return;
    uint32_t child = static_cast<uint32_t>(left);
    if (left + 1 <= last && compare(child, child + 1, context) < 0) ++child;
    if (compare(k, child, context) >= 0) return;
    exchange(k, child, context);
    k = child;
  }
}

}  // namespace

void heapsort_jeepsort(uint32_t n, jeepsort_compare compare, jeepsort_exchange exchange,
                       void *context) {
  if (PUP_FAILED(compare != NULL && exchange != NULL)) return;
  if (n < 2) return;
  uint32_t last = n - 1;
  for (uint32_t k = last / 2 + 1; k-- > 0;) sift_down(k, last, compare, exchange, context);
  while (last > 0) {
    exchange(last, 0, context);
    --last;
    sift_down(0, last, compare, exchange, context);
  }
}

// ---------------------------------------------------------------- edit distance

editd_float_engine *init_editd_float_engine(uint32_t rows, uint32_t columns) {
  auto *e = static_cast<editd_float_engine *>(kx_alloc0(sizeof(editd_float_engine)));
  if (e == nullptr) return nullptr;
  e->row_table = static_cast<editd_float_cell **>(
      kx_alloc0(static_cast<uint64_t>(rows > 0 ? rows : 1) * sizeof(editd_float_cell *)));
  if (e->row_table == nullptr) {
    kx_free(e);
    return nullptr;
  }
  for (uint32_t j = 0; j < rows; ++j) {
    e->row_table[j] =
        static_cast<editd_float_cell *>(kx_alloc(static_cast<uint64_t>(columns) * sizeof(editd_float_cell)));
    if (e->row_table[j] == nullptr) {
      e->rows = j;
      free_editd_float_engine(e);
      return nullptr;
    }
  }
  e->rows = rows;
  e->columns = columns;
  return e;
}

void free_editd_float_engine(editd_float_engine *engine) {
  if (engine == nullptr) return;
  for (uint32_t j = 0; j < engine->rows; ++j) kx_free(engine->row_table[j]);
  kx_free(engine->row_table);
  kx_free(engine);
}

void assert_struct_editd_float_engine() {}

int adjust_engine_to_size(editd_float_engine *engine, uint32_t length1, uint32_t length2) {
  if (PUP_FAILED(engine != NULL && length1 < UINT32_MAX && length2 < UINT32_MAX)) return 0;
  uint32_t rows = length1 + 1, columns = length2 + 1;
  if (rows <= engine->rows && columns <= engine->columns) return 1;
  uint32_t new_rows = rows > engine->rows ? rows : engine->rows;
  uint32_t new_columns = columns > engine->columns ? columns : engine->columns;
  uint64_t row_bytes = static_cast<uint64_t>(new_columns) * sizeof(editd_float_cell);
  if (new_rows > engine->rows) {
    auto *table = static_cast<editd_float_cell **>(
        kx_realloc(engine->row_table, static_cast<uint64_t>(new_rows) * sizeof(editd_float_cell *)));
    if (table == nullptr) return 0;
    engine->row_table = table;
  }
  // Contents need not survive, so rows are replaced rather than copied.
  if (new_columns > engine->columns) {
    for (uint32_t j = 0; j < engine->rows; ++j) {
      auto *row = static_cast<editd_float_cell *>(kx_alloc(row_bytes));
      if (row == nullptr) return 0;
      kx_free(engine->row_table[j]);
      engine->row_table[j] = row;
    }
    engine->columns = new_columns;
  }
  for (uint32_t j = engine->rows; j < new_rows; ++j) {
    auto *row = static_cast<editd_float_cell *>(kx_alloc(row_bytes));
    if (row == nullptr) return 0;
    engine->row_table[j] = row;
    engine->rows = j + 1;
  }
  return 1;
}

float edit_distance_float_buff(const char *s1, const char *s2, editd_float_engine *engine,
                               float insertion, float deletion, float substitution) {
  if (PUP_FAILED(s1 != NULL && s2 != NULL && engine != NULL)) return EDITD_IMPOSSIBLE;
  size_t m = strlen(s1), n = strlen(s2);
  if (PUP_FAILED(m < UINT32_MAX && n < UINT32_MAX)) return EDITD_IMPOSSIBLE;
  if (!adjust_engine_to_size(engine, static_cast<uint32_t>(m), static_cast<uint32_t>(n)))
    return EDITD_IMPOSSIBLE;
  editd_float_cell **c = engine->row_table;
  for (size_t j = 0; j <= m; ++j) c[j][0] = {EDITD_INSERTION, static_cast<float>(j) * insertion};
  for (size_t i = 0; i <= n; ++i) c[0][i] = {EDITD_DELETION, static_cast<float>(i) * deletion};
  for (size_t j = 1; j <= m; ++j) {
    for (size_t i = 1; i <= n; ++i) {
      float up = c[j - 1][i].cost, left = c[j][i - 1].cost, diagonal = c[j - 1][i - 1].cost;
      float match, replace;
      if (s1[j - 1] == s2[i - 1]) {
        match = diagonal;
        replace = EDITD_IMPOSSIBLE;
      } else {
        match = EDITD_IMPOSSIBLE;
        replace = diagonal + substitution;
      }
      float insert = up + insertion, remove = left + deletion;
      if (insert <= remove && insert <= match && insert <= replace)
        c[j][i] = {EDITD_INSERTION, insert};
      else if (remove <= insert && remove <= match && remove <= replace)
        c[j][i] = {EDITD_DELETION, remove};
      else if (replace < match)
        c[j][i] = {EDITD_SUBSTITUTION, replace};
      else
        c[j][i] = {EDITD_MATCH, match};
    }
  }
  return c[m][n].cost;
}

float edit_distance_float(const char *s1, const char *s2, float insertion, float deletion,
                          float substitution) {
  editd_float_engine *engine = init_editd_float_engine(100, 100);
  if (engine == nullptr) return EDITD_IMPOSSIBLE;
  float d = edit_distance_float_buff(s1, s2, engine, insertion, deletion, substitution);
  free_editd_float_engine(engine);
  return d;
}

int32_t edit_distance(const char *s1, const char *s2) {
  return static_cast<int32_t>(edit_distance_float(s1, s2, 1.0f, 1.0f, 1.0f));
}

void display_op_float(void * /*ignored*/, const char *s1, const char *s2,
                      const editd_float_engine *engine) {
  if (PUP_FAILED(s1 != NULL && s2 != NULL && engine != NULL)) return;
  size_t j = strlen(s1), i = strlen(s2);
  // The matrix must be the one computed for these strings.
  if (PUP_FAILED(j < engine->rows && i < engine->columns)) return;
  while (j > 0 || i > 0) {
    int32_t op = engine->row_table[j][i].operation;
    if (j == 0) op = EDITD_DELETION;
    if (i == 0) op = EDITD_INSERTION;
    int position = static_cast<int>(i);
    switch (op) {
      case EDITD_INSERTION:
        printf("Insert %c at position %d\n", s1[j - 1], position);
        --j;
        break;
      case EDITD_DELETION:
        printf("Delete %c at position %d\n", s2[i - 1], position);
        --i;
        break;
      case EDITD_SUBSTITUTION:
        printf("Replace %c by %c position %d\n", s1[j - 1], s2[i - 1], position);
        --j;
        --i;
        break;
      default:
        --j;
        --i;
        break;
    }
  }
}
