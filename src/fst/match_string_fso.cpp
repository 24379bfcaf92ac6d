// Matching an automaton over a text from every start position.
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/labels.h"
#include "fst/props.h"

namespace {

constexpr uint32_t GROUP_OPEN = 17;
constexpr uint32_t GROUP_CLOSE = 18;

struct recorder {
  dl_tab *positions, *info, *group_counts;
  dl2_tab *groups;
  int32_t count = 0;
  void record(int32_t start, int32_t end, int32_t value,
              const std::vector<std::pair<int32_t, int32_t>> *closed) {
    set_at_dl_tab(positions, 2 * count, start);
    set_at_dl_tab(positions, 2 * count + 1, end);
    if (info != nullptr) set_at_dl_tab(info, count, value);
    if (closed != nullptr && group_counts != nullptr && groups != nullptr) {
      set_at_dl_tab(group_counts, count, static_cast<int32_t>(closed->size()));
      for (uint32_t g = 0; g < closed->size(); ++g) {
        set_at_dl2_tab(groups, count, 2 * g, (*closed)[g].first);
        set_at_dl2_tab(groups, count, 2 * g + 1, (*closed)[g].second);
      }
    }
    ++count;
  }
};

int32_t run(recorder &rec, const char *string, FSOBJECT *fso, int32_t mode, bool with_groups) {
  if (fso == nullptr || fso->getTransX == nullptr || fso->nb_states == 0) return 0;
  void *cursor = fso->getTransX(fso);
  if (cursor == nullptr) return 0;
  const props *p = fso->props(fso);
  const int32_t shift = p->start_anchor != 0 ? 1 : 0;
  std::string text;
  if (shift) text.push_back('\2');
  text += string;
  if (p->end_anchor != 0) text.push_back('\3');
  const int32_t n = static_cast<int32_t>(text.size());
  auto step = [&](uint32_t s, uint32_t label) -> uint32_t {
    void *c = fso_first_with_label(fso, cursor, s, label, 0);
    return c == nullptr ? FSO_ABSENT : fso->arrStateX(fso, c);
  };
  std::vector<int32_t> open;
  std::vector<std::pair<int32_t, int32_t>> closed, best_groups;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t s = 0;
    int32_t best_end = -1, best_value = 0;
    open.clear();
    closed.clear();
    bool stop = false;
    // A final state reached with the match's end (inclusive, unshifted).
    auto reached = [&](uint32_t state, int32_t end) {
      int32_t v = fso->stateType(fso, state);
      if (v == 0) return;
      if (mode == 0) {
        best_end = end;
        best_value = v;
        best_groups = closed;
      } else {
        rec.record(i, end, v, with_groups ? &closed : nullptr);
        if (mode == 2) stop = true;
      }
    };
    int32_t pos = i;
    // Group labels consume nothing: a cycle of them must not hold the walk.
    uint64_t free_moves = 0;
    while (pos < n && !stop) {
      if (with_groups && free_moves++ <= 2ull * fso->nb_states) {
        uint32_t to = step(s, GROUP_OPEN);
        if (to != FSO_ABSENT) {
          s = to;
          open.push_back(pos - shift);
          continue;
        }
        to = step(s, GROUP_CLOSE);
        if (to != FSO_ABSENT) {
          s = to;
          int32_t end = (pos > i ? pos - 1 : i) - shift;
          if (!open.empty()) {  // a close without an open records nothing
            closed.push_back({open.back(), end});
            open.pop_back();
          }
          reached(s, end);
          continue;
        }
      }
      uint32_t to = step(s, static_cast<unsigned char>(text[pos]));
      if (to == FSO_ABSENT) break;
      s = to;
      reached(s, pos - shift);
      ++pos;
      free_moves = 0;
    }
    if (mode == 0 && best_end >= 0) rec.record(i, best_end, best_value, with_groups ? &best_groups : nullptr);
  }
  fso->freeTransX(fso, cursor);
  return rec.count;
}

std::string lowered(const char *string) {
  std::string out(string);
  for (char &c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

int32_t match_string_fso_with_info(dl_tab *positions, dl_tab *info, const char *string,
                                   FSOBJECT *fso, int32_t mode) {
  recorder rec{positions, info, nullptr, nullptr};
  return run(rec, string, fso, mode, false);
}

int32_t match_string_fso(dl_tab *positions, const char *string, FSOBJECT *fso, int32_t mode) {
  return match_string_fso_with_info(positions, nullptr, string, fso, mode);
}

int32_t match_string_fso_insensitive(dl_tab *positions, const char *string, FSOBJECT *fso,
                                     int32_t mode) {
  return match_string_fso_with_info(positions, nullptr, lowered(string).c_str(), fso, mode);
}

int32_t match_string_fso_insensitive_with_info(dl_tab *positions, dl_tab *info,
                                               const char *string, FSOBJECT *fso, int32_t mode) {
  return match_string_fso_with_info(positions, info, lowered(string).c_str(), fso, mode);
}

int32_t match_string_fso_with_info_group(dl_tab *positions, dl_tab *info, dl_tab *group_counts,
                                         dl2_tab *groups, const char *string, FSOBJECT *fso,
                                         int32_t mode) {
  recorder rec{positions, info, group_counts, groups};
  return run(rec, string, fso, mode, true);
}
