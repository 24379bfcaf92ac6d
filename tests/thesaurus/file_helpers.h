// Scratch folders and whole-file bytes for the file suites of the thesaurus
// folders.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/scratch_dir.h"

namespace thesaurus_test {

// The test's own empty folder, removed with the object.
struct ScratchDir {
  std::filesystem::path dir = quv_test::scratch_dir("quv_ths_", true);
  ~ScratchDir() { std::filesystem::remove_all(dir); }
  std::string path() const { return dir.string(); }
};

inline std::string file_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace thesaurus_test
