// Ingest documents on their way to the index beside Xapian's TermGenerator,
// over the same texts: Debian's fortunes (/usr/share/games/fortunes, every
// collection file), one document per fortune.
//   - ours: per document the plain-text parser (simple XML, then the XML
//     reader), the info text, the type text of a one-field type, its tokens
//     (runs of ASCII letters and digits) and each token's term id in a term
//     alphabet, lower-cased;
//   - Xapian: TermGenerator::index_text of the text into a fresh document
//     (no stemmer), which lower-cases, cuts words and records positions.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <xapian.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "kix/coll_context.h"
#include "kix/ig_doc.h"
#include "kix/kix_alph.h"
#include "kix/kix_engine.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

struct corpus {
  std::vector<std::string> texts;
  size_t bytes = 0;
};

const corpus &fortunes() {
  static const corpus c = [] {
    corpus out;
    const std::string dir = "/usr/share/games/fortunes";
    std::vector<std::string> files;
    if (DIR *d = opendir(dir.c_str())) {
      while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name[0] == '.' || name.find('.') != std::string::npos) continue;
        files.push_back(dir + "/" + name);
      }
      closedir(d);
    }
    std::sort(files.begin(), files.end());
    for (const std::string &f : files) {
      std::ifstream in(f, std::ios::binary);
      std::string line, text;
      while (std::getline(in, line)) {
        if (line == "%") {
          if (!text.empty()) out.texts.push_back(text);
          text.clear();
        } else {
          text += line + "\n";
        }
      }
      if (!text.empty()) out.texts.push_back(text);
    }
    for (const std::string &t : out.texts) out.bytes += t.size();
    return out;
  }();
  return c;
}

coll_context *one_field_configuration() {
  d_string *path = init_d_string(100);
  FILE *f = nullptr;
  coll_context *cc = nullptr;
  if (kx_tempfile(path, &f, nullptr) == 0) {
    fputs("std:body:body\n", f);
    fclose(f);
    cc = load_config_coll_context(path->buffer);
    remove(path->buffer);
  }
  free_d_string(path);
  return cc;
}

void BM_IngestToTermIds(benchmark::State &state) {
  const corpus &c = fortunes();
  if (c.texts.empty()) state.SkipWithError("no fortunes");
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  add_count_tokenizer_o(tk);
  coll_context *cc = one_field_configuration();
  ig_doc *doc = init_ig_doc(tk);
  doc->config = cc;
  doc->nb_types = 1;
  kix_engine *engine = init_kix_engine();
  std::string term;
  size_t tokens = 0;
  for (auto _ : state) {
    kix_alph *alph = init_kix_alph();
    doc->alph = alph;
    tokens = 0;
    for (const std::string &text : c.texts) {
      doc->fresh = 1;
      initialize_content_ig_doc(doc);
      if (txt_parser_ig_doc(doc, nullptr, text.c_str(), nullptr) != 1) continue;
      set_info_ig_doc(doc);
      set_type_ig_doc(doc, 0);
      update_current_text_ig_doc(doc);
      const char *body = doc->text->buffer;
      for (token *t = first_token_tokenizer_o(tk, doc->token, body); t != nullptr;
           t = next_token_tokenizer_o(tk, doc->token, body)) {
        term.assign(body + t->start, static_cast<size_t>(t->end - t->start + 1));
        benchmark::DoNotOptimize(get_id_kix_alph(alph, term.data(), 1, 1, 1, engine));
        ++tokens;
      }
    }
    state.PauseTiming();
    doc->alph = nullptr;
    rm_kix_alph(alph, 0);
    state.ResumeTiming();
  }
  state.counters["documents"] = static_cast<double>(c.texts.size());
  state.counters["tokens"] = static_cast<double>(tokens);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  rm_ig_doc(doc, 0);
  rm_coll_context(cc, 0);
  rm_kix_engine(engine, nullptr, engine->owner_tag);
  rm_tokenizer_o(tk, tk->owner);
}

void BM_XapianTermGenerator(benchmark::State &state) {
  const corpus &c = fortunes();
  if (c.texts.empty()) state.SkipWithError("no fortunes");
  Xapian::TermGenerator generator;
  size_t terms = 0;
  for (auto _ : state) {
    terms = 0;
    for (const std::string &text : c.texts) {
      Xapian::Document d;
      generator.set_document(d);
      generator.index_text(text);
      terms += d.termlist_count();
    }
  }
  state.counters["documents"] = static_cast<double>(c.texts.size());
  state.counters["distinct_terms_per_doc_sum"] = static_cast<double>(terms);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
}

double fastest(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(BM_IngestToTermIds)->Unit(benchmark::kMillisecond)->MinTime(2)->ComputeStatistics("min", fastest);
BENCHMARK(BM_XapianTermGenerator)->Unit(benchmark::kMillisecond)->MinTime(2)->ComputeStatistics("min", fastest);

BENCHMARK_MAIN();
