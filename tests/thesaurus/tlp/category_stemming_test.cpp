// A category file's stemming expansion through the services table, once the
// package folder fills it: a term with "@V" becomes the verb forms the
// package generates for it.
#include "categories/mcatobj/mcatobj_fixture.h"

#include "categories/language_services.h"
#include "categories/mcatobj/category_compiler.h"
#include "thesaurus/tlp/language_pkg.h"
#include "thesaurus/tlp/tlp_services.h"
#include "tlp_fixture.h"

namespace {

class CategoryStemming : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    saved_ = *get_mcat_language_services();
    install_language_pkg_services();
  }
  void TearDown() override {
    *get_mcat_language_services() = saved_;
    ObjectTest::TearDown();
  }
  // The rule text the compiler writes for the category file.
  std::string rules_of(const std::string &lines, const std::string &package, const std::string &context) {
    const std::string cats = file("cats", lines);
    testing::internal::CaptureStderr();
    mcatobj *o = build_from_config_mcatobj(cats.c_str(), tokenizer.c_str(), nullptr, semantic.c_str(), nullptr,
                                           nullptr, nullptr, nullptr, nullptr, 0, 0, 0, package.c_str(),
                                           context.c_str(), nullptr, nullptr, 1, nullptr, nullptr, nullptr,
                                           nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr);
    testing::internal::GetCapturedStderr();
    if (o == nullptr) return "(none)";
    objects.push_back(o);
    return slurp(path("cats.3.tmp"));
  }
  mcat_language_services saved_{};
};

TEST_F(CategoryStemming, ATermsFormsComeFromThePackage) {
  tlp_test::Parts parts;
  language_pkg *p = parts.package();
  const std::string package = path("en.tlp");
  ASSERT_EQ(save_language_pkg(package.c_str(), p), 1);
  rm_language_pkg(p, 0);
  const std::string context = file("tlp.context", "English: Noun, Verb\n");
  EXPECT_EQ(rules_of("1:Walking:(OR,_body:\"walk@V\")\n", package, context),
            "R0:(OR,(OR,_body:\"walk\",_body:\"walked\",_body:\"walking\",_body:\"walks\"))\n");
  EXPECT_EQ(rules_of("1:Cars:(OR,_body:\"car@N\")\n", package, context),
            "R0:(OR,(OR,_body:\"car\",_body:\"cars\"))\n");
  // A word the package does not know is the one form: the term loses its tag.
  EXPECT_EQ(rules_of("1:Zebras:(OR,_body:\"zebra@N\")\n", package, context), "R0:(OR,_body:\"zebra\")\n");
}

}  // namespace
