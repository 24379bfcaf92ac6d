#include "categories/tdir/tdir_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "categories/tdir/tdir_internal.h"
#include "categories/tdir/tdir_text.h"
#include "foundation/t_sort.h"

using namespace tdir_text;
using namespace tdir_internal;

namespace {

constexpr uint32_t kSortBudget = 10000000;

// The id of a line beginning "<Topic r:id=\"": false for another line.
bool topic_line(const std::string &line, std::string *id) {
  if (!begins(line, "<Topic r:id=\"")) return false;
  *id = up_to(line, 13, "\"");
  return true;
}

bool ratio_line(const std::string &line) { return begins(line, "<Ratio p=") || begins(line, "<ratio p="); }

// The number after "<Ratio p=", a quotation mark before it skipped.
int32_t ratio_of(const std::string &line) {
  size_t at = 9;
  if (at < line.size() && line[at] == '"') ++at;
  return static_cast<int32_t>(std::strtol(line.c_str() + std::min(at, line.size()), nullptr, 10));
}

uint32_t leading_number(const char *s) {
  uint32_t n = 0;
  for (; *s >= '0' && *s <= '9'; ++s) n = n * 10 + static_cast<uint32_t>(*s - '0');
  return n;
}

std::string lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The structure file's non-empty lines, each handed to the step; false
// when it cannot be opened.
template <typename Step>
bool each_line(const char *path, Step step) {
  FILE *f = std::fopen(path, "rb");
  if (!f) {
    report_unopenable(path);
    return false;
  }
  std::string line;
  while (read_line(f, &line))
    if (!line.empty()) step(line);
  std::fclose(f);
  return true;
}

}  // namespace

int32_t build_rule_files(const char *structure_path, const char *root) {
  FILE *keywords = nullptr, *rule = nullptr;
  std::string id, text, value;
  int32_t ratio = 10, ok = 1;
  bool in_rules = false;
  auto write_category = [&] {
    if (!rule) return;
    std::fprintf(rule, "CATEGORY:%s\nRatio:%d\n%sENDCATEGORY\n", id.c_str(), ratio, text.c_str());
    std::fclose(rule);
    rule = nullptr;
  };
  const bool read = each_line(structure_path, [&](const std::string &line) {
    if (topic_line(line, &value)) {
      if (rule) std::fclose(rule);
      rule = nullptr;
      text.clear();
      in_rules = false;
      ratio = 10;
      id = value;
      if (!valid_topic_id(id)) {
        ok = 0;
        return;
      }
      const std::string path = std::string(root) + "/" + id + "/rule.txt";
      rule = std::fopen(path.c_str(), "wb");
      if (!rule) report_unopenable(path);
    } else if (element(line, "<Keywords>", "</Keywords>", &value)) {
      if (!rule) return;  // no topic to file them under
      if (!keywords) keywords = std::fopen("categ_keywords", "wb");
      if (keywords) std::fprintf(keywords, "%s -- %s\n", id.c_str(), value.c_str());
    } else if (begins(line, "<Rules type=\"")) {
      in_rules = true;
      if (begins(line.substr(13), "BOOLEAN")) ratio = 100;
    } else if (ratio_line(line)) {
      ratio = ratio_of(line);
    } else if (begins(line, "</Topic>")) {
      write_category();
    } else if (in_rules) {
      if (begins(line, "</Rules>")) in_rules = false;
      else text += line + "\n";
    }
  });
  if (rule) std::fclose(rule);
  if (keywords) std::fclose(keywords);
  return read ? ok : 0;
}

int32_t build_testbench_files(const char *structure_path, const char *root) {
  FILE *bench = nullptr;
  std::string path, value;
  int32_t ok = 1;
  const bool read = each_line(structure_path, [&](const std::string &line) {
    if (topic_line(line, &value)) {
      path.clear();
      if (valid_topic_id(value)) path = std::string(root) + "/" + value + "/testbench.txt";
      else ok = 0;
    } else if (begins(line, "<Testbench>")) {
      if (bench) std::fclose(bench);
      bench = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
      if (!bench && !path.empty()) report_unopenable(path);
    } else if (begins(line, "</Testbench>")) {
      if (bench) std::fclose(bench);
      bench = nullptr;
    } else if (bench) {
      std::fprintf(bench, "%s\n", line.c_str());
    }
  });
  if (bench) std::fclose(bench);
  return read ? ok : 0;
}

int32_t build_related(FILE *out, const char *source_path) {
  FILE *source = std::fopen(source_path, "rb");
  if (!source) {
    report_unopenable(source_path);
    return 0;
  }
  scratch_folder scratch;
  if (!scratch.ready()) {
    std::fclose(source);
    return 0;
  }
  const std::string one_field = scratch.file("related_one_field"), sorted = scratch.file("related_sorted");
  FILE *fields = std::fopen(one_field.c_str(), "wb");
  FILE *topics = std::fopen("related_topic_list", "wb");
  if (!topics) report_unopenable("related_topic_list");
  std::string line, topic, item, previous;
  bool have = false;
  auto finish = [&] {
    std::fclose(fields);
    std::fprintf(out, "TOPIC:%s\n", topic.c_str());
    if (topics) std::fprintf(topics, "%s\n", topic.c_str());
    FILE *in = t_sort(one_field.c_str(), sorted.c_str(), T_SORT_STRING, 0, 0, kSortBudget)
                   ? std::fopen(sorted.c_str(), "rb")
                   : nullptr;
    int32_t count = 0;
    previous.clear();
    while (in && read_line(in, &item)) {
      if (item.empty()) continue;
      if (count > 0 && item != previous) {
        std::fprintf(out, "%s::%d\n", previous.c_str(), count);
        count = 0;
      }
      previous = item;
      ++count;
    }
    if (count > 0) std::fprintf(out, "%s::%d\n", previous.c_str(), count);
    if (in) std::fclose(in);
    std::fputs("___END___\n", out);
    fields = std::fopen(one_field.c_str(), "wb");
  };
  while (fields && read_line(source, &line)) {
    const size_t semi = line.find(';');
    if (line.empty() || semi == 0 || semi == std::string::npos) continue;
    const std::string this_topic = line.substr(0, semi);
    if (have && this_topic != topic) finish();
    if (!fields) break;
    topic = this_topic;
    have = true;
    for (size_t from = semi + 1;;) {
      const size_t next = line.find(';', from);
      std::fprintf(fields, "%s\n", line.substr(from, next == std::string::npos ? next : next - from).c_str());
      if (next == std::string::npos) break;
      from = next + 1;
    }
  }
  if (have && fields) finish();
  if (fields) std::fclose(fields);
  if (topics) std::fclose(topics);
  std::fclose(source);
  return 1;
}

