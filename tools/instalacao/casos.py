#!/usr/bin/env python3
"""Whole-installation cases, one table: each case runs in an isolated test
host of its own (tools/hospedeiro) with the local installation server, drives
the real installer through condutor.py, then reads the host itself: files of
the prefix, the service through the Service Control Manager, the product key
through the product's own reader and as stored, the installer's logs and the
requests the server received.

    casos.py --listar
    casos.py --caso NAME --build BUILD --sonda SONDA.exe --token TOKEN

Run inside a host (ty_add_host_test ... SCRIPT TELA CA): WINEPREFIX, DISPLAY
and TY_HOSPEDEIRO_DIR come from it.
"""
import argparse
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import condutor  # noqa: E402
import vigia_janelas  # noqa: E402

USUARIO = "maria.souza"
SENHA = "Girassol#2026"
OPERACAO = "operacaosul"          # the users file has "OperacaoSul": stored lower-cased
HOST = "ESTACAO07"
SERVICO = "TellurYvoService"
# The install folder as the installer names it: the program-files folder
# upper-cased, then "Tellur\".
PASTA = "C:\\PROGRAM FILES (X86)\\Tellur\\"
CAMINHO_SERVICO = '"' + PASTA + 'SRVTELLURYVO.EXE"'
PASTA_SETUP = "Setup TellurYvo"
ARQUIVOS_SETUP = ["SetupTellurYvo_2026.exe", "SetupKoLogin.exe", "setuptelluryvo-b.EXE"]
FICAM_NO_SETUP = ["LEIAME.TXT", "OutroSetup.exe", "SetupTellurYvo.txt"]


# ---------------------------------------------------------------- messages
def m_passo(codigo, motivo=None):
    return "Erro de instalação.\n\n" + (motivo + "\n\n" if motivo else "") + \
        "Solicite suporte informando o código de erro [%s]" % codigo


def m_falhou(usuario=USUARIO):
    return ("Atenção! Instalação não concluída\n\nNão será possível logar\n\n"
            "Solicite suporte informando o código de erro [14821]\n\n"
            "Informe também seu usuário: \n\"%s\" \ne \"%s\"" % (usuario, HOST))


def m_ja_instalado(usuario=USUARIO):
    return ("KoLogin já está instalado.\n\nNão é possível realizar a instalação.\n\n"
            "Se precisa re-instalar,\nsolicite suporte informando o código de erro [12398]\n\n"
            "Informe também seu usuário \"%s\" e \"%s\"" % (usuario, HOST))


M_SUCESSO = "Instalação concluída com sucesso!\n\nEfetue login TellurYvo para iniciar sua jornada"
M_SEM_INTERNET = "Você está sem acesso a Internet.\n\nNão é possível realizar a instalação."
M_SEM_SERVIDOR = ("Você está sem acesso ao servidor de instalação.\n\nNão é possível realizar a instalação.\n\n"
                  "Solicite suporte informando o código de erro [62832]")
M_PREENCHA = "Preencha seu usuário e senha"
M_INVALIDO = "Usuário inválido."
M_SEM_OPERACAO = "Usuário não possue operação."
BAIXAR = "Não foi possível realizar download de arquivo."

# ---------------------------------------------------------------- events
E_INICIO = "imInstalarClick [%s] versão:"
E_VALIDO = "OK Usuario_Valido operacao[%s] em imInstalarClick"
E_SUCESSO = "Instalar_TellurYvo=true em imInstalarClick"
E_FALHOU = "ERRO! Instalação não concluída. código de erro [14821] em imInstalarClick"
E_84245 = "Erro 84245 NOK Instalar_KoLogin em Instalar_TellurYvo"
E_46212 = "Erro 46212 NOK Instalar_srvKoLogin em Instalar_TellurYvo"


def eventos_passo(codigo_evento, usuario=USUARIO, operacao=OPERACAO):
    return [E_INICIO % usuario, E_VALIDO % operacao, codigo_evento, E_FALHOU]


# The log of a whole installation, in order (each an entry of its own; others
# come between).
LINHAS_SUCESSO = [
    "imInstalarClick",
    "TELLURYVO_Servidor_U()[instalacao.telluryvo.example] em imInstalarClick",
    "Conectado_Internet_f em imInstalarClick",
    "Com_Acesso_ao_Servidor em imInstalarClick",
    "edUsuario_TellurYvo.Text[{digitado}] em imInstalarClick",
    "OK KoLogin_Login_U em Usuario_Valido",
    "FINAL result=TRUE operacao[{operacao_servidor}] Usuario_Valido",
    "OK Usuario_Valido operacao[{operacao}] em imInstalarClick",
    "Instalar_TellurYvo",
    "TELLURYVO_Operacao_U[{operacao}] em Instalar_TellurYvo",
    "DIR_PROGRAM_FILES_TELLUR_U()[" + PASTA + "] em Instalar_TellurYvo",
    "Instalar_TellurYvo_EXE",
    "fnExe[TELLURYVO.EXE] em Instalar_TellurYvo_EXE",
    "fnZip[TELLURYVO.zip] em Instalar_TellurYvo_EXE",
    "Download_arquivo_u [TELLURYVO.zip] em Instalar_TellurYvo_EXE",
    "fnRemoto[/{operacao}/telluryvo.zip] em Download_arquivo_u",
    "FINAL result[TRUE] Download_arquivo_u",
    "FINAL result=TRUE Instalar_TellurYvo_EXE",
    "OK Instalar_KoLogin em Instalar_TellurYvo",
    "Instalar_srvTellurYvo",
    "{servico_antes}",
    "fnRemoto[/{operacao}/srvtelluryvo.zip] em Download_arquivo_u",
    "FINAL result[TRUE] Download_arquivo_u",
    "{servico_depois}",
    "FINAL result=TRUE Instalar_srvTellurYvo",
    "OK Instalar_srvKoLogin em Instalar_TellurYvo",
    "OK IniciarServico em Instalar_TellurYvo",
    "FINAL result=TRUE Instalar_TellurYvo",
    "Instalar_TellurYvo=true em imInstalarClick",
    "mensagem[" + M_SUCESSO + "] TfrmMensagem.Mostrar_Mensagem",
    "STOP INSTALADORTELLURYVO.EXE ================",
    "FINAL imInstalarClick",
]
# The service step, before its download and after its copy: a new service...
SERVICO_NOVO = (["NOT ExisteServico em Instalar_srvTellurYvo"], ["OK InstalarServico em Instalar_srvTellurYvo"])
# ... and one that an earlier installation left stopped, on demand start.
SERVICO_EXISTENTE = (["ExisteServico em Instalar_srvTellurYvo", "NOT ServicoRodando em Instalar_srvTellurYvo",
                      "automatico=FALSE em Instalar_srvTellurYvo", "automatico=TRUE em Instalar_srvTellurYvo"],
                     ["ExisteServico em Instalar_srvTellurYvo"])
