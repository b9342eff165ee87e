#!/usr/bin/env python3
"""Prints the table of maiusculas.cpp: the simple upper-case mapping of every
UTF-16 code unit that has one, as runs (first, last, step, delta), from the
Unicode data of the Python that runs it.

    gerar_maiusculas.py > faixas.inc"""
import unicodedata


def mapa():
    m = {}
    for c in range(0x10000):
        if 0xD800 <= c <= 0xDFFF:
            continue
        s = chr(c)
        u = s.upper()
        if len(u) != 1:  # a full mapping of several letters: the simple one is the title case
            t = s.title()
            u = t if len(t) == 1 else s
        if ord(u) != c:
            m[c] = ord(u)
    return m


def faixas(m):
    r = []
    cs = sorted(m)
    i = 0
    while i < len(cs):
        a = cs[i]
        d = m[a] - a
        melhor = (a, 1)
        for passo in (1, 2):
            j = a
            while (j + passo in m and m[j + passo] - (j + passo) == d
                   and all(k not in m for k in range(j + 1, j + passo))):
                j += passo
            if j > melhor[0]:
                melhor = (j, passo)
        ultimo, passo = melhor
        r.append((a, ultimo, passo, d))
        i += (ultimo - a) // passo + 1
    return r


def main():
    print("// Unicode %s, %d code units." % (unicodedata.unidata_version, len(mapa())))
    linha = []
    for a, b, p, d in faixas(mapa()):
        linha.append("{0x%04X, 0x%04X, %d, %d}," % (a, b, p, d))
        if len(linha) == 4:
            print(" ".join(linha))
            linha = []
    if linha:
        print(" ".join(linha))


if __name__ == "__main__":
    main()
