// Fixtures of the rule tagger suites: input texts written into a scratch
// folder, TMPDIR pointed at a second one (so that a suite can see that no
// working file stays behind), streams in memory, and the recording hook.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/at_val.h"
#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "fst/layouts/dicnum.h"
#include "morphology/hntagger_dic.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

class TaggerFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = quv_test::scratch_dir("morph_in_", true);
    work = quv_test::scratch_dir("morph_work_", true);
    if (const char *old = std::getenv("TMPDIR")) saved = old, had = true;
    setenv("TMPDIR", work.c_str(), 1);
    set_no_dicnum_trace(1);
    set_kx_write_time_stamp(0);
  }
  void TearDown() override {
    set_kx_write_time_stamp(0);
    if (had) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    fs::remove_all(dir);
    fs::remove_all(work);
    for (at_val *k : keys_) rm_at_val(k, 0);
  }
  std::string write(const std::string &name, const std::string &text) {
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  bool work_is_empty() const { return fs::is_empty(work); }

  hntagger_dic *build_dic(const std::string &text, bool suffix = false,
                          const std::string &mapping = "") {
    at_val *keys = init_at_val();
    set_info_at_val(keys, "dic", write("dic.txt", text).c_str());
    if (suffix) set_info_at_val(keys, "suffix_dic", "1");
    if (!mapping.empty()) set_info_at_val(keys, "tag_mapping", write("map.txt", mapping).c_str());
    hntagger_dic_build_settings s{keys, 0};
    hntagger_dic *d = build_hntagger_dic(&s);
    keys_.push_back(keys);
    return d;
  }

  fs::path dir, work;
  std::string saved;
  bool had = false;
  std::vector<at_val *> keys_;
};

// The bytes a writer produces, and a stream that reads them back.
template <class W>
std::string bytes_of(W writer) {
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  writer(f);
  p_fclose(f);
  std::string out(buf, len);
  free(buf);
  return out;
}

struct mem_stream {
  explicit mem_stream(const std::string &b) : bytes(b) {
    f = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb");
    if (bytes.empty()) f = fmemopen(nullptr, 1, "rb");
  }
  ~mem_stream() { p_fclose(f); }
  std::string bytes;
  FILE *f;
};
