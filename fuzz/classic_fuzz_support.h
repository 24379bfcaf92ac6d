// Small indexes that the classic index fuzz targets feed outside bytes
// against: texts written to files in a folder of this process and built
// into an index, optionally saved.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_io.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace classic_fuzz {

// <temporary folder>/<stem><pid>, made.
inline std::filesystem::path process_dir(const std::string &stem) {
  const auto dir = std::filesystem::temp_directory_path() / (stem + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Writes each (name, text) into the folder; gives the paths in order.
inline std::vector<std::string> write_files(const std::filesystem::path &dir,
                                            const std::vector<std::pair<std::string, std::string>> &files) {
  std::vector<std::string> names;
  for (const auto &[name, text] : files) {
    names.push_back((dir / name).string());
    std::ofstream(names.back(), std::ios::binary) << text;
  }
  return names;
}

// The index of the files, one document each in order, with a counting
// tokenizer of the character class; with silent, the builder's progress
// lines go to /dev/null instead of stderr. Null when the build fails.
inline kx_index *build_files(const std::vector<std::string> &names, const char *word_class, bool silent) {
  std::vector<const char *> paths;
  for (const auto &n : names) paths.push_back(n.c_str());
  paths.push_back(nullptr);
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize(word_class));
  add_count_tokenizer_o(tk);
  kx_index *index = nullptr;
  if (silent) {
    std::FILE *saved = stderr;
    stderr = std::fopen("/dev/null", "w");
    index = build_from_local_files_kx_index(paths.data(), tk, nullptr);
    std::fclose(stderr);
    stderr = saved;
  } else {
    index = build_from_local_files_kx_index(paths.data(), tk, nullptr);
  }
  rm_tokenizer_o(tk, 0);
  return index;
}

// The files built silently with words of [a-z] and saved under dir/ix;
// gives that prefix.
inline std::string save_small_index(const std::filesystem::path &dir,
                                    const std::vector<std::pair<std::string, std::string>> &files) {
  kx_index *index = build_files(write_files(dir, files), "[a-z]", true);
  const std::string prefix = (dir / "ix").string();
  save_index_kx_index(prefix.c_str(), index);
  rm_kx_index(index, 0);
  return prefix;
}

// Text i in the file d<i>, for write_files.
inline std::vector<std::pair<std::string, std::string>> numbered(const std::vector<std::string> &texts) {
  std::vector<std::pair<std::string, std::string>> files;
  for (size_t i = 0; i < texts.size(); ++i) files.push_back({"d" + std::to_string(i), texts[i]});
  return files;
}

}  // namespace classic_fuzz
