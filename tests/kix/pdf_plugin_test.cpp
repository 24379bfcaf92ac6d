// Plug-ins over real documents through the indexer's side: the PDF plug-in
// gives exactly pdftotext's bytes for the Debian reference cards, and an
// identity converter gives back every fortunes file and every card whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/process.h"
#include "kix/doc_plugin.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const char *kCards = "/usr/share/doc/debian-refcard";
const char *kFortunes = "/usr/share/games/fortunes";
const char *kPdfToText = "/usr/bin/pdftotext";

// A program's standard output.
std::string output_of(std::vector<std::string> args) {
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  FILE *out = nullptr;
  std::string bytes;
  if (kxpopen_a(nullptr, &out, nullptr, argv.data()) == 0 || out == nullptr) return bytes;
  char chunk[65536];
  size_t got = 0;
  while ((got = fread(chunk, 1, sizeof chunk, out)) > 0) bytes.append(chunk, got);
  fclose(out);
  return bytes;
}

std::string file_bytes(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

// The cards unpacked into the scratch folder.
std::vector<fs::path> unpacked_cards(const fs::path &dir) {
  std::vector<fs::path> cards;
  for (const auto &e : fs::directory_iterator(kCards)) {
    const std::string name = e.path().filename().string();
    if (name.size() < 7 || name.substr(name.size() - 7) != ".pdf.gz") continue;
    const fs::path pdf = dir / name.substr(0, name.size() - 3);
    std::ofstream(pdf, std::ios::binary) << output_of({"/bin/gzip", "-dc", e.path().string()});
    cards.push_back(pdf);
  }
  std::sort(cards.begin(), cards.end());
  return cards;
}

std::string converted(kix_doc_preprocessor_plugin *plugin, const std::string &bytes,
                      int32_t *result) {
  d_string *in = init_d_string(bytes.size() + 1), *out = init_d_string(16);
  memcpy_d_string(in, bytes.data(), bytes.size());
  *result = apply_kix_doc_preprocessor_plugin(plugin, "pdf", in, out);
  std::string text(out->buffer, out->length);
  free_d_string(in);
  free_d_string(out);
  return text;
}

class RealDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kCards) || access(kPdfToText, X_OK) != 0 ||
        !fs::is_directory(kFortunes))
      GTEST_SKIP() << "needs debian-refcard, poppler-utils and fortunes (install-deps.sh test)";
    dir_ = quv_test::scratch_dir("kix_pdf_plugin_");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(RealDocuments, ThePdfPluginGivesPdftotextsBytes) {
  const std::vector<fs::path> cards = unpacked_cards(dir_);
  ASSERT_GT(cards.size(), 10u);
  kix_doc_preprocessor_plugin *plugin = open_kix_doc_preprocessor_plugin(KIX_PDF_PLUGIN);
  ASSERT_NE(plugin, nullptr);
  for (const fs::path &card : cards) {
    const std::string expected =
        output_of({kPdfToText, "-enc", "UTF-8", card.string(), "-"});
    ASSERT_GT(expected.size(), 1000u) << card;
    int32_t result = 0;
    const std::string text = converted(plugin, file_bytes(card), &result);
    EXPECT_EQ(result, 1) << card;
    EXPECT_TRUE(text == expected) << card << ": " << text.size() << " bytes, pdftotext "
                                  << expected.size();
  }
  close_kix_doc_preprocessor_plugin(plugin);
}

TEST_F(RealDocuments, AnIdentityConverterGivesEveryFileBack) {
  std::vector<fs::path> files = unpacked_cards(dir_);
  for (const auto &e : fs::directory_iterator(kFortunes))
    if (e.is_regular_file()) files.push_back(e.path());
  ASSERT_GT(files.size(), 40u);
  kix_doc_preprocessor_plugin *plugin =
      open_kix_doc_preprocessor_plugin((std::string(KIX_PLUGIN_PEER) + " identity").c_str());
  ASSERT_NE(plugin, nullptr);
  size_t with_nul = 0;
  for (const fs::path &f : files) {
    const std::string bytes = file_bytes(f);
    with_nul += bytes.find('\0') != std::string::npos;
    int32_t result = 0;
    EXPECT_TRUE(converted(plugin, bytes, &result) == bytes) << f;
    EXPECT_EQ(result, 1) << f;
  }
  EXPECT_GT(with_nul, 10u);  // the PDFs and the fortunes' .dat tables
  close_kix_doc_preprocessor_plugin(plugin);
}

}  // namespace
