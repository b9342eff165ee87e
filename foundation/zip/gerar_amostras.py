#!/usr/bin/env python3
"""Writes the ZIP archives that the tests read: valid ones made by Python's
zipfile and by Info-ZIP zip, and hostile ones built byte by byte.

    gerar_amostras.py PASTA

Each valid archive X.zip comes with X.lista: one line per entry, "D name"
for a folder or "F name size crc32" for a file (crc32 in hex)."""
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib


def conteudo(semente, n):
    """Deterministic bytes that compress a little, like an executable."""
    out = bytearray()
    x = semente
    while len(out) < n:
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out += bytes([(x >> 16) & 0xFF]) * (1 + (x & 3))
    return bytes(out[:n])


ARQUIVOS = {
    "leia.txt": b"TellurYvo\r\nlinha dois\r\n",
    "vazio.txt": b"",
    "TELLURYVO.EXE": conteudo(1, 200_000),
    "pasta/b.txt": b"b" * 5000,
    "pasta/sub/dado.bin": conteudo(2, 3000),
}


def lista(caminho, entradas):
    with open(caminho, "w", encoding="utf-8") as f:
        for nome, dados in entradas:
            if dados is None:
                f.write("D %s\n" % nome)
            else:
                f.write("F %s %d %08x\n" % (nome, len(dados), zlib.crc32(dados)))


def por_zipfile(pasta, nome, metodo, extras=(), fluxo=False, zip64=False):
    entradas = [(n, d) for n, d in ARQUIVOS.items()] + list(extras)
    buf = io.BytesIO()

    class SemBusca(io.RawIOBase):  # an unseekable stream: data descriptors
        def writable(self):
            return True

        def write(self, b):
            return buf.write(b)

    alvo = SemBusca() if fluxo else buf
    with zipfile.ZipFile(alvo, "w", compression=metodo) as z:
        for n, d in entradas:
            if d is None:
                z.writestr(zipfile.ZipInfo(n), b"")
            elif zip64:
                with z.open(zipfile.ZipInfo(n, (2021, 5, 27, 11, 49, 0)), "w", force_zip64=True) as w:
                    w.write(d)
            else:
                info = zipfile.ZipInfo(n, (2021, 5, 27, 11, 49, 0))
                info.compress_type = metodo
                z.writestr(info, d)
    with open(os.path.join(pasta, nome), "wb") as f:
        f.write(buf.getvalue())
    lista(os.path.join(pasta, nome[:-4] + ".lista"), entradas)


def por_ferramenta(pasta, nome, comando, entrada_padrao=None):
    """The tree of ARQUIVOS with the empty folder pasta/vazia, archived by
    comando(destino) run in it; with entrada_padrao, comando also reads those
    bytes from its standard input as the entry "-"."""
    with tempfile.TemporaryDirectory() as t:
        arvore = os.path.join(t, "arvore")
        entradas = [("-", entrada_padrao)] if entrada_padrao is not None else []
        for n, d in ARQUIVOS.items():
            os.makedirs(os.path.dirname(os.path.join(arvore, n)), exist_ok=True)
            with open(os.path.join(arvore, n), "wb") as f:
                f.write(d)
        os.makedirs(os.path.join(arvore, "pasta", "vazia"))
        for raiz, pastas, arquivos in os.walk(arvore):
            rel = os.path.relpath(raiz, arvore)
            if rel != ".":
                entradas.append((rel.replace(os.sep, "/") + "/", None))
            for a in arquivos:
                n = os.path.join(rel, a) if rel != "." else a
                entradas.append((n.replace(os.sep, "/"), ARQUIVOS[n.replace(os.sep, "/")]))
        destino = os.path.join(pasta, nome)
        if os.path.exists(destino):
            os.remove(destino)
        subprocess.run(comando(destino), cwd=arvore, input=entrada_padrao, check=True)
    lista(os.path.join(pasta, nome[:-4] + ".lista"), entradas)


def por_infozip(pasta, nome, opcoes, pipe=False):
    if pipe:
        por_ferramenta(pasta, nome, lambda destino: ["sh", "-c", 'exec zip -q -r "$@" - . >"$0"', destino] + opcoes)
    else:
        por_ferramenta(pasta, nome, lambda destino: ["zip", "-q", "-r"] + opcoes + [destino, "."])


