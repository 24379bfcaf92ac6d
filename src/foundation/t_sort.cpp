#include "foundation/t_sort.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/system.h"

namespace {

using comparator = int (*)(const void *, const void *);

int sign(int v) { return (v > 0) - (v < 0); }

int line_strcmp(const char *a, const char *b) { return sign(strcmp(a, b)); }

uint32_t leading_number(const char *line) {
  uint32_t v = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(line); *p >= '0' && *p <= '9';
       ++p)
    v = v * 10u + (*p - '0');
  return v;
}

int line_numerical(const char *a, const char *b) {
  uint32_t x = leading_number(a);
  uint32_t y = leading_number(b);
  return (x > y) - (x < y);
}

int line_classifier(const char *a8, const char *b8) {
  const unsigned char *a = reinterpret_cast<const unsigned char *>(a8);
  const unsigned char *b = reinterpret_cast<const unsigned char *>(b8);
  size_t i = 0;
  for (; a[i] != ','; ++i) {
    if (a[i] == 0) return 1;
    if (b[i] == ',' || b[i] == 0) return 1;
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  if (b[i] == 0) return 0;
  if (b[i] != ',') return -1;
  for (++i;; ++i) {
    if (a[i] == ',' || a[i] == 0 || b[i] == ',' || b[i] == 0) return 0;
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
}

const char *line_at(const void *pointer_cell) { return *static_cast<char *const *>(pointer_cell); }
const char *element_line(const void *element) { return static_cast<const char *>(element) + 4; }

comparator heap_comparator(int32_t order, int32_t reverse) {
  if (order == T_SORT_CLASSIFIER_ENTRY) return comp_heap_classifier_entry;
  if (order != T_SORT_STRING) return reverse ? comp_heap_numerical_reverse : comp_heap_numerical;
  return reverse ? comp_heap_string_reverse : comp_heap_string;
}

comparator line_comparator(int32_t order, int32_t reverse) {
  if (order == T_SORT_CLASSIFIER_ENTRY) return comp_classifier_entry;
  if (order != T_SORT_STRING) return reverse ? comp_numerical_reverse : comp_numerical;
  return reverse ? comp_string_reverse : comp_string;
}

void report_path(const char *format, const char *path) {
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string(format, path ? path : ""));
}

// Big-endian first 8 bytes of a line, zero-padded: comparing these keys
// orders lines as strcmp does over their first 8 bytes.
uint64_t prefix_key(const char *line) {
  uint64_t key = 0;
  int i = 0;
  for (; i < 8 && line[i] != 0; ++i) key = (key << 8) | static_cast<unsigned char>(line[i]);
  return key << (8 * (8 - i));
}

struct Keyed {
  uint64_t key;
  char *line;
};

// Sorts the line pointers under the order. String order sorts on cached
// prefixes (far fewer cache misses on large stores); the classifier order
// is not a strict weak ordering, so it goes through a sort that stays
// within the array whatever the comparator answers.
void sort_lines(std::vector<char *> &lines, int32_t order, int32_t reverse) {
  if (order == T_SORT_STRING) {
    std::vector<Keyed> keyed(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) keyed[i] = {prefix_key(lines[i]), lines[i]};
    auto less = [](const Keyed &a, const Keyed &b) {
      if (a.key != b.key) return a.key < b.key;
      if ((a.key & 0xFF) == 0) return false;  // both shorter than 8 bytes: equal
      return strcmp(a.line + 8, b.line + 8) < 0;
    };
    if (reverse)
      std::sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) { return less(b, a); });
    else
      std::sort(keyed.begin(), keyed.end(), less);
    for (size_t i = 0; i < lines.size(); ++i) lines[i] = keyed[i].line;
    return;
  }
  comparator comp = line_comparator(order, reverse);
  auto less = [comp](char *const &a, char *const &b) { return comp(&a, &b) < 0; };
  if (order == T_SORT_CLASSIFIER_ENTRY)
    std::stable_sort(lines.begin(), lines.end(), less);
  else
    std::sort(lines.begin(), lines.end(), less);
}

// Writes the lines with "%s\n", dropping byte-equal neighbours with unique.
bool write_lines(FILE *out, const std::vector<char *> &lines, int32_t unique) {
  const char *previous = nullptr;
  for (char *line : lines) {
    if (unique && previous != nullptr && strcmp(previous, line) == 0) continue;
    fputs(line, out);
    putc('\n', out);
    previous = line;
  }
  return ferror(out) == 0;
}