# ... and one that an earlier installation left to start automatically,
# stopped since.
SERVICO_PARADO = (["ExisteServico em Instalar_srvTellurYvo", "NOT ServicoRodando em Instalar_srvTellurYvo"],
                  ["ExisteServico em Instalar_srvTellurYvo"])


def linhas_sucesso(servico=SERVICO_NOVO):
    antes, depois = servico
    r = []
    for linha in LINHAS_SUCESSO:
        r += antes if linha == "{servico_antes}" else depois if linha == "{servico_depois}" else [linha]
    return r

# What the host holds afterwards: "igual" (byte for byte the package's
# file), "antigo" (the copy put there before), "ausente", "pasta", None (not
# looked at).
SO_AGENTE = {"TELLURYVO.EXE": "igual", "SRVTELLURYVO.EXE": "ausente"}
NADA = {"TELLURYVO.EXE": "ausente", "SRVTELLURYVO.EXE": "ausente"}
TUDO = {"TELLURYVO.EXE": "igual", "SRVTELLURYVO.EXE": "igual"}
RODANDO_AUTO = {"estado": 4, "inicio": 2}


# The keys a case may have beside these defaults; any other key is a typo
# that would leave the case checking less than it says.
CHAVES_OPCIONAIS = {"fim_do_clique_antes", "completa", "sobra", "desativado", "copias", "digitar_logo",
                    "proxima_partida", "log_travado"}
CHAVES_TENTATIVA = {"usuario", "senha", "mensagens", "enter"}


def caso(nome, **k):
    c = dict(nome=nome, modos=[], antes=[], usuario=USUARIO, senha=SENHA, enter=False, durante=[],
             tentativas=[], mensagens=[M_SUCESSO], fecha=True, instalado=TUDO, servico=RODANDO_AUTO,
             eventos=None, linhas=[], operacao=OPERACAO, terceiro="x", chave=True, downloads=None)
    desconhecidas = sorted(set(k) - set(c) - CHAVES_OPCIONAIS)
    if desconhecidas:
        raise ValueError("case %s: unknown keys %s" % (nome, ", ".join(desconhecidas)))
    for t in k.get("tentativas", []):
        desconhecidas = sorted(set(t) - CHAVES_TENTATIVA)
        if desconhecidas or not {"usuario", "senha", "mensagens"} <= set(t):
            raise ValueError("case %s: a try with keys %s (it takes %s)" % (nome, sorted(t), sorted(CHAVES_TENTATIVA)))
    c.update(k)
    return c


def passo_falho(nome, codigo, motivo=None, evento=E_84245, **k):
    """A failing installation step: its message, then the flow's 14821."""
    k.setdefault("servico", "ausente")
    return caso(nome, mensagens=[m_passo(codigo, motivo), m_falhou()], eventos=eventos_passo(evento), **k)


