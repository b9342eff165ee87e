#!/usr/bin/env python3
"""Every relative link of every Markdown file of the repository resolves.

Reads each *.md file (build trees and hidden folders left out) and fails on
- a link or image, inline ([text](target)) or by reference ([name]: target),
  whose target is not a file or folder relative to the linking file, or
  whose #fragment names no heading of the Markdown file it points at;
- a Markdown file named in the text (`tools/x/README.md`, PLATFORM.md) that
  exists neither beside the naming file nor from the repository's root.
Links with a scheme (https:, mailto:) are not followed; fenced code blocks
are not read.
Usage: links.py [ROOT]
"""
import os
import re
import sys
import unicodedata

import relato

IGNORADAS = {"build"}
LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCIA = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
NOMEADO = re.compile(r"(?<![\w./#-])((?:[\w.-]+/)*[\w.-]+\.md)(?![\w/-])")
ESQUEMA = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
CERCA = re.compile(r"^\s{0,3}(```|~~~)")
TITULO = re.compile(r"^\s{0,3}#{1,6}\s+(.*?)\s*#*\s*$")


def markdowns(raiz):
    for pasta, subpastas, arquivos in os.walk(raiz):
        rel = os.path.relpath(pasta, raiz)
        subpastas[:] = sorted(s for s in subpastas
                              if not (s.startswith(".") or (rel == "." and s in IGNORADAS)))
        for a in sorted(arquivos):
            if a.endswith(".md"):
                yield os.path.relpath(os.path.join(pasta, a), raiz).replace(os.sep, "/")


def linhas_de_texto(caminho):
    """(number, line) outside fenced code blocks."""
    dentro = None
    with open(caminho, encoding="utf-8") as f:
        for numero, linha in enumerate(f, 1):
            m = CERCA.match(linha)
            if m:
                if dentro is None:
                    dentro = m.group(1)
                elif dentro == m.group(1):
                    dentro = None
                continue
            if dentro is None:
                yield numero, linha.rstrip("\n")


def ancora(titulo):
    """A heading's anchor as the usual renderers make it."""
    texto = re.sub(r"`([^`]*)`", r"\1", titulo)
    texto = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", texto)
    texto = texto.strip().lower()
    saida = []
    for c in texto:
        if c in " -":
            saida.append("-")
        elif c == "_" or unicodedata.category(c)[0] in "LN":
            saida.append(c)
    return "".join(saida)


def ancoras(caminho):
    vistas, r = {}, set()
    for _, linha in linhas_de_texto(caminho):
        m = TITULO.match(linha)
        if m:
            a = ancora(m.group(1))
            n = vistas.get(a, 0)
            vistas[a] = n + 1
            r.add(a if n == 0 else f"{a}-{n}")
    return r


def sem_codigo(linha):
    """The line without its inline code spans."""
    return re.sub(r"`[^`]*`", "", linha)


def verificar(raiz):
    erros = []
    for relativo in markdowns(raiz):
        caminho = os.path.join(raiz, relativo)
        pasta = os.path.dirname(caminho)
        for numero, linha in linhas_de_texto(caminho):
            onde = f"{relativo}:{numero}"
            alvos = LINK.findall(sem_codigo(linha))
            m = REFERENCIA.match(linha)
            if m:
                alvos.append(m.group(1))
            for alvo in alvos:
                if not alvo or ESQUEMA.match(alvo):
                    continue
                arquivo, _, fragmento = alvo.partition("#")
                destino = os.path.normpath(os.path.join(pasta, arquivo)) if arquivo else caminho
                if not os.path.exists(destino):
                    erros.append(f"{onde}: link to {alvo}: no such file")
                elif fragmento and destino.endswith(".md") and fragmento not in ancoras(destino):
                    erros.append(f"{onde}: link to {alvo}: no heading with that anchor")
            # Files named in the text, links and reference definitions aside.
            texto = "" if m else re.sub(r"\]\([^)]*\)", "]", linha)
            for nome in NOMEADO.findall(texto):
                if ESQUEMA.match(nome) or nome.startswith("."):
                    continue
                if not (os.path.isfile(os.path.join(pasta, nome)) or os.path.isfile(os.path.join(raiz, nome))):
                    erros.append(f"{onde}: names {nome}, which the repository does not have")
    return erros


def main():
    return relato.rodar(verificar, lambda raiz: "OK: every relative link and every Markdown file named resolves")


if __name__ == "__main__":
    sys.exit(main())