bool is_standard(const char *path) { return strcmp(path, "-") == 0; }

void close_stream(FILE *stream) {
  if (stream == nullptr) return;
  // The standard streams stay open for the rest of the process.
  if (stream == stdin || stream == stdout) {
    if (stream == stdout) fflush(stdout);
    release_file_file_cookies(stream);
    return;
  }
  p_fclose(stream);
}

struct Run {
  std::string path;
  FILE *stream = nullptr;
  d_string *line = nullptr;
  char *element = nullptr;  // int32 run number, then the current line
  uint64_t element_capacity = 0;
};

// Reads the run's next line into its element; false at the end.
bool next_line(Run &run, int32_t number) {
  while (d_string_fgets(run.line, run.stream)) {
    if (run.line->length == 0) continue;
    uint64_t need = run.line->length + 5;
    if (need > run.element_capacity) {
      char *grown = static_cast<char *>(kx_alloc(need * 2));
      if (grown == nullptr) return false;
      kx_free(run.element);
      run.element = grown;
      run.element_capacity = need * 2;
    }
    memcpy(run.element, &number, 4);
    memcpy(run.element + 4, run.line->buffer, run.line->length + 1);
    return true;
  }
  return false;
}

class Sorter {
 public:
  Sorter(int32_t order, int32_t reverse, int32_t unique, uint32_t budget)
      : order_(order), reverse_(reverse), unique_(unique), budget_(budget) {}
  ~Sorter() {
    kx_free(store_);
    for (Run &run : runs_) {
      if (run.stream) fclose(run.stream);
      if (!run.path.empty()) remove(run.path.c_str());
      free_d_string(run.line);
      kx_free(run.element);
    }
  }

  bool start() {
    capacity_ = uint64_t{budget_} + 10;
    store_ = static_cast<char *>(kx_alloc(capacity_));
    return store_ != nullptr;
  }

  // Stores one non-empty line, writing a run first when the budget is spent.
  bool add(const char *text, uint64_t length) {
    if (used_ + length > budget_ && !lines_.empty() && !write_run()) return false;
    if (used_ + length + 1 > capacity_) {
      // A line longer than the budget: the store is empty here, grow it.
      uint64_t wanted = length + 1 + 10;
      char *grown = static_cast<char *>(kx_alloc(wanted));
      if (grown == nullptr) return false;
      kx_free(store_);
      store_ = grown;
      capacity_ = wanted;
    }
    char *at = store_ + used_;
    memcpy(at, text, length + 1);
    used_ += length + 1;
    lines_.push_back(at);
    return true;
  }

  bool finish(FILE *out) {
    if (runs_.empty()) {
      sort_lines(lines_, order_, reverse_);
      return write_lines(out, lines_, unique_);
    }
    if (!lines_.empty() && !write_run()) return false;
    return merge(out);
  }

 private:
  bool write_run() {
    sort_lines(lines_, order_, reverse_);
    d_string *path = init_d_string(256);
    if (path == nullptr) return false;
    FILE *stream = nullptr;
    if (kx_tempfile(path, &stream, nullptr) != 0) {
      free_d_string(path);
      report_path("%s: cannot open file for writing\n", "temporary run file");
      return false;
    }
    runs_.push_back(Run{});
    runs_.back().path = path->buffer;
    free_d_string(path);
    bool ok = write_lines(stream, lines_, unique_);
    ok = (fclose(stream) == 0) && ok;
    if (!ok) report_path("Unable to write %s.", runs_.back().path.c_str());
    lines_.clear();
    used_ = 0;
    return ok;
  }

