"""Drives the real installer window as a user would, inside a test host.

Starts InstaladorTellurYvo.exe under Wine with the setup package's three
parameters, waits for its window, clicks into the two fields and types, clicks
the install image (or presses Enter in the password field), answers every
message window with a click on its OK image and follows the installer's log.
Real X input through xdotool on the host's display; nothing inside the
program is touched.

The geometry is the window's own: a borderless 461 x 368 window whose client
area starts at its origin; the fields at (58, 162) and (58, 209), 345 x 26;
the install image at (44, 260), 373 x 46; the close image at (425, 15),
21 x 21. The message window's OK image, 155 x 49, is centred horizontally with
its top 79 pixels above the window's bottom.
"""
import os
import re
import subprocess
import time

JANELA = "Instalador"
MENSAGEM = "frmMensagem"
CAMPO_USUARIO = (58 + 345 // 2, 162 + 13)
CAMPO_SENHA = (58 + 345 // 2, 209 + 13)
IMAGEM_INSTALAR = (44 + 373 // 2, 260 + 46 // 2)
IMAGEM_FECHAR = (425 + 10, 15 + 10)

RE_LINHA = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3} (\d+) (.*)$", re.S)
RE_INICIO = re.compile(r"\r\n(?=\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3} \d+ )")
RE_MENSAGEM = re.compile(r"^mensagem\[(.*)\] TfrmMensagem\.Mostrar_Mensagem$", re.S)
RE_PROGRESSO = re.compile(r"^pbInstalacao->Position=(\d+) max=(\d+) \[(.*)\] em Atualizar_Progresso$", re.S)
LINHA_STOP = re.compile(r"^STOP \S+ =+$")


class FalhaConducao(Exception):
    pass


def xdotool(*args, verificar=True):
    r = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True)
    if verificar and r.returncode != 0:
        raise FalhaConducao("xdotool %s: %s" % (" ".join(map(str, args)), r.stderr.strip()))
    return r.stdout


def ler_entradas(caminho):
    """The log's entries as (process id, text), in order. Every line break is
    written as CR LF, so an entry ends only where the next one's time stamp
    begins; the breaks inside a text (a message's lines) come back as line
    feeds."""
    try:
        with open(caminho, "rb") as f:
            bruto = f.read().decode("utf-8", errors="replace")
    except FileNotFoundError:
        return []
    entradas = []
    for e in RE_INICIO.split(bruto):
        m = RE_LINHA.match(e.removesuffix("\r\n"))
        if m:
            entradas.append((int(m.group(1)), m.group(2).replace("\r\n", "\n")))
    return entradas


def ler_log(caminho):
    """The log's entries as texts, in order."""
    return [t for _, t in ler_entradas(caminho)]


class Resultado:
    def __init__(self):
        self.mensagens = []       # texts of the messages, in the order shown
        self.respondidas = 0      # message windows answered with a click on OK
        self.passos = []          # (position, maximum, caption) of every progress step
        self.fechou = False       # the installer ended by itself
        self.codigo_saida = None
        self.log = []             # the whole log of the run
        self.capturas = {}        # name -> file

    def __repr__(self):
        return "Resultado(mensagens=%r, fechou=%r, passos=%d)" % (self.mensagens, self.fechou, len(self.passos))


class Condutor:
    def __init__(self, instalador, log, capturas=None, eco=None):
        self.instalador = instalador
        self.caminho_log = log
        self.pasta_capturas = capturas
        self.eco = eco or (lambda texto: None)
        self.processo = None
        self.janela = None
        self.inicio_log = 0
        self.marca = None

    # ------------------------------------------------------------ windows
    @staticmethod
    def procurar(nome):
        saida = xdotool("search", "--onlyvisible", "--name", "^%s$" % nome, verificar=False)
        return [int(x) for x in saida.split()]

    @staticmethod
    def geometria(janela):
        saida = xdotool("getwindowgeometry", "--shell", janela)
        return {k: int(v) for k, v in (l.split("=", 1) for l in saida.split() if "=" in l)}

    def clicar(self, janela, ponto):
        xdotool("mousemove", "--window", janela, ponto[0], ponto[1])
        time.sleep(0.05)
        xdotool("click", 1)

    def capturar(self, resultado, nome):
        if not self.pasta_capturas:
            return
        os.makedirs(self.pasta_capturas, exist_ok=True)
        arquivo = os.path.join(self.pasta_capturas, nome + ".png")
        # The part of the screen that the installer's windows cover.
        caixas = []
        for j in ([self.janela] if self.janela else []) + self.procurar(MENSAGEM):
            try:
                g = self.geometria(j)
                caixas.append((g["X"], g["Y"], g["X"] + g["WIDTH"], g["Y"] + g["HEIGHT"]))
            except FalhaConducao:
                pass
        corte = []
        if caixas:
            x0, y0 = max(0, min(c[0] for c in caixas) - 8), max(0, min(c[1] for c in caixas) - 8)
            x1, y1 = max(c[2] for c in caixas) + 8, max(c[3] for c in caixas) + 8
            corte = ["-crop", "%dx%d+%d+%d" % (x1 - x0, y1 - y0, x0, y0), "+repage"]
        subprocess.run(["import", "-window", "root", *corte, arquivo], capture_output=True)
        if os.path.exists(arquivo):
            resultado.capturas[nome] = arquivo

    # ------------------------------------------------------------ run
    def lancar(self, parametros):
        return subprocess.Popen(["wine64", self.instalador, *parametros], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def iniciar(self, parametros, espera=40):
        self.inicio_log = len(ler_log(self.caminho_log))
        self.processo = self.lancar(parametros)
        fim = time.time() + espera
        while time.time() < fim:
            achadas = self.procurar(JANELA)
            if achadas:
                self.janela = achadas[0]
                # The window is painted and takes input once its creation
                # has logged its parameters and the loop runs.
                time.sleep(0.5)
                return self.janela
            if self.processo.poll() is not None:
                raise FalhaConducao("the installer ended (%s) before its window showed; its log:\n%s" % (
                    self.processo.returncode, "\n".join(self.novas()[-20:])))
            time.sleep(0.1)
        raise FalhaConducao("no window \"%s\" after %d s" % (JANELA, espera))

    def iniciar_varias(self, parametros, copias, espera=40, digitar=None):
        """Starts `copias` copies at once, as a double click on the setup
        package can. With `digitar` (user, password), types them as soon as
        a main window shows and a copy has run its show handler, into the
        window then on top, as a user who does not wait would. Then waits
        until all but one have ended after the log's "TRUE em Ja_Executando"
        while one main window shows, or until all have ended. Returns the
        copies that ended and those still running; when exactly one runs, it
        is the installer driven from here on."""
        self.inicio_log = len(ler_log(self.caminho_log))
        lancadas = [self.lancar(parametros) for _ in range(copias)]
        fim = time.time() + espera

        def falhar(o_que):
            for p in lancadas:
                if p.poll() is None:
                    p.kill()
                    p.wait()
            raise FalhaConducao("%d copies started: %s after %d s; %d ended, %d windows \"%s\"; the log:\n%s" % (
                copias, o_que, espera, sum(1 for p in lancadas if p.poll() is not None), len(self.procurar(JANELA)),
                JANELA, "\n".join(self.novas()[-40:])))

        if digitar:
            while True:
                janelas = self.procurar(JANELA)
                if janelas and "FINAL TfrmPrin::FormShow" in self.novas():
                    break
                if all(p.poll() is not None for p in lancadas) or time.time() > fim:
                    falhar("no window to type into")
                time.sleep(0.02)
            # The last one found is the top one.
            self.janela = janelas[-1]
            self.preencher(*digitar)
        while True:
            terminadas = [p for p in lancadas if p.poll() is not None]
            if len(terminadas) == len(lancadas):
                break
            if len(terminadas) == copias - 1 and self.novas().count("TRUE em Ja_Executando") >= copias - 1 and \
                    len(self.procurar(JANELA)) == 1:
                break
            if time.time() > fim:
                falhar("not all but one ended")
            time.sleep(0.05)
        rodando = [p for p in lancadas if p.poll() is None]
        terminadas = [p for p in lancadas if p not in rodando]
        if len(rodando) == 1:
            self.processo = rodando[0]
            janelas = self.procurar(JANELA)
            self.janela = janelas[0] if janelas else None
            if not digitar:
                time.sleep(0.5)   # as in iniciar: painted and taking input
        return terminadas, rodando

    def digitar(self, campo, texto):
        self.clicar(self.janela, campo)
        time.sleep(0.1)
        # Select what the field holds, then type over it.
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("key", "BackSpace")
        if texto:
            xdotool("type", "--delay", 15, "--", texto)

    def preencher(self, usuario, senha):
        self.digitar(CAMPO_USUARIO, usuario)
        self.digitar(CAMPO_SENHA, senha)

    def instalar(self, com_enter=False):
        # What the click logs, and its messages, count from here.
        self.marca = len(self.novas())
        if com_enter:
            self.clicar(self.janela, CAMPO_SENHA)
            xdotool("key", "Return")
        else:
            self.clicar(self.janela, IMAGEM_INSTALAR)

    def fechar_pela_imagem(self):
        self.clicar(self.janela, IMAGEM_FECHAR)

    def novas(self):
        return ler_log(self.caminho_log)[self.inicio_log:]

    def novas_com_pid(self):
        return ler_entradas(self.caminho_log)[self.inicio_log:]

    def conduzir(self, gatilhos=(), espera=120, resultado=None):
        """Answers the messages until the click has ended: the installer has
        closed, or its log shows the click's last line and no message is up.
        `gatilhos`: (text that a log entry begins with, function) pairs, each
        run once when its entry first shows."""
        r = resultado or Resultado()
        pendentes = list(gatilhos)
        inicio = self.marca if self.marca is not None else len(self.novas())
        self.marca = None
        vistas = inicio
        fim_do_clique = None
        capturou_progresso = False
        fim = time.time() + espera
        while time.time() < fim:
            textos = self.novas()
            for t in textos[vistas:]:
                m = RE_PROGRESSO.match(t)
                if m:
                    r.passos.append((int(m.group(1)), int(m.group(2)), m.group(3)))
                    self.eco("  passo %s/%s: %s" % m.groups())
                    if not capturou_progresso and int(m.group(1)) >= 10:
                        capturou_progresso = True
                        self.capturar(r, "2-progresso")
                m = RE_MENSAGEM.match(t)
                if m:
                    self.eco("  mensagem: " + m.group(1).replace("\n", " | "))
                for g in list(pendentes):
                    if t.startswith(g[0]):
                        pendentes.remove(g)
                        g[1]()
            vistas = len(textos)
            if self.processo.poll() is not None:
                r.fechou = True
                r.codigo_saida = self.processo.returncode
                break
            caixas = self.procurar(MENSAGEM)
            if caixas:
                time.sleep(0.3)   # let it paint before the picture and the click
                if r.respondidas == 0:
                    self.capturar(r, "3-mensagem")
                g = self.geometria(caixas[0])
                self.clicar(caixas[0], (g["WIDTH"] // 2, g["HEIGHT"] - 49 - 30 + 24))
                r.respondidas += 1
                limite = time.time() + 5
                while caixas[0] in self.procurar(MENSAGEM) and time.time() < limite:
                    time.sleep(0.1)
                fim_do_clique = None
                continue
            if any(LINHA_STOP.match(t) for t in textos[inicio:]):
                # The window has closed: the program ends.
                try:
                    r.codigo_saida = self.processo.wait(30)
                    r.fechou = True
                except subprocess.TimeoutExpired:
                    raise FalhaConducao("the window closed but the installer did not end")
                break
            if "FINAL imInstalarClick" in textos[inicio:]:
                # Give a close that the click's end set off the time to act.
                fim_do_clique = fim_do_clique or time.time()
                if time.time() - fim_do_clique > 2.5:
                    break
            time.sleep(0.1)
        else:
            raise FalhaConducao("the click did not end within %d s; log:\n%s" % (espera, "\n".join(self.novas())))
        r.log = self.novas()[inicio:]
        r.mensagens = [RE_MENSAGEM.match(t).group(1) for t in r.log if RE_MENSAGEM.match(t)]
        return r

    def esperar_fim(self, espera=20):
        try:
            return self.processo.wait(espera)
        except subprocess.TimeoutExpired:
            return None

    def encerrar(self):
        if self.processo and self.processo.poll() is None:
            self.processo.kill()
            self.processo.wait()
