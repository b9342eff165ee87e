#!/usr/bin/env python3
"""The include check on small trees: what it must refuse and what it must let pass."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import camadas  # noqa: E402


class Camadas(unittest.TestCase):
    def arvore(self, arquivos):
        raiz = tempfile.mkdtemp()
        self.addCleanup(lambda: __import__("shutil").rmtree(raiz))
        for nome, texto in arquivos.items():
            caminho = os.path.join(raiz, nome)
            os.makedirs(os.path.dirname(caminho), exist_ok=True)
            with open(caminho, "w") as f:
                f.write(texto)
        return raiz

    BASE = {
        "cipher/cifrador.h": "",
        "cipher/interno.h": '#include "cifrador.h"\n',
        "foundation/log.h": "",
        "foundation/falha.h": "",
        "foundation/teste_log.h": "",
        "services/servicos.h": "",
        "webservices/transporte.h": "",
        "forms/prin_f.h": "",
        "forms/ui/window.h": "",
    }

    def erros(self, extra):
        return camadas.verificar(self.arvore({**self.BASE, **extra}))

    def test_recusa_o_que_aponta_para_cima_ou_para_o_lado(self):
        casos = {
            "cipher/a.cpp": '#include "foundation/log.h"\n',
            "cipher/b.cpp": '#include "../foundation/log.h"\n',
            "foundation/a.cpp": '#include "services/servicos.h"\n',
            "foundation/b.cpp": '#include "cipher/interno.h"\n',
            "foundation/c.cpp": '#include <forms/prin_f.h>\n',
            "services/a.cpp": '#include "webservices/transporte.h"\n',
            "webservices/a.cpp": '  #  include "services/servicos.h"\n',
            "webservices/b.cpp": '#include "forms/ui/window.h"\n',
            "forms/a.cpp": '#include "cipher/interno.h"\n',
            "forms/ui/a.cpp": '#include "forms/prin_f.h"\n',
            "forms/ui/b.cpp": '#include "foundation/log.h"\n',
            "forms/ui/c.cpp": '#include "services/servicos.h"\n',
            "cipher/a_test.cpp": '#include "foundation/teste_log.h"\n',
            "cipher/teste_ligacao.cpp": '#include "foundation/log.h"\n',
            "cipher/fuzz/a.cpp": '#include "foundation/log.h"\n',
            "foundation/a.h": '#include "nao_existe.h"\n',
        }
        for arquivo, linha in casos.items():
            with self.subTest(arquivo=arquivo):
                self.assertEqual(len(self.erros({arquivo: linha})), 1, linha)

    def test_deixa_passar_o_que_aponta_para_baixo(self):
        casos = {
            "cipher/a.cpp": '#include "interno.h"\n#include <stdint.h>\n',
            "foundation/a.cpp": '#include "cifrador.h"\n#include "cipher/cifrador.h"\n#include "log.h"\n',
            "foundation/b.cpp": '#include "configuracao.h"\n#include <windows.h>\n',
            "services/a.cpp": '#include "foundation/log.h"\n#include "servicos.h"\n',
            "services/a_test.cpp": '#include "foundation/teste_log.h"\n',
            "foundation/a_test.cpp": '#include "services/servicos.h"\n',
            "webservices/testes/rede.h": '#include "forms/prin_f.h"\n',
            "services/servico_de_teste.h": '#include "webservices/transporte.h"\n',
            "webservices/a.cpp": '#include "foundation/log.h"\n',
            "forms/a.cpp": '#include "webservices/transporte.h"\n#include "services/servicos.h"\n#include "ui/window.h"\n',
            "forms/ui/a.cpp": '#include "window.h"\n#include "foundation/falha.h"\n',
            "app/main.cpp": '#include "forms/prin_f.h"\n#include "cipher/interno.h"\n',
            "tools/x/a.cpp": '#include "services/servicos.h"\n',
        }
        for arquivo, linha in casos.items():
            with self.subTest(arquivo=arquivo):
                self.assertEqual(self.erros({arquivo: linha}), [])


    def test_unidades_em_circulo_nao_tem_nivel(self):
        circulo = {
            "foundation/falha.cpp": '#include "texto.h"\n',
            "foundation/texto.cpp": '#include "log.h"\n',
            "foundation/log.cpp": '#include "foundation/falha.h"\n',
            "foundation/falha.h": "",
            "foundation/texto.h": "",
        }
        erros = self.erros(circulo)
        self.assertEqual(len(erros), 1)
        self.assertIn("foundation/falha, foundation/log, foundation/texto", erros[0])
        # The window layer's units have levels like any others: no exception.
        ui = {"forms/ui/form.cpp": '#include "control.h"\n', "forms/ui/control.cpp": '#include "form.h"\n',
              "forms/ui/form.h": "", "forms/ui/control.h": ""}
        self.assertEqual(len(self.erros(ui)), 1)
        # One edge down instead of round, and a test that includes its own unit: no circle.
        self.assertEqual(self.erros({**circulo, "foundation/log.cpp": "",
                                     "foundation/log_test.cpp": '#include "log.h"\n'}), [])


if __name__ == "__main__":
    unittest.main()
