"""WordNet's noun and verb synsets by nltk's reader, for the predicate
database check: per synset a line "POS OFFSET LEXNUM HYPERNYMS | INSTANCES"
with the offsets of its hypernyms, then of its instance hypernyms.

wordnet-base has no lexnames file, which the reader needs to open the
folder; argv[1] is a folder holding the data files' links and that file.
"""
import sys

from nltk.corpus.reader.wordnet import WordNetCorpusReader

wn = WordNetCorpusReader(sys.argv[1], None)
out = []
for pos in ("n", "v"):
    for s in wn.all_synsets(pos):
        h = " ".join(str(x.offset()) for x in s.hypernyms())
        i = " ".join(str(x.offset()) for x in s.instance_hypernyms())
        lexnum = wn._lexnames.index(s.lexname())
        out.append(f"{pos} {s.offset()} {lexnum} {h} | {i}")
sys.stdout.write("\n".join(out) + "\n")
