// The English package's equivalents on real text: for the fortunes' nouns
// and verbs that apertium-eng-spa's analyser knows (lexical verbs, <vblex>),
// our equivalents under a Noun and Verb context against the forms its
// generator gives their lemmas under every noun and verb tag the analyser
// used. The share that agrees as sets is reported; the floor below guards
// it. (The aim is 95 %; with the English dictionary of the build the share
// is 81 %. Nearly all the rest are forms the dictionary has from the word
// list, WordNet and the tagger's lexicon that the analyser does not know
// at all: verb readings of nouns (accented, clammed) and learned plurals
// (abaci, addenda); docs/language-packages.md has the table.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "support/scratch_dir.h"
#include "thesaurus/tlp/language_pkg.h"
#include "thesaurus/tlp/language_pkg_context.h"
#include "tlp_fixture.h"

namespace {

const char *kApertium = "/usr/share/apertium/apertium-eng-spa/";

// Writes "word TAB form,form" per noun or verb of the fortunes.
const char *kReference = R"(
import os, re, subprocess, sys
AP = sys.argv[1]
folder = '/usr/share/games/fortunes'
words = set()
for name in sorted(os.listdir(folder)):
    path = os.path.join(folder, name)
    if '.' in name or os.path.islink(path) or not os.path.isfile(path) or name in ('chinese', 'tang300', 'song100'):
        continue
    words.update(re.findall(r'[a-z]+', open(path, encoding='latin-1').read().lower()))
out = subprocess.run(['lt-proc', AP + 'eng-spa.automorf.bin'], input='\n'.join(sorted(words)) + '\n',
                     capture_output=True, text=True).stdout
lemmas, seen = {}, set()
for u in re.findall(r'\^([^$]*)\$', out):
    parts = u.split('/')
    for r in parts[1:]:
        m = re.match(r'([^<*#+]+)(<[^+]*)$', r)
        if not m:
            continue
        lemma, tags = m.groups()
        kind = 'n' if tags.startswith('<n>') else 'v' if tags.startswith('<vblex>') else None
        if kind:
            lemmas.setdefault(parts[0], set()).add((lemma.lower(), kind))
            seen.add(tags)
tags = {'n': sorted(t for t in seen if t.startswith('<n>')), 'v': sorted(t for t in seen if t.startswith('<vblex>'))}
queries = sorted({q for s in lemmas.values() for q in s})
lines = ['^%s%s$' % (l, t) for l, k in queries for t in tags[k]]
gen = subprocess.run(['lt-proc', '-g', AP + 'spa-eng_US.autogen.bin'], input='\n'.join(lines) + '\n',
                     capture_output=True, text=True).stdout.split('\n')
forms, i = {}, 0
for l, k in queries:
    for t in tags[k]:
        f = gen[i].strip()
        i += 1
        if f and f[0] not in '#@' and ' ' not in f:
            forms.setdefault((l, k), set()).add(f.lower())
with open(sys.argv[2], 'w') as o:
    for w in sorted(lemmas):
        s = set().union(*(forms.get(q, set()) for q in lemmas[w]))
        if s:
            o.write('%s\t%s\n' % (w, ','.join(sorted(s))))
)";

// The shipped English package under a Noun and Verb context, with an
// engine and an output string; released on every path.
struct NounVerbPackage {
  language_pkg *p = nullptr;
  language_pkg_context *c = nullptr;
  language_pkg_mem_engine *e = nullptr;
  d_string *out = nullptr;

  explicit NounVerbPackage(const std::filesystem::path &package, const std::filesystem::path &dir) {
    tlp_test::write_text(dir / "tlp.context", "English: Noun, Verb\n");
    p = load_language_pkg(package.c_str());
    if (p == nullptr) return;
    c = load_txt_language_pkg_context((dir / "tlp.context").c_str());
    e = init_language_pkg_mem_engine(p);
    out = init_d_string(256);
  }
  ~NounVerbPackage() {
    if (p == nullptr) return;
    free_d_string(out);
    rm_language_pkg_mem_engine(e, p);
    rm_language_pkg_context(c, 0);
    rm_language_pkg(p, 0);
  }
  // The word's equivalents, as the package lists them.
  std::vector<std::string> forms(const char *word) {
    clear_d_string(out);
    const int32_t n = generate_morpho_equivalent_language_pkg(out, word, c, p, e);
    return tlp_test::pieces(out->buffer, n > 0 ? out->length : 0);
  }
};