CASOS = [
    # The whole installation, by a click and by Enter; the user typed with
    # blanks and capitals is stored trimmed and sent lower-cased.
    caso("completa", linhas=linhas_sucesso(), completa=True),
    caso("completa_enter", usuario="  Maria.Souza ", enter=True, linhas=linhas_sucesso(), completa=True),
    # Two copies started at once (a double click on the setup package): the
    # later one ends at its start, the first one stays and installs.
    caso("duas_copias_juntas", copias=2, linhas=linhas_sucesso(), completa=True),
    # ... and two or three, typed into as soon as a window shows: only the
    # copy that stays ever shows one, so the typing reaches it.
    caso("duas_copias_digitando_logo", copias=2, digitar_logo=True, linhas=linhas_sucesso(), completa=True),
    caso("tres_copias_digitando_logo", copias=3, digitar_logo=True, linhas=linhas_sucesso(), completa=True),
    # The other setup package started while the first copy downloads: the
    # copy in the client firm's mode ends, and leaves the product key as it
    # was, so the installation and the next start keep the agent's mode.
    caso("segunda_copia_kologin_durante_download", modos=["segurar@telluryvo.zip"],
         durante=[("fnRemoto[/operacaosul/telluryvo.zip]", "segunda_copia:KOLOGIN")], linhas=linhas_sucesso(),
         completa=True, proxima_partida=True),
    # A stopped agent service and a running agent program from an earlier
    # installation: both replaced, the service set to start automatically.
    caso("servico_parado_e_agente_rodando", antes=["servico_antigo", "agente_antigo_rodando"],
         linhas=linhas_sucesso(SERVICO_EXISTENTE), completa=True),
    # Another program (a backup, a log viewer that locks) holds a lock on the
    # log from before the start to the end, over every byte or over the byte
    # at which copies take turns: the start and the whole installation go at
    # the pace of the same installation with nothing held, just before in
    # the same host (rodar_log_travado), no error is shown, and the lines are
    # all there (Wine refuses no write into a locked range).
    caso("log_travado_tudo", log_travado="tudo", antes=["servico_antigo"], linhas=linhas_sucesso(SERVICO_PARADO),
         completa=True),
    caso("log_travado_vez", log_travado="vez", antes=["servico_antigo"], linhas=linhas_sucesso(SERVICO_PARADO),
         completa=True),
    # Fields of four characters after trimming are refused and nothing is
    # written; five pass (the same window, another try).
    caso("campos_de_4_e_5", usuario="  ana.b ", senha=" abcde ", operacao="operacao05",
         tentativas=[dict(usuario=" ana ", senha="abcde", mensagens=[M_PREENCHA]),
                     dict(usuario="ana.b", senha="  abcd  ", mensagens=[M_PREENCHA], enter=True)]),

    # The flow's early ends: the window stays open for another try.
    caso("sem_internet", modos=["sem_204"], mensagens=[M_SEM_INTERNET], fecha=False, instalado=NADA,
         servico="ausente", eventos=[E_INICIO % USUARIO], chave=False, downloads=0,
         linhas=["NOT Conectado_Internet_f em imInstalarClick"]),
    caso("sem_rede", modos=["sem_rede"], mensagens=[M_SEM_INTERNET], fecha=False, instalado=NADA,
         servico="ausente", eventos=[E_INICIO % USUARIO], chave=False, downloads=0),
    caso("sem_servidor", modos=["monitor_parado"], mensagens=[M_SEM_SERVIDOR], fecha=False, instalado=NADA,
         servico="ausente", eventos=[E_INICIO % USUARIO], chave=False, downloads=0,
         linhas=["NOT Com_Acesso_ao_Servidor em imInstalarClick"]),
    caso("agente_ja_rodando", antes=["servico_antigo", "iniciar_servico"], mensagens=[m_ja_instalado()],
         fecha=False, instalado={"TELLURYVO.EXE": "ausente", "SRVTELLURYVO.EXE": "antigo"}, servico={"estado": 4, "inicio": 3}, chave=False, downloads=0,
         eventos=[E_INICIO % USUARIO, "Estah_Instalado em imInstalarClick",
                  "Após Desinstalar_KoLogin em imInstalarClick", "Estah_Instalado em imInstalarClick"],
         linhas=["Estah_Instalado=true em imInstalarClick"]),
    caso("nexcom_rodando", antes=["nexcom_rodando"], mensagens=[m_ja_instalado()], fecha=False, instalado=NADA,
         servico="ausente", chave=False, downloads=0,
         eventos=[E_INICIO % USUARIO, "Estah_Instalado em imInstalarClick",
                  "Após Desinstalar_KoLogin em imInstalarClick", "Estah_Instalado em imInstalarClick"]),
    caso("usuario_recusado", modos=["recusar"], mensagens=[M_INVALIDO], fecha=False, instalado=NADA,
         servico="ausente", chave=False, downloads=0,
         eventos=[E_INICIO % USUARIO, "NOK Usuario_Valido em imInstalarClick"],
         linhas=["NOT KoLogin_Login_U em Usuario_Valido", "NOK Usuario_Valido em imInstalarClick"]),
    caso("senha_errada", senha="Girassol#2025", mensagens=[M_INVALIDO], fecha=False, instalado=NADA,
         servico="ausente", chave=False, downloads=0),
    # The client firm's mode has no install request: every user is refused,
    # and no event is sent.
    caso("modo_kologin", terceiro="KOLOGIN", mensagens=[M_SEM_OPERACAO], fecha=False, instalado=NADA,
         servico="ausente", chave=False, downloads=0, eventos=[],
         linhas=["TELLURYVO_Servidor_U()[instalacao.kologin.example] em imInstalarClick",
                 "NOK Usuario_Valido em imInstalarClick"]),
    caso("usuario_sem_operacao", usuario="sem.operacao", mensagens=[M_SEM_OPERACAO], fecha=False,
         instalado=NADA, servico="ausente", chave=False, downloads=0),
    caso("recusa_073", modos=["recusar_073"], mensagens=[M_SEM_OPERACAO], fecha=False, instalado=NADA,
         servico="ausente", chave=False, downloads=0),

    # Failures of the installation proper: the step's message, then 14821,
    # and the installer closes; nothing is undone.
    passo_falho("download_agente", 89274, BAIXAR, modos=["500@download_arquivo_v2"], instalado=NADA,
                linhas=["Erro [89274] NOT Download_arquivo_u em Instalar_TellurYvo_EXE"]),
    passo_falho("download_agente_md5", 89274, BAIXAR, modos=["checksum_errado@telluryvo.zip"], instalado=NADA),
    passo_falho("download_servico", 42912, BAIXAR, modos=["status_nok@srvtelluryvo.zip"], instalado=SO_AGENTE,
                evento=E_46212, linhas=["Erro [42912] NOT Download_arquivo_u em Instalar_srvTellurYvo"]),
    passo_falho("agente_nao_zip", 64223, modos=["nao_zip@telluryvo.zip"], instalado=NADA,
                linhas=["Erro [64223] NOT DesZiparArquivo(C:\\ProgramData\\TELLUR\\TELLURYVO.zip) em "
                        "Instalar_TellurYvo_EXE"]),
    passo_falho("agente_nome_hostil", 64223, modos=["nome_hostil@telluryvo.zip"], instalado=NADA),
    passo_falho("servico_nome_hostil", 25729, modos=["nome_hostil@srvtelluryvo.zip"], instalado=SO_AGENTE,
                evento=E_46212),
    passo_falho("servico_nao_zip", 25729, modos=["nao_zip@srvtelluryvo.zip"], instalado=SO_AGENTE, evento=E_46212),
    # A damaged entry after good ones: those are already unpacked when it
    # fails; the step's cleaning takes the executable, not the others.
    passo_falho("agente_entrada_danificada", 64223, modos=["entrada_danificada@telluryvo.zip"], instalado=NADA,
                sobra=["LEIAME.TXT"]),
    passo_falho("agente_sem_exe", 62211, modos=["sem_exe@telluryvo.zip"], instalado=NADA, sobra=["LEIAME.TXT"],
                linhas=["Erro [62211] NOT FileExists(C:\\ProgramData\\TELLUR\\TELLURYVO.EXE) em "
                        "Instalar_TellurYvo_EXE"]),
    passo_falho("servico_sem_exe", 73452, modos=["sem_exe@srvtelluryvo.zip"], instalado=SO_AGENTE,
                evento=E_46212, sobra=["LEIAME.TXT"]),
    passo_falho("copia_agente", 17722, antes=["pasta_no_lugar_de:TELLURYVO.EXE"],
                instalado={"TELLURYVO.EXE": "pasta", "SRVTELLURYVO.EXE": "ausente"}),
    passo_falho("copia_servico", 83522, "Não foi possível copiar arquivo.", evento=E_46212,
                antes=["pasta_no_lugar_de:SRVTELLURYVO.EXE"],
                instalado={"TELLURYVO.EXE": "igual", "SRVTELLURYVO.EXE": "pasta"}),
    # A service that comes up only after the flow's check and then takes no
    # stop: the agent download is held until it is up.
    passo_falho("servico_nao_para", 91721, evento=E_46212,
                antes=["servico_antigo:parada=ignorar,partida_ate=C:\\liberar.txt", "iniciar_servico"],
                modos=["segurar@telluryvo.zip"], durante=[("edUsuario_TellurYvo.Text[", "liberar")],
                instalado={"TELLURYVO.EXE": "igual", "SRVTELLURYVO.EXE": None}, servico=RODANDO_AUTO,
                downloads=1, linhas=["ServicoRodando em Instalar_srvTellurYvo",
                                     "Erro [91721] NOK Instalar_Servico em Instalar_srvTellurYvo"]),
    passo_falho("servico_nao_registra", 42821, "Não foi possível instalar serviço.", evento=E_46212,
                antes=["ini:registro=recusar"], instalado=TUDO),
    caso("servico_nao_inicia", antes=["ini:partida=falhar"], mensagens=[m_falhou()],
         eventos=eventos_passo("Erro 78878 NOK IniciarServico em Instalar_TellurYvo"),
         servico={"estado": 1, "inicio": 2}, linhas=["Erro 78878 NOK IniciarServico em Instalar_TellurYvo"]),
    passo_falho("pasta_de_instalacao", 28877, antes=["arquivo_no_lugar_da_pasta"], instalado=None, downloads=0,
                evento="Erro 28877 not DirectoryExists DIR_PROGRAM_FILES_TELLUR_U(" + PASTA + ") em Instalar_TellurYvo"),
    # Without administrator rights the product key cannot be written; Wine
    # runs everyone as administrator, so the key is made read-only instead.
    passo_falho("chave_sem_direitos", 35128, "Sem direitos de administrador local.", antes=["chave_somente_leitura"],
                instalado=NADA, downloads=0, chave=False,
                evento="Erro 35128 not GravarChaveTELLUR operacao em Instalar_TellurYvo"),

    # Close requests while a web request blocks: the flow runs on to its end.
    caso("fechar_durante_download", modos=["segurar@telluryvo.zip"],
         durante=[("fnRemoto[/operacaosul/telluryvo.zip]", "fechar:close", "Length(resp)=")], completa=True),
    caso("sessao_durante_download", modos=["segurar@srvtelluryvo.zip"],
         durante=[("fnRemoto[/operacaosul/srvtelluryvo.zip]", "fechar:sessao", "Length(resp)=")], completa=True),
    # ... and on an early end the close takes effect when the click is over;
    # so does the end of a session that the user forced.
    caso("fechar_durante_validacao", modos=["recusar", "segurar@solicita_instalacao_v2"],
         durante=[("edUsuario_TellurYvo.Text[", "fechar:close", "resp[")], mensagens=[M_INVALIDO], fecha=True,
         instalado=NADA, servico="ausente", chave=False, downloads=0,
         eventos=[E_INICIO % USUARIO, "NOK Usuario_Valido em imInstalarClick"], fim_do_clique_antes=True),
    # The taskbar's close (the window menu's SC_CLOSE) waits for the click too.
    caso("fechar_pela_barra_durante_validacao", modos=["recusar", "segurar@solicita_instalacao_v2"],
         durante=[("edUsuario_TellurYvo.Text[", "fechar:sistema", "resp[")], mensagens=[M_INVALIDO], fecha=True,
         instalado=NADA, servico="ausente", chave=False, downloads=0,
         eventos=[E_INICIO % USUARIO, "NOK Usuario_Valido em imInstalarClick"], fim_do_clique_antes=True),
    caso("sessao_forcada_durante_validacao", modos=["recusar", "segurar@solicita_instalacao_v2"],
         durante=[("edUsuario_TellurYvo.Text[", "fechar:sessao_forcada", "resp[")], mensagens=[M_INVALIDO],
         fecha=True, instalado=NADA, servico="ausente", chave=False, downloads=0,
         eventos=[E_INICIO % USUARIO, "NOK Usuario_Valido em imInstalarClick"], fim_do_clique_antes=True),
]


