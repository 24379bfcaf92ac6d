#include "grammar/fso_algorithms/grep_output.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

constexpr int32_t NO_LIMIT = 100000000;

char *copy_text(const char *text) {
  const size_t n = strlen(text) + 1;
  auto *copy = static_cast<char *>(kx_alloc(n));
  if (copy != nullptr) memcpy(copy, text, n);
  return copy;
}

bool inside(const uint32_t *pairs, uint32_t k, uint64_t length) {
  return pairs[2 * k] <= pairs[2 * k + 1] && pairs[2 * k + 1] <= length;
}

// Per match, whether it passes the filter: maximal ends by start, minimal
// starts by end.
std::vector<char> maximal(const uint32_t *pairs, uint32_t count, uint64_t length) {
  std::vector<uint32_t> greatest_end(length + 1, 0);
  std::vector<uint32_t> smallest_start(length + 1, UINT32_MAX);
  for (uint32_t k = 0; k < count; ++k) {
    if (!inside(pairs, k, length)) continue;
    const uint32_t s = pairs[2 * k], e = pairs[2 * k + 1];
    if (e > greatest_end[s]) greatest_end[s] = e;
    if (s < smallest_start[e]) smallest_start[e] = s;
  }
  std::vector<char> pass(count, 0);
  for (uint32_t k = 0; k < count; ++k)
    if (inside(pairs, k, length))
      pass[k] = pairs[2 * k + 1] == greatest_end[pairs[2 * k]] &&
                pairs[2 * k] == smallest_start[pairs[2 * k + 1]];
  return pass;
}

std::vector<char> passing(const uint32_t *pairs, uint32_t count, uint64_t length,
                          const display_context *context) {
  if (context->longest_only == 1) return maximal(pairs, count, length);
  std::vector<char> pass(count, 0);
  for (uint32_t k = 0; k < count; ++k) pass[k] = inside(pairs, k, length);
  return pass;
}

void concordance(FILE *stream, const char *line, uint64_t length, uint32_t start, uint32_t end,
                 const char *middle, size_t middle_length, const display_context *context) {
  std::string left;
  const auto lw = static_cast<uint64_t>(context->left_width < 0 ? 0 : context->left_width);
  if (start < lw) {
    left.assign(lw - start, ' ');
    left.append(line, start);
  } else {
    left.assign(line + start - lw, lw);
  }
  const auto rw = static_cast<uint64_t>(context->right_width < 0 ? 0 : context->right_width);
  const uint64_t right = std::min<uint64_t>(rw, length - end);
  std::string out = left;
  out += context->left_marker;
  out.append(middle, middle_length);
  out += context->right_marker;
  out.append(line + end, right);
  out += '\n';
  fwrite(out.data(), 1, out.size(), stream);
}

// The line with the markers of the passing matches. Every output byte keeps
// the offset of the line byte it stands before (markers that of the byte
// after them), so the markers of later matches find their place.
void marked_line(FILE *stream, const char *line, uint64_t length, const uint32_t *pairs,
                 uint32_t count, const std::vector<char> &pass, const display_context *context) {
  std::string text(line, length);
  std::vector<uint32_t> map(length + 1);
  for (uint64_t i = 0; i <= length; ++i) map[i] = static_cast<uint32_t>(i);
  auto insert = [&](uint32_t offset, const char *mark, bool after_marks) {
    size_t at = 0;
    while (at < map.size() && map[at] != offset) ++at;
    if (after_marks)
      while (at + 1 < map.size() && map[at + 1] == offset) ++at;
    const size_t m = strlen(mark);
    text.insert(at, mark, m);
    map.insert(map.begin() + static_cast<std::ptrdiff_t>(at), m, offset);
  };
  for (uint32_t k = 0; k < count; ++k) {
    if (!pass[k]) continue;
    insert(pairs[2 * k], context->left_marker, true);
    insert(pairs[2 * k + 1], context->right_marker, false);
  }
  text += '\n';
  fwrite(text.data(), 1, text.size(), stream);
}

void display(FILE *stream, const char *line, uint32_t count, const uint32_t *pairs,
             const char *replacements, const display_context *context) {
  if (context->mode != 1 && context->mode != 2) return;
  const uint64_t length = strlen(line);
  const std::vector<char> pass = passing(pairs, count, length, context);
  if (context->mode == 2) {
    marked_line(stream, line, length, pairs, count, pass, context);
    return;
  }
  const char *replacement = replacements;
  for (uint32_t k = 0; k < count; ++k) {
    const char *middle = line + (pass[k] ? pairs[2 * k] : 0);
    size_t middle_length = pass[k] ? pairs[2 * k + 1] - pairs[2 * k] : 0;
    if (replacement != nullptr) {
      middle = replacement;
      middle_length = strlen(replacement);
      replacement += middle_length + 1;
    }
    if (pass[k])
      concordance(stream, line, length, pairs[2 * k], pairs[2 * k + 1], middle, middle_length,
                  context);
  }
}

}  // namespace

