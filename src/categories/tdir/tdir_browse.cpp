#include "categories/tdir/tdir_browse.h"

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "categories/mcatobj/mcatobj.h"
#include "categories/mcatobj/mcatobj_file.h"
#include "categories/mcatobj/mcatobj_match.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/tdir/tdir_internal.h"
#include "categories/tdir/tdir_text.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/hooks.h"
#include "foundation/os_services.h"
#include "foundation/t_sort.h"
#include "readers/nxml.h"

using namespace tdir_text;
using namespace tdir_internal;

namespace {

constexpr uint32_t kSortBudget = 10000000;
constexpr int kListed = 10;     // documents a topic lists
constexpr int kMergeLines = 20; // lines sorted when new documents join a list

bool is_directory(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Pages show names and paths as text, never as markup.
std::string html_escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string replaced(std::string text, char from, char to) {
  for (char &c : text)
    if (c == from) c = to;
  return text;
}

// The lines of a file that are not empty; false when it cannot be opened.
bool non_empty_lines(const std::string &path, std::vector<std::string> *lines) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string line;
  while (read_line(f, &line))
    if (!line.empty()) lines->push_back(line);
  std::fclose(f);
  return true;
}

// Matches each document of the open list and hands every (path, category)
// to the sink. False when the object cannot be loaded.
bool categorize(const char *object_path, FILE *list,
                const std::function<void(const std::string &, const char *)> &sink) {
  init_mcat();
  mcatobj *o = load_mcatobj(object_path);
  if (!o) {
    free_mcat();
    return false;
  }
  mcatobj_engine *engine = init_mcatobj_engine();
  mcatobj_result *result = init_mcatobj_result();
  mcatobj_context *context = init_mcatobj_context();
  mcatobj_input *input = init_mcatobj_input();
  set_type_mcatobj_input(input, "xml");
  std::string path;
  while (read_line(list, &path)) {
    if (path.empty() || path.find('\0') != std::string::npos) continue;
    if (!parse_doc_from_file_nxml(get_nxml_data_mcatobj_input(input), path.c_str(),
                                  get_nxml_engine_mcatobj_engine(engine)))
      continue;
    const uint32_t n = match_mcatobj(result, input, o, context, engine);
    for (uint32_t k = 0; k < n; ++k) {
      const char *id = get_external_stringid_mcatobj_result(k, result);
      if (id) sink(path, id);
    }
  }
  rm_mcatobj_input(input, 0);
  rm_mcatobj_context(context, 0);
  rm_mcatobj_result(result, 0);
  rm_mcatobj_engine(engine, 0);
  rm_mcatobj(o, 0);
  free_mcat();
  return true;
}

// One group of the sorted list into its "docs.txt".
bool write_group(const std::string &root, const std::string &id, const std::vector<std::string> &paths,
                 bool merge, const scratch_folder &scratch) {
  if (!valid_topic_id(id)) return false;
  const std::string list = root + "/" + id + "/docs.txt";
  if (!merge) {
    FILE *f = std::fopen(list.c_str(), "wb");
    if (!f) {
      report_unopenable(list);
      return true;
    }
    for (const std::string &p : paths) std::fprintf(f, "%s\n", p.c_str());
    std::fclose(f);
    return true;
  }
  const std::string fresh = scratch.file("categ_new_docs"), sorted = scratch.file("categ_new_docs_sorted");
  FILE *f = std::fopen(fresh.c_str(), "wb");
  if (!f) {
    report_unopenable(fresh);
    return true;
  }
  for (const std::string &p : paths) std::fprintf(f, "%s\n", p.c_str());
  if (!is_file(list)) {
    std::fclose(f);
    move_file(fresh, list);
    return true;
  }
  // The old list's first lines join the new ones up to 20 lines in all.
  FILE *old = std::fopen(list.c_str(), "rb");
  int lines = static_cast<int>(paths.size());
  std::string line;
  while (old && lines < kMergeLines && read_line(old, &line)) {
    std::fprintf(f, "%s\n", line.c_str());
    ++lines;
  }
  if (old) std::fclose(old);
  std::fclose(f);
  if (t_sort(fresh.c_str(), sorted.c_str(), T_SORT_STRING, 1, 1, kSortBudget))
    copy_first_lines(sorted, list, kListed);
  return true;
}

// The cell of one subtopic: its display name linked to its page, and in
// deep mode the names of its own children.
void write_subtopic(FILE *page, const std::string &dir, const std::string &line, bool deep) {
  const size_t colon = line.find(':');
  const std::string level = line.substr(0, colon);
  std::string target = level;
  if (!target.empty() && target.back() == '@') target.pop_back();  // a symbolic child
  std::fputs("<td>\n<font size=\"+1\">\n<font face=\"arial\">\n", page);
  // A level that names no folder below this one gets no link.
  const std::string shown = html_escaped(replaced(level, '_', ' '));
  if (valid_level(target))
    std::fprintf(page, "<a href=\"%s/index.html\">%s</a><br>\n", html_escaped(target).c_str(), shown.c_str());
  else
    std::fprintf(page, "<b>%s</b><br>\n", shown.c_str());
  if (deep) {
    std::fputs("<font size=\"-2\">\n", page);
    dd_string *names = init_dd_string(10), *links = init_dd_string(10);
    const int32_t n = valid_level(target) ? get_sub_sub_cats(names, links, dir.c_str(), target.c_str()) : 0;
    int count = 0;
    bool cut = false;
    for (int32_t i = 0; i < n && !cut; ++i) {
      if (i > 0) std::fputs("</a>, ", page);
      std::fprintf(page, "<a href=\"%s\">", html_escaped(get_at_dd_string(links, static_cast<uint32_t>(i))).c_str());
      for (const char *c = get_at_dd_string(names, static_cast<uint32_t>(i)); *c; ++c) {
        if (count >= 40) {
          cut = true;
          break;
        }
        const char letter = *c == '_' ? ' ' : *c;
        std::fputs(html_escaped(std::string_view(&letter, 1)).c_str(), page);
        ++count;
      }
      ++count;  // each finished entry counts one more
    }
    if (cut) std::fputs("...</a>\n</font>\n", page);
    else if (n > 0) std::fputs("</a></a>\n</font>\n", page);
    else std::fputs("</a>\n</font>\n", page);
    rm_dd_string(names, 0);
    rm_dd_string(links, 0);
  }
  std::fputs("</font>\n</font>\n</td>\n", page);
}

}  // namespace

