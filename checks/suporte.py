#!/usr/bin/env python3
"""The support reference and the product agree on the support codes.

Reads the support codes the installer can show or log from the string
literals of the product's sources (forms/, webservices/, services/,
foundation/; tests, test helpers and benches left out) and the rows of the
tables of docs/suporte.md, and fails on a code that is in one and not the
other, on a code with two rows, and when the README does not link the
reference.

A support code in a literal: a literal that is five digits and nothing else
(L"89274"), or five digits after "Erro ", "Erro [" or "código de erro ["
("Erro 35128 not ...", "código de erro [14821]"). Comments are not read.
A row of the reference: a table row whose first cell is five digits
(bold or in backticks allowed).
Usage: suporte.py [ROOT]
"""
import os
import re
import sys

import relato

PASTAS = ("forms", "webservices", "services", "foundation")
EXTENSOES = (".h", ".hpp", ".c", ".cc", ".cpp")
TESTE_ARQUIVO = re.compile(r"(_test\.|^teste_|_de_teste\.|^fuzz_)")
TESTE_PASTA = {"testes", "fuzz", "bench"}
REFERENCIA = "docs/suporte.md"

CODIGO_SO = re.compile(r"^\d{5}$")
CODIGO_NO_TEXTO = re.compile(r"(?:Erro \[?|código de erro \[)(\d{5})(?!\d)")
LINHA_DA_TABELA = re.compile(r"^\s*\|\s*(?:\*\*|`)?(\d{5})(?:\*\*|`)?\s*\|")


def eh_teste(relativo):
    partes = relativo.split("/")
    return bool(TESTE_ARQUIVO.search(partes[-1])) or any(p in TESTE_PASTA for p in partes[1:-1])


def fontes(raiz):
    for pasta in PASTAS:
        for atual, subpastas, arquivos in os.walk(os.path.join(raiz, pasta)):
            subpastas.sort()
            for a in sorted(arquivos):
                relativo = os.path.relpath(os.path.join(atual, a), raiz).replace(os.sep, "/")
                if a.endswith(EXTENSOES) and not eh_teste(relativo):
                    yield relativo


def literais(texto):
    """The string literals of a C++ source, escapes of the \\uXXXX form
    decoded; comments and character literals skipped."""
    i, n = 0, len(texto)
    while i < n:
        c = texto[i]
        if texto.startswith("//", i):
            fim = texto.find("\n", i)
            i = n if fim < 0 else fim
        elif texto.startswith("/*", i):
            fim = texto.find("*/", i + 2)
            i = n if fim < 0 else fim + 2
        elif c == "'":
            j = i + 1
            while j < n and texto[j] != "'" and texto[j] != "\n":
                j += 2 if texto[j] == "\\" else 1
            i = j + 1
        elif c == '"':
            j, partes = i + 1, []
            while j < n and texto[j] != '"' and texto[j] != "\n":
                if texto[j] == "\\" and texto[j + 1:j + 2] in ("u", "U"):
                    largura = 4 if texto[j + 1] == "u" else 8
                    try:
                        partes.append(chr(int(texto[j + 2:j + 2 + largura], 16)))
                        j += 2 + largura
                        continue
                    except ValueError:
                        pass
                if texto[j] == "\\":
                    partes.append(texto[j:j + 2])
                    j += 2
                else:
                    partes.append(texto[j])
                    j += 1
            yield "".join(partes)
            i = j + 1
        else:
            i += 1


def codigos_das_fontes(raiz):
    """{code: [files]} of the support codes in the product's literals."""
    achados = {}
    for relativo in fontes(raiz):
        with open(os.path.join(raiz, relativo), encoding="utf-8", errors="replace") as f:
            texto = f.read()
        for literal in literais(texto):
            codigos = [literal] if CODIGO_SO.match(literal) else CODIGO_NO_TEXTO.findall(literal)
            for c in codigos:
                lista = achados.setdefault(c, [])
                if relativo not in lista:
                    lista.append(relativo)
    return achados


def codigos_da_referencia(caminho):
    """{code: [line numbers]} of the rows of the reference's tables."""
    linhas = {}
    with open(caminho, encoding="utf-8") as f:
        for numero, linha in enumerate(f, 1):
            m = LINHA_DA_TABELA.match(linha)
            if m:
                linhas.setdefault(m.group(1), []).append(numero)
    return linhas


def verificar(raiz):
    erros = []
    caminho = os.path.join(raiz, REFERENCIA)
    if not os.path.isfile(caminho):
        return [f"{REFERENCIA} is missing"]
    fontes_ = codigos_das_fontes(raiz)
    tabela = codigos_da_referencia(caminho)
    for c in sorted(set(fontes_) - set(tabela)):
        erros.append(f"support code {c} ({', '.join(fontes_[c])}) has no row in {REFERENCIA}")
    for c in sorted(set(tabela) - set(fontes_)):
        erros.append(f"{REFERENCIA}:{tabela[c][0]}: support code {c} is in no source of the product")
    for c in sorted(c for c, ns in tabela.items() if len(ns) > 1):
        erros.append(f"{REFERENCIA}: support code {c} has rows on lines {', '.join(map(str, tabela[c]))}")
    leiame = os.path.join(raiz, "README.md")
    if not os.path.isfile(leiame) or f"]({REFERENCIA}" not in open(leiame, encoding="utf-8").read():
        erros.append(f"README.md does not link {REFERENCIA}")
    return erros


def main():
    return relato.rodar(verificar, lambda raiz: f"OK: the {len(codigos_das_fontes(raiz))} support codes of the sources "
                        f"have one row each in {REFERENCIA}")


if __name__ == "__main__":
    sys.exit(main())
