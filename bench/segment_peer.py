"""The peer of the Chinese tokenizer's benchmark: jieba's cut with HMM off
over every line of a UTF-8 file, the dictionary loaded first (untimed).

    segment_peer.py FILE   -> seconds of the cut, number of words
"""
import sys
import time

import jieba


def main(argv):
    jieba.setLogLevel(60)
    jieba.initialize()
    with open(argv[1], encoding='utf-8') as f:
        lines = f.read().split('\n')
    start = time.perf_counter()
    words = 0
    for line in lines:
        for _ in jieba.cut(line, HMM=False):
            words += 1
    print('%.6f %d' % (time.perf_counter() - start, words))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