display_context *init_display_context(int32_t mode, int32_t left_width, int32_t right_width,
                                      const char *left_marker, const char *right_marker) {
  auto *c = static_cast<display_context *>(kx_alloc0(sizeof(display_context)));
  if (c == nullptr) return nullptr;
  c->mode = mode;
  c->left_width = left_width == NO_LIMIT ? 10 : left_width;
  c->right_width = right_width == NO_LIMIT ? 40 : right_width;
  c->left_marker = copy_text(left_marker != nullptr ? left_marker : "<<");
  c->right_marker = copy_text(right_marker != nullptr ? right_marker : ">>");
  if (c->left_marker == nullptr || c->right_marker == nullptr) {
    rm_display_grep_context(c);
    return nullptr;
  }
  return c;
}

void rm_display_grep_context(display_context *c) {
  if (c == nullptr) return;
  kx_free(c->left_marker);
  kx_free(c->right_marker);
  kx_free(c);
}

void display_grep_results(FILE *stream, const char *line, uint32_t count, const uint32_t *pairs,
                          const display_context *context, p_engine *) {
  display(stream, line, count, pairs, nullptr, context);
}

void display_sed_grep_results(FILE *stream, const char *line, uint32_t count,
                              const uint32_t *pairs, const char *replacements,
                              const display_context *context, p_engine *) {
  display(stream, line, count, pairs, replacements, context);
}

uint32_t extract_longest_matches(dl_tab *out, const uint32_t *pairs, uint32_t count,
                                 uint32_t length, p_engine *) {
  const std::vector<char> pass = maximal(pairs, count, length);
  uint32_t written = 0, last_start = 0, last_end = 0;
  for (uint32_t k = 0; k < count; ++k) {
    if (!pass[k]) continue;
    if (pairs[2 * k] == last_start && pairs[2 * k + 1] == last_end) continue;
    last_start = pairs[2 * k];
    last_end = pairs[2 * k + 1];
    set_at_dl_tab(out, 2 * written, static_cast<int32_t>(last_start));
    set_at_dl_tab(out, 2 * written + 1, static_cast<int32_t>(last_end));
    ++written;
  }
  return written;
}

void replace_factor_d_string(d_string *s, dl_tab *map, int32_t a, int32_t b, const char *text) {
  const uint64_t length = strlen(s->buffer);
  if (map->size < length) return;  // a map that does not cover the string names nothing
  uint64_t ib = 0;
  while (ib < length && map->cells[ib] != b) ++ib;
  if (ib == length) return;
  uint64_t ia = 0;
  for (uint64_t i = ib + 1; i-- > 0;)
    if (map->cells[i] == a) {
      ia = i;
      break;
    }
  const uint64_t factor = ib - ia + 1;
  const uint64_t n = strlen(text);
  if (n > factor) {
    const uint64_t d = n - factor;
    const uint64_t grown = length + d;
    if (grown >= UINT32_MAX || !d_string_adjust_size(s, grown + 1) ||
        (map->size < grown + 1 && !dl_tab_adjust_size(map, static_cast<uint32_t>(grown + 1))))
      return;
    const int32_t follow = ib + 1 < length ? map->cells[ib + 1]
                                           : (length == 0 ? 0 : map->cells[length - 1] + 1);
    const int32_t old_last = map->cells[length - 1];
    memmove(s->buffer + ib + 1 + d, s->buffer + ib + 1, length - ib - 1);
    memmove(map->cells + ib + 1 + d, map->cells + ib + 1, (length - ib - 1) * sizeof(int32_t));
    for (uint64_t i = length; i < grown; ++i)
      map->cells[i] = old_last + static_cast<int32_t>(i - length + 1);
    for (uint64_t i = ib + 1; i < ib + 1 + d; ++i) map->cells[i] = follow;
    s->buffer[grown] = 0;
    s->length = grown;
  } else if (n < factor) {
    const uint64_t d = factor - n;
    memmove(s->buffer + ib + 1 - d, s->buffer + ib + 1, length - ib - 1);
    memmove(map->cells + ib + 1 - d, map->cells + ib + 1, (length - ib - 1) * sizeof(int32_t));
    s->buffer[length - d] = 0;
    s->length = length - d;
  }
  memcpy(s->buffer + ia, text, n);
}