int32_t create_subdir(const char *root, const char *relative) {
  if (!valid_topic_id(relative)) return 0;
  std::string path = root;
  if (!is_directory(path)) kx_mkdir3(path.c_str(), 1);
  if (!is_directory(path)) return 0;
  const std::string_view rel(relative);
  size_t from = 0;
  while (true) {
    const size_t slash = rel.find('/', from);
    path += "/";
    path += rel.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from);
    if (!is_directory(path)) kx_mkdir3(path.c_str(), 0);
    if (!is_directory(path)) return 0;
    if (slash == std::string_view::npos) return 1;
    from = slash + 1;
  }
}

int32_t extract_subcats(const char *root, const char *structure_path) {
  FILE *f = std::fopen(structure_path, "rb");
  if (!f) {
    PUP_THROW_EXCEPTION(0, init_sprintf_d_string("Unable to open %s.\n", structure_path));
    return 0;
  }
  std::string line, id, value, children;
  bool topic = false;
  int32_t ok = 1;
  while (read_line(f, &line)) {
    if (holds(line, "<Topic")) {
      children.clear();
      topic = quoted_value(line, "r:id=", &id);
      if (topic) children = "TOPIC:" + id + "\n";
    } else if (holds(line, "<narrow") || holds(line, "<symbolic")) {
      if (!topic || !quoted_value(line, "r:resource=", &value)) continue;
      const size_t slash = value.rfind('/');
      children += value.substr(slash == std::string::npos ? 0 : slash + 1);
      if (holds(line, "<symbolic")) children += "@";
      children += ":" + value + "\n";
    } else if (holds(line, "</Topic")) {
      if (!topic) continue;
      topic = false;
      if (!valid_topic_id(id)) {
        ok = 0;
        continue;
      }
      if (!create_subdir(root, id.c_str())) {
        std::fprintf(stderr, "Can't create directory %s/%s\n.", root, id.c_str());
        ok = 0;
        break;
      }
      const std::string path = std::string(root) + "/" + id + "/subcats.txt";
      FILE *out = std::fopen(path.c_str(), "wb");
      if (!out) {
        report_unopenable(path);
        ok = 0;
        continue;
      }
      std::fwrite(children.data(), 1, children.size(), out);
      std::fclose(out);
      children.clear();
    }
  }
  std::fclose(f);
  return ok;
}