int32_t is_leaf_and_has_rule(const char *child_list_path, const char *rule_path) {
  bool leaf = true;
  if (!each_line(child_list_path, [&](const std::string &line) { leaf = leaf && begins(line, "TOPIC:"); }))
    return 0;
  FILE *rule = leaf ? std::fopen(rule_path, "rb") : nullptr;
  if (!rule) return 0;
  std::fclose(rule);
  return 1;
}

int32_t build_topics(const char *structure_path, const char *related_path, const char *root) {
  std::string id;
  int32_t ok = 1;
  const bool read = each_line(structure_path, [&](const std::string &line) {
    if (!topic_line(line, &id)) return;
    if (!valid_topic_id(id)) {
      ok = 0;
      return;
    }
    const std::string dir = std::string(root) + "/" + id;
    const std::string rule = dir + "/rule.txt";
    if (is_leaf_and_has_rule((dir + "/subcats.txt").c_str(), rule.c_str()))
      ok = create_topics((dir + "/topics.txt").c_str(), related_path, rule.c_str()) && ok;
  });
  return read ? ok : 0;
}

int32_t create_topics(const char *topics_path, const char *related_path, const char *rule_path) {
  std::vector<std::string> descriptors;
  if (!each_line(rule_path, [&](const std::string &line) {
        for (size_t at = line.find("_des:\""); at != std::string::npos; at = line.find("_des:\"", at + 6))
          descriptors.push_back(up_to(line, at + 6, "\""));
      }))
    return 0;
  scratch_folder scratch;
  if (!scratch.ready()) return 0;
  const std::string gathered = scratch.file("related_topic_tmp"), sorted = scratch.file("related_tmp_sorted"),
                    summed = scratch.file("related_tmp_sorted.2");
  FILE *tmp = std::fopen(gathered.c_str(), "wb");
  if (!tmp) return 0;
  for (const std::string &d : descriptors) {
    // Related topics are matched without regard to case on both sides.
    const std::string descriptor = lower(d);
    bool copying = false;
    if (!each_line(related_path, [&](const std::string &line) {
          if (copying) {
            if (begins(line, "___END___")) copying = false;
            else std::fprintf(tmp, "%s\n", line.c_str());
          } else if (begins(line, "TOPIC:") && begins(lower(line.substr(6)), descriptor)) {
            copying = true;
          }
        })) {
      std::fclose(tmp);
      return 0;
    }
  }
  std::fclose(tmp);
  if (!t_sort(gathered.c_str(), sorted.c_str(), T_SORT_STRING, 0, 0, kSortBudget)) return 0;
  FILE *out = std::fopen(summed.c_str(), "wb");
  if (!out) return 0;
  std::string item;
  int32_t sum = 0;
  bool any = false;
  each_line(sorted.c_str(), [&](const std::string &line) {
    const size_t sep = line.find("::");
    const std::string this_item = line.substr(0, sep);
    const int32_t count = sep == std::string::npos ? 0 : static_cast<int32_t>(std::strtol(line.c_str() + sep + 2, nullptr, 10));
    if (any && this_item != item) {
      std::fprintf(out, "%d:%s\n", sum, item.c_str());
      sum = 0;
    }
    item = this_item;
    sum += count;
    any = true;
  });
  std::fprintf(out, "%d:%s\n", any ? sum : 0, any ? item.c_str() : "");
  std::fclose(out);
  return t_sort(summed.c_str(), topics_path, T_SORT_NUMERICAL, 1, 0, kSortBudget) ? 1 : 0;
}

int32_t compare_str(const char *a, const char *b, int32_t descending, int32_t numeric) {
  const bool before = numeric ? leading_number(a) < leading_number(b) : std::strcmp(a, b) < 0;
  return before == (descending == 1) ? 1 : 0;
}

int32_t sort_file(const char *output_path, const char *input_path, int32_t descending, int32_t unique,
                  int32_t numeric) {
  std::vector<std::string> lines;
  if (!each_line(input_path, [&](const std::string &line) { lines.push_back(line); })) return 0;
  FILE *out = std::fopen(output_path, "wb");
  if (!out) {
    report_unopenable(output_path);
    return 0;
  }
  // The exchange sort: each position takes the line every later one loses to.
  for (size_t j = 0; j + 1 < lines.size(); ++j)
    for (size_t k = j + 1; k < lines.size(); ++k)
      if (compare_str(lines[j].c_str(), lines[k].c_str(), descending, numeric) == 1) std::swap(lines[j], lines[k]);
  for (size_t i = 0; i < lines.size(); ++i)
    if (!unique || i == 0 || lines[i] != lines[i - 1]) std::fprintf(out, "%s\n", lines[i].c_str());
  std::fclose(out);
  return 1;
}
