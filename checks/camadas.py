#!/usr/bin/env python3
"""Includes point down only.

Reads the #include lines of every source of the repository and fails on an
include of one of our files that the including folder may not reach: one
that points up or sideways; and, inside the folders, on units (a header and
its source) that include each other in a circle, where none has a level.
Usage: camadas.py [ROOT]
"""
import os
import re
import sys

import relato

# What the code of each folder of the table may include besides its own
# folder: a folder or a single file. A file belongs to the longest folder of
# the table that holds it; a top-level folder missing from the table may
# include anything (app, tools).
PERMITIDO = {
    "cipher": set(),
    "foundation": {"cipher/cifrador.h"},
    "services": {"foundation"},
    "webservices": {"foundation"},
    # The window layer: a toolkit on the foundation that knows nothing of
    # the product's windows nor of its log.
    "forms/ui": {"foundation"},
    "forms": {"webservices", "services", "foundation"},
}
# Files a folder may not include although the table lets it reach their folder.
RECUSADO = {
    "forms/ui": {"foundation/log.h"},
}
# Tests, fuzzers, benches and their helpers include what they need, save in
# cipher/, whose tests build from that folder alone like the library.
TESTE_ARQUIVO = re.compile(r"(_test\.|^teste_|_de_teste\.|^fuzz_)")
TESTE_PASTA = {"testes", "fuzz", "bench"}
# Headers written at build time, found in no folder of ours.
GERADOS = {"configuracao.h"}
# Include folders of the build besides the root and the including file's own.
PASTAS_INCLUDE = ["cipher"]
EXTENSOES = (".h", ".hpp", ".c", ".cc", ".cpp", ".rc")
IGNORADAS = {"build", ".git"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def eh_teste(relativo):
    partes = relativo.split("/")
    return bool(TESTE_ARQUIVO.search(partes[-1])) or any(p in TESTE_PASTA for p in partes[1:-1])


def fontes(raiz):
    for pasta, subpastas, arquivos in os.walk(raiz):
        rel = os.path.relpath(pasta, raiz)
        subpastas[:] = sorted(s for s in subpastas
                              if not (s.startswith(".") or (rel == "." and s in IGNORADAS)))
        for a in sorted(arquivos):
            if a.endswith(EXTENSOES):
                yield os.path.relpath(os.path.join(pasta, a), raiz).replace(os.sep, "/")


def resolver(raiz, relativo, aspas, nome):
    """Our file the include names (relative to the root), or None."""
    candidatas = []
    if aspas == '"':
        candidatas.append(os.path.join(os.path.dirname(relativo), nome))
    candidatas.append(nome)
    candidatas += [os.path.join(p, nome) for p in PASTAS_INCLUDE]
    for c in candidatas:
        c = os.path.normpath(c).replace(os.sep, "/")
        if not c.startswith("../") and os.path.isfile(os.path.join(raiz, c)):
            return c
    return None


def alcanca(permitidos, alvo):
    return any(alvo == p or alvo.startswith(p + "/") for p in permitidos)


def circulos(dependencias):
    """The groups of units that reach each other (strongly connected)."""
    ordem, menor, pilha, na_pilha, grupos = {}, {}, [], set(), []

    def visitar(u):
        ordem[u] = menor[u] = len(ordem)
        pilha.append(u)
        na_pilha.add(u)
        for v in sorted(dependencias.get(u, ())):
            if v not in ordem:
                visitar(v)
                menor[u] = min(menor[u], menor[v])
            elif v in na_pilha:
                menor[u] = min(menor[u], ordem[v])
        if menor[u] == ordem[u]:
            grupo = []
            while True:
                v = pilha.pop()
                na_pilha.discard(v)
                grupo.append(v)
                if v == u:
                    break
            if len(grupo) > 1:
                grupos.append(sorted(grupo))

    for u in sorted(dependencias):
        if u not in ordem:
            visitar(u)
    return grupos


def linha_da_tabela(relativo):
    """The folder of the table that holds the file, or None."""
    dentro = [p for p in PERMITIDO if relativo.startswith(p + "/")]
    return max(dentro, key=len) if dentro else None


def verificar(raiz):
    erros = []
    dependencias = {}
    for relativo in fontes(raiz):
        pasta = linha_da_tabela(relativo)
        if pasta is None:
            continue
        if pasta != "cipher" and eh_teste(relativo):
            continue
        permitidos = PERMITIDO[pasta] | {pasta}
        with open(os.path.join(raiz, relativo), encoding="utf-8", errors="replace") as f:
            for numero, linha in enumerate(f, 1):
                m = INCLUDE.match(linha)
                if not m:
                    continue
                aspas, nome = m.groups()
                alvo = resolver(raiz, relativo, aspas, nome)
                if alvo is None:
                    if aspas == '"' and os.path.basename(nome) not in GERADOS:
                        erros.append(f"{relativo}:{numero}: \"{nome}\" is no file of ours nor a generated header")
                    continue
                if alcanca(permitidos, alvo) and alvo not in RECUSADO.get(pasta, ()):
                    if linha_da_tabela(alvo) == pasta and not eh_teste(alvo) and not eh_teste(relativo):
                        u, v = (os.path.splitext(x)[0] for x in (relativo, alvo))
                        if u != v:
                            dependencias.setdefault(u, set()).add(v)
                    continue
                erros.append(f"{relativo}:{numero}: {pasta}/ may not include {alvo}")
    for grupo in circulos(dependencias):
        erros.append("units include each other in a circle: " + ", ".join(grupo))
    return erros


def main():
    return relato.rodar(verificar, lambda raiz: "OK: every include points down",
                        lambda erros: f"{len(erros)} include(s) point up or sideways, or go round")


if __name__ == "__main__":
    sys.exit(main())