int32_t categorize_docs(FILE *out, const char *object_path, FILE *document_list) {
  return categorize(object_path, document_list, [out](const std::string &path, const char *id) {
    std::fprintf(out, "%s<FILENAME>%s</FILENAME>\n", id, path.c_str());
  });
}

int32_t build_categorized_filelist(const char *object_path, const char *document_list, int32_t) {
  FILE *list = std::fopen(document_list, "rb");
  if (!list) {
    report_unopenable(document_list);
    return 0;
  }
  const bool ok = categorize(object_path, list, [](const std::string &path, const char *id) {
    std::printf("%s ==> %s\n", path.c_str(), id);
  });
  std::fclose(list);
  return ok ? 1 : 0;
}

int32_t build_doc_list_files(const char *root, const char *object_path, const char *document_list,
                             int32_t merge) {
  FILE *list = std::fopen(document_list, "rb");
  if (!list) {
    report_unopenable(document_list);
    return 0;
  }
  scratch_folder scratch;
  if (!scratch.ready()) {
    std::fclose(list);
    return 0;
  }
  const std::string result = scratch.file("category_result"), sorted = scratch.file("category_result_sorted");
  FILE *out = std::fopen(result.c_str(), "wb");
  if (!out) {
    std::fclose(list);
    report_unopenable(result);
    return 0;
  }
  const int32_t categorized = categorize_docs(out, object_path, list);
  std::fclose(out);
  std::fclose(list);
  if (!categorized || !t_sort(result.c_str(), sorted.c_str(), T_SORT_STRING, 1, 1, kSortBudget)) return 0;
  FILE *in = std::fopen(sorted.c_str(), "rb");
  if (!in) {
    report_unopenable(sorted);
    return 0;
  }
  const int32_t ok = analyze_categ_result(root, in, merge);
  std::fclose(in);
  if (!ok) std::fputs("Invalid format in sorted categorization file.", stderr);
  return ok;
}

int32_t analyze_categ_result(const char *root, FILE *sorted, int32_t merge) {
  scratch_folder scratch;
  if (merge && !scratch.ready()) return 0;
  std::string line, id;
  std::vector<std::string> paths;
  bool ok = true;
  while (read_line(sorted, &line)) {
    if (line.empty()) continue;
    const size_t open = line.find("<FILENAME>");
    const size_t close = open == std::string::npos ? open : line.find("</FILENAME>", open + 10);
    if (close == std::string::npos) {
      ok = false;
      break;
    }
    const std::string category = line.substr(0, open);
    if (!paths.empty() && category != id) {
      ok = write_group(root, id, paths, merge != 0, scratch) && ok;
      paths.clear();
    }
    id = category;
    if (paths.size() < kListed) paths.push_back(line.substr(open + 10, close - open - 10));
  }
  if (!paths.empty()) ok = write_group(root, id, paths, merge != 0, scratch) && ok;
  return ok ? 1 : 0;
}

int32_t find_file_info(d_string *out, const char *key, FILE *file) {
  clear_d_string(out);
  std::string line;
  while (read_line(file, &line)) {
    if (begins(line, key)) {
      const std::string rest = line.substr(std::strlen(key));
      memcpy_d_string(out, rest.data(), rest.size());
      return 1;
    }
  }
  return 0;
}

int32_t get_sub_sub_cats(dd_string *names, dd_string *links, const char *root, const char *id) {
  if (!valid_topic_id(id)) return 0;
  std::vector<std::string> lines;
  const std::string path = std::string(root) + "/" + id + "/subcats.txt";
  if (!non_empty_lines(path, &lines)) {
    report_unopenable(path);
    return 0;
  }
  int32_t n = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t colon = lines[i].find(':');
    if (colon == std::string::npos) continue;
    const std::string level = lines[i].substr(0, colon);
    set_at_dd_string(names, static_cast<uint32_t>(n), level.c_str());
    set_at_dd_string(links, static_cast<uint32_t>(n), (std::string(id) + "/" + level + "/index.html").c_str());
    ++n;
  }
  return n;
}

