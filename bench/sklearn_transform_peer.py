# CountVectorizer's transform of the documents and the sparse product with a
# weight matrix, timed inside the peer (the interpreter's start and the
# reading of the files left out): prints the best of three runs in seconds.
#
# argv: documents file (one a line, Latin-1), weights file ("<category>,
# <threshold>" and "<category>,<word>,<weight>" lines).
import sys
import time
import numpy as np
from scipy import sparse
from sklearn.feature_extraction.text import CountVectorizer

docs = open(sys.argv[1], encoding='latin-1').read().split('\n')[:-1]
thresholds = {}
weights = []
for line in open(sys.argv[2]).read().split('\n')[:-1]:
    parts = line.split(',')
    if len(parts) == 2:
        thresholds[int(parts[0])] = float(parts[1])
    else:
        weights.append((int(parts[0]), parts[1], float(parts[2])))
vocabulary = sorted({w for _, w, _ in weights})
index = {w: i for i, w in enumerate(vocabulary)}
matrix = sparse.lil_matrix((len(vocabulary), len(thresholds)), dtype=np.float32)
for c, w, x in weights:
    matrix[index[w], c] = x
matrix = matrix.tocsr()
limits = np.array([thresholds[c] for c in range(len(thresholds))], dtype=np.float32)
best = None
for _ in range(3):
    start = time.perf_counter()
    vectorizer = CountVectorizer(vocabulary=vocabulary, token_pattern='[a-z0-9\x80-\xff]+')
    scores = (vectorizer.transform(docs) @ matrix).toarray()
    reached = int((scores >= limits).sum())
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(best, reached)
