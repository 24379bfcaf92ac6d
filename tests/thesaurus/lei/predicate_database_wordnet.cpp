// The predicate database on real data beside nltk's WordNet reader: every
// noun and verb synset of wordnet-base is a concept and, when it has
// hypernyms, a predicate whose arguments are its hypernyms and then its
// instance hypernyms, its priority the lexicographer file number. Saved at
// the three versions' dates and loaded, the database must answer each
// synset as nltk does (priorities 0 in version 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "morphology/real_text.h"
#include "thesaurus/file_helpers.h"
#include "thesaurus/lei/ssem_db.h"

namespace fs = std::filesystem;

namespace {

const char *kLexnames[] = {
    "adj.all", "adj.pert", "adv.all", "noun.Tops", "noun.act", "noun.animal", "noun.artifact",
    "noun.attribute", "noun.body", "noun.cognition", "noun.communication", "noun.event",
    "noun.feeling", "noun.food", "noun.group", "noun.location", "noun.motive", "noun.object",
    "noun.person", "noun.phenomenon", "noun.plant", "noun.possession", "noun.process",
    "noun.quantity", "noun.relation", "noun.shape", "noun.state", "noun.substance", "noun.time",
    "verb.body", "verb.change", "verb.cognition", "verb.communication", "verb.competition",
    "verb.consumption", "verb.contact", "verb.creation", "verb.emotion", "verb.motion",
    "verb.perception", "verb.possession", "verb.social", "verb.stative", "verb.weather",
    "adj.ppl"};

struct Synset {
  std::string name;  // pos letter and offset
  int lexnum;
  std::vector<std::string> hypernyms, instances;
};

// Our own reading of a data file: offset, lexicographer file, words, then
// the pointers, of which "@" and "@i" are kept in order.
std::vector<Synset> read_data(const std::string &path, char pos) {
  std::vector<Synset> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == ' ') continue;
    std::istringstream f(line);
    Synset s;
    std::string offset, type, hex;
    f >> offset >> s.lexnum >> type >> hex;
    s.name = pos + std::to_string(std::stoul(offset));
    unsigned words = std::stoul(hex, nullptr, 16);
    for (unsigned k = 0; k < 2 * words; ++k) f >> hex;
    unsigned pointers = 0;
    f >> pointers;
    for (unsigned k = 0; k < pointers; ++k) {
      std::string symbol, target, tpos, st;
      f >> symbol >> target >> tpos >> st;
      std::string name = (tpos == "n" ? "n" : "v") + std::to_string(std::stoul(target));
      if (symbol == "@") s.hypernyms.push_back(name);
      if (symbol == "@i") s.instances.push_back(name);
    }
    out.push_back(s);
  }
  return out;
}

std::string concept_name(const ssem_db *db, uint32_t id) {
  d_string *s = init_d_string(16);
  std::string out = get_concept_name_ssem_db(s, id, db) ? s->buffer : "<none>";
  free_d_string(s);
  return out;
}

TEST(PredicateDatabaseRealData, WordNetSynsetsAnswerAsNltkReadsThem) {
  const fs::path wn = "/usr/share/wordnet";
  if (!fs::exists(wn / "data.noun") ||
      system("/usr/bin/python3 -c 'import nltk' 2>/dev/null") != 0)
    GTEST_SKIP() << "needs wordnet-base and python3-nltk";
  std::vector<Synset> all = read_data(wn / "data.noun", 'n');
  std::vector<Synset> verbs = read_data(wn / "data.verb", 'v');
  all.insert(all.end(), verbs.begin(), verbs.end());
  thesaurus_test::ScratchDir scratch;
  std::string text;
  for (const Synset &s : all) text += "CONCEPT:" + s.name + "\n";
  for (const Synset &s : all) {
    if (s.hypernyms.empty() && s.instances.empty()) continue;
    text += "RELPRIORITY:" + std::to_string(s.lexnum) + "\nRELTYPE:" + s.name;
    for (const auto &h : s.hypernyms) text += ":" + h;
    for (const auto &h : s.instances) text += ":" + h;
    text += "\n";
  }
  const std::string text_path = scratch.path() + "/wordnet.txt";
  thesaurus_test::write_file(text_path, text);

  // nltk opens the folder only with a lexnames file, which wordnet-base
  // lacks: the data files are linked beside one.
  const fs::path folder = scratch.dir / "wn";
  fs::create_directory(folder);
  for (const auto &e : fs::directory_iterator(wn)) fs::create_symlink(e.path(), folder / e.path().filename());
  std::string lexnames;
  for (size_t i = 0; i < std::size(kLexnames); ++i) {
    std::string n = kLexnames[i];
    int pos = n.rfind("noun", 0) == 0 ? 1 : n.rfind("verb", 0) == 0 ? 2 : n.rfind("adj", 0) == 0 ? 3 : 4;
    lexnames += (i < 10 ? "0" : "") + std::to_string(i) + "\t" + n + "\t" + std::to_string(pos) + "\n";
  }
  thesaurus_test::write_file((folder / "lexnames").string(), lexnames);
  const std::string script = std::string(QUV_SOURCE_DIR) + "/tests/thesaurus/lei/wordnet_synsets.py";
  std::istringstream theirs(real_text::run("/usr/bin/python3 '" + script + "' '" + folder.string() + "' 2>/dev/null"));
  std::vector<std::string> rows;
  for (std::string row; std::getline(theirs, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), all.size());

  ssem_db *built = build_ssem_db(text_path.c_str());
  ASSERT_NE(built, nullptr);
  const std::string db_path = scratch.path() + "/wordnet.ssem";
  for (int32_t date : {20050613, 20060101, 0}) {
    set_kx_write_time_stamp(date);
    save_ssem_db(db_path.c_str(), built);
    set_kx_write_time_stamp(0);
    ssem_db *db = load_ssem_db(db_path.c_str());
    ASSERT_NE(db, nullptr) << date;
    for (const std::string &row : rows) {
      std::istringstream r(row);
      std::string pos, offset, word;
      int lexnum = 0;
      r >> pos >> offset >> lexnum;
      // nltk sorts each relation's synsets: each group is compared as a set.
      std::vector<std::string> args;
      size_t hypernyms = 0;
      while (r >> word)
        if (word == "|")
          hypernyms = args.size();
        else
          args.push_back(pos + word);
      const std::string name = pos + offset;
      ASSERT_NE(get_concept_ssem_db(name.c_str(), db), SSEM_NONE) << name;
      uint32_t id = get_predicate_id_ssem_db(name.c_str(), db);
      if (args.empty()) {
        EXPECT_EQ(id, SSEM_NONE) << name;
        continue;
      }
      ASSERT_NE(id, SSEM_NONE) << name;
      ASSERT_EQ(get_predicate_nb_args_ssem_db(id, db), args.size()) << name;
      std::vector<std::string> ours;
      for (uint32_t k = 0; k < args.size(); ++k)
        ours.push_back(concept_name(db, get_predicate_concept_id_ssem_db(id, k, db)));
      for (auto *v : {&ours, &args}) {
        std::sort(v->begin(), v->begin() + static_cast<long>(hypernyms));
        std::sort(v->begin() + static_cast<long>(hypernyms), v->end());
      }
      ASSERT_EQ(ours, args) << name;
      ASSERT_EQ(get_predicate_priority_ssem_db(db, id), date == 20050613 ? 0u : static_cast<uint32_t>(lexnum))
          << name << " " << date;
      ASSERT_EQ(get_predicate_active_status_ssem_db(db, id), 1u) << name;
    }
    rm_ssem_db(db, 0);
  }
  rm_ssem_db(built, 0);
}

}  // namespace