TEST(EnglishPackageRealData, FortunesNounsAndVerbsGetTheGeneratorsForms) {
  const std::filesystem::path package = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.tlp";
  if (!std::filesystem::exists(package) || !std::filesystem::exists(std::string(kApertium) + "eng-spa.automorf.bin") ||
      !std::filesystem::exists("/usr/bin/lt-proc") || !std::filesystem::exists("/usr/share/games/fortunes"))
    GTEST_SKIP() << "en.utf8.tlp, lttoolbox, apertium-eng-spa and fortunes are needed";
  const auto dir = quv_test::scratch_dir("tlp_real_");
  tlp_test::write_text(dir / "reference.py", kReference);
  const std::string command = "/usr/bin/python3 " + (dir / "reference.py").string() + " " + kApertium + " " +
                              (dir / "expected.txt").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  NounVerbPackage pkg(package, dir);
  ASSERT_NE(pkg.p, nullptr);
  std::ifstream in(dir / "expected.txt");
  // Besides agreeing: words given more forms than the generator's, fewer.
  size_t words = 0, agreeing = 0, more = 0, fewer = 0;
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    const std::string word = line.substr(0, tab);
    std::set<std::string> expected, ours;
    std::istringstream items(line.substr(tab + 1));
    for (std::string f; std::getline(items, f, ',');) expected.insert(f);
    for (const std::string &f : pkg.forms(word.c_str())) ours.insert(f);
    ++words;
    if (ours == expected)
      ++agreeing;
    else if (std::includes(ours.begin(), ours.end(), expected.begin(), expected.end()))
      ++more;
    else if (std::includes(expected.begin(), expected.end(), ours.begin(), ours.end()))
      ++fewer;
  }
  std::filesystem::remove_all(dir);
  ASSERT_GT(words, 10000u);
  const double share = static_cast<double>(agreeing) / static_cast<double>(words);
  RecordProperty("agreeing_share", std::to_string(share));
  std::printf("equivalents agreeing with the generator: %zu of %zu (%.1f %%); more forms %zu, fewer %zu, other %zu\n",
              agreeing, words, 100 * share, more, fewer, words - agreeing - more - fewer);
  EXPECT_GE(share, 0.80);
}

// Plurals and verb forms the word list lacks, or that WordNet also lists as
// words of their own, still belong to their lemma: a noun's equivalents
// hold its plural, a verb's its inflections.
struct LemmaForms {
  const char *name;
  const char *word;
  std::set<std::string> forms;
};

class EnglishPackageForms : public ::testing::TestWithParam<LemmaForms> {};

TEST_P(EnglishPackageForms, AreTheLemmasNounAndVerbForms) {
  const std::filesystem::path package = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.tlp";
  if (!std::filesystem::exists(package)) GTEST_SKIP() << "en.utf8.tlp is not built";
  const auto dir = quv_test::scratch_dir("tlp_forms_");
  {
    NounVerbPackage pkg(package, dir);
    ASSERT_NE(pkg.p, nullptr);
    const auto got = pkg.forms(GetParam().word);
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), GetParam().forms);
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Lemmas, EnglishPackageForms,
    ::testing::Values(
        // WordNet lists these plurals as nouns of their own.
        LemmaForms{"plural_listed_as_a_noun", "acres", {"acre", "acres"}},
        LemmaForms{"plural_listed_as_a_noun_singular", "affair", {"affair", "affairs"}},
        LemmaForms{"plural_ies_listed_as_a_noun", "allies", {"allied", "allies", "ally", "allying"}},
        // The word list has the singular only.
        LemmaForms{"plural_not_in_the_word_list", "caviar", {"caviar", "caviars"}},
        LemmaForms{"plural_of_a_mass_noun", "absinthe", {"absinthe", "absinthes"}},
        // The word list has the verb's present participle only.
        LemmaForms{"verb_forms_not_in_the_word_list", "reposition",
                   {"reposition", "repositioned", "repositioning", "repositions"}},
        // The analyser also reads "acquited" and "clutterred"; the known
        // spellings keep them out.
        LemmaForms{"misspelt_past_kept_out", "acquit", {"acquit", "acquits", "acquitted", "acquitting"}},
        LemmaForms{"misspelt_doubling_kept_out", "clutter", {"clutter", "cluttered", "cluttering", "clutters"}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