# ---------------------------------------------------------------- the host
class Host:
    def __init__(self, args):
        self.build = os.path.abspath(args.build)
        self.sonda = args.sonda
        self.token = args.token
        self.cache = {}
        with open(os.path.join(self.build, "CMakeCache.txt"), encoding="utf-8") as f:
            for linha in f:
                m = re.match(r"^([A-Za-z0-9_]+):[A-Z]+=(.*)$", linha.rstrip("\n"))
                if m:
                    self.cache[m.group(1)] = m.group(2)
        self.c = os.path.join(os.environ["WINEPREFIX"], "drive_c")
        self.instalacao = os.path.join(self.c, "Program Files (x86)", "Tellur")
        self.dados = os.path.join(self.c, "ProgramData", "TELLUR")
        self.setup = os.path.join(self.c, PASTA_SETUP)
        self.fixtures = os.path.join(self.build, "bin", "fixtures")
        self.instalador = os.path.join(self.build, "bin", "InstaladorTellurYvo.exe")
        self.pedidos = os.path.join(os.environ.get("TY_HOSPEDEIRO_DIR", "."), "pedidos.jsonl")
        self.pedidos_vistos = 0   # requests of an earlier installation in this host, left out
        self.fundo = []

    def wine(self, *args, esperar=True):
        cmd = ["wine64", *args]
        if not esperar:
            p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.fundo.append(p)
            return p
        # Output through a file, not a pipe: the Wine session's own processes,
        # started by the first program, would hold a pipe open for good.
        with tempfile.TemporaryFile() as saida:
            p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=saida, stderr=subprocess.STDOUT)
            rc = p.wait(60)
            saida.seek(0)
            return rc, saida.read().decode("utf-8", errors="replace")

    def sondar(self, *args):
        rc, saida = self.wine(self.sonda, *args)
        if rc != 0:
            raise AssertionError("sonda %s: %s" % (" ".join(args), saida))
        return saida

    def json_sonda(self, *args):
        return json.loads(self.sondar(*args).strip().splitlines()[-1])

    def modos(self, modos):
        url = "http://127.0.0.1/_controle?modos=" + urllib.request.quote(",".join(modos))
        urllib.request.urlopen(url, timeout=10).read()

    def soltar(self):
        """Lets the requests that the switch "segurar" holds go on."""
        urllib.request.urlopen("http://127.0.0.1/_controle?soltar", timeout=10).read()

    def pedidos_recebidos(self):
        itens = []
        if os.path.exists(self.pedidos):
            with open(self.pedidos, encoding="utf-8") as f:
                itens = [json.loads(l) for l in f if l.strip()]
        return itens[self.pedidos_vistos:]

    def fixture(self, nome):
        with open(os.path.join(self.fixtures, nome), "rb") as f:
            return f.read()

    # What the string key makes of a text, as the product key stores it:
    # AES-256-ECB with PKCS#7, Base64 with CR LF after every 76 characters.
    def cifrar(self, texto):
        from cryptography.hazmat.primitives import padding
        from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
        chave = self.cache["CHAVE_STRING_AES"].encode("cp1252")
        p = padding.PKCS7(128).padder()
        dados = p.update(texto.encode("cp1252")) + p.finalize()
        e = Cipher(algorithms.AES(chave), modes.ECB()).encryptor()
        b = base64.b64encode(e.update(dados) + e.finalize()).decode()
        return "\r\n".join(b[i:i + 76] for i in range(0, len(b), 76))

    def decifrar(self, texto):
        from cryptography.hazmat.primitives import padding
        from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
        chave = self.cache["CHAVE_STRING_AES"].encode("cp1252")
        d = Cipher(algorithms.AES(chave), modes.ECB()).decryptor()
        claro = d.update(base64.b64decode("".join(texto.split()))) + d.finalize()
        u = padding.PKCS7(128).unpadder()
        return (u.update(claro) + u.finalize()).decode("cp1252")

    # ------------------------------------------------------------ states before
    def preparar(self, item):
        acao, _, arg = item.partition(":")
        if acao == "servico_antigo":
            # An earlier installation's service program (an older build: other
            # bytes), registered by itself, demand start.
            os.makedirs(self.instalacao, exist_ok=True)
            with open(os.path.join(self.instalacao, "SRVTELLURYVO.EXE"), "wb") as f:
                f.write(self.fixture("SRVTELLURYVO.EXE") + b"versao antiga")
            if arg:
                self.escrever_ini(arg)
            rc, saida = self.wine("C:\\Program Files (x86)\\Tellur\\SRVTELLURYVO.EXE", "/INSTALL", "/SILENT")
            assert rc == 0, "the old service did not register: %s %s" % (rc, saida)
        elif acao == "iniciar_servico":
            self.sondar("iniciar", SERVICO)
        elif acao == "agente_antigo_rodando":
            os.makedirs(self.instalacao, exist_ok=True)
            with open(os.path.join(self.instalacao, "TELLURYVO.EXE"), "wb") as f:
                f.write(self.fixture("TELLURYVO.EXE") + b"versao antiga")
            p = self.wine("C:\\Program Files (x86)\\Tellur\\TELLURYVO.EXE", esperar=False)
            # Running once Windows lists it, as the installer will look for it.
            fim = time.time() + 30
            while self.json_sonda("processos", "TELLURYVO.EXE")["quantidade"] < 1:
                assert p.poll() is None, "the old agent ended (%s) before it ran" % p.returncode
                assert time.time() < fim, "the old agent is not running after 30 s"
                time.sleep(0.1)
        elif acao == "nexcom_rodando":
            pasta = os.path.join(self.c, "Nexcom")
            os.makedirs(pasta, exist_ok=True)
            shutil.copy(os.path.join(self.fixtures, "SRVTELLURYVO.EXE"), os.path.join(pasta, "NEXCOM2.EXE"))
            rc, _ = self.wine("C:\\Nexcom\\NEXCOM2.EXE", "/INSTALL", "/SILENT")
            assert rc == 0
            self.sondar("iniciar", "sNexcom")
        elif acao == "ini":
            os.makedirs(self.instalacao, exist_ok=True)
            self.escrever_ini(arg)
        elif acao == "pasta_no_lugar_de":
            os.makedirs(os.path.join(self.instalacao, arg), exist_ok=True)
        elif acao == "arquivo_no_lugar_da_pasta":
            os.makedirs(os.path.dirname(self.instalacao), exist_ok=True)
            with open(self.instalacao, "w") as f:
                f.write("um arquivo onde a pasta deveria estar\n")
        elif acao == "chave_somente_leitura":
            self.sondar("chave_somente_leitura")
        else:
            raise ValueError("unknown preparation " + item)

    def escrever_ini(self, pares):
        with open(os.path.join(self.instalacao, "SRVTELLURYVO.EXE.ini"), "w", newline="\r\n") as f:
            f.write("[teste]\n" + "".join(p + "\n" for p in pares.split(",")))

    def acao_durante(self, nome):
        acao, _, arg = nome.partition(":")
        if acao == "liberar":
            open(os.path.join(self.c, "liberar.txt"), "w").close()
            # Running before the held request goes on.
            fim = time.time() + 60
            while self.json_sonda("servico", SERVICO).get("estado") != 4:
                assert time.time() < fim, "the service does not run 60 s after it was let go"
                time.sleep(0.1)
        elif acao == "fechar":
            # Inside the held request: the request must still be running
            # once the close has been delivered.
            rc, saida = self.wine(self.sonda, "fechar", arg)
            assert rc == 0, "sonda fechar %s: %s" % (arg, saida)
            if arg.startswith("sessao"):
                # A running installation does not let the session end...
                assert "WM_QUERYENDSESSION=0" in saida, saida
        else:
            raise ValueError(nome)

    def travar_log(self, faixa):
        """Another program holding a lock on the installer's log (sonda
        travar) until the host ends: every byte ("tudo") or the turn byte
        ("vez"). Returns the program, once the lock is held, and whether the
        system refuses to read inside the lock."""
        saida = tempfile.TemporaryFile()
        p = subprocess.Popen(["wine64", self.sonda, "travar", LOG_WINDOWS, faixa], stdin=subprocess.DEVNULL,
                             stdout=saida, stderr=subprocess.STDOUT)
        self.fundo.append(p)
        fim = time.time() + 30
        while True:
            saida.seek(0)
            texto = saida.read().decode("utf-8", errors="replace")
            linhas = [l for l in texto.splitlines() if l.startswith("{")]
            if linhas and texto.endswith("\n"):
                return p, json.loads(linhas[-1])["recusa"]
            assert p.poll() is None, "sonda travar ended (%s): %s" % (p.returncode, texto)
            assert time.time() < fim, "sonda travar: no lock after 30 s: %s" % texto
            time.sleep(0.05)

    def encerrar(self):
        for p in self.fundo:
            if p.poll() is None:
                p.kill()


