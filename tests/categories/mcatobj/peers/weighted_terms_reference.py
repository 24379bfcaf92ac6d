# The threshold categories of each document by scikit-learn: the documents'
# word counts (CountVectorizer over the same tokens: runs of letters, digits
# and every byte from 80 on, as the word tokenizer has them, lower-cased)
# times the weight matrix, against each category's threshold.
#
# dir/docs: one document a line (Latin-1 bytes); dir/weights: lines
# "<category>,<threshold>" then "<category>,<word>,<weight>". Writes
# dir/expected: per document the categories reached, blank-separated.
import sys
import numpy as np
from scipy import sparse
from sklearn.feature_extraction.text import CountVectorizer

d = sys.argv[1]
docs = open(d + '/docs', encoding='latin-1').read().split('\n')[:-1]
thresholds = {}
weights = []
for line in open(d + '/weights').read().split('\n')[:-1]:
    parts = line.split(',')
    if len(parts) == 2:
        thresholds[int(parts[0])] = float(parts[1])
    else:
        weights.append((int(parts[0]), parts[1], float(parts[2])))
vocabulary = sorted({w for _, w, _ in weights})
index = {w: i for i, w in enumerate(vocabulary)}
cats = len(thresholds)
matrix = sparse.lil_matrix((len(vocabulary), cats), dtype=np.float64)
for c, w, x in weights:
    matrix[index[w], c] = x
vectorizer = CountVectorizer(vocabulary=vocabulary, token_pattern='[a-z0-9\x80-\xff]+', lowercase=True)
scores = vectorizer.transform(docs) @ matrix.tocsr()
scores = scores.toarray()
limits = np.array([thresholds[c] for c in range(cats)])
with open(d + '/expected', 'w') as out:
    for row in scores:
        out.write(' '.join(str(c) for c in range(cats) if row[c] >= limits[c] and limits[c] > 0) + '\n')
