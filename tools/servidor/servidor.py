#!/usr/bin/env python3
"""Local installation server for tests and trial installations.

Speaks the installer's web-service contract over HTTPS (one listener per
certificate, port 443 with the valid one by default) and answers the
connectivity check on plain HTTP (port 80). Knows its users from a JSON file,
checks every request's account and key, decrypts "senha" with the string key
(python3-cryptography, or the openssl command line), serves the two packages
of every operation as ZIP archives built from the executables it is given,
and writes every request it receives to a JSON-lines log.

Failure switches ("modos") come from the command line (--modo), from the
control endpoint (GET http://<host>/_controle?modos=a,b; ?modos= clears), or
per request from a path prefix "/modo/<a>,<b>/" before "/bin/". See README.md.
"""
import argparse
import base64
import hashlib
import http.server
import io
import json
import os
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
import zipfile
from datetime import datetime, timedelta

CONTAS_PADRAO = {
    "relat_ko_v1": "7Qm4Rt2WpZ8kHn3v",
    "kologin_tellur_v1": "qewirtu542pmc7vY",
    "transfere_dados_ko_v1": "m3b7tyu4zqe61c5n",
    "kologin_tellur_v2": "4rr2umfwgah6tnnb",
    "tellur_yvo_v2": "juw5h311c4k22rfp",
}
CHAVE_STRING_PADRAO = "pruwevi571ghk72bmd4fo8265qzteyd6"

# The operations this server implements: web-service id and account.
OPERACOES = {
    "exec_evento_v2": ("wyvo_gerenciamento_v2", "tellur_yvo_v2"),
    "exec_solicita_instalacao_v2": ("wyvo_login_v2", "tellur_yvo_v2"),
    "exec_download_arquivo_v2": ("wyvo_transfere_dados_v2", "tellur_yvo_v2"),
}
PACOTES = {"telluryvo.zip": "TELLURYVO.EXE", "srvtelluryvo.zip": "SRVTELLURYVO.EXE"}
# How long "segurar" holds a request that nobody lets go.
SEGURAR_NO_MAXIMO_S = 120

MODOS = {
    "404": "every /bin/ request answers 404",
    "500": "every /bin/ request answers 500",
    "lento": "waits 12 s (lento=<ms> for another time) before answering",
    "mudo": "accepts and never answers (holds the connection for 120 s)",
    "segurar": "holds the request until /_controle?soltar lets it go, then answers as it would (closes without an "
               "answer after 120 s)",
    "nao_envelope": "answers 200 with a text that is not the answer envelope",
    "vazio": "answers 200 with an empty body",
    "recusar": "refuses every user, without -073)",
    "recusar_073": "refuses every user as having no operation (-073))",
    "tamanho_errado": "the download announces one byte more than the file has",
    "checksum_errado": "the download announces a wrong MD5",
    "base64_truncado": "the download's Base64 lacks its last 4 characters",
    "status_nok": "the download answers a status other than OK",
    "barras_escapadas": "the download's Base64 has every / written as \\/",
    "resposta_truncada": "the download's answer ends before the length it announces",
    "corte_no_base64": "the download's answer, announcing no length, ends inside its Base64",
    "arquivo_primeiro": "the download's \"arquivo\" comes before its other members",
    "status_recusado": "the download sends the whole file with a status other than OK",
    "monitor_parado": "the monitor answers 503 instead of OK",
    "monitor_minusculo": "the monitor answers ok",
    "monitor_espaco": "the monitor answers OK with a trailing blank",
    "redirecionar": "redirecionar=<n>: answers 307 to the same path n times over",
    "redirecionar_http": "answers 307 to the same path on plain HTTP (port 80) of the same host",
    "redirecionar_303": "answers 303 (see other) to the same path without the switches",
    "redirecionar_porta": "redirecionar_porta=<n>: answers 307 to the same path over HTTPS on port n of the same host",
    "sem_204": "the connectivity check answers 200 (a captive portal)",
    "sem_rede": "plain HTTP requests (but /_controle) get no answer: the connection is closed",
    "envelope_espaco": "enveloped answers begin with a blank",
    "envelope_maiusculo": "enveloped answers begin {\"ID_WEBSERVICES\":",
    "nao_zip": "the download delivers, with its right size and MD5, bytes that are not a ZIP archive",
    "nome_hostil": "the download delivers a ZIP archive whose entries climb out of the folder (../, ..\\)",
    "sem_exe": "the download delivers a ZIP archive without the package's executable",
    "entrada_danificada": "the download delivers a ZIP archive with a LEIAME.TXT and the executable, then an entry "
                          "whose data no longer match its CRC-32",
}
# Any switch may be narrowed to one operation or one package with "@":
# "lento=3000@exec_download_arquivo_v2" (or "@download_arquivo_v2"),
# "status_nok@srvtelluryvo.zip".

