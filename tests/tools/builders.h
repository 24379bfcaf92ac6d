// The commands of tools/ that build a file, each over small inputs of its
// own: the suite runs every one of them against each kind of output path
// and checks the work files they leave (none). The inputs lie in one folder
// made once for the whole run, with the files some commands read that other
// commands make.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/tool_process.h"

namespace tools_test {

struct builder {
  const char *name;
  const char *program;
  // The arguments: "{IN}" stands for the inputs' folder, "{OUT}" for the
  // output path, "{TMP}" for the run's temporary folder.
  std::vector<std::string> args;
  const char *ext;  // what the output's name ends with (some commands choose by it)
};

inline const std::vector<builder> &builders() {
  static const std::vector<builder> all = {
      {"FstWords", "fsttool", {"words", "{IN}/words.txt", "{OUT}"}, ".fso"},
      {"FstConvert", "fsttool", {"convert", "--layout", "mul_hf", "{IN}/a.fso", "{OUT}"}, ".mul"},
      {"FstImage", "fsttool", {"image", "{IN}/a.dir", "{OUT}"}, ".img"},
      {"FstIncmin", "fsttool", {"incmin", "{IN}/pairs.txt", "{OUT}"}, ".fso"},
      {"FstDicnum", "fsttool", {"dicnum", "{IN}/pairs.txt", "{OUT}"}, ".fso"},
      {"FstDynDet", "fsttool", {"dyn", "det", "{IN}/a.fso", "{OUT}"}, ".fso"},
      {"FstDynUnion", "fsttool", {"dyn", "union", "{IN}/a.fso", "{IN}/a.fso", "{OUT}"}, ".fso"},
      {"FstStrdic", "fsttool", {"strdic", "{IN}/words.txt", "{OUT}"}, ".dic"},
      {"MorphBuild", "morphtool", {"build", "{IN}/recipe.txt", "{OUT}"}, ".hntagger"},
      {"MorphHtaggerWrap", "morphtool", {"htagger", "wrap", "{IN}/a.hntagger", "{OUT}"}, ".htagger"},
      {"MorphMdic", "morphtool", {"mdic", "--work", "{TMP}", "{IN}/forms.txt", "{OUT}"}, ".mdic"},
      {"MorphLid", "morphtool", {"lid", "{OUT}", "2={IN}/words.txt"}, ".lid"},
      {"MorphWdic", "morphtool", {"wdic", "build", "{IN}/wdic.txt", "{OUT}"}, ".wdic"},
      {"MorphLexicon", "morphtool", {"lexicon", "{IN}/paths.txt", "{OUT}"}, ".fso"},
      {"MorphTagaut", "morphtool", {"tagaut", "{IN}/contexts.txt", "{OUT}"}, ".fso"},
      {"SegLatin", "segtool", {"latin", "{IN}/latin.cfg", "{OUT}"}, ".tkz"},
      {"SegCmdic", "segtool", {"cmdic", "{IN}/zh.cmdic", "{OUT}", "--latin", "{IN}/a.tkz"}, ".utkzo"},
      {"SegCdic", "segtool", {"cdic", "{IN}/zh.utf8dic", "{OUT}", "--latin", "{IN}/a.tkz"}, ".utkzo"},
      {"SegBytetok", "segtool", {"bytetok", "{IN}/a.utkzo", "{OUT}"}, ".tkzo"},
      {"SegThai", "segtool", {"thai", "{IN}/th_words.txt", "{IN}/th_punct.txt", "{OUT}"}, ".utkzo"},
      {"SegUnitok", "segtool", {"unitok", "{IN}/a.tkz", "{OUT}"}, ".tkzo"},
      {"SegVietnamese", "segtool", {"vietnamese", "{IN}/vi_words.txt", "{OUT}"}, ".utkzo"},
      {"SegJmdic", "segtool", {"jmdic", "{IN}/jp.jmdic", "{OUT}", "--latin", "{IN}/a.tkz"}, ".jmd"},
      {"OxleCompile", "oxletool", {"compile", "{IN}/rules.txt", "{OUT}"}, ".ox"},
      {"ThsIndex", "thstool", {"index", ":", "{IN}/index.txt", "{OUT}"}, ".idx"},
      {"ThsThesaurus", "thstool", {"thesaurus", "{IN}/thesaurus.txt", "{OUT}"}, ".ths"},
      {"ThsLightConcepts", "thstool", {"lc", "{IN}/lc.conf", "charset:[A-Za-z0-9]", "{OUT}"}, ".lc"},
      {"ThsNormalizer", "thstool", {"normalizer", "{IN}/norm.pairs", "charset:[A-Za-z0-9]", "{OUT}"}, ".norm"},
      {"ThsSsemdb", "thstool", {"ssemdb", "{IN}/db.txt", "{OUT}"}, ".ssem"},
      {"ThsRules", "thstool", {"rules", "{IN}/facts.rules", "{OUT}"}, ".fso"},
      {"ThsLei", "thstool", {"lei", "{IN}/lei.conf", "{OUT}"}, ".lei"},
      {"SpellBuild", "spelltool", {"build", "{IN}/words.txt", "{IN}/edits.phase", "{OUT}"}, ".speller"},
      {"SpellCspeller", "spelltool", {"cspeller", "{IN}/words.txt", "{OUT}"}, ".cspeller"},
      {"SpellThread", "spelltool", {"thread", "{IN}/a.speller", "{IN}/a.cspeller", "{OUT}"}, ".tspeller"},
      {"SpellLetters", "spelltool", {"letters", "{OUT}"}, ".tkz"},
      {"SpellRankedClassifier", "spelltool", {"ranked", "--classifier", "{IN}/counts.txt", "{OUT}"}, ".cl"},
      {"SpellImage", "spelltool", {"image", "thread_speller", "{IN}/a.tspeller", "{OUT}"}, ".ss"},
      {"TxBuild", "txtool", {"build", "{IN}/tx.conf", "{OUT}"}, ".tx"},
      {"TxConcepts", "txtool", {"concepts", "{IN}/tx.conf", "{OUT}"}, ".concepts"},
  };
  return all;
}

inline void PrintTo(const builder &b, std::ostream *os) { *os << b.name; }

// The arguments with the placeholders replaced.
inline std::vector<std::string> arguments(const builder &b, const std::string &in, const std::string &out,
                                          const std::string &tmp) {
  std::vector<std::string> args;
  for (std::string a : b.args) {
    for (const auto &[key, value] : {std::pair<std::string, std::string>{"{IN}", in}, {"{OUT}", out}, {"{TMP}", tmp}})
      for (size_t at; (at = a.find(key)) != std::string::npos;) a.replace(at, key.size(), value);
    args.push_back(a);
  }
  return args;
}

// The inputs' folder, made once: the texts, then the files that commands
// read and others make (made by those commands). Empty after a failure,
// which the test reports.
inline const std::string &inputs() {
  static const std::string dir = [] {
    const std::filesystem::path d =
        std::filesystem::temp_directory_path() / ("quv_tools_in_" + std::to_string(getpid()));
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d / "tmp");
    open_to_all(d);
    open_to_all(d / "tmp");
    auto put = [&](const char *name, const std::string &text) {
      std::ofstream(d / name, std::ios::binary) << text;
    };
    put("words.txt", "cat\ndog\nhouse\n");
    put("pairs.txt", "cat,1\ndog,2\n");
    put("latin.cfg", "ALPHABETIC=[a-zA-Z]\nSEPERATOR=[-.,;:!?'\"()]\nDIGIT=[0-9]\nLANGUAGE=english\n");
    put("tokens.txt", "[a-z]+,1\n[A-Z][a-z]*,2\n");
    put("dic.txt", "walks,1:VBZ,1:NNS\nthe,0:DT\n");
    put("recipe.txt", "tokenizer_rules=tokens.txt\ndic=dic.txt\n");
    put("forms.txt", "walks,walk:V\nthe,the:DT\n");
    put("wdic.txt", "walks\t1\tV3s\t5\nthe\t0\tDET\n");
    put("paths.txt", "WORD CAN V 3s\nWORD CAN N sg\n");
    put("contexts.txt", "5 DET ? ? ## Npl\n");
    put("zh.cmdic", "\xe4\xb8\x80\t217830\tm\n\xe4\xb8\x80\xe4\xb8\x80\t1670\tm\n");
    put("zh.utf8dic", "AT&T,nz\nB\xe8\xb6\x85,n\n");
    put("th_words.txt", "\xe0\xb8\x81\xe0\xb8\x81\n\xe0\xb8\x81\xe0\xb8\x81\xe0\xb8\xab\xe0\xb8\xb9\n");
    put("th_punct.txt", " \n!\n\"\n");
    put("vi_words.txt", "A,SYL\nA Ph\xc3\xba H\xc3\xa3n,NP\n");
    put("jp.jmdic", "T\xe3\x82\xb7\xe3\x83\xa3\xe3\x83\x84\t2465\t0:\xe5\x90\x8d\xe8\xa9\x9e-\xe4\xb8\x80\xe8\x88\xac\n");
    put("rules.txt", "tokenizer charset [A-Za-z]\nlist city: Paris | London\noutput city\n");
    put("index.txt", "a:10\nb:12\na:15\n");
    put("thesaurus.txt", "car\tauto,automobile\n");
    put("lc.conf", "CLASSIFIER:CITY:New York\n");
    put("norm.pairs", "New York\tnew_york\nNYC\tnew_york\n");
    put("db.txt", "CONCEPT:PER\nRELTYPE:HIRES:PER:PER\n");
    put("facts.rules", "HIRES: John=PER-0 hired Mary=PER-1\n");
    put("lei.conf", "TOKENIZER = charset:[A-Za-z<&>]\nSSEMDB=db\nFSRULES=facts.fso\n");
    put("edits.phase", "1.0\t0\tdo_identity\n1.0\t0\tdo_replacement\n1.0\t0\treplace_cost\n1.5\t0\tthreshold\n");
    put("counts.txt", "cat,3\ndog,5\n");
    // An entry under a condition: the build compiles the conditions' rules
    // through the category compiler, which has work files of its own.
    put("cities.txt", "new/york,__KXIF:{(OR,\"york\")}:CITY\n");
    put("tx.conf", "NBP=2\nP_1=CL\nNAME=places/city\nTT=" + (d / "cities.txt").string() + "\n");
    const std::vector<std::vector<std::string>> made = {
        {"fsttool", "words", "words.txt", "a.fso"},
        {"fsttool", "convert", "--layout", "at_dir_13", "a.fso", "a.dir"},
        {"morphtool", "build", "recipe.txt", "a.hntagger"},
        {"segtool", "latin", "latin.cfg", "a.tkz"},
        {"segtool", "cdic", "zh.utf8dic", "a.utkzo", "--latin", "a.tkz"},
        {"thstool", "ssemdb", "db.txt", "db"},
        {"thstool", "rules", "facts.rules", "facts.fso"},
        {"spelltool", "build", "words.txt", "edits.phase", "a.speller"},
        {"spelltool", "cspeller", "words.txt", "a.cspeller"},
        {"spelltool", "thread", "a.speller", "a.cspeller", "a.tspeller"},
    };
    for (const auto &m : made) {
      const tool_result r = run_tool(m[0], std::vector<std::string>(m.begin() + 1, m.end()),
                                     (d / "tmp").string(), (d / "tmp.err").string(), d.string());
      if (r.status != 0) {
        ADD_FAILURE() << "making the inputs: " << m[0] << " " << m[1] << ": " << r.err;
        return std::string();
      }
    }
    return d.string();
  }();
  // The folder goes when the run ends.
  static const struct remover {
    std::string path;
    ~remover() {
      if (!path.empty()) std::filesystem::remove_all(path);
    }
  } gone{dir};
  return dir;
}

}  // namespace tools_test
