#include "download.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "foundation/arquivos.h"
#include "foundation/base64.h"
#include "foundation/eqo_tools_ud_aes.h"
#include "foundation/falha.h"
#include "foundation/handle.h"
#include "foundation/identidade.h"
#include "foundation/log.h"
#include "foundation/texto.h"
#include "webservices/cliente_http.h"
#include "webservices/json_tellur.h"
#include "webservices/leitor_incremental.h"
#include "webservices/tabela_exec.h"
#include "webservices/teste_download.h"
#include "webservices/transporte.h"

namespace {
std::wstring Em() { return L" em Download_arquivo_u"; }

constexpr size_t BUFFER_ARQUIVO = 1 << 20;

// Hashes and writes the decoded bytes on a thread of its own, so that the
// MD5 and the disk overlap the transfer: of two buffers, one is filled while
// the other is written. The thread touches nothing but the file, the hash
// and the buffer handed to it.
class Gravador {
public:
  Gravador(HANDLE f, Md5_Incremental& md5) : f_(f), md5_(md5) {
    for (auto& b : buffers_) b.resize(BUFFER_ARQUIVO);
    thread_.reset(CreateThread(nullptr, 0, Rodar, this, 0, nullptr));
    if (!thread_) throw FalhaWin32(L"CreateThread", GetLastError());
  }
  ~Gravador() { Terminar(); }
  Gravador(const Gravador&) = delete;
  Gravador& operator=(const Gravador&) = delete;

  char* buffer() { return buffers_[atual_].data(); }
  static constexpr size_t capacidade() { return BUFFER_ARQUIVO; }

  // Hands the `n` bytes of the current buffer over; returns with the other
  // one free to fill.
  void Entregar(size_t n) {
    AcquireSRWLockExclusive(&trava_);
    while (pendente_) SleepConditionVariableSRW(&mudou_, &trava_, INFINITE, 0);
    pendente_ = true;
    pedaco_ = buffers_[atual_].data();
    tamanho_ = n;
    atual_ ^= 1;
    ReleaseSRWLockExclusive(&trava_);
    WakeAllConditionVariable(&mudou_);
  }

  // The hash's failure, once Terminar returned.
  std::exception_ptr falha_md5() const { return falha_md5_; }

  // Waits for the last write: the first failure's code, or 0.
  DWORD Terminar() {
    if (!thread_) return erro_;
    AcquireSRWLockExclusive(&trava_);
    while (pendente_) SleepConditionVariableSRW(&mudou_, &trava_, INFINITE, 0);
    fim_ = true;
    ReleaseSRWLockExclusive(&trava_);
    WakeAllConditionVariable(&mudou_);
    WaitForSingleObject(thread_.get(), INFINITE);
    thread_.reset();
    return erro_;
  }

private:
  static DWORD WINAPI Rodar(void* p) {
    static_cast<Gravador*>(p)->Laco();
    return 0;
  }
  void Laco() {
    for (;;) {
      AcquireSRWLockExclusive(&trava_);
      while (!pendente_ && !fim_) SleepConditionVariableSRW(&mudou_, &trava_, INFINITE, 0);
      if (!pendente_) {
        ReleaseSRWLockExclusive(&trava_);
        return;
      }
      const char* p = pedaco_;
      const size_t n = tamanho_;
      ReleaseSRWLockExclusive(&trava_);
      if (erro_ == 0) Gravar(p, n);
      AcquireSRWLockExclusive(&trava_);
      pendente_ = false;
      ReleaseSRWLockExclusive(&trava_);
      WakeAllConditionVariable(&mudou_);
    }
  }
  void Gravar(const char* p, size_t n) {
    // A hash that fails is the MD5 step's failure, not the decoding's: the
    // file is still written in full, and the failure waits for that step.
    if (!falha_md5_) {
      try {
        if (download_teste::antes_do_md5) download_teste::antes_do_md5();
        md5_.Acrescentar(p, n);
      } catch (...) {
        falha_md5_ = std::current_exception();
      }
    }
    while (n > 0) {
      DWORD escritos = 0;
      if (!WriteFile(f_, p, static_cast<DWORD>(n), &escritos, nullptr) || escritos == 0) {
        erro_ = GetLastError();
        return;
      }
      p += escritos;
      n -= escritos;
    }
  }