# ---------------------------------------------------------------- checks
class Verificacao:
    def __init__(self):
        self.falhas = []

    def que(self, condicao, texto):
        if not condicao:
            self.falhas.append(texto)
        return condicao

    def igual(self, obtido, esperado, texto):
        return self.que(obtido == esperado, "%s:\n    got      %r\n    expected %r" % (texto, obtido, esperado))


def em_ordem(linhas, esperadas):
    """The first expected line not found after the previous one, or None."""
    i = 0
    for e in esperadas:
        while i < len(linhas) and linhas[i] != e:
            i += 1
        if i == len(linhas):
            return e
        i += 1
    return None


JA_EXECUTANDO = ["NOME_EXE_U[INSTALADORTELLURYVO.EXE] em Ja_Executando", "TRUE em Ja_Executando",
                 "Ja_Executando em TfrmPrin.FormCreate"]
# Everything a copy that ends logs: the start up to the check, the check,
# then the hidden message window's creation. No banner, no parameters, no
# stop line (docs/suporte.md shows them).
LINHAS_DA_COPIA_QUE_TERMINA = ["Carregar_Cifrador32_DLL OK !!!! [] em FormCreate", "TfrmPrin::FormCreate"] + \
    JA_EXECUTANDO + ["TfrmMensagem.FormCreate", "FINAL TfrmMensagem::FormCreate"]
SUPORTE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "suporte.md")


def por_processo(cond):
    """The log's new texts by the process id that wrote them."""
    r = {}
    for pid, t in cond.novas_com_pid():
        r.setdefault(pid, []).append(t)
    return r


