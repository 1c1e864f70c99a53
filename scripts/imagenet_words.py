#!/usr/bin/python3
"""Writes core/src/content/imagenet_words.cpp: the word a file name uses for each ImageNet-22k class.

usage: imagenet_words.py SYNSETS.txt OUT.cpp

SYNSETS.txt lists the classifier's classes in output order, one WordNet id a line (timm's
imagenet22k_synsets.txt). Names come from WordNet 3.0 (Debian's wordnet-base), whose noun offsets
are the ids: a class is named by the nearest synset, itself or up its hypernyms, that has a word a
person would use, found in this order:
  scripts/imagenet_words/words.txt  our own choices ("-" marks a synset never to name),
  scripts/imagenet_words/in1k.txt   the words chosen for the ImageNet-1k classes,
  WordNet itself                    the synset's first lemma of one or two plain words that is
                                    common in that sense (among its tagged senses in WordNet's
                                    sense counts) and not in scripts/imagenet_words/banned.txt.
Our own words may also name classes outside physical entities (a wedding party, colours), and
scripts/imagenet_words/parents.txt may put a synset under another than its WordNet hypernym, so
that a photo's classes add up where a person sees one thing (a ridge and a mountain range under
"mountain", a snowdrift under "snow").
Each named synset's parent is the next named synset above it, so that a photo can be named by the
most specific word the classifier is sure of (content/classifier.h). Classes outside physical
entities, and every class under a subtree listed in scripts/imagenet_words/excluded.txt (people:
persons are named by the face and object detectors, and that subtree's names include insults and
judgements), get no word. The output is the same for the same inputs.
"""
import os
import re
import sys

WORDNET = "/usr/share/wordnet"
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "imagenet_words")
PHYSICAL = "n00001930"
ROOM = 24  # the longest word and its NUL (ImagenetWord::text)


def read_wordnet():
    lemmas, parents = {}, {}
    with open(os.path.join(WORDNET, "data.noun"), encoding="latin-1") as f:
        for line in f:
            if line.startswith(" "):
                continue
            fields = line.split(" | ")[0].split()
            wnid = "n" + fields[0]
            n = int(fields[3], 16)
            lemmas[wnid] = [re.sub(r"\(.*\)$", "", fields[4 + 2 * i]) for i in range(n)]
            at = 4 + 2 * n
            count = int(fields[at])
            ptrs = fields[at + 1 : at + 1 + 4 * count]
            parents[wnid] = ["n" + ptrs[i + 1] for i in range(0, len(ptrs), 4) if ptrs[i] in ("@", "@i") and ptrs[i + 2] == "n"]
    common = set()  # (lemma, wnid) pairs in the lemma's tagged senses
    with open(os.path.join(WORDNET, "index.noun"), encoding="latin-1") as f:
        for line in f:
            if line.startswith(" "):
                continue
            fields = line.split()
            lemma, synsets, pointers = fields[0], int(fields[2]), int(fields[3])
            tagged = int(fields[5 + pointers])
            for off in fields[6 + pointers : 6 + pointers + synsets][:tagged]:
                common.add((lemma, "n" + off))
    return lemmas, parents, common


def read_lines(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return [l for l in (line.split("#")[0].strip() for line in f) if l]


def read_table(name):
    """WordNet id, then a word (which may hold spaces)."""
    return {wnid: word.strip() for wnid, _, word in (l.partition(" ") for l in read_lines(name))}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    classes = [l.strip() for l in open(sys.argv[1]) if l.strip()]
    lemmas, parents, common = read_wordnet()
    ours, in1k = read_table("words.txt"), read_table("in1k.txt")
    excluded = set(read_table("excluded.txt"))
    banned = set(read_lines("banned.txt"))
    for wnid, up in read_table("parents.txt").items():
        parents[wnid] = [up]

    def auto(wnid):
        for l in lemmas.get(wnid, []):
            text = l.replace("_", " ")
            if (l.lower(), wnid) in common and re.fullmatch(r"[a-z]+( [a-z]+)?", text) and len(text) < ROOM and text not in banned:
                return text
        return None

    def word(wnid):
        if wnid in ours:
            return None if ours[wnid] == "-" else ours[wnid]
        return in1k.get(wnid) or auto(wnid)

    memo = {}

    def ancestors(wnid):
        if wnid not in memo:
            memo[wnid] = set()  # a cycle cannot recurse
            s = {wnid}
            for p in parents.get(wnid, []):
                s |= ancestors(p)
            memo[wnid] = s
        return memo[wnid]

    def named_above(wnid):
        """The nearest named synset at or above wnid, breadth first, first hypernym first; a synset
        marked "-" stops the walk."""
        seen, level = set(), [wnid]
        while level:
            nxt = []
            for s in level:
                if s in seen:
                    continue
                seen.add(s)
                if ours.get(s) == "-":
                    continue
                if word(s):
                    return s
                nxt += parents.get(s, [])
            level = nxt
        return None

    def usable(wnid):
        a = ancestors(wnid)
        return (PHYSICAL in a or any(ours.get(s, "-") != "-" for s in a)) and not (a & excluded)

    nodes, index = [], {}  # named synsets: (word, parent node)

    def node(s):
        if s in index:
            return index[s]
        up = None
        for p in parents.get(s, []):
            q = named_above(p)
            if q and usable(q):
                up = node(q)
                break
        # A synset named as one above it is (the dog breeds that ImageNet-1k's words call "dog",
        # under "terrier") is that one.
        k = up
        while k is not None and nodes[k][0] != word(s):
            k = nodes[k][1]
        if k is not None:
            index[s] = k
            return k
        index[s] = len(nodes)
        nodes.append((word(s), up, s))
        return index[s]

    class_node = []
    for c in classes:
        s = named_above(c) if c in lemmas and usable(c) else None
        class_node.append(node(s) if s and usable(s) else None)
    for w, _, s in nodes:
        assert len(w) < ROOM, w
    none = 0xFFFF
    assert len(nodes) < none

    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("// What each ImageNet-22k class is called in a file name: written by scripts/imagenet_words.py\n")
        f.write("// from WordNet 3.0 and the tables beside it; edit those and run it again, not this file.\n")
        f.write('#include "content/imagenet_words.h"\n\nnamespace vorl::content {\n\n')
        f.write("const ImagenetWord imagenet_words[]{\n")
        for w, up, s in nodes:
            f.write(f'    {{"{w}", {none if up is None else up}}},  // {s}\n')
        f.write("};\nconst size_t imagenet_word_count = %d;\n\nconst uint16_t imagenet_class_words[imagenet_classes]{\n" % len(nodes))
        vals = [str(none if n is None else n) for n in class_node]
        for i in range(0, len(vals), 16):
            f.write("    " + ", ".join(vals[i : i + 16]) + ",\n")
        f.write("};\n\n}  // namespace vorl::content\n")
    print(f"{len(classes)} classes, {sum(n is not None for n in class_node)} named, {len(nodes)} words", file=sys.stderr)


if __name__ == "__main__":
    main()
