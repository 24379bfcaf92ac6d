"""nltk's extract_rels over the same lines and entity spans as the fact
extraction benchmark (bench_lei's ExtractLei).

argv: the lines file, the first-name list, the capitalised-word list. A
line's words are runs of [A-Za-z] and bytes of 128 and above, as the
object's character-set tokenizer cuts them. A first name becomes a PER
chunk, any other capitalised word an ORG chunk, the rest stay plain words;
one more chunk closes each line, as extract_rels pairs an entity with the
next only when a third follows. Relations are PER then ORG with an empty
filler, the rule FIRST-0 CAP-1. The chunk trees are made untimed; the
extract_rels calls are timed. Prints "SECONDS RELATIONS PAIRS", PAIRS the
untimed count of what the rule itself finds: a first name followed by a
capitalised word, leftmost first without overlap, whatever the first
word's chunk."""
import re
import sys
import time

from nltk.sem.relextract import extract_rels
from nltk.tree import Tree

lines_path, first_path, cap_path = sys.argv[1:4]
first = set(open(first_path, 'rb').read().decode('latin-1').split())
cap = set(open(cap_path, 'rb').read().decode('latin-1').split())
word = re.compile(r'[A-Za-z\x80-\xff]+')
docs = []
pairs = 0
for line in open(lines_path, 'rb').read().decode('latin-1').split('\n')[:-1]:
    kids = []
    words = word.findall(line)
    i = 0
    while i + 1 < len(words):
        if words[i] in first and words[i + 1] in cap:
            pairs += 1
            i += 2
        else:
            i += 1
    for w in words:
        if w in first:
            kids.append(Tree('PER', [(w, 'NNP')]))
        elif w in cap:
            kids.append(Tree('ORG', [(w, 'NNP')]))
        else:
            kids.append((w, 'O'))
    kids.append(Tree('LOC', [('.', '.')]))
    docs.append(Tree('S', kids))
adjacent = re.compile(r'^$')
t0 = time.perf_counter()
n = 0
for d in docs:
    n += len(extract_rels('PER', 'ORG', d, corpus='conll2002', pattern=adjacent))
print(time.perf_counter() - t0, n, pairs)
