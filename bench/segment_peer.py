"""The peer of the Chinese benchmarks: jieba's cut with HMM off over every
line of a UTF-8 file, or with `posseg` its part-of-speech cutter
(jieba.posseg, as it tags by default); the dictionary and the cutter's own
tables are loaded first (untimed).

    segment_peer.py FILE [posseg]   -> seconds of the cut, number of words
"""
import sys
import time

import jieba
import jieba.posseg


def main(argv):
    jieba.setLogLevel(60)
    jieba.initialize()
    with open(argv[1], encoding='utf-8') as f:
        lines = f.read().split('\n')
    if len(argv) > 2 and argv[2] == 'posseg':
        list(jieba.posseg.cut(lines[0] if lines else ''))

        def cut(line):
            return jieba.posseg.cut(line)
    else:
        def cut(line):
            return jieba.cut(line, HMM=False)
    start = time.perf_counter()
    words = 0
    for line in lines:
        for _ in cut(line):
            words += 1
    print('%.6f %d' % (time.perf_counter() - start, words))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