# The switches that take a number after "=": what the number is, the number
# without one (None: the number is required), the least and the greatest
# the server acts on as it says.
VALORES = {
    "lento": ("<ms>", 12000, 0, None),
    "mudo": ("<ms>", 120000, 0, None),
    "redirecionar": ("<n>", 1, 0, None),
    "redirecionar_porta": ("<port>", None, 1, 65535),
}


def forma_do_modo(nome):
    """How a known switch is written, e.g. "lento[=<ms>][@OPERATION|@PACKAGE]"."""
    valor = ""
    if nome in VALORES:
        o_que, padrao, _, _ = VALORES[nome]
        valor = ("[=%s]" if padrao is not None else "=%s") % o_que
    return nome + valor + "[@OPERATION|@PACKAGE]"


def ler_modo(modo):
    """A switch as the server reads it: (name, number or None, narrowing or
    None). ValueError when a known switch is written so that the server
    would not act on it as its form says (a narrowing that no request can
    match, a number it cannot read or use, a value on a switch that takes
    none); KeyError for an unknown name."""
    corpo, arroba, escopo = modo.partition("@")
    nome, igual, texto = corpo.partition("=")
    if nome not in MODOS:
        raise KeyError(nome)
    forma = forma_do_modo(nome)
    if arroba and (not escopo or "@" in escopo):
        raise ValueError("bad switch %s: one operation or package after one @ (the form is %s)" % (modo, forma))
    if nome not in VALORES:
        if igual:
            raise ValueError("bad switch %s: %s takes no value (the form is %s)" % (modo, nome, forma))
        return nome, None, escopo if arroba else None
    o_que, padrao, minimo, maximo = VALORES[nome]
    if not igual:
        if padrao is None:
            raise ValueError("bad switch %s: %s needs %s (the form is %s)" % (modo, nome, o_que, forma))
        return nome, padrao, escopo if arroba else None
    numero = int(texto) if texto.isascii() and texto.isdigit() else None
    if numero is None or numero < minimo or (maximo is not None and numero > maximo):
        limites = "from %d" % minimo if maximo is None else "from %d to %d" % (minimo, maximo)
        raise ValueError("bad switch %s: %s is a whole number %s (the form is %s)" % (modo, o_que, limites, forma))
    return nome, numero, escopo if arroba else None


def recusa_de_modos(modos):
    """Why these switches are refused: a known switch written so that the
    server would not act on it, and those whose name (before "=" and "@")
    is none of MODOS, with the known ones; "" when every one is sound. A
    misspelled switch would otherwise change nothing, silently."""
    ruins, desconhecidos = [], []
    for m in modos:
        try:
            ler_modo(m)
        except KeyError:
            desconhecidos.append(m)
        except ValueError as e:
            ruins.append(str(e))
    if desconhecidos:
        ruins.append("unknown switch %s; the known switches are: %s" % (", ".join(desconhecidos), ", ".join(MODOS)))
    return "; ".join(ruins)


def agora_txt():
    return datetime.now().isoformat(timespec="milliseconds")