def fim_zip64_ao_lado_de_valores_comuns(caminho):
    """True when the archive has a ZIP64 end record and locator before an end
    record that holds no marker."""
    with open(caminho, "rb") as f:
        dados = f.read()
    fim = dados[-22:]
    assert fim[:4] == b"PK\x05\x06", caminho
    no_disco, total, tamanho, deslocamento = struct.unpack("<HHII", fim[8:20])
    marcado = 0xFFFF in (no_disco, total) or 0xFFFFFFFF in (tamanho, deslocamento)
    return dados[-42:-38] == b"PK\x06\x07" and not marcado


def montar(entradas, contar=None, sobra=b"", fora=0):
    """An archive from (name bytes, data, options) built by hand, so that any
    field can lie. Options: metodo, bandeiras, crc, tamanho, comprimido, cortar
    (keep only that many compressed bytes), cru (these compressed bytes),
    zip64 (sizes in the central ZIP64 field), descritor (bit 3: the local
    header holds zeros, a data descriptor follows the data), local_zip64
    (local sizes in a local ZIP64 field), local_nome, local_metodo, local_crc,
    local_tamanho, local_comprimido, local_assinatura (what the local header
    says instead), local_extra_declarado (the length of the local extra
    fields that the local header tells, whatever follows it).
    The end record counts contar entries; sobra are bytes left at the end of
    the directory, within its size; the last fora headers lie past its size."""
    locais, centrais = bytearray(), []
    for nome, dados, o in entradas:
        metodo = o.get("metodo", 8)
        if metodo == 8:
            c = zlib.compressobj(6, zlib.DEFLATED, -15)
            comp = c.compress(dados) + c.flush()
        else:
            comp = dados
        if "cru" in o:
            comp = o["cru"]
        if "cortar" in o:
            comp = comp[: o["cortar"]]
        crc = o.get("crc", zlib.crc32(dados))
        tam = o.get("tamanho", len(dados))
        tcomp = o.get("comprimido", len(comp))
        band = o.get("bandeiras", 0) | (8 if o.get("descritor") else 0)
        deslocamento = len(locais)
        hora, data = (11 << 11) | (49 << 5), ((2021 - 1980) << 9) | (5 << 5) | 27
        lcrc, ltam, ltcomp = (0, 0, 0) if o.get("descritor") else (crc, tam, tcomp)
        lcrc = o.get("local_crc", lcrc)
        ltam = o.get("local_tamanho", ltam)
        ltcomp = o.get("local_comprimido", ltcomp)
        lextra = b""
        if o.get("local_zip64"):
            lextra = struct.pack("<HHQQ", 1, 16, ltam, ltcomp)
            ltam = ltcomp = 0xFFFFFFFF
        lnome = o.get("local_nome", nome)
        locais += (struct.pack("<IHHHHHIIIHH", o.get("local_assinatura", 0x04034B50), 20, band, o.get("local_metodo", metodo), hora, data,
                              lcrc, ltcomp, ltam, len(lnome), o.get("local_extra_declarado", len(lextra)))
                   + lnome + lextra + comp)
        if o.get("descritor"):
            locais += struct.pack("<IIII", 0x08074B50, crc, tcomp, tam)
        extra = b""
        if o.get("zip64"):  # both sizes in the central ZIP64 extra field
            extra = struct.pack("<HHQQ", 1, 16, tam, tcomp)
            tam = tcomp = 0xFFFFFFFF
        centrais.append(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, band, metodo, hora, data,
                                    crc, tcomp, tam, len(nome), len(extra), 0, 0, 0, 0, deslocamento)
                        + nome + extra)
    dentro = b"".join(centrais[: len(centrais) - fora]) + sobra
    central = dentro + b"".join(centrais[len(centrais) - fora:])
    n = len(entradas) if contar is None else contar
    fim = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, n, n, len(dentro), len(locais), 0)
    return bytes(locais + central + fim)


PRIMEIRO = (b"primeiro.txt", b"entrada valida antes da hostil\r\n", {})

