// The training documents scored again: for every language of the engine
// (and one of the simple parser), with and without TAGGING=, STEMMING=,
// NG= and ENTITIES=, the code ZXUTIL writes gives each document the
// direction of its SCORE DOCS scores, and QDSCORE gives each document the
// rows of LEXORINE's OUT, each term counted under its KEY parent as the
// look-up counts it. Terms carrying a role, an entity's or a noun group's
// included, must be found under the role LEXORINE keyed them by.
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "scoring_host.h"

namespace {

struct Language {
  const char *name;
  const char *docs[6];
};

const Language kLanguages[] = {
    {"english",
     {"The train was late again, and the station in London was cold.",
      "A quiet train with clean seats and a friendly guard named John Smith.",
      "Late trains every morning this week. The app never shows the delays.",
      "The station kiosk was closed, so there was no coffee before the train.",
      "Clean seats, but the train from France was twenty minutes late on 3 May 2021.",
      "The guard helped us to find seats when the red train was full."}},
    {"french",
     {"Le train était encore en retard, et la gare était froide.",
      "Un train calme avec des sièges propres et un contrôleur aimable.",
      "Des trains en retard chaque matin cette semaine. L'application ne montre jamais les retards.",
      "Le kiosque de la gare était fermé, donc il n'y avait pas de café avant le train.",
      "Des sièges propres, mais le train avait vingt minutes de retard.",
      "Le contrôleur nous a aidés à trouver des sièges quand le train était plein."}},
    {"german",
     {"Der Zug war wieder verspätet, und der Bahnhof war kalt.",
      "Ein ruhiger Zug mit sauberen Sitzen und einem freundlichen Schaffner.",
      "Verspätete Züge jeden Morgen in dieser Woche. Die App zeigt nie die Verspätungen.",
      "Der Kiosk im Bahnhof war geschlossen, also gab es keinen Kaffee vor dem Zug.",
      "Saubere Sitze, aber der Zug hatte zwanzig Minuten Verspätung.",
      "Der Schaffner half uns, Sitzplätze zu finden, als der Zug voll war."}},
    // Words whose stem depends on their reading in context ("stelle": the
    // noun Stelle or the verb stellen; "Stell'" at a sentence's start):
    // KEY gives a term the stem of its first occurrence.
    {"german",
     {"Ich stelle die Weichen um, und die Stelle ist frei.",
      "Die Stelle ist frei, und ich stelle mich vor.",
      "Stell dir vor, die Stellen sind besetzt.",
      "Wir stellen die Fragen, und du stellst dich vor.",
      "Die Fragen stellen sich an jeder Stelle neu.",
      "Er stellte die Uhr, sie stellt den Tisch, wir stellten fest."}},
    // No tagger file: the simple parser's words.
    {"spanish",
     {"El tren llegó tarde otra vez, y la estación estaba fría.",
      "Un tren tranquilo con asientos limpios y un revisor amable.",
      "Trenes tarde cada mañana esta semana. La aplicación nunca muestra los retrasos.",
      "El quiosco de la estación estaba cerrado, así que no había café antes del tren.",
      "Asientos limpios, pero el tren llegó veinte minutos tarde.",
      "El revisor nos ayudó a encontrar asientos cuando el tren estaba lleno."}},
    {"chinese",
     {"火车又晚点了，车站很冷。", "一列安静的火车，座位干净，列车员很友好。",
      "这个星期每天早上火车都晚点。应用程序从来不显示延误。", "车站的小卖部关门了，所以火车出发前没有咖啡。",
      "座位很干净，但是火车晚点了二十分钟。", "火车满了的时候，列车员帮我们找到了座位。"}},
    // Not "chinese…": one list of groups and entities, as for English.
    {"traditional-chinese",
     {"火車又晚點了，車站很冷。", "一列安靜的火車，座位乾淨，列車員很友好。",
      "這個星期每天早上火車都晚點。應用程序從來不顯示延誤。", "車站的小賣部關門了，所以火車出發前沒有咖啡。",
      "座位很乾淨，但是火車晚點了二十分鐘。", "火車滿了的時候，列車員幫我們找到了座位。"}},
    {"japanese",
     {"電車はまた遅れて、駅は寒かった。", "静かな電車で、座席はきれいで、車掌は親切だった。",
      "今週は毎朝電車が遅れた。アプリは遅延を表示しない。", "駅の売店は閉まっていたので、電車の前にコーヒーがなかった。",
      "座席はきれいだったが、電車は二十分遅れた。", "電車が満員のとき、車掌が座席を探すのを手伝ってくれた。"}},
};

struct Case {
  const Language *language;
  std::string options;     // LEXORINE's
  std::string statements;  // after VAR
  bool cp1252 = false;     // the session (and the documents) in cp_1252
  bool notUtf8 = false;    // Latin-1 documents in a UTF-8 session
};

// The options whose keys differ: roles for every term, stems as parents,
// noun groups and entities with roles of their own, and all of them.
const char *const kOptions[] = {"",
                                "tagging=yes",
                                "stemming=yes",
                                "stemming=yes tagging=yes",
                                "ng=std",
                                "ng=std tagging=yes",
                                "entities=yes",
                                "entities=yes tagging=yes",
                                "ng=std entities=yes stemming=yes",
                                "ng=std entities=yes stemming=yes tagging=yes"};

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const Language &l : kLanguages)
    for (const char *o : kOptions) all.push_back(Case{&l, o, ""});
  // A part-of-speech selection without TAGGING: words are tagged, and only
  // entities and groups keep their roles in the keys.
  for (const Language &l : kLanguages) {
    const std::string name = l.name;
    if (name != "english" && name != "german" && name != "japanese") continue;
    all.push_back(Case{&l, "", "select 'Noun' 'Verb' / group='pos' keep;"});
    all.push_back(Case{&l, "ng=std entities=yes", "select 'Noun' 'Verb' / group='pos' keep;"});
    all.push_back(Case{&l, "stemming=yes", "select 'Adj' / group='pos' drop;"});
  }
  // An attribute selection over noun groups: a group of letters and blanks
  // is Alpha to both, from the rules (English) or the Unicode tagger.
  for (const Language &l : kLanguages) {
    const std::string name = l.name;
    if (name != "english" && name != "chinese" && name != "japanese") continue;
    all.push_back(Case{&l, "ng=std entities=yes", "select 'Alpha' / group='attributes' keep;"});
  }
  // Terms converted back to the session's encoding before they are keyed.
  all.push_back(Case{&kLanguages[1], "", "", true});
  all.push_back(Case{&kLanguages[1], "stemming=yes tagging=yes", "", true});
  all.push_back(Case{&kLanguages[1], "ng=std entities=yes tagging=yes", "", true});
  // Bytes that are not UTF-8 in a UTF-8 session read as U+FFFD for both.
  all.push_back(Case{&kLanguages[1], "", "", false, true});
  all.push_back(Case{&kLanguages[1], "stemming=yes tagging=yes", "", false, true});
  all.push_back(Case{&kLanguages[2], "ng=std entities=yes", "", false, true});
  return all;
}

