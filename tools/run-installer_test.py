#!/usr/bin/env python3
"""run-installer.sh's own command line, run from a copy of the script and the
server in a scratch tree, with a cmake that fails at once on PATH: whatever
gets past the checks stops at its first step, so nothing is built or started
even when a check is missing.

    run-installer_test.py
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

AQUI = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(AQUI, "run-installer.sh")
sys.path.insert(0, os.path.join(AQUI, "servidor"))
import servidor  # noqa: E402


def rodar(*args):
    with tempfile.TemporaryDirectory() as t:
        os.makedirs(os.path.join(t, "bin"))
        os.makedirs(os.path.join(t, "tools", "servidor"))
        shutil.copy(SCRIPT, os.path.join(t, "tools"))
        shutil.copy(os.path.join(AQUI, "servidor", "servidor.py"), os.path.join(t, "tools", "servidor"))
        with open(os.path.join(t, "bin", "cmake"), "w") as f:
            f.write("#!/bin/sh\necho 'cmake stand-in: nothing is built' >&2\nexit 1\n")
        os.chmod(os.path.join(t, "bin", "cmake"), 0o755)
        env = dict(os.environ, PATH=os.path.join(t, "bin") + os.pathsep + os.environ["PATH"])
        return subprocess.run(["bash", os.path.join(t, "tools", "run-installer.sh"), *args], capture_output=True,
                              text=True, env=env, stdin=subprocess.DEVNULL, timeout=120)


class LinhaDeComando(unittest.TestCase):
    def test_ajuda_e_so_o_uso(self):
        p = rodar("--help")
        self.assertEqual(p.returncode, 0, p.stderr)
        with open(SCRIPT, encoding="utf-8") as f:
            linhas = f.read().splitlines()
        fim = next(i for i, l in enumerate(linhas[1:], 1) if not l.startswith("#"))
        uso = [re.sub(r"^# ?", "", l) for l in linhas[1:fim]]
        self.assertEqual(p.stdout.splitlines(), uso)
        self.assertTrue(uso[0].startswith("One whole installation"))
        self.assertIn("--modo SWITCH", p.stdout)

    def test_modo_desconhecido_recusado_antes_de_tudo(self):
        for modos, nome in ((["monitorparado"], "monitorparado"),
                            (["monitor_parado", "lentoo=3000@download_arquivo_v2"], "lentoo=3000@download_arquivo_v2"),
                            (["status_nok@srvtelluryvo.zip", "statusnok@srvtelluryvo.zip"],
                             "statusnok@srvtelluryvo.zip")):
            with self.subTest(modos=modos):
                p = rodar(*[x for m in modos for x in ("--modo", m)])
                self.assertEqual(p.returncode, 2, p.stdout + p.stderr)
                self.assertEqual(p.stdout, "")
                self.assertIn("unknown switch " + nome + ";", p.stderr)
                self.assertIn("the known switches are: " + ", ".join(servidor.MODOS), p.stderr)

    def test_valor_ruim_de_um_modo_conhecido_recusado_antes_de_tudo(self):
        for modo, forma in (("lento=abc", "lento[=<ms>]"), ("lento=-5", "lento[=<ms>]"),
                            ("lento=", "lento[=<ms>]"), ("lento=1.5@telluryvo.zip", "lento[=<ms>]"),
                            ("mudo=x", "mudo[=<ms>]"), ("redirecionar=-1", "redirecionar[=<n>]"),
                            ("redirecionar_porta", "redirecionar_porta=<port>"),
                            ("redirecionar_porta=0", "redirecionar_porta=<port>"),
                            ("redirecionar_porta=65536", "redirecionar_porta=<port>"),
                            ("status_nok@", "status_nok[@OPERATION|@PACKAGE]"),
                            ("status_nok@a@b", "status_nok[@OPERATION|@PACKAGE]"),
                            ("lento=3000@", "lento[=<ms>]"),
                            ("status_nok=1", "status_nok[@OPERATION|@PACKAGE]")):
            with self.subTest(modo=modo):
                p = rodar("--modo", "monitor_parado", "--modo", modo)
                self.assertEqual(p.returncode, 2, p.stdout + p.stderr)
                self.assertEqual(p.stdout, "")
                self.assertRegex(p.stderr, r"^run-installer.sh: bad switch " + re.escape(modo) + r": [^;]*\(the form is " +
                                 re.escape(forma) + r"[^;]*\)$")

    def test_modos_conhecidos_com_escopo_passam(self):
        p = rodar("--modo", "lento=3000@download_arquivo_v2", "--modo", "status_nok@srvtelluryvo.zip",
                  "--modo", "monitor_parado", "--modo", "lento", "--modo", "mudo=0@evento_v2",
                  "--modo", "redirecionar=2", "--modo", "redirecionar_porta=65535@monitor_6334")
        # Past the checks: the stand-in cmake stops the build.
        self.assertIn("=== building", p.stdout, p.stderr)
        self.assertIn("cmake stand-in", p.stdout + p.stderr)
        self.assertEqual(p.returncode, 1, p.stdout + p.stderr)

    def test_o_servidor_le_o_numero_que_a_verificacao_aceitou(self):
        for modo, numero in (("lento", 12000), ("lento=0", 0), ("lento=3000@telluryvo.zip", 3000),
                             ("mudo", 120000), ("redirecionar", 1), ("redirecionar=15", 15),
                             ("redirecionar_porta=8447", 8447)):
            with self.subTest(modo=modo):
                self.assertEqual(servidor.recusa_de_modos([modo]), "")
                nome = modo.partition("@")[0]
                self.assertEqual(servidor.Tratador.valor_modo({nome}, nome.partition("=")[0]), numero)


if __name__ == "__main__":
    unittest.main()