def verificar_copias_que_terminaram(v, textos_por_pid, copias):
    """Of `copias` copies, every one asked whether another runs, all but one
    found one, and those logged exactly their lines, as the support
    reference shows them."""
    perguntaram = sorted(pid for pid, textos in textos_por_pid.items() if JA_EXECUTANDO[0] in textos)
    sairam = [pid for pid in perguntaram if JA_EXECUTANDO[1] in textos_por_pid[pid]]
    v.igual(len(perguntaram), copias, "copies that logged %r" % JA_EXECUTANDO[0])
    v.igual(len(sairam), copias - 1, "copies that logged %r" % JA_EXECUTANDO[1])
    for pid in sairam:
        v.igual(textos_por_pid[pid], LINHAS_DA_COPIA_QUE_TERMINA, "the lines of the copy that ended (process %d)" % pid)
    with open(SUPORTE, encoding="utf-8") as f:
        v.que("".join("    " + l + "\n" for l in LINHAS_DA_COPIA_QUE_TERMINA) in f.read(),
              "docs/suporte.md shows the lines of a copy that ends as the log writes them")


def verificar_vigia(v, vigia, fica):
    """At no moment two main windows visible, and none but the staying
    copy's: by every map and unmap the X server reported, and by the samples
    every 20 ms."""
    print("window watcher: %d samples, every %d ms, the longest gap %d ms" % (
        vigia.amostras, vigia.periodo * 1000, vigia.maior_intervalo * 1000))
    v.que(vigia.amostras > 0, "the window watcher took samples")
    esperados = {fica.pid} if fica else set()
    v.igual(vigia.maximo_eventos, 1, "main windows mapped at once, at most, by the X server's events (those with "
            "more: %r)" % vigia.duas_ou_mais_eventos)
    v.igual(vigia.pids_eventos, esperados, "processes whose main window was ever mapped, by the events")
    v.igual(vigia.maximo, 1, "main windows visible at once, at most, in the samples (those with more: %r)" %
            vigia.duas_ou_mais)
    v.igual(vigia.pids, esperados, "processes whose main window was ever visible, in the samples")


def partida_varias(cond, v, parametros, copias, digitar=None):
    """Copies at once: once all but one have ended, exactly one window
    shows, and it is the copy's still running; only the ended copies' lines
    (by their process id) say they found another instance."""
    terminadas, rodando = cond.iniciar_varias(parametros, copias, digitar=digitar)
    v.igual((len(terminadas), len(rodando)), (copias - 1, 1), "copies (ended, still running) once all but one ended")
    janelas = cond.procurar(condutor.JANELA)
    v.igual(len(janelas), 1, "main windows shown")
    if len(janelas) == 1 and len(rodando) == 1:
        dono = condutor.xdotool("getwindowpid", janelas[0], verificar=False).strip()
        v.igual(dono, str(rodando[0].pid), "the window's process (_NET_WM_PID): the copy still running")
    for p in terminadas:
        v.igual(p.returncode, 0, "the ended copy's exit code")
    verificar_copias_que_terminaram(v, por_processo(cond), copias)
    if len(rodando) != 1:
        raise condutor.FalhaConducao("no single copy left to install with:\n  " + "\n  ".join(v.falhas))
    return rodando[0]


def segunda_copia(h, cond, v, parametros, vigia):
    """Another copy, started while the first one runs: it ends with exit
    code 0, leaves the product key as stored byte for byte as it found it,
    never shows a window and logs only its lines."""
    antes = h.json_sonda("bruto")
    p = cond.lancar(parametros)
    try:
        codigo = p.wait(60)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        raise condutor.FalhaConducao("the second copy did not end within 60 s; the log:\n" +
                                     "\n".join(cond.novas()[-40:]))
    v.igual(codigo, 0, "the second copy's exit code")
    v.igual(h.json_sonda("bruto"), antes, "the product key as stored, before and after the second copy")
    with vigia.trava:
        v.que(p.pid not in vigia.pids | vigia.pids_eventos, "the second copy never showed its main window")
    verificar_copias_que_terminaram(v, por_processo(cond), 2)


def proxima_partida(h, v, log, parametros):
    """The next start after the run: its mode as its creation logs it, then
    closed by the close image."""
    cond = condutor.Condutor(h.instalador, log)
    try:
        cond.iniciar(parametros)
        novas = cond.novas()
        for linha in ("EH_KO_U=FALSE em TfrmPrin::FormCreate",
                      "TELLURYVO_Servidor_U()[" + h.cache["SERVIDOR_TELLURYVO_U"] + "] em TfrmPrin.FormCreate"):
            v.que(linha in novas, "the next start logs %r" % linha)
        cond.fechar_pela_imagem()
        v.que(cond.esperar_fim(20) is not None, "the close image ends the next start")
    finally:
        cond.encerrar()


def tentar(h, cond, c, v, usuario, senha, enter, mensagens, gatilhos=(), preenchido=False):
    if not preenchido:
        cond.preencher(usuario, senha)
    cond.capturar(condutor.Resultado(), "1-antes")
    cond.instalar(com_enter=enter)
    r = cond.conduzir(gatilhos=gatilhos, espera=110)
    v.igual(r.mensagens, mensagens, "messages shown, in order")
    v.igual(r.respondidas, len(mensagens), "message windows answered")
    return r


def encher_setup(h):
    os.makedirs(h.setup, exist_ok=True)
    for n in ARQUIVOS_SETUP + FICAM_NO_SETUP:
        with open(os.path.join(h.setup, n), "w") as f:
            f.write("pacote\n")


def rodar(h, c):
    v = Verificacao()
    h.modos(c["modos"])
    encher_setup(h)
    for a in c["antes"]:
        h.preparar(a)
    log = os.path.join(h.dados, "INSTALADORTELLURYVO.LOG")
    cond = condutor.Condutor(h.instalador, log)
    parametros = ["C:\\" + PASTA_SETUP, h.cache.get("CODIGO_LANCAMENTO", "908172"), c["terceiro"]]
    copias = c.get("copias", 1)
    # Which main windows show, from before the first copy starts to the end.
    vigia = vigia_janelas.VigiaDeJanelas() \
        if copias > 1 or any(d[1].startswith("segunda_copia") for d in c["durante"]) else None
    if vigia:
        vigia.start()
    preenchido = False
    try:
        if copias > 1:
            digitar = (c["usuario"], c["senha"]) if c.get("digitar_logo") else None
            partida_varias(cond, v, parametros, copias, digitar=digitar)
            preenchido = bool(digitar)
        else:
            cond.iniciar(parametros)
        for t in c["tentativas"]:
            r0 = tentar(h, cond, c, v, t["usuario"], t["senha"], t.get("enter", False), t["mensagens"])
            v.que(not r0.fechou, "the window stays open after %r" % t["mensagens"])
            v.que(not any(h.cifrar(n) in h.json_sonda("bruto") for n in ("DIREXE_INSTALADOR", "TELLURYVO_USUARIO_U")),
                  "a refused try writes nothing to the product key")
        def no_meio(acao, fim_do_pedido):
            antes = len(cond.novas())
            try:
                if acao.startswith("segunda_copia:"):
                    segunda_copia(h, cond, v, parametros[:2] + [acao.partition(":")[2]], vigia)
                else:
                    h.acao_durante(acao)
                if fim_do_pedido:
                    v.que(not any(t.startswith(fim_do_pedido) for t in cond.novas()[antes:]),
                          "%s delivered while the request was still running" % acao)
            finally:
                # A request that "segurar" holds goes on once the action is over.
                h.soltar()
        gatilhos = [(d[0], (lambda d=d: no_meio(d[1], d[2] if len(d) > 2 else None))) for d in c["durante"]]
        r = tentar(h, cond, c, v, c["usuario"], c["senha"], c["enter"], c["mensagens"], gatilhos, preenchido)
        v.igual(r.fechou, c["fecha"], "the installer closed by itself")
        if not r.fechou:
            # Still there, enabled, for another try: the close image ends it.
            v.que(cond.procurar(condutor.JANELA), "the main window is still shown")
            cond.fechar_pela_imagem()
            v.que(cond.esperar_fim(20) is not None, "the close image ends the installer")
        else:
            v.que(cond.esperar_fim(20) is not None, "the installer ended")
    finally:
        if vigia:
            vigia.parar()
        cond.encerrar()
        h.encerrar()
    if vigia:
        verificar_vigia(v, vigia, cond.processo)
    linhas = condutor.ler_log(log)
    verificar(h, c, v, r, linhas)
    if c.get("proxima_partida"):
        proxima_partida(h, v, log, parametros)
    return v