// The Latin-1 bytes of a UTF-8 text of Latin-1 characters (cp_1252 agrees
// with Latin-1 on every letter the French documents hold).
std::string latin1(const std::string &utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      out += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

using Rows = std::map<std::pair<double, double>, double>;  // (document, term) -> count

class TrainingDocuments : public ScoringHost, public ::testing::WithParamInterface<Case> {
 protected:
  static constexpr int kFactors = 3;

  // (document, term) counts of a data set's rows; with `parents`, each term
  // counted under its parent's number.
  Rows rows(const std::string &ds, const std::map<double, double> *parents = nullptr) {
    const std::vector<double> t = numbers(ds, "_TERMNUM_"), d = numbers(ds, "_DOCUMENT_"), c = numbers(ds, "_COUNT_");
    Rows r;
    for (size_t i = 0; i < t.size() && i < d.size() && i < c.size(); ++i) {
      double term = t[i];
      if (parents) {
        auto p = parents->find(term);
        if (p != parents->end()) term = p->second;
      }
      r[{d[i], term}] += c[i];
    }
    return r;
  }
  std::map<double, double> keyParents() {
    const std::vector<double> key = numbers("work.key", "Key"), parent = numbers("work.key", "Parent");
    std::map<double, double> m;
    for (size_t i = 0; i < key.size() && i < parent.size(); ++i)
      if (!quv_is_missing(parent[i])) m[key[i]] = parent[i];
    return m;
  }
};

TEST_P(TrainingDocuments, ScoreAsZxutilScoredThemAndGiveLexorinesRows) {
  const Case &c = GetParam();
  if (c.cp1252) session_->set_encoding("cp_1252");
  std::vector<std::vector<std::string>> docs;
  for (int i = 0; i < 6; ++i) {
    const std::string text = c.cp1252 || c.notUtf8 ? latin1(c.language->docs[i]) : c.language->docs[i];
    docs.push_back({std::to_string(i + 1), text});
  }
  ASSERT_EQ(quvhost::make_dataset(*session_, "work.docs", "id num, text char(200)", docs), 0);
  const std::string code = path("code.txt");
  ASSERT_EQ(run(std::string("proc lexorine data=work.docs out=work.out key=work.key config=work.cfg language='") +
                c.language->name + "' encoding='" + (c.cp1252 ? "cp_1252" : "UTF-8") + "' " + c.options +
                "; var text id; " + c.statements + " run;"),
            0);
  ASSERT_EQ(run("proc zxutil key=work.key data=work.out config=work.cfg; control init release;"
                " weight termwgt=entropy cellwgt=log; factor type=zsvd k=" + std::to_string(kFactors) +
                "; score docs; output doc=work.dout key=work.terms; code file='" + code + "'; run;"),
            0);
  ASSERT_EQ(run("data work.scored; set work.docs;\n" + file("code.txt") + "run;"), 0);
  std::vector<std::vector<double>> scored, projected;
  for (int j = 1; j <= kFactors; ++j) {
    scored.push_back(numbers("work.scored", "_factor" + std::to_string(j)));
    projected.push_back(numbers("work.dout", "_SVD_" + std::to_string(j)));
    ASSERT_EQ(scored.back().size(), 6u);
    ASSERT_EQ(projected.back().size(), 6u);
  }
  for (size_t d = 0; d < 6; ++d) {
    double dot = 0, ss = 0, pp = 0;
    for (int j = 0; j < kFactors; ++j) {
      dot += scored[j][d] * projected[j][d];
      ss += scored[j][d] * scored[j][d];
      pp += projected[j][d] * projected[j][d];
    }
    ASSERT_GT(pp, 0.0) << "document " << d + 1;
    EXPECT_GE(ss > 0 ? dot / std::sqrt(ss * pp) : 0.0, 0.9999) << "document " << d + 1;
  }

  ASSERT_EQ(run("data _null_; set work.docs; rc = qdscore(text, 'work.cfg', 'work.key', 'work.qout'); run;"), 0);
  const std::map<double, double> parents = keyParents();
  const Rows lexorine = rows("work.out", &parents), scoredRows = rows("work.qout");
  ASSERT_FALSE(lexorine.empty());
  EXPECT_EQ(scoredRows, lexorine);
}

std::string caseName(const ::testing::TestParamInfo<Case> &info) {
  std::string name = std::string(info.param.language->name) + "_" +
                     (info.param.options.empty() ? "plain" : info.param.options) +
                     (info.param.statements.empty() ? "" : "_" + info.param.statements) +
                     (info.param.cp1252 ? "_cp1252" : "") + (info.param.notUtf8 ? "_latin1_bytes" : "");
  std::string out;
  for (char ch : name) {
    if (std::isalnum(static_cast<unsigned char>(ch))) out += ch;
    else if (!out.empty() && out.back() != '_') out += '_';
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Languages, TrainingDocuments, ::testing::ValuesIn(cases()), caseName);

}  // namespace
