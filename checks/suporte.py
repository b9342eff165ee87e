#!/usr/bin/env python3
"""The support reference and the product agree on the support codes and
on the log texts its rows quote.

Reads the support codes the installer can show or log from the string
literals of the product's sources (forms/, webservices/, services/,
foundation/; tests, test helpers and benches left out) and the rows of the
tables of docs/suporte.md, and fails on a code that is in one and not the
other, on a code with two rows, and when the README does not link the
reference. It also fails on a text in double quotes in a row's column "In
the log" that the sources cannot write (see falta_nas_fontes: literals put
end to end, values in brackets or parentheses or as numbers, cuts shown
with "..."), on one whose "**" Markdown would show as bold, on a row
under a table without that column, and on a text in double quotes in a
row's columns "The user sees" or "In the log" that carries a support code
other than the row's own (a code of the sources, or five digits where a
code stands: after "Erro ", "Erro [" or "código de erro [").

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


ESCAPES_SIMPLES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "a": "\a", "b": "\b", "f": "\f", "v": "\v",
                   "\\": "\\", '"': '"', "'": "'", "?": "?"}


def decodificar(corpo, largo):
    """The text of a literal's body, its escapes decoded. In a narrow
    literal \\x and octal escapes are bytes of UTF-8; in a wide one, code
    units."""
    bytes_ = bytearray()
    i, n = 0, len(corpo)
    while i < n:
        c = corpo[i]
        if c != "\\" or i + 1 == n:
            bytes_ += c.encode("utf-8", "surrogatepass")
            i += 1
            continue
        e = corpo[i + 1]
        if e in "uU":
            largura = 4 if e == "u" else 8
            try:
                bytes_ += chr(int(corpo[i + 2:i + 2 + largura], 16)).encode("utf-8", "surrogatepass")
                i += 2 + largura
                continue
            except ValueError:
                pass
        if e == "x" or e in "01234567":
            j = i + 2 if e == "x" else i + 1
            digitos = "0123456789abcdefABCDEF" if e == "x" else "01234567"
            k = j
            while k < n and corpo[k] in digitos and (e == "x" or k - j < 3):
                k += 1
            if k > j:
                valor = int(corpo[j:k], 16 if e == "x" else 8)
                if largo or valor > 0xFF:
                    bytes_ += chr(valor).encode("utf-8", "surrogatepass")
                else:
                    bytes_.append(valor)
                i = k
                continue
        bytes_ += ESCAPES_SIMPLES.get(e, e).encode("utf-8", "surrogatepass")
        i += 2
    return bytes_.decode("utf-8", "replace")


def literais(texto):
    """The string literals of a C++ source, escapes decoded; comments and
    character literals skipped."""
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
            j = i + 1
            while j < n and texto[j] != '"' and texto[j] != "\n":
                j += 2 if texto[j] == "\\" else 1
            largo = i > 0 and texto[i - 1] in "LuU" and not texto.endswith("u8", 0, i)
            yield decodificar(texto[i + 1:j], largo)
            i = j + 1
        else:
            i += 1


def literais_das_fontes(raiz):
    """(file, literal) for every string literal of the product's sources,
    decoded."""
    for relativo in fontes(raiz):
        with open(os.path.join(raiz, relativo), encoding="utf-8", errors="replace") as f:
            texto = f.read()
        for literal in literais(texto):
            yield relativo, literal


def codigos_das_fontes(raiz):
    """{code: [files]} of the support codes in the product's literals."""
    achados = {}
    for relativo, literal in literais_das_fontes(raiz):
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


class Literais:
    """The literals, for the questions of the matching: does a text occur in
    one, and does it begin or end one."""
    SEP = "\uffff"

    def __init__(self, textos):
        self.todos = self.SEP + self.SEP.join(t.replace(self.SEP, "") for t in sorted(textos) if t) + self.SEP

    def contem(self, texto, do_inicio=False, ate_o_fim=False):
        return (self.SEP if do_inicio else "") + texto + (self.SEP if ate_o_fim else "") in self.todos


ELISAO = "..."
NUMERO = re.compile(r"-?[0-9]+")
CURTO = re.compile(r"[a-z]{1,2}$")


def valores(texto):
    """{just after an opening bracket or parenthesis: its closing one}: the
    spans where a quoted line may hold a value that the source does not
    write (a path, a name, a number)."""
    pares, pilha = {}, []
    for i, c in enumerate(texto):
        if c in "[(":
            pilha.append((c, i))
        elif c in "])":
            abre = "[" if c == "]" else "("
            if pilha and pilha[-1][0] == abre:
                pares[pilha.pop()[1] + 1] = i
    return pares


def falta_nas_fontes(texto, lits):
    """None when the sources can write this quoted log text; otherwise how
    far from its start their literals reach into it. A log line is literals
    and values put end to end, so the text is read as pieces of literals: a
    piece that meets another piece or a value ends one literal, and the next
    piece begins one; a value is a whole number, or stands between brackets
    or parentheses (where the text may also be the literal's own); "..."
    stands for any text and may cut literals anywhere. The quote itself
    begins and ends a literal (or a value): a quote of part of a line shows
    the cut with "..."."""
    n = len(texto)
    pares = valores(texto)
    estados = {0: {True}}  # position -> must the piece there begin a literal?
    alcance = 0
    numero = NUMERO.match(texto)
    if numero:
        estados[numero.end()] = {True}

    def chegar(pos, no_inicio):
        estados.setdefault(pos, set()).add(no_inicio)

    for p in range(n + 1):
        for no_inicio in sorted(estados.get(p, ())):
            alcance = max(alcance, p)
            if p == n:
                return None
            if texto.startswith(ELISAO, p):
                chegar(p + len(ELISAO), False)
                continue
            for e in range(p + 1, n + 1):
                pedaco = texto[p:e]
                if ELISAO in pedaco or not lits.contem(pedaco, do_inicio=no_inicio):
                    break
                alcance = max(alcance, e)
                if texto.startswith(ELISAO, e):
                    chegar(e, False)
                # A literal of one or two small letters ("e", "mm": parts of
                # formats) would glue nearly anything: it is no piece of a
                # log text on its own.
                solto = no_inicio and CURTO.match(pedaco)
                if not solto and lits.contem(pedaco, do_inicio=no_inicio, ate_o_fim=True):
                    chegar(e, True)
                    if e in pares:
                        chegar(pares[e], True)
                    numero = NUMERO.match(texto, e)
                    if numero:
                        chegar(numero.end(), True)
    return alcance


