// Through quv, LEXORINE with NG=STD ENTITIES=YES TAGGING=YES and the
// default English rules: the entities and noun groups of small documents,
// one case a document, all of them in one step.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_names.h"

namespace {

using Terms = std::set<std::pair<std::string, std::string>>;  // (role, term in lower case)

struct TermCase {
  const char *name;
  const char *text;
  Terms terms;  // every entity (EntityCases) or every noun group (GroupCases)
};

// Names that are common words, titles, street words, web addresses with a
// closing "/", e-mail addresses glued to a word.
const std::vector<TermCase> kEntityCases = {
    {"common_word_names_alone", "Will Estes and Page Turner signed it. Mark Twain agreed.", {}},
    {"common_word_name_before_a_name", "Mark Anthony Jones signed it.",
     {{"PERSON", "mark anthony jones"}}},
    {"determiners_start_no_name",
     "Copyright The Regents of the University of California and The Open Group.", {}},
    {"plain_first_name", "John Smith signed it.", {{"PERSON", "john smith"}}},
    {"title_before_a_common_word_name", "Dr Mark Page signed it.", {{"PERSON", "dr mark page"}}},
    {"street_after_a_name", "Free Software Foundation, Inc., 51 Franklin Street, Fifth Floor.",
     {{"ORGANIZATION", "free software foundation"}, {"ADDRESS", "51 franklin street"}}},
    {"road_words", "Write to 59 Temple Place or to Abbey Road.",
     {{"ADDRESS", "59 temple place"}, {"ADDRESS", "abbey road"}}},
    {"surname_that_names_a_road_too", "Tom Lane wrote it.", {{"PERSON", "tom lane"}}},
    {"web_address_with_its_closing_slash", "See https://www.gnu.org/licenses/.",
     {{"INTERNET", "https://www.gnu.org/licenses/"}}},
    {"web_addresses_ending_in_letters", "See http://example.org/a.html, or www.example.com.",
     {{"INTERNET", "http://example.org/a.html"}, {"INTERNET", "www.example.com"}}},
    {"address_glued_to_a_name", "Thomas Werner<twerner@debian.org>",
     {{"PERSON", "thomas werner"}, {"INTERNET", "twerner@debian.org"}}},
    {"address_glued_to_a_letter", "E<schwern@pobox.com>", {{"INTERNET", "schwern@pobox.com"}}},
    {"mailto", "Write mailto:zooko@zooko.com today.", {{"INTERNET", "zooko@zooko.com"}}},
};

// Groups on the text's own words: hyphenated and slashed words whole, no
// piece of a file name, nothing over a blank line.
const std::vector<TermCase> kGroupCases = {
    {"hyphenated_word", "It runs 32-bit code.", {{"NOUN_GROUP", "32-bit code"}}},
    {"slashed_word", "It runs on Debian GNU/Linux systems.",
     {{"NOUN_GROUP", "debian gnu/linux systems"}}},
    {"file_names_over_a_line_end", "It reads makehtm.pp\n fpcsrc/utils/fpdoc.pp files.",
     {{"NOUN_GROUP", "makehtm.pp fpcsrc/utils/fpdoc.pp files"}}},
    {"blank_line", "Source code of the free software\n\nLicence terms apply.",
     {{"NOUN_GROUP", "source code"}, {"NOUN_GROUP", "free software"},
      {"NOUN_GROUP", "licence terms"}}},
};

std::string lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The rows of a CSV file as the host's EXPORT writes it: a header, fields
// in double quotes where they need them ("" for a quote).
std::vector<std::map<std::string, std::string>> readCsv(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
    } else if (c != '\r') {
      field += c;
    }
  }
  if (!field.empty() || !rows.back().empty()) rows.back().push_back(field);
  std::vector<std::map<std::string, std::string>> out;
  for (size_t r = 1; r < rows.size(); ++r) {
    if (rows[r].empty()) continue;
    std::map<std::string, std::string> row;
    for (size_t k = 0; k < rows[0].size() && k < rows[r].size(); ++k) row[rows[0][k]] = rows[r][k];
    out.push_back(std::move(row));
  }
  return out;
}

