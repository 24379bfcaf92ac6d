"""Heaviest paths of the graphs a test writes, by networkx.

Input: per graph a line "STATES EDGES", then EDGES lines "FROM TO WEIGHT".
Output: per graph a line "LENGTH UNIQUE NODE NODE ...": networkx's
dag_longest_path_length, 1 when exactly one path has that weight (parallel
edges counted apart), and dag_longest_path's nodes.

Parallel edges are kept as one edge of their heaviest weight with the
number of edges of that weight beside it: networkx 2.8 sums the weights of
a multigraph path wrongly, and the heaviest path is the same.
"""
import sys

import networkx as nx


def main():
    data = sys.stdin.read().split()
    pos = 0
    out = []
    while pos < len(data):
        states, edges = int(data[pos]), int(data[pos + 1])
        pos += 2
        g = nx.DiGraph()
        g.add_nodes_from(range(states))
        for _ in range(edges):
            u, v, w = int(data[pos]), int(data[pos + 1]), int(data[pos + 2])
            pos += 3
            if g.has_edge(u, v):
                d = g[u][v]
                if w > d["weight"]:
                    d["weight"], d["times"] = w, 1
                elif w == d["weight"]:
                    d["times"] += 1
            else:
                g.add_edge(u, v, weight=w, times=1)
        length = nx.dag_longest_path_length(g, weight="weight")
        path = nx.dag_longest_path(g, weight="weight")
        # Paths of the heaviest weight into each node, from any start.
        best, count = {}, {}
        for n in nx.topological_sort(g):
            b, c = 0, 1
            for u, _, d in g.in_edges(n, data=True):
                cand = best[u] + d["weight"]
                if cand > b:
                    b, c = cand, count[u] * d["times"]
                elif cand == b:
                    c += count[u] * d["times"]
            best[n], count[n] = b, c
        ends = [n for n in g if best[n] == length]
        unique = 1 if len(ends) == 1 and count[ends[0]] == 1 else 0
        out.append(" ".join(map(str, [length, unique] + path)))
    sys.stdout.write("\n".join(out) + "\n")


main()
