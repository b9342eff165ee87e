#include "download.h"

#include <windows.h>


#include "foundation/arquivos.h"
#include "foundation/eqo_tools_ud_aes.h"
#include "foundation/falha.h"
#include "foundation/identidade.h"
#include "foundation/log.h"
#include "foundation/texto.h"
#include "webservices/cliente_http.h"
#include "webservices/json_tellur.h"
#include "webservices/tabela_exec.h"
#include "webservices/transporte.h"

namespace {
std::wstring Em() { return L" em Download_arquivo_u"; }

void Trim_No_Lugar(std::string& s) {
  size_t j = s.size();
  while (j > 0 && static_cast<unsigned char>(s[j - 1]) <= ' ') --j;
  s.resize(j);
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  s.erase(0, i);
}

}  // namespace

bool Download_arquivo_u(const std::wstring& servidor, const std::wstring& fnRemoto_dado,
                        const std::wstring& fnLocal_dado) {
  bool resultado = false;
  try {
    Logar(L"Download_arquivo_u");
    (void)Trim(servidor);  // the URL comes from the endpoint table
    const std::wstring fnRemoto = AnsiLowerCase(fnRemoto_dado);
    const std::wstring fnLocal = AnsiLowerCase(fnLocal_dado);
    Logar(L"fnRemoto[" + fnRemoto + L"]" + Em());
    const std::wstring exec = L"exec_Download_arquivo_v2";
    if (!Existe_Exec_tellur(exec)) {
      Logar(exec + L" n\u00E3o dispon\u00EDvel" + Em());
    } else {
      const std::wstring json =
          Requisicao_Json(exec, {{L"id_micro", TELLURYVO_ID_MICRO_U()}, {L"arquivo", fnRemoto}});
      int code = 0;
      std::wstring charset;
      // The answer holds the whole package: it is kept as bytes and parsed once.
      std::string resposta = Json_Post2_Bytes(Url_do_exec(exec), json, code, charset);
      if (code != 200) {
        Logar(L"ResponseCode=" + std::to_wstring(code) + Em());
      } else {
        const size_t comprimento = Comprimento_Da_Resposta(resposta, charset);
        Logar(L"Length(resp)=" + std::to_wstring(comprimento) + Em());
        Logar(L"resp[" + Inicio_Da_Resposta(resposta, charset, 50) + L"...]" + Em());
        if (comprimento > 30) {
          const bool eh_json = Eh_Json_Bytes(resposta);
          Resposta_Lida lida(std::move(resposta), eh_json);
          const std::wstring status = lida.Texto(L"dados", L"status_solicitacao");
          Logar(L"status_solicitacao[" + status + L"]" + Em());
          if (AnsiUpperCase(status) == L"OK") {
            const int tamanho = lida.Inteiro(L"dados", L"tamanho");
            Logar(L"tamanho=" + std::to_wstring(tamanho) + Em());
            const std::wstring checksum = Trim(lida.Texto(L"dados", L"checksum"));
            std::string dados = lida.Tomar_Texto(L"dados", L"arquivo");
            Trim_No_Lugar(dados);
            ApagarArquivo(fnLocal, false);
            if (Existe_Arquivo(fnLocal)) {
              Logar(L"J\u00E0 existe fnLocal[" + fnLocal + L"]" + Em());
            } else if (!Base64_to_File(std::move(dados), fnLocal)) {
              Logar(L"NOT Base64_to_File" + Em());
            } else if (FileSizeEQO(fnLocal) != tamanho) {
              Logar(L"Tamanho errado" + Em());
            } else if (AnsiUpperCase(checksum) == AnsiUpperCase(MD5_checksum(fnLocal))) {
              resultado = true;
            } else {
              Logar(L"Checksum errado" + Em());
            }
          }
        }
      }
    }
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Download_arquivo_u", e);
    resultado = false;
  }
  Logar(L"FINAL result[" + std::wstring(resultado ? L"TRUE" : L"FALSE") + L"] Download_arquivo_u");
  return resultado;
}
