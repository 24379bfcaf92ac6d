// OpenFst (Debian's libfst-dev) as the transduction benchmarks' reference:
// each line composed with a transducer, every output path written out.
// Included by the programs that link OpenFst only.
#pragma once

#include <cstdint>
#include <string>

#include <fst/fstlib.h>

namespace openfst_lines {

// Every path of an acyclic output acceptor, one line each, counted in n.
inline void paths_of(const fst::StdVectorFst &f, int s, std::string &path, std::string &out,
                     uint64_t &n) {
  if (f.Final(s) != fst::TropicalWeight::Zero()) {
    out += path;
    out += '\n';
    ++n;
  }
  for (fst::ArcIterator<fst::StdVectorFst> it(f, s); !it.Done(); it.Next()) {
    path.push_back(static_cast<char>(it.Value().olabel));
    paths_of(f, it.Value().nextstate, path, out, n);
    path.pop_back();
  }
}

// The line as a linear StdVectorFst composed with t (input-sorted),
// projected on the output and connected; its paths into out (emptied
// first), their number added to n.
inline void compose_line(const fst::StdVectorFst &t, const std::string &line, std::string &path,
                         std::string &out, uint64_t &n) {
  fst::StdVectorFst l;
  int s = l.AddState();
  l.SetStart(s);
  for (unsigned char c : line) {
    int next = l.AddState();
    l.AddArc(s, fst::StdArc(c, c, 0, next));
    s = next;
  }
  l.SetFinal(s, fst::TropicalWeight::One());
  fst::StdVectorFst r;
  fst::Compose(l, t, &r);
  fst::Project(&r, fst::ProjectType::OUTPUT);
  fst::Connect(&r);
  out.clear();
  if (r.Start() != fst::kNoStateId) paths_of(r, r.Start(), path, out, n);
}

}  // namespace openfst_lines