LOG_WINDOWS = "C:\\ProgramData\\TELLUR\\INSTALADORTELLURYVO.LOG"


# Two runs of the same installation, one after the other in one host, took
# up to 1.3 times as long as each other on a loaded machine, and a busier
# moment can stretch one by seconds more; a log that waits on the lock adds
# tens of seconds, or forever.
FOLGA = 1.5
FOLGA_S = 10.0


def no_ritmo(travado, livre):
    return travado <= FOLGA * livre + FOLGA_S


def rodar_log_travado(h, c):
    """The same installation twice in one host: first with nothing held,
    then, its service stopped and the setup folder filled again, with
    another program holding a lock on the log (c["log_travado"]) from
    before the start to the end. The held one, from its start to the
    click's end and from the click to its end, takes at most FOLGA times the
    first one's time and FOLGA_S seconds, and is checked as any case."""
    v = Verificacao()
    h.modos(c["modos"])
    encher_setup(h)
    for a in c["antes"]:
        h.preparar(a)
    log = os.path.join(h.dados, "INSTALADORTELLURYVO.LOG")
    cond = condutor.Condutor(h.instalador, log)
    parametros = ["C:\\" + PASTA_SETUP, h.cache.get("CODIGO_LANCAMENTO", "908172"), c["terceiro"]]
    tempos = {}
    try:
        for rodada in ("nada", c["log_travado"]):
            if rodada != "nada":
                h.sondar("parar", SERVICO)
                encher_setup(h)
                trava, recusa = h.travar_log(rodada)
                if recusa and rodada == "tudo":
                    raise condutor.FalhaConducao("this system refuses writes into a range another program locks: "
                                                 "the run's lines are lost, and this case reads the run from them")
                inicio = len(condutor.ler_log(log))
                h.pedidos_vistos += len(h.pedidos_recebidos())
            t = time.monotonic()
            cond.iniciar(parametros)
            partida = time.monotonic() - t
            cond.preencher(c["usuario"], c["senha"])
            t = time.monotonic()
            cond.instalar(com_enter=c["enter"])
            r = cond.conduzir(espera=110)
            tempos[rodada] = (partida, time.monotonic() - t)
            v.igual(r.mensagens, c["mensagens"], "messages shown, in order (%s held)" % rodada)
            v.igual(r.respondidas, len(c["mensagens"]), "message windows answered (%s held)" % rodada)
            v.que(cond.esperar_fim(20) is not None, "the installer ended (%s held)" % rodada)
        v.que(trava.poll() is None, "the other program held the lock to the end")
    finally:
        cond.encerrar()
        h.encerrar()
    (partida0, clique0), (partida1, clique1) = tempos["nada"], tempos[c["log_travado"]]
    print("nothing held: start %.2f s, click to end %.2f s; %s held: start %.2f s, click to end %.2f s" % (
        partida0, clique0, c["log_travado"], partida1, clique1))
    v.que(no_ritmo(partida1 + clique1, partida0 + clique0), "from the start to the click's end with the log held "
          "%.2f s, with nothing held %.2f s" % (partida1 + clique1, partida0 + clique0))
    v.que(no_ritmo(clique1, clique0), "from the click to its end with the log held %.2f s, with nothing held %.2f s" % (
        clique1, clique0))
    verificar(h, c, v, r, condutor.ler_log(log)[inicio:])
    return v


