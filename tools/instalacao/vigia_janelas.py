"""Watches, inside a test host, which of the installer's main windows are
visible: a thread on an X connection of its own (libX11 through ctypes),
fed by the X server's map and unmap events and by a sample every few
milliseconds. casos.py starts it around runs of two or more copies.
"""
import ctypes
import ctypes.util
import os
import threading
import time

from condutor import JANELA, FalhaConducao

class _AtributosX(ctypes.Structure):
    """XWindowAttributes."""
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_ERRO_X = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# A window that goes between two calls gives BadWindow: the sample just
# leaves it out (Xlib's own handler would end the process).
_ignorar_erro_x = _ERRO_X(lambda display, evento: 0)


class VigiaDeJanelas(threading.Thread):
    """Watches the display, on a connection of its own (libX11 through
    ctypes), for the visible windows named `nome` among the top-level ones,
    as xdotool search --onlyvisible --name finds them, in two ways: every
    map and unmap the X server reports, in its order, so that no moment
    between two looks is missed however late this thread runs; and a sample
    every `periodo` seconds. Keeps, for each way, the most seen at once and
    the process of each (_NET_WM_PID), and the longest time between two
    samples."""
    IS_VIEWABLE = 2
    XA_CARDINAL = 6
    SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
    DESTROY_NOTIFY, UNMAP_NOTIFY, MAP_NOTIFY, REPARENT_NOTIFY = 17, 18, 19, 21

    def __init__(self, nome=JANELA, periodo=0.02):
        super().__init__(daemon=True)
        self.nome = nome.encode()
        self.periodo = periodo
        self.parar_ = threading.Event()
        self.trava = threading.Lock()
        self.amostras = 0
        self.maximo = 0
        self.duas_ou_mais = []     # (seconds since the start, [(window, pid)]) of samples with more than one
        self.pids = set()          # processes whose window was ever seen visible
        self.maior_intervalo = 0.0
        self.maximo_eventos = 0
        self.duas_ou_mais_eventos = []
        self.pids_eventos = set()
        self.mapeadas = {}         # window -> pid, of the named windows mapped, by the events
        self.erro = None
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_AtributosX)]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                         ctypes.c_long, ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler.argtypes = [_ERRO_X]
        x.XSetErrorHandler.restype = ctypes.c_void_p
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x = x
        self.display = x.XOpenDisplay(None)
        if not self.display:
            raise FalhaConducao("cannot open the display %r" % os.environ.get("DISPLAY"))
        x.XSetErrorHandler(_ignorar_erro_x)
        self.raiz = x.XDefaultRootWindow(self.display)
        self.atomo_pid = x.XInternAtom(self.display, b"_NET_WM_PID", 0)
        # From here on every change of the top-level windows comes as an
        # event; what is mapped already is read once.
        x.XSelectInput(self.display, self.raiz, self.SUBSTRUCTURE_NOTIFY_MASK)
        x.XSync(self.display, 0)
        self.inicio = time.monotonic()
        for janela, pid in self.visiveis():
            self._mapeada(janela, pid)

    def _mapeada(self, janela, pid):
        self.mapeadas[janela] = pid
        self.pids_eventos.add(pid)
        self.maximo_eventos = max(self.maximo_eventos, len(self.mapeadas))
        if len(self.mapeadas) > 1 and len(self.duas_ou_mais_eventos) < 20:
            self.duas_ou_mais_eventos.append((round(time.monotonic() - self.inicio, 3), dict(self.mapeadas)))

    def _evento(self, evento):
        # Every one of these events has its window after type, serial,
        # send_event, display and event (or parent).
        tipo = ctypes.cast(evento, ctypes.POINTER(ctypes.c_int))[0]
        janela = ctypes.cast(ctypes.byref(evento, 40), ctypes.POINTER(ctypes.c_ulong))[0]
        if tipo == self.MAP_NOTIFY:
            nome = ctypes.c_char_p()
            if self.x.XFetchName(self.display, janela, ctypes.byref(nome)) and nome.value is not None:
                igual = nome.value == self.nome
                self.x.XFree(nome)
                if igual:
                    self._mapeada(janela, self._pid(janela))
        elif tipo in (self.UNMAP_NOTIFY, self.DESTROY_NOTIFY, self.REPARENT_NOTIFY):
            self.mapeadas.pop(janela, None)

    def _pid(self, janela):
        tipo, formato, itens, resto = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        dados = ctypes.c_void_p()
        if self.x.XGetWindowProperty(self.display, janela, self.atomo_pid, 0, 1, 0, self.XA_CARDINAL,
                                     ctypes.byref(tipo), ctypes.byref(formato), ctypes.byref(itens),
                                     ctypes.byref(resto), ctypes.byref(dados)) != 0 or not dados.value:
            return None
        try:
            # Format 32 comes as C longs.
            return ctypes.cast(dados, ctypes.POINTER(ctypes.c_long))[0] if itens.value and formato.value == 32 else None
        finally:
            self.x.XFree(dados)

    def visiveis(self):
        """[(window, pid)] of the visible windows of that name, bottom to
        top. Wine's top-level windows are children of the root (the test
        hosts run no window manager); only those are read, one round trip
        each for the name, more only for the named ones."""
        raiz, pai = ctypes.c_ulong(), ctypes.c_ulong()
        filhos, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.display, self.raiz, ctypes.byref(raiz), ctypes.byref(pai), ctypes.byref(filhos),
                                 ctypes.byref(n)):
            return []
        lista = [filhos[i] for i in range(n.value)]
        if filhos:
            self.x.XFree(filhos)
        achadas = []
        for f in lista:
            nome = ctypes.c_char_p()
            if not self.x.XFetchName(self.display, f, ctypes.byref(nome)) or nome.value is None:
                continue
            igual = nome.value == self.nome
            self.x.XFree(nome)
            a = _AtributosX()
            if igual and self.x.XGetWindowAttributes(self.display, f, ctypes.byref(a)) and \
                    a.map_state == self.IS_VIEWABLE:
                achadas.append((f, self._pid(f)))
        return achadas

    def run(self):
        inicio = anterior = self.inicio
        evento = ctypes.create_string_buffer(192)   # XEvent
        try:
            while not self.parar_.is_set():
                with self.trava:
                    while self.x.XPending(self.display):
                        self.x.XNextEvent(self.display, evento)
                        self._evento(evento)
                agora = time.monotonic()
                vistas = self.visiveis()
                with self.trava:
                    if self.amostras:
                        self.maior_intervalo = max(self.maior_intervalo, agora - anterior)
                    anterior = agora
                    self.amostras += 1
                    self.maximo = max(self.maximo, len(vistas))
                    self.pids.update(p for _, p in vistas)
                    if len(vistas) > 1 and len(self.duas_ou_mais) < 20:
                        self.duas_ou_mais.append((round(agora - inicio, 3), vistas))
                self.parar_.wait(max(0.0, self.periodo - (time.monotonic() - agora)))
        except Exception as e:   # reported by parar()
            self.erro = e
        finally:
            self.x.XCloseDisplay(self.display)

    def parar(self):
        self.parar_.set()
        self.join(10)
        if self.erro:
            raise FalhaConducao("the window watcher failed: %r" % self.erro)
