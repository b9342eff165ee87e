#!/usr/bin/env python3
"""The support-code check on small trees: what it must refuse and what it must let pass."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import suporte  # noqa: E402

FONTE = (
    '// Support code 11111 is only a comment.\n'
    'void f() {\n'
    '  mostrar(L"12398");\n'
    '  Logar(L"Erro 35128 not GravarChaveTELLUR operacao em Instalar_TellurYvo");\n'
    '  falha.registrar(L"89274", SEM, L"] NOT Download_arquivo_u em Instalar_TellurYvo_EXE");\n'
    '  Logar(L"ERRO! Instala\\u00E7\\u00E3o n\\u00E3o conclu\\u00EDda. c\\u00F3digo de erro [14821] em imInstalarClick");\n'
    '  Logar(L"ResponseCode=20000 WinHTTP 12175"); /* "Erro 22222" in a comment */\n'
    '  char c = \'"\';\n'
    '}\n'
    'void g() {\n'
    '  Logar(L"Erro [" + codigo + L"] NOT FileExists(" + pasta + nome + L") em Instalar_TellurYvo_EXE");\n'
    '  Logar(L"Servi\\u00E7o nome_servico[" + s + L"] n\\u00E3o encontrado ap\\u00F3s instala\\u00E7\\u00E3o!!! em InstalarServico");\n'
    '  Logar(L"pbInstalacao->Position=" + n + L" max=" + m + L" [" + texto + L"] em Atualizar_Progresso");\n'
    '  Logar(L"**ERRO** " + texto + L" E.Message[" + mensagem + L"] [" + sistema + L"]");\n'
    '  Logar_Excecao(L"Erro em DesZiparArquivo", e);\n'
    '  Logar(std::wstring(ok ? L"OK" : L"NOK") + L" KoLogin_Enviar_Evento_U [" + evento + L"] em Enviar_Evento");\n'
    '  Logar(L"resp[" + resposta + L"] ");\n'
    '  Logar(L"FINAL result=" + resultado + L" Atualizar_Progresso");\n'
    '  const wchar_t* formato = L"e", *minutos = L"mm";\n'
    '}\n')
# The log texts of the rows, each as the sources above can write it: values
# in brackets, in parentheses or as numbers, cuts marked "...", literals put
# end to end, escapes of both languages.
LOG_14821 = ('"ERRO! Instalação não concluída. código de erro [14821] em imInstalarClick", after '
             '"Serviço nome_servico[TELLURYVOSERVICE] não encontrado após instalação!!! em InstalarServico", '
             '"pbInstalacao->Position=20 max=21 [95% Iniciando] em Atualizar_Progresso" and '
             '"OK KoLogin_Enviar_Evento_U [...] em Enviar_Evento"')
LOG_89274 = ('"Erro [89274] NOT Download_arquivo_u em Instalar_TellurYvo_EXE", or '
             '"Erro [89274] NOT FileExists(C:\\PROGRAM FILES (X86)\\Tellur\\TELLURYVO.zip) em Instalar_TellurYvo_EXE" '
             'after "\\*\\*ERRO\\*\\* Erro em DesZiparArquivo E.Message[...] [...]" (`sc query "x"` aside)')
TABELA = (
    "# Codes\n\n"
    "| Code | The user sees | In the log |\n|---|---|---|\n"
    "| 12398 | a message | \"ResponseCode=20000 WinHTTP 12175\" |\n"
    "| **35128** | \"Run as administrator\" | \"Erro 35128 not GravarChaveTELLUR operacao em Instalar_TellurYvo\" |\n"
    "| `89274` | a message | " + LOG_89274 + " |\n"
    "| 14821 | a message | " + LOG_14821 + " |\n"
    "\n"
    "Text that names 62832 outside a table, \"and a quote outside a table\".\n")
LEIAME = "See [the support reference](docs/suporte.md).\n"


class Suporte(unittest.TestCase):
    def arvore(self, arquivos):
        raiz = tempfile.mkdtemp()
        self.addCleanup(lambda: shutil.rmtree(raiz))
        for nome, texto in arquivos.items():
            caminho = os.path.join(raiz, nome)
            os.makedirs(os.path.dirname(caminho), exist_ok=True)
            with open(caminho, "w", encoding="utf-8") as f:
                f.write(texto)
        return raiz

    def erros(self, **trocas):
        arquivos = {"forms/passos.cpp": FONTE, "docs/suporte.md": TABELA, "README.md": LEIAME}
        arquivos.update({k.replace("__", "/").replace("_DOT_", "."): v for k, v in trocas.items()})
        return suporte.verificar(self.arvore({k: v for k, v in arquivos.items() if v is not None}))

    def test_deixa_passar_as_duas_listas_iguais(self):
        self.assertEqual(self.erros(), [])

    def test_recusa_um_texto_do_log_que_as_fontes_nao_escrevem(self):
        for certo, errado in (
                ("NOT Download_arquivo_u em", "NOT Donwload_arquivo_u em"),
                ("NOT FileExists(", "NOT FileExist("),
                ("não encontrado após", "não encontrado apos"),          # the escape decoded, not its letters
                ("Instalar_TellurYvo_EXE\", or", "Instalar_TellurYvo_EX\", or"),  # a cut needs "..."
                ("\"Erro [89274] NOT Download", "\"rro [89274] NOT Download"),
                ("max=21 [95% Iniciando]", "max=21 [95% Iniciando"),      # no value outside its brackets
                ("max=21", "max=2x"),                                      # a value is a whole number
                ("Iniciando] em Atualizar_Progresso", "Iniciando] emm Atualizar_Progresso"),  # "e" + "mm"
                ("\"OK KoLogin", "\"OK  KoLogin")):
            with self.subTest(errado=errado):
                self.assertIn(certo, TABELA)
                erros = self.erros(docs__suporte_DOT_md=TABELA.replace(certo, errado))
                self.assertEqual(len(erros), 1, erros)
                self.assertRegex(erros[0], r"^docs/suporte\.md:\d+: row \d{5}: no source writes the log text ")

    def test_recusa_o_codigo_de_outra_linha_num_texto_citado(self):
        for certo, errado, codigo in (
                # Bracketed values are free to the log-text rule, not to this one.
                ("\"Erro [89274] NOT Download", "\"Erro [49245] NOT Download", "49245"),
                # Another row's code, in a message, or bare in a log text's value.
                ("\"Run as administrator\"", "\"Solicite suporte informando o código de erro [12398]\"", "12398"),
                ("max=21 [95% Iniciando]", "max=21 [95% 89274]", "89274")):
            with self.subTest(errado=errado):
                self.assertIn(certo, TABELA)
                erros = self.erros(docs__suporte_DOT_md=TABELA.replace(certo, errado))
                self.assertEqual(len(erros), 1, erros)
                self.assertRegex(erros[0], r"^docs/suporte\.md:\d+: row \d{5}: .* carries the support code %s, "
                                 r"not the row's own$" % codigo)

    def test_outro_codigo_fora_das_citacoes_ou_das_colunas_passa(self):
        # Named outside quotes, in the other columns, or five digits that are
        # no support code (20000, 12175): all free.
        tabela = TABELA.replace("| 12398 | a message |", "| 12398 | a message, then 14821 |").replace(
            "| Code | The user sees | In the log |\n|---|---|---|\n",
            "| Code | The user sees | In the log | Next |\n|---|---|---|---|\n").replace(
            "WinHTTP 12175\" |", "WinHTTP 12175\" | \"As 89274\", \"Erro [35128]\" |")
        self.assertIn("\"As 89274\"", tabela)
        self.assertEqual(self.erros(docs__suporte_DOT_md=tabela), [])

    def test_recusa_asteriscos_que_o_markdown_mostra_em_negrito(self):
        erros = self.erros(docs__suporte_DOT_md=TABELA.replace("\\*\\*ERRO\\*\\*", "**ERRO**"))
        self.assertEqual(len(erros), 1, erros)
        self.assertIn("as bold", erros[0])

    def test_recusa_uma_tabela_sem_a_coluna_do_log(self):
        erros = self.erros(docs__suporte_DOT_md=TABELA.replace("| In the log |", "| Log |"))
        self.assertEqual(len(erros), 4, erros)
        self.assertTrue(all('no column "In the log"' in e for e in erros), erros)

    def test_le_os_escapes_dos_literais(self):
        fonte = r'''a = L"\u00E7\\x\"y"; b = "\xC3\xA3o\t"; c = u"\x41\101"; d = u8"\xC3\xA1"; e = U"\U0001F600";'''
        self.assertEqual(list(suporte.literais(fonte)), ['ç\\x"y', "ão\t", "AA", "á", "\U0001F600"])

    def test_le_as_formas_de_um_codigo_nas_fontes(self):
        raiz = self.arvore({"forms/passos.cpp": FONTE})
        self.assertEqual(sorted(suporte.codigos_das_fontes(raiz)), ["12398", "14821", "35128", "89274"])

    def test_recusa_uma_linha_removida(self):
        erros = self.erros(docs__suporte_DOT_md=TABELA.replace("| `89274` | a message | " + LOG_89274 + " |\n", ""))
        self.assertEqual(len(erros), 1, erros)
        self.assertIn("89274", erros[0])

    def test_recusa_um_codigo_acrescentado_as_fontes(self):
        for pasta in ("forms", "webservices", "services", "foundation"):
            with self.subTest(pasta=pasta):
                erros = self.erros(**{pasta + "__novo_DOT_cpp": 'void g() { mostrar(L"55555"); }\n'})
                self.assertEqual(len(erros), 1, erros)
                self.assertIn("55555", erros[0])

    def test_recusa_um_codigo_que_nenhuma_fonte_tem(self):
        erros = self.erros(docs__suporte_DOT_md=TABELA + "\n| Code | In the log |\n|---|---|\n| 77777 | gone |\n")
        self.assertEqual(len(erros), 1, erros)
        self.assertIn("77777", erros[0])

    def test_recusa_um_codigo_com_duas_linhas(self):
        erros = self.erros(docs__suporte_DOT_md=TABELA + "\n| Code | In the log |\n|---|---|\n| 12398 | again |\n")
        self.assertEqual(len(erros), 1, erros)

    def test_recusa_um_leiame_sem_o_link(self):
        erros = self.erros(README_DOT_md="No link here.\n")
        self.assertEqual(len(erros), 1, erros)

    def test_recusa_a_falta_da_referencia(self):
        self.assertEqual(len(self.erros(docs__suporte_DOT_md=None)), 1)

    def test_testes_e_bancadas_nao_contam(self):
        outro = 'void t() { mostrar(L"55555"); }\n'
        for nome in ("forms__passos_test_DOT_cpp", "webservices__testes__rede_DOT_h",
                     "webservices__bench__b_DOT_cpp", "services__servico_de_teste_DOT_h",
                     "foundation__teste_log_DOT_h", "app__main_DOT_cpp"):
            with self.subTest(nome=nome):
                self.assertEqual(self.erros(**{nome: outro}), [])


if __name__ == "__main__":
    unittest.main()