def verificar(h, c, v, r, linhas):
    usuario = c["usuario"].strip()
    ctx = dict(digitado=c["usuario"], operacao=c["operacao"],
               operacao_servidor="OperacaoSul" if c["operacao"] == OPERACAO else c["operacao"])
    falta = em_ordem(linhas, [l.format(**ctx) for l in c["linhas"]])
    v.que(falta is None, "log line missing or out of order: %r" % falta)
    v.igual(sum(1 for l in linhas if condutor.LINHA_STOP.match(l)), 1, "stop lines in the log")
    stop = next((i for i, l in enumerate(linhas) if condutor.LINHA_STOP.match(l)), None)
    final = max((i for i, l in enumerate(linhas) if l == "FINAL imInstalarClick"), default=None)
    if c["fecha"]:
        # The flow's own close runs inside the click, a close from outside
        # only once the click is over. Both lines must be there to compare.
        if v.que(stop is not None and final is not None,
                 "the stop line and the click's last line (FINAL imInstalarClick) in the log: "
                 "stop %s, click's end %s" % ("found" if stop is not None else "missing",
                                              "found" if final is not None else "missing")):
            v.que((final < stop) == bool(c.get("fim_do_clique_antes")),
                  "the stop line %s the click's last line" % ("follows" if c.get("fim_do_clique_antes") else "precedes"))
    sucesso = c["mensagens"] == [M_SUCESSO]

    if c.get("completa"):
        v.igual(len(r.passos), 20, "progress steps of a whole installation")
        v.igual(r.passos[-1] if r.passos else None, (20, 21, "95% Iniciando"), "the last progress step")

    # Files.
    for nome, esperado in (c["instalado"] or {}).items():
        caminho = os.path.join(h.instalacao, nome)
        if esperado == "igual":
            v.que(os.path.isfile(caminho) and open(caminho, "rb").read() == h.fixture(nome),
                  "%s installed, byte for byte the package's" % nome)
        elif esperado == "antigo":
            v.que(os.path.isfile(caminho) and open(caminho, "rb").read() == h.fixture(nome) + b"versao antiga",
                  "%s as it was before" % nome)
        elif esperado == "ausente":
            v.que(not os.path.exists(caminho), "%s not installed" % nome)
        elif esperado == "pasta":
            v.que(os.path.isdir(caminho), "%s still the folder that stood in its way" % nome)
    restos = sorted(n for n in os.listdir(h.dados) if n.lower().endswith(".zip") or
                    n.upper() in ("TELLURYVO.EXE", "SRVTELLURYVO.EXE")) if os.path.isdir(h.dados) else []
    v.igual(restos, [], "packages or unpacked programs left in the data folder")
    for n in c.get("sobra", []):
        v.que(os.path.exists(os.path.join(h.dados, n)), "%s, unpacked from the package, stays" % n)
    fora = []
    for raiz, _, arquivos in os.walk(h.c):
        fora += [os.path.join(raiz, a) for a in arquivos if "FORA_DA_PASTA" in a.upper()]
    v.igual(fora, [], "files written outside the data folder")
    setup = sorted(os.listdir(h.setup))
    v.igual(setup, sorted(FICAM_NO_SETUP if sucesso else ARQUIVOS_SETUP + FICAM_NO_SETUP), "the setup folder")

    # The service.
    s = h.json_sonda("servico", SERVICO)
    if c["servico"] == "ausente":
        v.igual(s["existe"], False, "the agent's service exists")
    elif c["servico"]:
        v.que(s["existe"], "the agent's service exists")
        v.igual(s.get("estado"), c["servico"]["estado"], "the service's state (4 running, 1 stopped)")
        v.igual(s.get("inicio"), c["servico"]["inicio"], "the service's start type (2 automatic)")
        v.igual((s.get("caminho") or "").upper(), CAMINHO_SERVICO.upper(), "the service's path (Windows paths: any case)")
        rc, saida = h.wine("reg", "query", "HKLM\\System\\CurrentControlSet\\Services\\" + SERVICO, "/v", "ImagePath")
        v.que(re.search(r"ImagePath\s+REG_(EXPAND_)?SZ\s+" + re.escape(CAMINHO_SERVICO) + r"\r?\n", saida, re.I),
              "ImagePath quoted: %r" % saida)

    # The product key, through the product's reader and as stored.
    if c["chave"]:
        esperado = {"TELLURYVO_OPERACAO_U": c["operacao"], "TELLURYVO_SERVIDOR_U": h.cache["SERVIDOR_TELLURYVO_U"],
                    "TELLURYVO_USUARIO_U": usuario, "DIREXE_INSTALADOR": None}
        lido = h.json_sonda("chave", *esperado)
        bruto = h.json_sonda("bruto")
        for nome, valor in esperado.items():
            if valor is not None:
                v.igual(lido.get(nome), valor, "product key %s through LerChaveTELLUR2" % nome)
            guardado = h.cifrar(nome)
            if v.que(guardado in bruto, "product key value name %s stored as %r" % (nome, guardado)) and valor:
                v.igual(h.decifrar(bruto[guardado]), valor, "product key %s decrypted independently" % nome)
        v.que(lido.get("DIREXE_INSTALADOR", "?").upper().endswith("\\BIN\\"), "DIREXE_INSTALADOR: the installer's folder")

    # Events and downloads the server received.
    pedidos = h.pedidos_recebidos()
    eventos = []
    corpos = []
    for p in pedidos:
        if "exec_evento_v2" in p.get("caminho", ""):
            dados = json.loads(p["corpo"])["dados"]
            eventos.append(dados["evento_micro"])
            dados.pop("key", None)   # the account's key: it must travel
            corpos.append(json.dumps(dados, ensure_ascii=False))
    esperados = c["eventos"] if c["eventos"] is not None else \
        [E_INICIO % usuario, E_VALIDO % c["operacao"], E_SUCESSO] if sucesso else None
    if esperados is not None:
        ok = len(eventos) == len(esperados) and all(
            e.startswith(x) if x.endswith("versão:") else e == x for e, x in zip(eventos, esperados))
        v.que(ok, "events received:\n    got      %r\n    expected %r" % (eventos, esperados))
    downloads = sum(1 for p in pedidos if "exec_download_arquivo_v2" in p.get("caminho", "").lower())
    if c["downloads"] is not None:
        v.igual(downloads, c["downloads"], "downloads asked for")

    # No secret in any log or event.
    segredos = {"the password": c["senha"].strip(), "the token": h.token,
                "the launch code": h.cache.get("CODIGO_LANCAMENTO", "908172")}
    for t in c["tentativas"]:
        segredos["a try's password"] = t["senha"].strip()
    for k in ("KEY_RELAT_KO_V1_U", "KEY_KOLOGIN_TELLUR_V1_U", "KEY_TRANSFERE_DADOS_KO_V1_U",
              "KEY_KOLOGIN_TELLUR_V2_U", "KEY_TELLUR_YVO_V2_U"):
        segredos[k] = h.cache[k]
    for p in pedidos:
        if "exec_solicita_instalacao_v2" in p.get("caminho", ""):
            segredos["the encrypted password"] = "".join(json.loads(p["corpo"])["dados"]["senha"].split())
    textos = {}
    for n in os.listdir(h.dados) if os.path.isdir(h.dados) else []:
        if n.upper().endswith(".LOG"):
            with open(os.path.join(h.dados, n), "rb") as f:
                textos[n] = f.read().decode("utf-8", errors="replace")
    textos["events"] = "\n".join(corpos)
    for onde, texto in textos.items():
        for qual, segredo in segredos.items():
            if len(segredo) >= 5:
                v.que(segredo not in texto and segredo not in "".join(texto.split()),
                      "%s appears in %s" % (qual, onde))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--listar", action="store_true")
    p.add_argument("--caso")
    p.add_argument("--build")
    p.add_argument("--sonda")
    p.add_argument("--token", default="")
    a = p.parse_args()
    if a.listar:
        print("\n".join(c["nome"] + (":desativado" if c.get("desativado") else "") for c in CASOS))
        return 0
    c = next((x for x in CASOS if x["nome"] == a.caso), None)
    if c is None:
        print("no case " + str(a.caso), file=sys.stderr)
        return 2
    h = Host(a)
    inicio = time.time()
    v = (rodar_log_travado if c.get("log_travado") else rodar)(h, c)
    print("case %s: %.1f s" % (c["nome"], time.time() - inicio))
    if v.falhas:
        print("FAILED:\n  " + "\n  ".join(v.falhas))
        log = os.path.join(h.dados, "INSTALADORTELLURYVO.LOG")
        if os.path.exists(log):
            print("--- installer log ---")
            print(open(log, encoding="utf-8", errors="replace").read()[-20000:])
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
