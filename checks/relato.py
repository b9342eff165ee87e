"""The command line shared by the source checks: the tree to read (this
repository by default), one FAIL line per error, exit 1 on any."""
import os
import sys


def rodar(verificar, ok, resumo_falha=None):
    """`verificar(raiz)` returns the errors; `ok(raiz)` the line printed when
    there are none; `resumo_falha(erros)`, if given, a last line on failure."""
    raiz = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    erros = verificar(raiz)
    for e in erros:
        print("FAIL: " + e)
    if erros:
        if resumo_falha:
            print(resumo_falha(erros))
        return 1
    print(ok(raiz))
    return 0