  bool merge(FILE *out) {
    comparator comp = heap_comparator(order_, reverse_);
    std::vector<char *> heap;
    // A min heap under comp: std::*_heap keep the largest first.
    auto above = [comp](char *a, char *b) { return comp(a, b) > 0; };
    for (size_t r = 0; r < runs_.size(); ++r) {
      Run &run = runs_[r];
      run.stream = fopen(run.path.c_str(), "rb");
      run.line = init_d_string(1000);
      if (run.stream == nullptr || run.line == nullptr) {
        report_path("Unable to open %s.", run.path.c_str());
        return false;
      }
      if (next_line(run, static_cast<int32_t>(r))) {
        heap.push_back(run.element);
        std::push_heap(heap.begin(), heap.end(), above);
      }
    }
    d_string *previous = init_d_string(1000);
    if (previous == nullptr) return false;
    int32_t previous_run = -1;
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end(), above);
      char *element = heap.back();
      heap.pop_back();
      int32_t r;
      memcpy(&r, element, 4);
      const char *line = element + 4;
      bool write = !unique_ || previous_run < 0 || previous_run == r ||
                   strcmp(previous->buffer, line) != 0;
      if (write) {
        fputs(line, out);
        putc('\n', out);
      }
      if (unique_) strcpy_d_string(previous, line);
      previous_run = r;
      Run &run = runs_[static_cast<size_t>(r)];
      if (next_line(run, r)) {
        heap.push_back(run.element);
        std::push_heap(heap.begin(), heap.end(), above);
      } else {
        fclose(run.stream);
        run.stream = nullptr;
      }
    }
    free_d_string(previous);
    return ferror(out) == 0;
  }

  int32_t order_, reverse_, unique_;
  uint32_t budget_;
  char *store_ = nullptr;
  uint64_t capacity_ = 0;
  uint64_t used_ = 0;
  std::vector<char *> lines_;
  std::vector<Run> runs_;
};

}  // namespace

int comp_string(const void *a, const void *b) { return line_strcmp(line_at(a), line_at(b)); }
int comp_string_reverse(const void *a, const void *b) { return -comp_string(a, b); }
int comp_numerical(const void *a, const void *b) { return line_numerical(line_at(a), line_at(b)); }
int comp_numerical_reverse(const void *a, const void *b) { return -comp_numerical(a, b); }
int comp_classifier_entry(const void *a, const void *b) {
  return line_classifier(line_at(a), line_at(b));
}

int comp_heap_string(const void *a, const void *b) {
  return line_strcmp(element_line(a), element_line(b));
}
int comp_heap_string_reverse(const void *a, const void *b) { return -comp_heap_string(a, b); }
int comp_heap_numerical(const void *a, const void *b) {
  return line_numerical(element_line(a), element_line(b));
}
int comp_heap_numerical_reverse(const void *a, const void *b) {
  return -comp_heap_numerical(a, b);
}
int comp_heap_classifier_entry(const void *a, const void *b) {
  return line_classifier(element_line(a), element_line(b));
}

int t_sort(const char *input, const char *output, int32_t order, int32_t reverse,
           int32_t unique, uint32_t budget) {
  if (PUP_FAILED(input != NULL) || PUP_FAILED(output != NULL)) return 0;
  FILE *in = is_standard(input) ? stdin : fopen(input, "r");
  if (in == nullptr) {
    report_path("Unable to open %s.", input);
    return 0;
  }
  Sorter sorter(order, reverse, unique, budget);
  d_string *line = init_d_string(1000);
  bool ok = line != nullptr && sorter.start();
  while (ok && d_string_fgets(line, in)) {
    if (line->length == 0) continue;
    ok = sorter.add(line->buffer, line->length);
  }
  if (ok && ferror(in)) {
    report_path("Unable to open %s.", input);
    ok = false;
  }
  free_d_string(line);
  FILE *out = nullptr;
  if (ok) {
    out = is_standard(output) ? stdout : fopen(output, "w");
    if (out == nullptr) {
      report_path("%s: cannot open file for writing\n", output);
      ok = false;
    }
  }
  char *buffer = nullptr;
  if (ok) {
    constexpr size_t kBuffer = 1 << 16;
    if (out != stdout && (buffer = static_cast<char *>(kx_alloc(kBuffer))) != nullptr)
      setvbuf(out, buffer, _IOFBF, kBuffer);
    ok = sorter.finish(out);
    if (!ok && ferror(out) && out != stdout) report_path("Unable to write %s.", output);
  }
  if (out != nullptr) {
    if (out != stdout && fflush(out) != 0 && ok) {
      report_path("Unable to write %s.", output);
      ok = false;
    }
    close_stream(out);
  }
  kx_free(buffer);
  close_stream(in);
  return ok ? 1 : 0;
}
