#!/usr/bin/env python3
"""The stack alignment check against stand-in disassemblers: what it must refuse and what it must let pass."""
import os
import shutil
import subprocess
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stack-align-check.sh")

CABECA = "\nx.dll:     file format pei-i386\n\n\nDisassembly of section .text:\n\n"
ALINHADO = "10001000 <_a@4>:\n10001000:\tpush   %ebp\n10001001:\tmovaps %xmm0,0x10(%esp)\n"
REALINHADO = ("10001000 <_b@4>:\n10001000:\tpush   %ebp\n10001001:\tand    $0xfffffff0,%esp\n"
              "10001004:\tmovaps %xmm0,0x10(%esp)\n")
SEM_ALINHAR = "10001000 <_c@4>:\n10001000:\tmovups %xmm0,0x10(%esp)\n10001004:\tret\n"


class StackAlign(unittest.TestCase):
    def setUp(self):
        self.pasta = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.pasta)

    def objdump(self, saida, status=0):
        """A disassembler that prints `saida` and ends with `status`."""
        self.n = getattr(self, "n", 0) + 1
        texto = os.path.join(self.pasta, f"saida{self.n}.txt")
        with open(texto, "w") as f:
            f.write(saida)
        programa = os.path.join(self.pasta, f"objdump{self.n}")
        with open(programa, "w") as f:
            f.write(f"#!/bin/sh\ncat '{texto}'\nexit {status}\n")
        os.chmod(programa, 0o755)
        return programa

    def rodar(self, objdump):
        r = subprocess.run(["sh", CHECK, objdump, "x.dll"], capture_output=True, text=True, timeout=60)
        return r.returncode, r.stdout + r.stderr

    def test_recusa(self):
        casos = {
            "sem disassembler": (os.path.join(self.pasta, "nao-existe"), "could not disassemble"),
            "disassembler que falha": (self.objdump(CABECA + SEM_ALINHAR, 1), "could not disassemble"),
            "saida vazia": (self.objdump(""), "no function"),
            "nenhuma funcao": (self.objdump(CABECA), "no function"),
            "sem realinhar": (self.objdump(CABECA + SEM_ALINHAR + ALINHADO), "not realigned: <_a@4>:"),
        }
        for nome, (objdump, texto) in casos.items():
            with self.subTest(nome):
                codigo, saida = self.rodar(objdump)
                self.assertNotEqual(codigo, 0, saida)
                self.assertIn(texto, saida)

    def test_deixa_passar(self):
        for nome, saida in {"realinhado": REALINHADO, "sem operando alinhado": SEM_ALINHAR}.items():
            with self.subTest(nome):
                codigo, texto = self.rodar(self.objdump(CABECA + saida + REALINHADO))
                self.assertEqual(codigo, 0, texto)


if __name__ == "__main__":
    unittest.main()
