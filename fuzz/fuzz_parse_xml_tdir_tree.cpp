// Outside bytes as a taxonomy file, read into a topic tree, and as the
// structure file and child lists of the topic tree's readers.
#include <cstdint>
#include <cstdio>
#include <string>

#include "categories/tdir/tdir_browse.h"
#include "categories/tdir/tdir_files.h"
#include "categories/tdir/tdir_tree.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/os_services.h"
#include "foundation/system.h"
#include "fst_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  d_string *folder = init_d_string(100);
  if (!*kx_tempdir(folder)) {
    free_d_string(folder);
    return 0;
  }
  const std::string dir = folder->buffer, input = dir + "/input", root = dir + "/root";
  FILE *f = std::fopen(input.c_str(), "wb");
  if (f) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    tdir_tree *tree = init_tdir_tree();
    parse_xml_tdir_tree(tree, input.c_str());
    rm_tdir_tree(tree);
    // The same bytes as a structure file, a child list and a rule file.
    extract_subcats(root.c_str(), input.c_str());
    build_rule_files(input.c_str(), root.c_str());
    build_all_html(root.c_str(), input.c_str());
    if (create_subdir(root.c_str(), "T/U")) {
      const std::string topic = root + "/T";
      if (FILE *c = std::fopen((topic + "/subcats.txt").c_str(), "wb")) {
        std::fwrite(data, 1, size, c);
        std::fclose(c);
      }
      if (FILE *c = std::fopen((topic + "/U/subcats.txt").c_str(), "wb")) {
        std::fwrite(data, 1, size, c);
        std::fclose(c);
      }
      update_branch_html(topic.c_str(), 1);
    }
    d_string *info = init_d_string(100);
    get_info_from_doc(info, input.c_str());
    free_d_string(info);
    create_topics((dir + "/topics").c_str(), input.c_str(), input.c_str());
  }
  kx_rmdir(dir.c_str(), 1);
  free_d_string(folder);
  return 0;
}
