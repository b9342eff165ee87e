#!/usr/bin/env python3
"""One whole installation to watch, inside a test host made by
tools/run-installer.sh: types a demonstration user and password, clicks
Install, answers the messages, prints the steps as the installer shows them
and then what was installed. With --a-mao the installer is only started, on
the caller's own display, for a person to drive.

Exit code 0 when the installation succeeded; otherwise 1, with the support
code of the failure when there is one.
"""
import argparse
import hashlib
import json
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "servidor"))
import casos  # noqa: E402
import condutor  # noqa: E402
import servidor  # noqa: E402


def eco(texto):
    print(texto, flush=True)


def acompanhar_a_mao(h, log):
    """Starts the installer and echoes its steps and messages until it ends."""
    import subprocess
    p = subprocess.Popen(["wine64", h.instalador, "C:\\" + casos.PASTA_SETUP,
                          h.cache.get("CODIGO_LANCAMENTO", "908172"), "x"],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    vistas = len(condutor.ler_log(log))
    inicio = vistas
    eco("the installer is on your display: type a user (%s) and password (%s) and click Install"
        % (casos.USUARIO, casos.SENHA))
    while True:
        textos = condutor.ler_log(log)
        for t in textos[vistas:]:
            m = condutor.RE_PROGRESSO.match(t)
            if m:
                eco("  passo %s/%s: %s" % m.groups())
            m = condutor.RE_MENSAGEM.match(t)
            if m:
                eco("  mensagem: " + m.group(1).replace("\n", " | "))
        vistas = len(textos)
        if p.poll() is not None:
            break
        time.sleep(0.2)
    return [condutor.RE_MENSAGEM.match(t).group(1) for t in condutor.ler_log(log)[inicio:]
            if condutor.RE_MENSAGEM.match(t)]


def relatorio(h):
    eco("")
    eco("installed in C:\\Program Files (x86)\\Tellur:")
    if os.path.isdir(h.instalacao):
        for n in sorted(os.listdir(h.instalacao)):
            caminho = os.path.join(h.instalacao, n)
            if os.path.isfile(caminho):
                dados = open(caminho, "rb").read()
                igual = os.path.exists(os.path.join(h.fixtures, n)) and dados == h.fixture(n)
                eco("  %-20s %8d bytes  md5 %s%s" % (n, len(dados), hashlib.md5(dados).hexdigest(),
                                                     "  (the package's file)" if igual else ""))
    else:
        eco("  (no such folder)")
    s = h.json_sonda("servico", casos.SERVICO)
    if s["existe"]:
        estados = {1: "stopped", 2: "starting", 3: "stopping", 4: "running"}
        inicios = {2: "automatic", 3: "on demand", 4: "disabled"}
        eco("service %s: %s, start %s, path %s" % (casos.SERVICO, estados.get(s.get("estado"), s.get("estado")),
                                                   inicios.get(s.get("inicio"), s.get("inicio")), s.get("caminho")))
    else:
        eco("service %s: not installed" % casos.SERVICO)
    nomes = ["TELLURYVO_OPERACAO_U", "TELLURYVO_SERVIDOR_U", "TELLURYVO_USUARIO_U", "DIREXE_INSTALADOR", "EH_KO_U"]
    lido = h.json_sonda("chave", *nomes)
    eco("product key HKLM\\SOFTWARE\\TELLUR (32-bit view; names and values stored encrypted):")
    for n in nomes:
        eco("  %-22s %s" % (n, lido.get(n)))


def guardar_logs_do_servidor(h, pasta):
    """Copies the server's own output and the requests it received, without
    their bodies and headers (they carry the access keys), out of the host,
    whose folder goes when it ends; the paths of the copies."""
    os.makedirs(pasta, exist_ok=True)
    saida = os.path.join(pasta, "servidor.log")
    original = os.path.join(os.path.dirname(os.environ.get("TY_HOSPEDEIRO_DIR", ".")), "servidor-0.log")
    with open(saida, "wb") as g:
        if os.path.exists(original):
            with open(original, "rb") as f:
                g.write(f.read())
    pedidos = os.path.join(pasta, "servidor-pedidos.jsonl")
    with open(pedidos, "w", encoding="utf-8") as g:
        for item in h.pedidos_recebidos():
            item.pop("corpo", None)
            item.pop("cabecalhos", None)
            g.write(json.dumps(item, ensure_ascii=False) + "\n")
    return saida, pedidos


def resumo_do_servidor(modos, saida, pedidos):
    """What a user needs of the server to follow a failure, and no key."""
    prontas = ""
    with open(saida, encoding="utf-8", errors="replace") as f:
        for linha in f:
            if linha.startswith("servidor pronto: "):
                prontas = linha[len("servidor pronto: "):].strip()
    eco("installation server: listening on %s" % (prontas or "(it did not say)"))
    eco("  switches: %s" % (", ".join(modos) if modos else "none"))
    eco("  its output: %s" % saida)
    eco("  the requests it received (bodies and headers left out): %s" % pedidos)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", required=True)
    p.add_argument("--sonda", required=True)
    p.add_argument("--capturas", help="folder for the screenshots")
    p.add_argument("--modo", action="append", default=[], help="a switch of the installation server")
    p.add_argument("--a-mao", action="store_true", help="the caller drives the installer on DISPLAY")
    a = p.parse_args()
    recusa = servidor.recusa_de_modos(a.modo)
    if recusa:
        p.error(recusa)
    a.token = ""
    h = casos.Host(a)
    if a.a_mao:
        os.environ["DISPLAY"] = os.environ.get("TY_TELA_PROPRIA", "")
    if a.modo:
        eco("server switches: " + ", ".join(a.modo))
    h.modos(a.modo)
    os.makedirs(h.setup, exist_ok=True)
    for n in ("SetupTellurYvo.exe", "SetupKoLogin.exe"):
        open(os.path.join(h.setup, n), "w").close()
    log = os.path.join(h.dados, "INSTALADORTELLURYVO.LOG")

    if a.a_mao:
        mensagens = acompanhar_a_mao(h, log)
    else:
        cond = condutor.Condutor(h.instalador, log, capturas=a.capturas, eco=eco)
        try:
            eco("starting the installer (setup folder C:\\%s)" % casos.PASTA_SETUP)
            cond.iniciar(["C:\\" + casos.PASTA_SETUP, h.cache.get("CODIGO_LANCAMENTO", "908172"), "x"])
            eco("typing user %r and its password, clicking Install" % casos.USUARIO)
            cond.preencher(casos.USUARIO, casos.SENHA)
            r = condutor.Resultado()
            cond.capturar(r, "1-antes")
            cond.instalar()
            r = cond.conduzir(espera=300, resultado=r)
            if not r.fechou:
                cond.fechar_pela_imagem()
                cond.esperar_fim(20)
            mensagens = r.mensagens
            for nome in sorted(r.capturas):
                eco("screenshot %s: %s" % (nome, r.capturas[nome]))
        finally:
            cond.encerrar()
    relatorio(h)
    # The errors log exists only once an error line was written.
    for nome in ("INSTALADORTELLURYVO.LOG", "TELLUR_ERROS.LOG"):
        origem = os.path.join(h.dados, nome)
        if not os.path.exists(origem):
            eco("log: the host has no C:\\ProgramData\\TELLUR\\%s" % nome)
            continue
        eco("log: the host's C:\\ProgramData\\TELLUR\\%s (copied to %s)" %
            (nome, os.path.join(a.capturas or ".", nome)))
        if a.capturas:
            os.makedirs(a.capturas, exist_ok=True)
            with open(origem, "rb") as f, open(os.path.join(a.capturas, nome), "wb") as g:
                g.write(f.read())
    saida, pedidos = guardar_logs_do_servidor(h, a.capturas or ".")
    if mensagens and mensagens[-1] == casos.M_SUCESSO:
        eco("installation succeeded")
        return 0
    resumo_do_servidor(a.modo, saida, pedidos)
    codigos = re.findall(r"código de erro \[(\d{5})\]", "\n".join(mensagens))
    eco("installation FAILED" + (": support code " + ", ".join(codigos) if codigos else
                                 (": " + mensagens[-1].replace("\n", " ") if mensagens else "")))
    return 1


if __name__ == "__main__":
    sys.exit(main())
