#include "fst/layouts/lt_checked.h"

#include <cstring>
#include <vector>

#include "foundation/images.h"

namespace {

struct noted {
  lt_checked_part part;
  uint64_t answer;
};

// A damaged image could hold many parts of one size; a short list keeps the
// comparisons of each new part few.
constexpr size_t kMostNoted = 16;

thread_local int t_depth = 0;
thread_local int t_slots_only = 0;
thread_local std::vector<noted> t_noted;

bool in_window(const lt_checked_part &p) {
  for (int i = 0; i < 2; ++i)
    if (p.bytes[i] > 0 && (p.data[i] == nullptr || !am_in_relocation_window(p.data[i], p.bytes[i])))
      return false;
  return true;
}

bool same(const lt_checked_part &a, const lt_checked_part &b) {
  if (a.kind != b.kind || a.shape != b.shape) return false;
  for (int i = 0; i < 2; ++i) {
    if (a.bytes[i] != b.bytes[i] || (a.data[i] == nullptr) != (b.data[i] == nullptr)) return false;
  }
  for (int i = 0; i < 2; ++i)
    if (a.bytes[i] > 0 && a.data[i] != b.data[i] && memcmp(a.data[i], b.data[i], a.bytes[i]) != 0)
      return false;
  return true;
}

}  // namespace

lt_checked_scope::lt_checked_scope() { ++t_depth; }

lt_checked_scope::~lt_checked_scope() {
  if (--t_depth == 0) t_noted.clear();
}

lt_slots_only_scope::lt_slots_only_scope() { ++t_slots_only; }

lt_slots_only_scope::~lt_slots_only_scope() { --t_slots_only; }

bool lt_slots_only() { return t_slots_only > 0; }

bool lt_checked_find(const lt_checked_part &part, uint64_t *answer) {
  if (t_depth == 0 || !am_relocation_window_open() || !in_window(part)) return false;
  for (const noted &n : t_noted)
    if (same(n.part, part)) {
      *answer = n.answer;
      return true;
    }
  return false;
}

void lt_checked_note(const lt_checked_part &part, uint64_t answer) {
  if (t_depth == 0 || !am_relocation_window_open() || !in_window(part)) return;
  if (t_noted.size() >= kMostNoted) return;
  t_noted.push_back({part, answer});
}
