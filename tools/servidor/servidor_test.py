#!/usr/bin/env python3
"""The installation server's switches, inside a test host whose server was
started with switches narrowed by "@" (see CMakeLists.txt beside this file):

    servidor_test.py SERVIDOR.PY
"""
import json
import ssl
import subprocess
import sys
import threading
import unittest
import urllib.error
import urllib.request

SERVIDOR = sys.argv.pop(1)
sys.path.insert(0, __import__("os").path.dirname(SERVIDOR))
import servidor  # noqa: E402

DO_INICIO = ["lento=3000@download_arquivo_v2", "status_nok@srvtelluryvo.zip"]


def controle(consulta=""):
    try:
        with urllib.request.urlopen("http://127.0.0.1/_controle" + consulta, timeout=10) as r:
            return r.status, r.read().decode("utf-8")
    except urllib.error.HTTPError as e:
        return e.code, e.read().decode("utf-8")


class Modos(unittest.TestCase):
    def conhecidos_listados(self, texto):
        self.assertIn("the known switches are: " + ", ".join(servidor.MODOS), texto)

    def test_linha_de_comando_recusa_um_modo_desconhecido_antes_de_abrir_portas(self):
        for ruins, nome in ((["monitorparado"], "monitorparado"),
                            (["lentoo=3000@download_arquivo_v2"], "lentoo=3000@download_arquivo_v2"),
                            (["status_nok@srvtelluryvo.zip", "monitor@parado"], "monitor@parado")):
            with self.subTest(ruins=ruins):
                args = [sys.executable, SERVIDOR, "--https", "8443", "--http", "8080", "--log", ""]
                for m in ruins:
                    args += ["--modo", m]
                # A server that starts would run until killed: the guard ends it.
                p = subprocess.run(args, capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual(p.returncode, 2, p.stdout + p.stderr)
                self.assertIn("unknown switch " + nome + ";", p.stderr)
                self.conhecidos_listados(p.stderr)
                self.assertNotIn("servidor pronto", p.stdout)

    def test_modos_com_escopo_valem_na_linha_de_comando_e_no_controle(self):
        self.assertEqual(controle(), (200, '["lento=3000@download_arquivo_v2", "status_nok@srvtelluryvo.zip"]'))
        try:
            self.assertEqual(controle("?modos=monitor_parado,sem_204@x,redirecionar_porta=8447"),
                             (200, '["monitor_parado", "redirecionar_porta=8447", "sem_204@x"]'))
        finally:
            controle("?modos=" + ",".join(DO_INICIO))

    def test_controle_recusa_um_modo_desconhecido_e_nada_muda(self):
        antes = controle()
        for consulta, nome in (("?modos=monitorparado", "monitorparado"),
                               ("?modos=monitor_parado,statusnok@srvtelluryvo.zip", "statusnok@srvtelluryvo.zip"),
                               ("?modos=lent=5", "lent=5")):
            with self.subTest(consulta=consulta):
                status, texto = controle(consulta)
                self.assertEqual(status, 400, texto)
                self.assertIn("unknown switch " + nome + ";", texto)
                self.conhecidos_listados(texto)
                self.assertEqual(controle(), antes)

    def test_controle_recusa_um_valor_ruim_e_nada_muda(self):
        antes = controle()
        for consulta, texto_esperado in (
                ("?modos=monitor_parado,lento=abc", "bad switch lento=abc: <ms> is a whole number from 0"),
                ("?modos=status_nok%40", "bad switch status_nok@: one operation or package after one @"),
                ("?modos=redirecionar_porta", "bad switch redirecionar_porta: redirecionar_porta needs <port>")):
            with self.subTest(consulta=consulta):
                status, texto = controle(consulta)
                self.assertEqual((status, texto[:len(texto_esperado)]), (400, texto_esperado), texto)
                self.assertEqual(controle(), antes)



def monitor(modos, timeout):
    """The monitor's answer, with switches for this one request."""
    pedido = urllib.request.Request("https://127.0.0.1/modo/%s/bin/exec_monitor_6334" % modos, data=b"", method="POST")
    with urllib.request.urlopen(pedido, timeout=timeout, context=ssl._create_unverified_context()) as r:
        return r.status, r.read().decode("utf-8")


class Segurar(unittest.TestCase):
    def tearDown(self):
        controle("?soltar")   # nothing left held
        controle("?modos=" + ",".join(DO_INICIO))

    def segura(self):
        # Held, the request outlives a short wait for its answer.
        with self.assertRaises(TimeoutError):
            monitor("segurar", 1)

    def test_segura_ate_soltar_e_depois_deixa_passar_ate_os_modos_mudarem(self):
        controle("?modos=" + ",".join(DO_INICIO))
        respostas = []
        t = threading.Thread(target=lambda: respostas.append(monitor("segurar", 60)))
        t.start()
        self.segura()
        self.assertEqual(controle("?soltar"), (200, json.dumps(DO_INICIO)))
        t.join(90)
        self.assertEqual(respostas, [(200, "OK")])
        self.assertEqual(monitor("segurar", 30), (200, "OK"))   # still let go
        controle("?modos=" + ",".join(DO_INICIO))
        self.segura()
        controle("?soltar")
        self.assertEqual(monitor("segurar", 30), (200, "OK"))


if __name__ == "__main__":
    unittest.main()