std::string quoted(const std::string &text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Every document's terms of the roles other than the parts of speech, from
// one LEXORINE step over all the cases (entity cases first); empty with
// `failure` set when the step could not run.
struct StepTerms {
  std::map<int, Terms> byDocument;
  std::string failure;
};

const StepTerms &stepTerms() {
  static const StepTerms terms = [] {
    StepTerms t;
    char dir[] = "/tmp/kxentitiesXXXXXX";
    if (!mkdtemp(dir)) {
      t.failure = "no scratch folder";
      return t;
    }
    const std::string d = dir, docs = d + "/docs.csv", key = d + "/key.csv", out = d + "/out.csv";
    {
      std::ofstream f(docs, std::ios::binary);
      f << "_document_,text\n";
      int n = 0;
      for (const auto *cases : {&kEntityCases, &kGroupCases})
        for (const TermCase &c : *cases) f << ++n << "," << quoted(c.text) << "\n";
    }
    const std::string program =
        "proc import datafile='" + docs + "' out=work.docs dbms=csv; run;\n"
        "proc lexorine data=work.docs out=work.out key=work.key ng=std entities=yes tagging=yes;"
        " var text _document_; run;\n"
        "proc export data=work.key outfile='" + key + "'; run;\n"
        "proc export data=work.out outfile='" + out + "'; run;\n";
    std::ofstream(d + "/p.quv", std::ios::binary) << program;
    const std::string command = std::string(QUV_BUILD_ROOT) + "/bin/quv " + d + "/p.quv > " + d +
                                "/log.txt 2>&1";
    if (std::system(command.c_str()) != 0) {
      std::ifstream log(d + "/log.txt");
      std::stringstream s;
      s << log.rdbuf();
      t.failure = "quv failed:\n" + s.str();
    } else {
      static const std::set<std::string> kPartsOfSpeech = {
          "Noun", "Verb", "Adj",  "Adv",  "Prop", "Pron", "Prep", "Conj",  "Det",
          "Num",  "Part", "Interj", "Aux", "Abbr", "Pref", "VerbAdj", "Punct", "Newline"};
      std::map<std::string, std::pair<std::string, std::string>> byKey;
      for (auto &r : readCsv(key))
        if (!r["Role"].empty() && !kPartsOfSpeech.count(r["Role"]))
          byKey[r["Key"]] = {r["Role"], lower(r["Term"])};
      for (auto &r : readCsv(out)) {
        auto k = byKey.find(r["_TERMNUM_"]);
        if (k != byKey.end()) t.byDocument[std::atoi(r["_DOCUMENT_"].c_str())].insert(k->second);
      }
    }
    std::filesystem::remove_all(d);
    return t;
  }();
  return terms;
}

// The terms of a document whose role is, or is not, NOUN_GROUP.
Terms termsOf(int document, bool groups) {
  Terms out;
  auto d = stepTerms().byDocument.find(document);
  if (d == stepTerms().byDocument.end()) return out;
  for (const auto &t : d->second)
    if ((t.first == "NOUN_GROUP") == groups) out.insert(t);
  return out;
}

std::string show(const Terms &terms) {
  std::string s;
  for (const auto &[role, term] : terms) s += "  " + role + " \"" + term + "\"\n";
  return s;
}

class EntityCases : public ::testing::TestWithParam<TermCase> {};
class GroupCases : public ::testing::TestWithParam<TermCase> {};

int documentOf(const std::vector<TermCase> &cases, const TermCase &c, int before) {
  for (size_t i = 0; i < cases.size(); ++i)
    if (cases[i].name == c.name) return before + static_cast<int>(i) + 1;
  return 0;
}

TEST_P(EntityCases, AreTheEntitiesAReaderSees) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a whole LEXORINE step: slow under the sanitizers";
#endif
  ASSERT_TRUE(stepTerms().failure.empty()) << stepTerms().failure;
  const TermCase &c = GetParam();
  const Terms got = termsOf(documentOf(kEntityCases, c, 0), false);
  EXPECT_EQ(got, c.terms) << c.text << "\ngot:\n" << show(got) << "wanted:\n" << show(c.terms);
}

TEST_P(GroupCases, StandOnTheTextsOwnWords) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a whole LEXORINE step: slow under the sanitizers";
#endif
  ASSERT_TRUE(stepTerms().failure.empty()) << stepTerms().failure;
  const TermCase &c = GetParam();
  const Terms got =
      termsOf(documentOf(kGroupCases, c, static_cast<int>(kEntityCases.size())), true);
  EXPECT_EQ(got, c.terms) << c.text << "\ngot:\n" << show(got) << "wanted:\n" << show(c.terms);
}

INSTANTIATE_TEST_SUITE_P(English, EntityCases, ::testing::ValuesIn(kEntityCases),
                         quv_test::named_by<&TermCase::name>);
INSTANTIATE_TEST_SUITE_P(English, GroupCases, ::testing::ValuesIn(kGroupCases),
                         quv_test::named_by<&TermCase::name>);

}  // namespace
