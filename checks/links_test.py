#!/usr/bin/env python3
"""The Markdown link check on small trees: what it must refuse and what it must let pass."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import links  # noqa: E402


class Links(unittest.TestCase):
    def erros(self, arquivos):
        raiz = tempfile.mkdtemp()
        self.addCleanup(lambda: shutil.rmtree(raiz))
        base = {"docs/guia.md": "# The guide\n\n## The client firm's mode\n\n## Reading `the log`\n",
                "tools/x/README.md": "# X\n", "img/a.png": ""}
        for nome, texto in {**base, **arquivos}.items():
            caminho = os.path.join(raiz, nome)
            os.makedirs(os.path.dirname(caminho), exist_ok=True)
            with open(caminho, "w", encoding="utf-8") as f:
                f.write(texto)
        return links.verificar(raiz)

    def test_deixa_passar_o_que_resolve(self):
        casos = [
            "[guide](docs/guia.md) and ![](img/a.png) and [folder](tools/x)",
            "[mode](docs/guia.md#the-client-firms-mode), [log](docs/guia.md#reading-the-log)",
            "[here](#top)\n\n# Top",
            '[titled](docs/guia.md "The guide")',
            "[web](https://example.com/x.md) and [mail](mailto:a@b.example)",
            "[ref]: docs/guia.md",
            "see `tools/x/README.md` and tools/x/README.md, from the root",
            "```\n[in code](nowhere.md) PLATFORM.md\n```",
            "inline `[code](nowhere.md)` span",
        ]
        for texto in casos:
            with self.subTest(texto=texto):
                self.assertEqual(self.erros({"README.md": texto + "\n"}), [])

    def test_le_relativo_ao_arquivo_que_liga(self):
        self.assertEqual(self.erros({"docs/outro.md": "[g](guia.md) ![](../img/a.png)\n"}), [])
        self.assertEqual(len(self.erros({"docs/outro.md": "[g](docs/guia.md)\n"})), 1)

    def test_recusa_o_que_nao_resolve(self):
        casos = [
            "[gone](docs/nada.md)",
            "![](img/b.png)",
            "[anchor](docs/guia.md#no-such-heading)",
            "[here](#nowhere)",
            "[ref]: tools/y/README.md",
            "see PLATFORM.md for the rest",
            "see `tools/y/README.md`",
        ]
        for texto in casos:
            with self.subTest(texto=texto):
                self.assertEqual(len(self.erros({"README.md": texto + "\n"})), 1, texto)


if __name__ == "__main__":
    unittest.main()
