// Scratch files for the character-layer tests.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// A file in a fresh temporary directory, removed with the object.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string &name = "file") {
    std::string pattern = (std::filesystem::temp_directory_path() / "quv_enc_XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    dir_ = mkdtemp(buffer.data()) ? buffer.data() : "";
    path_ = dir_ + "/" + name;
  }
  ~ScratchFile() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  const char *path() const { return path_.c_str(); }
  void write(const std::string &bytes) const {
    FILE *fp = fopen(path_.c_str(), "wb");
    if (fp == nullptr) return;
    fwrite(bytes.data(), 1, bytes.size(), fp);
    fclose(fp);
  }
  std::string read() const { return read_file(path_); }
  static std::string read_file(const std::string &path) {
    std::string bytes;
    FILE *fp = fopen(path.c_str(), "rb");
    if (fp == nullptr) return bytes;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), fp)) > 0) bytes.append(chunk, n);
    fclose(fp);
    return bytes;
  }

 private:
  std::string dir_;
  std::string path_;
};

// A read stream over the given bytes.
inline FILE *stream_of(const std::string &bytes) {
  FILE *fp = tmpfile();
  if (fp == nullptr) return nullptr;
  fwrite(bytes.data(), 1, bytes.size(), fp);
  rewind(fp);
  return fp;
}

// Everything written to a stream by `write`.
template <typename F>
std::string bytes_written(F write) {
  FILE *fp = tmpfile();
  if (fp == nullptr) return {};
  write(fp);
  fflush(fp);
  std::string bytes;
  rewind(fp);
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), fp)) > 0) bytes.append(chunk, n);
  fclose(fp);
  return bytes;
}

inline std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