int32_t update_branch_html(const char *topic_dir, int32_t deep) {
  const std::string dir(topic_dir);
  if (!is_directory(dir)) {
    std::fprintf(stderr, "Directory does not exist : %s\n", topic_dir);
    return 0;
  }
  std::vector<std::string> children, documents;
  if (!non_empty_lines(dir + "/subcats.txt", &children)) {
    report_unopenable(dir + "/subcats.txt");
    return 0;
  }
  const bool has_documents = non_empty_lines(dir + "/docs.txt", &documents);
  const std::string index = dir + "/index.html";
  FILE *page = std::fopen(index.c_str(), "wb");
  if (!page) {
    report_unopenable(index);
    return 0;
  }
  // Name and location from "TOPIC:<id>".
  const std::string first = children.empty() ? std::string() : children[0];
  const size_t colon = first.find(':');
  const std::string id = colon == std::string::npos ? std::string() : first.substr(colon + 1);
  const size_t slash = id.rfind('/');
  const std::string location = replaced(replaced(html_escaped(id), '/', '>'), '_', ' ');
  const std::string name = replaced(html_escaped(slash == std::string::npos ? id : id.substr(slash + 1)), '_', ' ');
  std::fprintf(page, "<html>\n<title>%s  %s</title>\n<b>Category : %s</b><p>\n<b>Location : %s</b><p>\n",
               name.c_str(), location.c_str(), name.c_str(), location.c_str());
  std::fputs("<p>\n<b>Sub-Categories</b><p>\n<table>\n<tr>\n<td>\n<table>\n", page);
  size_t shown = 0;
  for (size_t i = 1; i < children.size(); ++i, ++shown) {
    if (shown % 2 == 0) std::fputs("<tr>\n", page);
    write_subtopic(page, dir, children[i], deep != 0);
    if (shown % 2 == 1) std::fputs("</tr>\n", page);
  }
  if (shown % 2 == 1) std::fputs("</tr>\n", page);
  std::fputs("</table>\n</td>\n</tr>\n</table>\n<p>\n<p><b>List of Documents</b></p>\n", page);
  // Without a document list the page ends with its heading.
  if (has_documents) {
    for (const std::string &d : documents) std::fprintf(page, "<p>Document: %s</p>\n", html_escaped(d).c_str());
    std::fputs("<p>\n</html>\n", page);
  }
  std::fclose(page);
  return 1;
}

int32_t build_all_html(const char *root, const char *structure_path) {
  FILE *f = std::fopen(structure_path, "rb");
  if (!f) {
    report_unopenable(structure_path);
    return 0;
  }
  std::string line, id;
  int32_t ok = 1;
  while (read_line(f, &line)) {
    if (!holds(line, "<Topic") || !quoted_value(line, "r:id=", &id)) continue;
    if (!valid_topic_id(id) || !update_branch_html((std::string(root) + "/" + id).c_str(), 0)) ok = 0;
  }
  std::fclose(f);
  return ok;
}

int32_t get_info_from_doc(d_string *out, const char *document_path) {
  clear_d_string(out);
  FILE *f = std::fopen(document_path, "rb");
  if (!f) {
    std::fprintf(stderr, "Document not found: %s\n", document_path);
    return 0;
  }
  static const char *const kElements[][2] = {{"<source>", "</source>"},
                                              {"<section>", "</section>"},
                                              {"<headline>", "</headline>"},
                                              {"<abstract>", "</abstract>"},
                                              {"<pubdate>", "</pubdate>"}};
  std::string line;
  while (read_line(f, &line)) {
    for (const auto &e : kElements) {
      const size_t at = line.find(e[0]);
      if (at == std::string::npos) continue;
      if (e[0][1] == 's' && e[0][2] == 'o') clear_d_string(out);  // "<source>" starts afresh
      // An element that does not close on its line runs to the line's end.
      const size_t close = line.find(e[1], at);
      const size_t end = close == std::string::npos ? line.size() : close + std::strlen(e[1]);
      memcat_d_string(out, line.data() + at, end - at);
    }
  }
  std::fclose(f);
  return out->length > 0 ? 1 : 0;
}
