// thstool package and equivalents as a user runs them: a package file from
// its parts, the forms of the words of the standard input, and refusals
// that leave an earlier file as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "encodings/lingp_language.h"
#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "morphology/mdic.h"
#include "morphology/wtagger.h"
#include "thesaurus/tlp/language_pkg.h"
#include "tlp_fixture.h"

#ifdef QUV_THSTOOL

namespace {

using tlp_test::read_bytes;
using tlp_test::write_text;

class Thstool : public ::testing::Test {
 protected:
  void SetUp() override {
    FILE *f = std::fopen((dir() / "en.wtagger").c_str(), "wb");
    write_file_type(f, 1, WTAGGER_TYPE);
    write_wtagger(f, parts_.tagger);
    p_fclose(f);
    save_mdic((dir() / "gen.mdic").c_str(), parts_.generation);
    save_mdic((dir() / "ana.mdic").c_str(), parts_.analysis);
    write_text(dir() / "np.txt", "A N\n");
    write_text(dir() / "pn.txt", "PN PN\nPN\n");
    write_text(dir() / "tlp.context", "English: Noun\n");
  }
  std::filesystem::path dir() const { return parts_.dir; }
  std::string p(const char *name) const { return (dir() / name).string(); }
  // The status; the standard output and error in `out` and `err`.
  int run(const std::string &args, const std::string &input = "") {
    write_text(dir() / "in.txt", input);
    const std::string command = std::string(QUV_THSTOOL) + " " + args + " <" + p("in.txt") + " >" +
                                p("out.txt") + " 2>" + p("err.txt");
    const int status = std::system(command.c_str());
    out = read_bytes(dir() / "out.txt");
    err = read_bytes(dir() / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string parts_args() const { return p("en.wtagger") + " " + p("gen.mdic") + " " + p("ana.mdic"); }
  tlp_test::Parts parts_;
  std::string out, err;
};

TEST_F(Thstool, APackageFromItsPartsGivesTheFormsOfEachWord) {
  ASSERT_EQ(run("package " + parts_args() + " " + p("en.tlp") + " " + p("np.txt") + " " + p("pn.txt")), 0) << err;
  language_pkg *pkg = load_language_pkg(p("en.tlp").c_str());
  ASSERT_NE(pkg, nullptr);
  EXPECT_EQ(pkg->language, 2);
  EXPECT_NE(pkg->cs, nullptr);
  EXPECT_NE(pkg->np_aut, nullptr);
  EXPECT_NE(pkg->pn_aut, nullptr);
  rm_language_pkg(pkg, 0);
  EXPECT_EQ(run("equivalents " + p("en.tlp") + " " + p("tlp.context"), "Cars\nwalks\nzebra\n"), 0) << err;
  EXPECT_EQ(out, "Cars\tcar,cars\nwalks\twalk,walks\nzebra\tzebra\n");
}

TEST_F(Thstool, TheLanguageOptionNamesThePackagesLanguage) {
  ASSERT_EQ(run("package --language fr " + parts_args() + " " + p("fr.tlp")), 0) << err;
  language_pkg *pkg = load_language_pkg(p("fr.tlp").c_str());
  ASSERT_NE(pkg, nullptr);
  EXPECT_EQ(pkg->language, language_str_to_id("French"));
  EXPECT_EQ(pkg->np_aut, nullptr);
  rm_language_pkg(pkg, 0);
  // English forms are not French ones: the context names English only.
  EXPECT_EQ(run("equivalents " + p("fr.tlp") + " " + p("tlp.context"), "cars\n"), 0);
  EXPECT_EQ(out, "cars\t\n");
}

TEST_F(Thstool, RefusalsSayWhyAndWriteNothing) {
  struct Case {
    const char *name;
    std::string args;
    int status;
    std::string message;  // a part of the standard error
  };
  write_text(dir() / "bad_np.txt", "A Xyz\n");
  const Case cases[] = {
      {"NoArguments", "", 2, "usage: thstool"},
      {"UnknownCommand", "frobnicate", 2, "usage: thstool"},
      {"TooFewParts", "package " + p("en.wtagger") + " " + p("out.tlp"), 2, "usage: thstool package"},
      {"OnePatternOnly", "package " + parts_args() + " " + p("out.tlp") + " " + p("np.txt"), 2,
       "usage: thstool package"},
      {"UnknownLanguage", "package --language xx-none " + parts_args() + " " + p("out.tlp"), 1,
       "ERROR: unknown language xx-none"},
      {"MissingTagger", "package " + p("none.wtagger") + " " + p("gen.mdic") + " " + p("ana.mdic") + " " +
                            p("out.tlp"),
       1, "not a word tagger file"},
      {"MissingDictionary", "package " + p("en.wtagger") + " " + p("none.mdic") + " " + p("ana.mdic") + " " +
                                p("out.tlp"),
       1, "none.mdic: cannot open file"},
      {"UnknownTag", "package " + parts_args() + " " + p("out.tlp") + " " + p("bad_np.txt") + " " + p("pn.txt"), 1,
       "ERROR: line 1: unknown tag Xyz"},
      {"MissingContext", "equivalents " + p("en.wtagger") + " " + p("none.context"), 1, ""},
  };
  // An earlier OUT stays as it was.
  write_text(dir() / "out.tlp", "earlier");
  for (const Case &c : cases) {
    EXPECT_EQ(run(c.args), c.status) << c.name << ": " << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(read_bytes(dir() / "out.tlp"), "earlier") << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir() / "out.tlp.part")) << c.name;
  }
}

}  // namespace

#endif