COLUNA_DO_LOG = "In the log"
SEPARADOR_DA_TABELA = re.compile(r"^\s*\|(\s*:?-+:?\s*\|)+\s*$")
CODIGO_EM_LINHA = re.compile(r"`[^`]*`")
CITACAO = re.compile(r'"([^"]*)"')
ESCAPE_MARKDOWN = re.compile(r"\\([!-/:-@\[-`{-~])")
NEGRITO = re.compile(r"(?<!\\)\*\*")


def celulas(linha):
    """The cells of a table line, split at the pipes that are not escaped."""
    return [c.strip() for c in re.split(r"(?<!\\)\|", linha.strip().strip("|"))]


def linhas_das_tabelas(caminho):
    """(line number, code, {column header: cell}) for every row of the
    reference's tables."""
    with open(caminho, encoding="utf-8") as f:
        linhas = f.read().splitlines()
    cabecalho = []
    for numero, linha in enumerate(linhas, 1):
        if numero < len(linhas) and SEPARADOR_DA_TABELA.match(linhas[numero]):
            cabecalho = celulas(linha)
            continue
        m = LINHA_DA_TABELA.match(linha)
        if m:
            yield numero, m.group(1), dict(zip(cabecalho, celulas(linha)))


def citacoes(celula):
    """[(quoted text as the reader sees it, as written)] of a cell, code
    spans left out."""
    return [(ESCAPE_MARKDOWN.sub(r"\1", e), e) for e in CITACAO.findall(CODIGO_EM_LINHA.sub("`", celula))]


def citacoes_do_log(caminho):
    """[(line number, code, quoted text as the reader sees it, as written)]:
    the texts in double quotes in the column "In the log" of each row, code
    spans left out. A row under a header without that column gives the text
    None."""
    achadas = []
    for numero, codigo, colunas in linhas_das_tabelas(caminho):
        if COLUNA_DO_LOG not in colunas:
            achadas.append((numero, codigo, None, None))
            continue
        achadas += [(numero, codigo, texto, escrito) for texto, escrito in citacoes(colunas[COLUNA_DO_LOG])]
    return achadas


# The columns whose quoted texts are the row's message and log lines: a
# support code there is the row's own.
COLUNAS_DO_CODIGO = ("The user sees", COLUNA_DO_LOG)
CINCO_DIGITOS = re.compile(r"(?<!\d)\d{5}(?!\d)")


def erros_de_outro_codigo(caminho, codigos):
    """A quoted message or log text of a row that carries another row's
    support code: one of `codigos` (the sources'), or five digits where the
    sources put a code."""
    erros = []
    for numero, codigo, colunas in linhas_das_tabelas(caminho):
        for coluna in COLUNAS_DO_CODIGO:
            for texto, _ in citacoes(colunas.get(coluna, "")):
                outros = {c for c in CINCO_DIGITOS.findall(texto) if c in codigos}
                outros |= set(CODIGO_NO_TEXTO.findall(texto))
                for c in sorted(outros - {codigo}):
                    erros.append(f"{REFERENCIA}:{numero}: row {codigo}: \"{texto}\" (column \"{coluna}\") "
                                 f"carries the support code {c}, not the row's own")
    return erros


def erros_das_citacoes(caminho, lits):
    erros = []
    for numero, codigo, texto, escrito in citacoes_do_log(caminho):
        onde = f"{REFERENCIA}:{numero}: row {codigo}"
        if texto is None:
            erros.append(f"{onde}: its table has no column \"{COLUNA_DO_LOG}\"")
            continue
        if NEGRITO.search(escrito):
            erros.append(f"{onde}: \"{escrito}\" shows its ** as bold, not as the log writes them (write \\*\\*)")
        alcance = falta_nas_fontes(texto, lits)
        if alcance is not None:
            onde_para = "no literal ends where it ends" if alcance == len(texto) else \
                f"the literals reach \"{texto[:alcance]}\""
            erros.append(f"{onde}: no source writes the log text \"{texto}\" ({onde_para})")
    return erros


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
    erros += erros_das_citacoes(caminho, Literais(literal for _, literal in literais_das_fontes(raiz)))
    erros += erros_de_outro_codigo(caminho, set(fontes_))
    leiame = os.path.join(raiz, "README.md")
    if not os.path.isfile(leiame) or f"]({REFERENCIA}" not in open(leiame, encoding="utf-8").read():
        erros.append(f"README.md does not link {REFERENCIA}")
    return erros


def main():
    return relato.rodar(verificar, lambda raiz: f"OK: the {len(codigos_das_fontes(raiz))} support codes of the sources "
                        f"have one row each in {REFERENCIA}, and the sources can write the "
                        f"{len(citacoes_do_log(os.path.join(raiz, REFERENCIA)))} log texts its rows quote, "
                        f"and no quoted message or log text carries another row's code")


if __name__ == "__main__":
    sys.exit(main())
