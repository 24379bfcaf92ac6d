// The German dictionary of the build: forms with their stems, compounds
// split into their parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "morphology/compound.h"
#include "morphology/mdic_fixture.h"

namespace {

const char *const kGerman = QUV_BUILD_ROOT "/misc/zxine/de.utf8.AnaInfTagFas.mdic";

class GermanDictionary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::filesystem::exists(kGerman)) md_ = load_mdic(kGerman);
  }
  static void TearDownTestSuite() { rm_mdic(md_, 0); }
  void SetUp() override {
    if (!std::filesystem::exists(kGerman)) GTEST_SKIP() << "hunspell-de-de is not installed";
    ASSERT_NE(md_, nullptr);
  }
  static mdic *md_;
};
mdic *GermanDictionary::md_ = nullptr;

TEST_F(GermanDictionary, FormsGiveTheirStems) {
  EXPECT_EQ(md_->germanic, 1);
  EXPECT_EQ(md_->has_bang_branch, 1);
  const std::string analyses = mdic_test::lookup(md_, "h\xc3\xa4user").first;
  EXPECT_NE(analyses.find("haus:N"), std::string::npos) << analyses;
}

TEST_F(GermanDictionary, CompoundsSplitIntoTheirParts) {
  struct {
    const char *word;
    std::vector<std::string> parts;
  } cases[] = {{"Haust\xc3\xbcr", {"haus", "t\xc3\xbcr"}},
               {"Kindergarten", {"kinder", "garten"}},
               {"Apfelbaum", {"apfel", "baum"}},
               {"\xc3\x84rztekammer", {"\xc3\xa4rzte", "kammer"}},
               {"Haus", {"haus"}},
               // Middle parts lead on to further parts.
               {"Kinderspielplatz", {"kinder", "spiel", "platz"}},
               {"Haust\xc3\xbcrschl\xc3\xbcssel", {"haus", "t\xc3\xbcr", "schl\xc3\xbcssel"}},
               {"Paketdateiformat", {"paket", "datei", "format"}},
               {"Datenbankverwaltungssystem", {"daten", "bank", "verwaltungs", "system"}}};
  d_string *parts = init_d_string(16), *analyses = init_d_string(16);
  for (const auto &c : cases) {
    const int32_t n = analyze_gcompound_mdic(parts, analyses, c.word, md_, nullptr, 0);
    std::vector<std::string> got;
    for (uint64_t i = 0; i < parts->length; i += std::strlen(parts->buffer + i) + 1)
      got.emplace_back(parts->buffer + i);
    EXPECT_EQ(n, static_cast<int32_t>(c.parts.size())) << c.word;
    EXPECT_EQ(got, c.parts) << c.word;
  }
  free_d_string(parts);
  free_d_string(analyses);
}

}  // namespace