  HANDLE f_;
  Md5_Incremental& md5_;
  std::vector<char> buffers_[2];
  int atual_ = 0;
  SRWLOCK trava_ = SRWLOCK_INIT;
  CONDITION_VARIABLE mudou_ = CONDITION_VARIABLE_INIT;
  bool pendente_ = false, fim_ = false;
  const char* pedaco_ = nullptr;
  size_t tamanho_ = 0;
  DWORD erro_ = 0;  // the writing thread's alone until it has ended, like falha_md5_
  std::exception_ptr falha_md5_;
  KernelHandle thread_;
};

// The package's Base64, decoded as it arrives into a temporary file beside
// the local one, with its size and MD5 on the way. The file takes the local
// name only when accepted; otherwise it is removed, whatever ended the
// download. Runs on the exchange's worker thread: a failure is kept, not
// raised, and reported as the decoding's; the hash's is raised by Md5().
class Pacote_Em_Arquivo : public resposta_json::Destino_Texto {
public:
  explicit Pacote_Em_Arquivo(std::wstring temporario) : temporario_(std::move(temporario)) {}
  ~Pacote_Em_Arquivo() override {
    gravador_.reset();
    f_.reset();
    if (criado_) DeleteFileW(temporario_.c_str());
  }

  void Abrir() override {
    if (aberto_) return;
    aberto_ = true;
    f_.reset(CreateFileW(temporario_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!f_) {
      erro_ = GetLastError();
      return;
    }
    criado_ = true;
    try {
      gravador_ = std::make_unique<Gravador>(f_.get(), md5_);
    } catch (const std::exception&) {
      erro_ = ERROR_NOT_ENOUGH_MEMORY;
    }
  }

  void Dados(const char* p, size_t n) override {
    if (!gravador_ || erro_ != 0) return;
    // In parts that fit what is left of the buffer.
    const size_t por_vez = Gravador::capacidade() / 3 * 4 - 8;
    while (n > 0) {
      const size_t parte = std::min(n, por_vez);
      if (Gravador::capacidade() - cheio_ < base64::Decodificador_MIME::Maximo_Para(parte)) Entregar();
      cheio_ += base64_.Decodificar(p, parte, gravador_->buffer() + cheio_);
      p += parte;
      n -= parte;
    }
  }

  void Fechar() override {
    if (!gravador_ || erro_ != 0) return;
    Entregar();
    erro_ = gravador_->Terminar();
    fechado_ = erro_ == 0;
  }

  // The whole value was decoded and written.
  bool completo() const { return fechado_; }
  bool aberto() const { return aberto_; }
  int64_t bytes() const { return bytes_; }
  // Raises the hash's failure, if it had one.
  std::wstring Md5() {
    if (gravador_ && gravador_->falha_md5()) std::rethrow_exception(gravador_->falha_md5());
    return md5_.Hex();
  }

  // The temporary file becomes the local one. Not forced to the disk first:
  // the next step unpacks it at once, and a run cut short by the power
  // leaves a package that the steps delete before they download again.
  void Aceitar(const std::wstring& local) {
    f_.reset();
    if (!MoveFileExW(temporario_.c_str(), local.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      throw FalhaWin32(L"MoveFileExW \"" + temporario_ + L"\" -> \"" + local + L"\"", GetLastError());
    criado_ = false;
  }

private:
  void Entregar() {
    bytes_ += static_cast<int64_t>(cheio_);
    gravador_->Entregar(cheio_);
    cheio_ = 0;
  }

  const std::wstring temporario_;
  KernelHandle f_;
  bool aberto_ = false, criado_ = false, fechado_ = false;
  DWORD erro_ = 0;
  base64::Decodificador_MIME base64_;
  Md5_Incremental md5_;
  std::unique_ptr<Gravador> gravador_;
  size_t cheio_ = 0;
  int64_t bytes_ = 0;
};

// The answer as it arrives: measured for the log, read by the incremental
// reader, its "arquivo" decoded into the package's file.
class Resposta_Do_Download : public Consumidor_Corpo {
public:
  explicit Resposta_Do_Download(Pacote_Em_Arquivo& pacote) : leitor_("dados", "arquivo", &pacote) {}

  void Inicio(const std::wstring& charset, int64_t) override { medida_.Definir_Charset(charset); }
  void Bloco(const char* p, size_t n) override {
    medida_.Acrescentar(p, n);
    for (size_t i = 0; !decidido_ && i < n; ++i) {  // Eh_Json: the first byte past the blanks
      if (static_cast<unsigned char>(p[i]) <= ' ') continue;
      decidido_ = true;
      eh_json_ = p[i] == '{';
    }
    leitor_.Alimentar(p, n);
  }

  Medida_Da_Resposta& medida() { return medida_; }
  resposta_json::Documento Terminar() { return leitor_.Terminar(); }
  bool eh_json() const { return eh_json_; }

private:
  Medida_Da_Resposta medida_{4 * 50 + 4};
  resposta_json::Leitor_Incremental leitor_;
  bool decidido_ = false, eh_json_ = false;
};

}  // namespace

void (*download_teste::antes_do_md5)() = nullptr;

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
      // The answer holds the whole package: it is read as it arrives and
      // never held, whichever order its members come in.
      Pacote_Em_Arquivo pacote(fnLocal + L".parcial");
      Resposta_Do_Download resposta(pacote);
      const bool completa = Json_Post2_Fluxo(Url_do_exec(exec), json, code, resposta);
      if (code != 200) {
        Logar(L"ResponseCode=" + std::to_wstring(code) + Em());
      } else {
        // An answer that failed on its way counts as empty.
        const size_t comprimento = completa ? resposta.medida().Comprimento() : 0;
        Logar(L"Length(resp)=" + std::to_wstring(comprimento) + Em());
        Logar(L"resp[" + (completa ? resposta.medida().Inicio(50) : std::wstring()) + L"...]" + Em());
        if (comprimento > 30) {
          Resposta_Lida lida(resposta.Terminar(), resposta.eh_json());
          const std::wstring status = lida.Texto(L"dados", L"status_solicitacao");
          Logar(L"status_solicitacao[" + status + L"]" + Em());
          if (AnsiUpperCase(status) == L"OK") {
            const int tamanho = lida.Inteiro(L"dados", L"tamanho");
            Logar(L"tamanho=" + std::to_wstring(tamanho) + Em());
            const std::wstring checksum = Trim(lida.Texto(L"dados", L"checksum"));
            if (!pacote.aberto()) {  // no string to decode on the way: a number, or nothing
              const std::string dados = lida.Tomar_Texto(L"dados", L"arquivo");
              pacote.Abrir();
              pacote.Dados(dados.data(), dados.size());
              pacote.Fechar();
            }
            ApagarArquivo(fnLocal, false);
            if (Existe_Arquivo(fnLocal)) {
              Logar(L"J\u00E0 existe fnLocal[" + fnLocal + L"]" + Em());
            } else if (!pacote.completo()) {
              Logar(L"NOT Base64_to_File" + Em());
            } else if (pacote.bytes() != tamanho) {
              Logar(L"Tamanho errado" + Em());
            } else if (AnsiUpperCase(checksum) == pacote.Md5()) {
              pacote.Aceitar(fnLocal);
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
  Logar(L"FINAL result[" + Texto_Booleano(resultado) + L"] Download_arquivo_u");
  return resultado;
}
