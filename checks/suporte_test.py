#!/usr/bin/env python3
"""The support-code check on small trees: what it must refuse and what it must let pass."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import suporte  # noqa: E402

FONTE = (
    '// Support code 11111 is only a comment.\n'
    'void f() {\n'
    '  mostrar(L"12398");\n'
    '  Logar(L"Erro 35128 not GravarChaveTELLUR operacao em Instalar_TellurYvo");\n'
    '  falha.registrar(L"89274", SEM, L"] NOT Download_arquivo_u em Instalar_TellurYvo_EXE");\n'
    '  Logar(L"ERRO! Instala\\u00E7\\u00E3o n\\u00E3o conclu\\u00EDda. c\\u00F3digo de erro [14821] em imInstalarClick");\n'
    '  Logar(L"ResponseCode=20000 WinHTTP 12175"); /* "Erro 22222" in a comment */\n'
    '  char c = \'"\';\n'
    '}\n')
TABELA = (
    "# Codes\n\n"
    "| Code | The user sees |\n|---|---|\n"
    "| 12398 | a message |\n| **35128** | a message |\n| `89274` | a message |\n| 14821 | a message |\n\n"
    "Text that names 62832 outside a table.\n")
LEIAME = "See [the support reference](docs/suporte.md).\n"


class Suporte(unittest.TestCase):
    def arvore(self, arquivos):
        raiz = tempfile.mkdtemp()
        self.addCleanup(lambda: shutil.rmtree(raiz))
        for nome, texto in arquivos.items():
            caminho = os.path.join(raiz, nome)
            os.makedirs(os.path.dirname(caminho), exist_ok=True)
            with open(caminho, "w", encoding="utf-8") as f:
                f.write(texto)
        return raiz

    def erros(self, **trocas):
        arquivos = {"forms/passos.cpp": FONTE, "docs/suporte.md": TABELA, "README.md": LEIAME}
        arquivos.update({k.replace("__", "/").replace("_DOT_", "."): v for k, v in trocas.items()})
        return suporte.verificar(self.arvore({k: v for k, v in arquivos.items() if v is not None}))

    def test_deixa_passar_as_duas_listas_iguais(self):
        self.assertEqual(self.erros(), [])

    def test_le_as_formas_de_um_codigo_nas_fontes(self):
        raiz = self.arvore({"forms/passos.cpp": FONTE})
        self.assertEqual(sorted(suporte.codigos_das_fontes(raiz)), ["12398", "14821", "35128", "89274"])

    def test_recusa_uma_linha_removida(self):
        erros = self.erros(docs__suporte_DOT_md=TABELA.replace("| `89274` | a message |\n", ""))
        self.assertEqual(len(erros), 1, erros)
        self.assertIn("89274", erros[0])

    def test_recusa_um_codigo_acrescentado_as_fontes(self):
        for pasta in ("forms", "webservices", "services", "foundation"):
            with self.subTest(pasta=pasta):
                erros = self.erros(**{pasta + "__novo_DOT_cpp": 'void g() { mostrar(L"55555"); }\n'})
                self.assertEqual(len(erros), 1, erros)
                self.assertIn("55555", erros[0])

    def test_recusa_um_codigo_que_nenhuma_fonte_tem(self):
        erros = self.erros(docs__suporte_DOT_md=TABELA + "\n| Code | x |\n|---|---|\n| 77777 | gone |\n")
        self.assertEqual(len(erros), 1, erros)
        self.assertIn("77777", erros[0])

    def test_recusa_um_codigo_com_duas_linhas(self):
        erros = self.erros(docs__suporte_DOT_md=TABELA + "\n| Code | x |\n|---|---|\n| 12398 | again |\n")
        self.assertEqual(len(erros), 1, erros)

    def test_recusa_um_leiame_sem_o_link(self):
        erros = self.erros(README_DOT_md="No link here.\n")
        self.assertEqual(len(erros), 1, erros)

    def test_recusa_a_falta_da_referencia(self):
        self.assertEqual(len(self.erros(docs__suporte_DOT_md=None)), 1)

    def test_testes_e_bancadas_nao_contam(self):
        outro = 'void t() { mostrar(L"55555"); }\n'
        for nome in ("forms__passos_test_DOT_cpp", "webservices__testes__rede_DOT_h",
                     "webservices__bench__b_DOT_cpp", "services__servico_de_teste_DOT_h",
                     "foundation__teste_log_DOT_h", "app__main_DOT_cpp"):
            with self.subTest(nome=nome):
                self.assertEqual(self.erros(**{nome: outro}), [])


if __name__ == "__main__":
    unittest.main()