class Estado:
    def __init__(self, args):
        self.args = args
        self.trava = threading.Lock()
        self.modos_globais = set(args.modo or [])
        # Set by /_controle?soltar: lets the held requests go, and every later
        # one, until the switches are set again.
        self.solto = threading.Event()
        self.usuarios = {}
        if args.usuarios:
            with open(args.usuarios, encoding="utf-8") as f:
                for u in json.load(f)["usuarios"]:
                    self.usuarios[u["usuario"]] = u
        self.contas = dict(CONTAS_PADRAO)
        for c in args.conta or []:
            nome, _, chave = c.partition("=")
            self.contas[nome] = chave
        self.chave_string = args.chave_string.encode("cp1252")
        if len(self.chave_string) != 32:
            sys.exit("the string key must have 32 bytes")
        self.arquivos = {}  # "/op/name" -> bytes; "*" for any operation
        for nome, exe in (("telluryvo.zip", args.agente), ("srvtelluryvo.zip", args.servico)):
            if exe:
                self.arquivos["*/" + nome] = self.zip_de(exe, PACOTES[nome])
        for a in args.arquivo or []:
            nome, _, caminho = a.partition("=")
            with open(caminho, "rb") as f:
                self.arquivos[nome.lower()] = f.read()
        self.cache = {}
        self.token = args.token
        self.log = open(args.log, "a", encoding="utf-8") if args.log else None

    @staticmethod
    def zip_de(exe, nome_dentro):
        with open(exe, "rb") as f:
            dados = f.read()
        b = io.BytesIO()
        with zipfile.ZipFile(b, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr(zipfile.ZipInfo(nome_dentro, date_time=(2026, 1, 1, 0, 0, 0)), dados,
                       compress_type=zipfile.ZIP_DEFLATED)
        return b.getvalue()

    @staticmethod
    def pacote_alterado(nome, conteudo, modos):
        """The package as the switches spoil it (still delivered with its own
        size and MD5, so that the download itself succeeds)."""
        exe = PACOTES.get(nome, nome.rsplit(".", 1)[0].upper() + ".EXE")
        data = (2026, 1, 1, 0, 0, 0)
        if "nao_zip" in modos:
            return b"isto nao e um arquivo ZIP\r\n" * 64
        if "entrada_danificada" in modos:
            b = io.BytesIO()
            with zipfile.ZipFile(io.BytesIO(conteudo)) as original, zipfile.ZipFile(b, "w") as z:
                z.writestr(zipfile.ZipInfo("LEIAME.TXT", date_time=data), b"pacote com uma entrada danificada\r\n")
                z.writestr(zipfile.ZipInfo(exe, date_time=data), original.read(exe), compress_type=zipfile.ZIP_DEFLATED)
                danificada = zipfile.ZipInfo("DANIFICADA.TXT", date_time=data)
                z.writestr(danificada, b"dados que o CRC-32 declarado cobre\r\n")
            dados = bytearray(b.getvalue())
            # Stored, so its data follow its local header as they are.
            inicio = danificada.header_offset + 30 + len(danificada.filename) + len(danificada.extra)
            dados[inicio] ^= 0xFF
            return bytes(dados)
        if "nome_hostil" in modos or "sem_exe" in modos:
            b = io.BytesIO()
            with zipfile.ZipFile(io.BytesIO(conteudo)) as original, \
                    zipfile.ZipFile(b, "w", zipfile.ZIP_DEFLATED) as z:
                if "sem_exe" in modos:
                    z.writestr(zipfile.ZipInfo("LEIAME.TXT", date_time=data), b"pacote sem o programa\r\n")
                else:
                    # The executable first: an extractor that writes as it
                    # goes has already written it when the hostile names come.
                    z.writestr(zipfile.ZipInfo(exe, date_time=data), original.read(exe))
                    for hostil in ("../FORA_DA_PASTA.TXT", "..\\..\\FORA_DA_PASTA2.TXT"):
                        z.writestr(zipfile.ZipInfo(hostil, date_time=data), b"escrito fora da pasta\r\n")
            return b.getvalue()
        return conteudo

    def registrar(self, item):
        if self.log is None:
            return
        with self.trava:
            self.log.write(json.dumps(item, ensure_ascii=True) + "\n")
            self.log.flush()

    def decifrar_senha(self, senha_b64):
        cifra = base64.b64decode("".join(senha_b64.split()), validate=True)
        try:
            from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
            d = Cipher(algorithms.AES(self.chave_string), modes.ECB()).decryptor()
            claro = d.update(cifra) + d.finalize()
            n = claro[-1] if claro else 0
            if not 1 <= n <= 16 or claro[-n:] != bytes([n]) * n:
                raise ValueError("bad padding")
            claro = claro[:-n]
        except ImportError:
            claro = subprocess.run(
                ["openssl", "enc", "-d", "-aes-256-ecb", "-K", self.chave_string.hex()],
                input=cifra, capture_output=True, check=True).stdout
        return claro.decode("cp1252")


class Tratador(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ServidorInstalacao/1.0"
    sys_version = ""

    def log_message(self, *a):
        pass

    @property
    def estado(self):
        return self.server.estado

    # ------------------------------------------------------------ plumbing
    def responder(self, status, corpo, tipo="application/json; charset=utf-8", tamanho=None, sem_tamanho=False):
        if isinstance(corpo, str):
            corpo = corpo.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", tipo)
        if not sem_tamanho:  # otherwise the end of the connection ends the body
            self.send_header("Content-Length", str(len(corpo) if tamanho is None else tamanho))
        self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(corpo)
        self.close_connection = True

    def ler_corpo(self):
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n > 0 else b""

    def modos(self, caminho):
        m = set(self.estado.modos_globais)
        if caminho.startswith("/modo/"):
            resto = caminho[len("/modo/"):]
            lista, _, caminho = resto.partition("/")
            caminho = "/" + caminho
            m |= {x for x in lista.split(",") if x}
        return m, caminho

    @staticmethod
    def no_escopo(modos, caminho, corpo):
        """The switches that apply to this request: "x@scope" counts as "x"
        when the scope names its operation (with or without "exec_") or, for
        a download, its package."""
        if not any("@" in m for m in modos):
            return modos
        nomes = set()
        operacao = caminho.rsplit("/", 1)[-1].lower()
        if operacao:
            nomes |= {operacao, operacao[len("exec_"):] if operacao.startswith("exec_") else operacao}
        try:
            arquivo = json.loads(corpo.decode("utf-8"))["dados"]["arquivo"]
            nomes.add(str(arquivo).lower().rsplit("/", 1)[-1])
        except (ValueError, KeyError, TypeError, UnicodeDecodeError):
            pass
        efetivos = set()
        for m in modos:
            nome, arroba, escopo = m.partition("@")
            if not arroba or escopo.lower() in nomes:
                efetivos.add(nome)
        return efetivos

    @staticmethod
    def valor_modo(modos, nome):
        """The number of switch nome among these (narrowings already
        applied), None when it is not set."""
        for m in modos:
            if m == nome or m.startswith(nome + "="):
                return ler_modo(m)[1]
        return None

    def do_GET(self):
        self.tratar("GET")

    def do_POST(self):
        self.tratar("POST")

    def tratar(self, metodo):
        corpo = self.ler_corpo()
        url = urllib.parse.urlsplit(self.path)
        modos, caminho = self.modos(url.path)
        modos = self.no_escopo(modos, caminho, corpo)
        item = {
            "hora": agora_txt(), "porta": self.server.server_address[1], "tls": self.server.tls,
            "metodo": metodo, "caminho": self.path, "host": self.headers.get("Host", ""),
            "cabecalhos": {k.lower(): v for k, v in self.headers.items()},
            "corpo": corpo.decode("utf-8", errors="surrogateescape").encode(
                "utf-8", errors="backslashreplace").decode("utf-8"),
            "modos": sorted(modos),
        }
        try:
            resultado = self.despachar(metodo, caminho, url.query, corpo, modos)
        except BrokenPipeError:
            resultado = "conexão interrompida pelo cliente"
        except Exception as e:  # a bug here must show in the log, not kill the server
            resultado = "falha: %r" % (e,)
            try:
                self.responder(500, "falha interna")
            except OSError:
                pass
        item["resultado"] = resultado
        self.estado.registrar(item)

    # ------------------------------------------------------------ requests
    def despachar(self, metodo, caminho, consulta, corpo, modos):
        if not self.server.tls:
            return self.http_simples(caminho, consulta, modos)
        if caminho == "/" and metodo == "GET":
            self.responder(200, "<html><body>servidor de instala\u00e7\u00e3o</body></html>",
                           "text/html; charset=utf-8")
            return "raiz"
        if not caminho.startswith("/bin/"):
            self.responder(404, "nao encontrado", "text/plain")
            return "404 caminho"
        operacao = caminho[len("/bin/"):].lower()
        mudo = self.valor_modo(modos, "mudo")
        if mudo is not None:
            time.sleep(mudo / 1000)
            return "mudo"
        if "segurar" in modos and not self.estado.solto.wait(SEGURAR_NO_MAXIMO_S):
            return "segurar: nao solto"
        lento = self.valor_modo(modos, "lento")
        if lento is not None:
            time.sleep(lento / 1000)
        if self.redirecionar(caminho, modos):
            return "307"
        for s in ("404", "500"):
            if s in modos:
                self.responder(int(s), "falha provocada", "text/plain")
                return s
        if "vazio" in modos:
            self.responder(200, b"", "text/plain")
            return "vazio"
        if "nao_envelope" in modos:
            self.responder(200, "<html>manuten\u00e7\u00e3o</html>", "text/html; charset=utf-8")
            return "nao_envelope"
        if operacao == "exec_monitor_6334":
            if "monitor_parado" in modos:
                self.responder(503, "parado", "text/plain")
                return "monitor_parado"
            texto = "ok" if "monitor_minusculo" in modos else "OK " if "monitor_espaco" in modos else "OK"
            self.responder(200, texto, "text/plain")
            return "monitor " + texto
        if operacao not in OPERACOES:
            self.responder(404, "operacao desconhecida", "text/plain")
            return "404 operacao"
        try:
            pedido = json.loads(corpo.decode("utf-8"))
            dados = pedido["dados"]
            if not isinstance(dados, dict):
                raise ValueError("dados")
        except (ValueError, KeyError, TypeError, UnicodeDecodeError):
            self.responder(400, "pedido invalido", "text/plain")
            return "400 pedido invalido"
        id_ws, conta = OPERACOES[operacao]
        if pedido.get("id_webservices") != id_ws or dados.get("user") != conta or \
                dados.get("key") != self.estado.contas.get(conta):
            self.envelope(id_ws, {"status_solicitacao": "ERRO conta ou chave de acesso invalida (-010)"}, modos)
            return "conta recusada"
        if operacao == "exec_evento_v2":
            self.envelope(id_ws, {"status_solicitacao": "OK"}, modos)
            return "evento"
        if operacao == "exec_solicita_instalacao_v2":
            return self.instalacao(id_ws, dados, modos)
        return self.download(id_ws, dados, modos)

    def redirecionar(self, caminho, modos):
        if "redirecionar_http" in modos and self.server.tls:
            host = self.headers.get("Host", "").rsplit(":", 1)[0]
            self.send_response(307)
            self.send_header("Location", "http://" + host + caminho)
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            return True
        if "redirecionar_303" in modos:
            self.send_response(303)
            self.send_header("Location", caminho)
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            return True
        porta = self.valor_modo(modos, "redirecionar_porta")
        if porta and self.server.tls:
            host = self.headers.get("Host", "").rsplit(":", 1)[0]
            self.send_response(307)
            self.send_header("Location", "https://%s:%d%s" % (host, porta, caminho))
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            return True
        redirecoes = self.valor_modo(modos, "redirecionar")
        if not redirecoes:
            return False
        outros = sorted(m for m in modos if not m.startswith("redirecionar") and
                        m not in self.estado.modos_globais)
        if redirecoes > 1:
            outros.append("redirecionar=%d" % (redirecoes - 1))
        destino = ("/modo/" + ",".join(outros) if outros else "") + caminho
        self.send_response(307)
        self.send_header("Location", destino)
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        return True

    def http_simples(self, caminho, consulta, modos):
        if self.redirecionar(caminho, modos):
            return "307"
        if "sem_rede" in modos and caminho != "/_controle":
            self.close_connection = True
            return "sem_rede"
        if caminho == "/_controle":
            q = urllib.parse.parse_qs(consulta, keep_blank_values=True)
            if "modos" in q:
                novos = [x for x in q["modos"][0].split(",") if x]
                recusa = recusa_de_modos(novos)
                if recusa:
                    self.responder(400, recusa, "text/plain; charset=utf-8")
                    return "controle recusado"
                with self.estado.trava:
                    self.estado.modos_globais = set(novos)
                    self.estado.solto.clear()
            if "soltar" in q:
                self.estado.solto.set()
            self.responder(200, json.dumps(sorted(self.estado.modos_globais)))
            return "controle"
        if caminho == "/generate_204":
            if "sem_204" in modos:
                self.responder(200, "<html>portal</html>", "text/html")
                return "portal"
            self.send_response(204)
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            return "204"
        self.responder(404, "nao encontrado", "text/plain")
        return "404"

    def envelope(self, id_ws, dados, modos=()):
        texto = json.dumps({"id_webservices": id_ws, "dados": dados}, separators=(",", ":"))
        if "envelope_espaco" in modos:
            texto = " " + texto
        if "envelope_maiusculo" in modos:
            texto = texto.replace('"id_webservices"', '"ID_WEBSERVICES"', 1)
        self.responder(200, texto)

    def instalacao(self, id_ws, dados, modos):
        usuario = dados.get("usuario", "")
        try:
            senha = self.estado.decifrar_senha(dados.get("senha", ""))
        except Exception:
            senha = None
        u = self.estado.usuarios.get(usuario)
        modo_u = set((u or {}).get("modos", []))
        agora = datetime.now()
        if "recusar_073" in modos | modo_u or (u and senha == u.get("senha") and not u.get("operacao")):
            status = "ERRO usuario sem operacao (-073)"
        elif "recusar" in modos | modo_u or u is None or senha != u.get("senha"):
            status = "ERRO usuario ou senha invalidos (-072)"
        else:
            status = "OK"
        resposta = {"status_solicitacao": status}
        if status == "OK":
            fim = agora.replace(hour=18, minute=0, second=0, microsecond=0)
            if fim <= agora:
                fim += timedelta(days=1)
            resposta.update({
                "operacao": u["operacao"],
                "data_solicitacao": agora.strftime("%Y-%m-%d"),
                "hora_solicitacao": agora.strftime("%H:%M:%S.") + "%03d" % (agora.microsecond // 1000),
                "horario_final_jornada": fim.strftime("%Y-%m-%d %H:%M:%S"),
                "token": self.estado.token or base64.b16encode(os.urandom(16)).decode(),
            })
        self.envelope(id_ws, resposta, modos)
        return "instalacao %s senha=%s" % (status, "decifrada" if senha is not None else "ilegivel")

    def download(self, id_ws, dados, modos):
        arquivo = str(dados.get("arquivo", ""))
        partes = arquivo.lower().strip("/").split("/")
        conteudo = None
        if len(partes) == 2:
            operacoes = {(u.get("operacao") or "").lower() for u in self.estado.usuarios.values()}
            conteudo = self.estado.arquivos.get(arquivo.lower())
            if conteudo is None and (partes[0] in operacoes or not self.estado.usuarios):
                conteudo = self.estado.arquivos.get("*/" + partes[1])
        if conteudo is not None:
            conteudo = self.estado.pacote_alterado(partes[1], conteudo, modos)
        if conteudo is None or "status_nok" in modos:
            self.envelope(id_ws, {"status_solicitacao": "ERRO arquivo nao encontrado (-081)"})
            return "download recusado " + arquivo
        chave = (arquivo.lower(), tuple(sorted(modos)))
        with self.estado.trava:
            texto = self.estado.cache.get(chave)
        if texto is None:
            b64 = base64.b64encode(conteudo).decode("ascii")
            md5 = hashlib.md5(conteudo).hexdigest()
            tamanho = len(conteudo)
            if "tamanho_errado" in modos:
                tamanho += 1
            if "checksum_errado" in modos:
                md5 = hashlib.md5(conteudo + b"x").hexdigest()
            if "base64_truncado" in modos:
                b64 = b64[:-4]
            status = "ERRO pacote bloqueado (-082)" if "status_recusado" in modos else "OK"
            membros = [("status_solicitacao", status), ("tamanho", tamanho), ("checksum", md5), ("arquivo", b64)]
            if "arquivo_primeiro" in modos:
                membros.insert(0, membros.pop())
            texto = json.dumps({"id_webservices": id_ws, "dados": dict(membros)}, separators=(",", ":"))
            if "barras_escapadas" in modos:
                texto = texto.replace("/", "\\/")
            texto = texto.encode("ascii")
            with self.estado.trava:
                self.estado.cache = {chave: texto}  # one package at a time in memory
        if "resposta_truncada" in modos:
            self.responder(200, texto[:len(texto) // 2], tamanho=len(texto))
            return "download truncado"
        if "corte_no_base64" in modos:
            inicio = texto.index(b'"arquivo":"') + len(b'"arquivo":"')
            self.responder(200, texto[:inicio + (len(texto) - inicio) // 2], sem_tamanho=True)
            return "download cortado no Base64"
        self.responder(200, texto)
        return "download %s %d bytes" % (arquivo, len(conteudo))


class Servidor(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, endereco, estado, contexto):
        self.estado = estado
        self.tls = contexto is not None
        self.contexto = contexto
        super().__init__(endereco, Tratador)

    def get_request(self):
        sock, addr = super().get_request()
        return sock, addr

    def finish_request(self, request, client_address):
        # The handshake runs in the request's own thread: a client that
        # refuses the certificate must not stall the others.
        if self.contexto is not None:
            try:
                request.settimeout(30)
                request = self.contexto.wrap_socket(request, server_side=True)
                request.settimeout(None)
            except (ssl.SSLError, OSError) as e:
                self.estado.registrar({"hora": agora_txt(), "porta": self.server_address[1], "tls": True,
                                       "resultado": "handshake recusado: %s" % (e,)})
                return
        super().finish_request(request, client_address)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--tls-dir", default=os.environ.get("TY_TLS_DIR", ""),
                   help="certificates folder (NAME.crt and NAME.key); default $TY_TLS_DIR")
    p.add_argument("--https", action="append", metavar="PORT[:NAME]",
                   help="an HTTPS listener with certificate NAME (default valido); default 443")
    p.add_argument("--http", type=int, default=80, help="plain HTTP port (0: none); default 80")
    p.add_argument("--endereco", default="127.0.0.1", help="address to bind; default 127.0.0.1")
    p.add_argument("--usuarios", help='JSON file {"usuarios": [{"usuario", "senha", "operacao", "modos"}]}')
    p.add_argument("--agente", help="the agent executable packaged as telluryvo.zip")
    p.add_argument("--servico", help="the service executable packaged as srvtelluryvo.zip")
    p.add_argument("--arquivo", action="append", metavar="/OP/NAME=PATH", help="serve a file as it is")
    p.add_argument("--conta", action="append", metavar="ACCOUNT=KEY", help="an account's access key")
    p.add_argument("--chave-string", default=CHAVE_STRING_PADRAO, help="the 32-character string key")
    p.add_argument("--token", default="", help="the token of every granted installation; default a random one")
    p.add_argument("--modo", action="append", help="a failure switch from the start: " + ", ".join(MODOS))
    p.add_argument("--log", default=os.path.join(os.environ.get("TY_HOSPEDEIRO_DIR", "."), "pedidos.jsonl"),
                   help="JSON-lines request log; default $TY_HOSPEDEIRO_DIR/pedidos.jsonl")
    args = p.parse_args()
    recusa = recusa_de_modos(args.modo or [])
    if recusa:
        p.error(recusa)

    estado = Estado(args)
    servidores = []
    for h in args.https or ["443"]:
        porta, _, nome = h.partition(":")
        nome = nome or "valido"
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.minimum_version = ssl.TLSVersion.TLSv1_2
        arquivos = os.path.join(args.tls_dir, nome + ".crt"), os.path.join(args.tls_dir, nome + ".key")
        try:
            ctx.load_cert_chain(*arquivos)
        except ssl.SSLError:
            # The weak test leaves (SHA-1, RSA 1024) are weak on purpose: the
            # client must be the one to refuse them.
            ctx.set_ciphers("DEFAULT:@SECLEVEL=0")
            ctx.load_cert_chain(*arquivos)
        servidores.append(Servidor((args.endereco, int(porta)), estado, ctx))
    if args.http:
        servidores.append(Servidor((args.endereco, args.http), estado, None))
    for s in servidores:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    print("servidor pronto: " + ", ".join("%s:%d%s" % (s.server_address[0], s.server_address[1],
                                                        " tls" if s.tls else "") for s in servidores), flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