NOMES_HOSTIS = {
    "pontos": b"../fora_ty.txt",
    "pontos_meio": b"pasta/../../fora_ty.txt",
    "pontos_barra_invertida": b"..\\fora_ty.txt",
    "pontos_meio_invertida": b"pasta\\..\\..\\fora_ty.txt",
    "pontos_misturados": b"pasta/..\\..\\fora_ty.txt",
    "absoluto": b"/fora_ty.txt",
    "enraizado": b"\\fora_ty.txt",
    "unidade": b"C:/fora_ty.txt",
    "unidade_relativa": b"C:fora_ty.txt",
    "unidade_invertida": b"c:\\fora_ty.txt",
    "unc": b"\\\\servidor\\c$\\fora_ty.txt",
    "unc_barras": b"//servidor/c$/fora_ty.txt",
    "dispositivo_unc": b"\\\\?\\C:\\fora_ty.txt",
    "fluxo": b"dados.txt:fluxo",
    "con": b"CON",
    "nul_extensao": b"pasta/nul.txt",
    "com1": b"com1.log",
    "lpt9": b"LPT9",
    "aux_branco": b"AUX .txt",
    "pontos_branco": b".. /fora_ty.txt",
    "tres_pontos": b".../fora_ty.txt",
    "ponto_final": b"fora_ty.txt.",
    "nul_no_nome": b"fora_ty\x00.txt",
    "controle": b"fora\x07ty.txt",
    "del": b"fora\x7fty.txt",
    "vazio": b"",
}


COLISOES = {
    "repetido": [b"dup.txt", b"dup.txt"],
    "maiusculas": [b"pasta/Leia.TXT", b"PASTA\\leia.txt"],
    "maiusculas_utf8": ["pasta/a\u00e7\u00e3o.txt".encode(), "Pasta/A\u00c7\u00c3O.TXT".encode()],
    "normalizado": [b"pasta//x.txt", b"./pasta/./x.txt"],
    "arquivo_e_pasta": [b"dados", b"Dados/a.txt"],
    "pasta_e_arquivo": [b"dados/sub/a.txt", b"DADOS/SUB"],
    "pasta_explicita_e_arquivo": [b"dados/", b"DADOS"],
}


def escrever(pasta, nome, dados):
    with open(os.path.join(pasta, nome), "wb") as f:
        f.write(dados)


def main():
    pasta = sys.argv[1]
    if os.path.isdir(pasta):
        shutil.rmtree(pasta)
    os.makedirs(pasta)

    por_zipfile(pasta, "py_armazenado.zip", zipfile.ZIP_STORED, [("pasta/vazia/", None)])
    por_zipfile(pasta, "py_deflate.zip", zipfile.ZIP_DEFLATED,
                [("a\u00e7\u00e3o/\u00f1.txt", b"nome em UTF-8"), ("pasta/vazia/", None)])
    por_zipfile(pasta, "py_descritor.zip", zipfile.ZIP_DEFLATED, fluxo=True)
    por_zipfile(pasta, "py_zip64.zip", zipfile.ZIP_DEFLATED, zip64=True)
    # Exactly 65535 entries: the plain end record holds 0xFFFF, with no ZIP64 record.
    por_zipfile(pasta, "py_65535.zip", zipfile.ZIP_STORED,
                [("muitos/%05d.txt" % i, b"%d" % i) for i in range(65535 - len(ARQUIVOS))])
    with open(os.path.join(pasta, "py_65535.zip"), "rb") as f:
        f.seek(-22, os.SEEK_END)
        fim = f.read()
    assert fim[8:12] == b"\xff\xff\xff\xff" and fim.find(b"PK\x06\x07") < 0
    por_infozip(pasta, "infozip.zip", [])
    por_infozip(pasta, "infozip_armazenado.zip", ["-0"])
    por_infozip(pasta, "infozip_descritor.zip", ["-fd"], pipe=True)
    por_infozip(pasta, "infozip_zip64.zip", ["-fz"])
    # Writers that put a ZIP64 end record beside plain values: zip reading
    # an entry from its standard input, bsdtar with zip64 on.
    entrada_padrao = conteudo(6, 70_000)
    tudo = ["-", "leia.txt", "vazio.txt", "TELLURYVO.EXE", "pasta"]
    por_ferramenta(pasta, "infozip_entrada_padrao.zip", lambda destino: ["zip", "-q", "-r", destino] + tudo,
                   entrada_padrao)
    por_ferramenta(pasta, "bsdtar.zip", lambda destino: ["bsdtar", "--format", "zip", "-cf", destino] + tudo[1:])
    por_ferramenta(pasta, "bsdtar_zip64.zip",
                   lambda destino: ["bsdtar", "--format", "zip", "--options", "zip:zip64", "-cf", destino] + tudo[1:])
    for nome in ("infozip_entrada_padrao.zip", "bsdtar_zip64.zip"):
        assert fim_zip64_ao_lado_de_valores_comuns(os.path.join(pasta, nome)), nome

    montado = [(b"leia.txt", ARQUIVOS["leia.txt"], {"zip64": True}),
               (b"pasta/sub/curto.bin", conteudo(4, 100), {"zip64": True, "metodo": 0})]
    escrever(pasta, "montado_zip64.zip", montar(montado))
    lista(os.path.join(pasta, "montado_zip64.lista"), [(n.decode(), d) for n, d, _ in montado])

    for nome, bruto in NOMES_HOSTIS.items():
        escrever(pasta, "nome_%s.zip" % nome,
                 montar([PRIMEIRO, (bruto, b"nao deve sair da pasta\r\n", {}), (b"depois.txt", b"x", {})]))
    # Overlong UTF-8 for "../": refused as an invalid name.
    escrever(pasta, "nome_utf8_longo.zip",
             montar([PRIMEIRO, (b"\xc0\xae\xc0\xae/fora_ty.txt", b"x", {"bandeiras": 0x800})]))

    # A C1 control, U+0085, in UTF-8.
    escrever(pasta, "nome_c1.zip",
             montar([PRIMEIRO, (b"fora\xc2\x85ty.txt", b"x", {"bandeiras": 0x800})]))
    # Names that land on one path on Windows, after a valid first entry.
    for nome, nomes in COLISOES.items():
        escrever(pasta, "colisao_%s.zip" % nome,
                 montar([PRIMEIRO] + [(n, b"colide\r\n", {"bandeiras": 0x800}) for n in nomes]))

    # Directories that hide entries, and local headers that tell an entry
    # otherwise than the directory.
    tres = [PRIMEIRO, (b"segundo.txt", b"dois\r\n", {}), (b"terceiro.txt", b"tres\r\n", {})]
    escrever(pasta, "diretorio_conta_menos.zip", montar(tres, contar=2))
    escrever(pasta, "diretorio_conta_zero.zip", montar([PRIMEIRO], contar=0))
    escrever(pasta, "diretorio_conta_mais.zip", montar(tres[:2], contar=3))
    escrever(pasta, "diretorio_sobra.zip", montar(tres[:2], sobra=b"\0" * 46))
    escrever(pasta, "diretorio_fora_do_tamanho.zip", montar(tres, contar=2, fora=1))
    segundo = (b"segundo.txt", conteudo(5, 3000))
    for nome, o in {"nome": {"local_nome": b"outro.txt"}, "nome_longo": {"local_nome": b"segundo.txt.exe"},
                    "nome_caixa": {"local_nome": b"Segundo.txt"}, "metodo": {"local_metodo": 0},
                    "crc": {"local_crc": 0x12345678}, "tamanho": {"local_tamanho": 2999},
                    "comprimido": {"local_comprimido": 100}, "zip64_tamanho": {"local_zip64": True,
                                                                                 "local_tamanho": 1 << 32},
                    "zip64_comprimido": {"local_zip64": True, "local_comprimido": 100}}.items():
        escrever(pasta, "local_%s.zip" % nome, montar([PRIMEIRO, segundo + (o,)]))
    # Sizes marked for a local ZIP64 field that is not there.
    escrever(pasta, "local_zip64_sem_campo.zip",
             montar([PRIMEIRO, segundo + ({"local_tamanho": 0xFFFFFFFF, "local_comprimido": 0xFFFFFFFF},)]))
    escrever(pasta, "local_pasta.zip",
             montar([PRIMEIRO, (b"pasta/", b"", {"metodo": 0, "local_nome": b"pasta.exe"})]))
    escrever(pasta, "local_assinatura.zip", montar([PRIMEIRO, segundo + ({"local_assinatura": 0x02014B50},)]))
    # Valid: bit 3 leaves the local fields to the descriptor, a local ZIP64
    # field carries the sizes.
    escrever(pasta, "local_descritor.zip", montar([PRIMEIRO, segundo + ({"descritor": True},)]))
    escrever(pasta, "local_zip64.zip", montar([PRIMEIRO, segundo + ({"local_zip64": True, "zip64": True},)]))

    # Folders of one name merge: valid.
    escrever(pasta, "pastas_juntas.zip",
             montar([PRIMEIRO, (b"pasta/", b"", {"metodo": 0}), (b"PASTA/", b"", {"metodo": 0}),
                     (b"Pasta/a.txt", b"a", {}), (b"pasta\\B.txt", b"b", {})]))

    grande = conteudo(3, 100_000)
    escrever(pasta, "crc_errado.zip", montar([PRIMEIRO, (b"segundo.txt", grande, {"crc": 0x12345678})]))
    escrever(pasta, "tamanho_menor.zip", montar([PRIMEIRO, (b"segundo.txt", grande, {"tamanho": 1000})]))
    escrever(pasta, "tamanho_maior.zip",
             montar([PRIMEIRO, (b"segundo.txt", grande, {"tamanho": 2 * len(grande)})]))
    escrever(pasta, "armazenado_mentira.zip",
             montar([PRIMEIRO, (b"segundo.txt", b"12345", {"metodo": 0, "tamanho": 3})]))
    escrever(pasta, "bomba.zip", montar([PRIMEIRO, (b"segundo.bin", bytes(20_000_000), {"tamanho": 1024})]))
    escrever(pasta, "fluxo_cortado.zip", montar([PRIMEIRO, (b"segundo.txt", grande, {"cortar": 5000})]))
    escrever(pasta, "deflate_lixo.zip",
             montar([PRIMEIRO, (b"segundo.txt", b"qualquer coisa", {"cru": b"\xff" * 64})]))
    escrever(pasta, "acima_limite.zip",
             montar([PRIMEIRO, (b"segundo.bin", b"x", {"tamanho": 1536 * 1024 * 1024, "metodo": 8})]))
    # Data that reach past the end of the archive: by their compressed size,
    # plain or ZIP64, or by the local extra fields before them.
    escrever(pasta, "dados_alem_do_fim.zip", montar([PRIMEIRO, segundo + ({"comprimido": 1_000_000},)]))
    escrever(pasta, "dados_alem_do_fim_zip64.zip",
             montar([PRIMEIRO, segundo + ({"zip64": True, "local_zip64": True, "comprimido": 1 << 32},)]))
    escrever(pasta, "dados_alem_do_fim_extra.zip", montar([PRIMEIRO, segundo + ({"local_extra_declarado": 0xFFFF},)]))
    escrever(pasta, "bandeira_cifrada.zip", montar([PRIMEIRO, (b"segundo.txt", b"x", {"bandeiras": 1})]))
    escrever(pasta, "metodo_aes.zip", montar([PRIMEIRO, (b"segundo.txt", b"x", {"metodo": 99})]))

    with open(os.path.join(pasta, "py_deflate.zip"), "rb") as f:
        inteiro = f.read()
    escrever(pasta, "truncado.zip", inteiro[: len(inteiro) // 2])
    escrever(pasta, "sem_fim.zip", inteiro[:-10])

    # Real encryption and a real unsupported method.
    with tempfile.TemporaryDirectory() as t:
        for n, d in (("primeiro.txt", PRIMEIRO[1]), ("segredo.txt", b"segredo\r\n")):
            with open(os.path.join(t, n), "wb") as f:
                f.write(d)
        subprocess.run(["zip", "-q", "-P", "senha", os.path.join(os.path.abspath(pasta), "cifrado.zip"),
                        "primeiro.txt", "segredo.txt"], cwd=t, check=True)
    with zipfile.ZipFile(os.path.join(pasta, "bzip2.zip"), "w") as z:
        z.writestr("primeiro.txt", PRIMEIRO[1], compress_type=zipfile.ZIP_STORED)
        z.writestr("segundo.txt", b"bzip2" * 100, compress_type=zipfile.ZIP_BZIP2)


if __name__ == "__main__":
    main()
