// The JSON envelopes of the web services: the request, written as text in a
// fixed layout, and the readers that take values out of an answer.
#pragma once
#include <string>
#include <vector>

#include "webservices/resposta_json.h"

// A value as the inside of a JSON string: backslashes doubled, double quotes
// and control characters escaped.
std::wstring sj(const std::wstring& texto);

// "nome_client" and "versao_client", each followed by a comma and a blank.
std::wstring Versao_Client_Tellur_Json();

struct Membro_Json {
  std::wstring nome, valor;
};
// The request envelope of operation `exec` (its web-service id, account and
// key from the endpoint table) with the operation's own members, in order:
// {"id_webservices": "...", "dados": { "nome_client": "...", ... } } 
std::wstring Requisicao_Json(const std::wstring& exec, const std::vector<Membro_Json>& membros);
// The same with the account's key given by the caller (the logged copy).
std::wstring Requisicao_Json(const std::wstring& exec, const std::wstring& key,
                             const std::vector<Membro_Json>& membros);

// The trimmed text begins with "{".
bool Eh_Json(const std::wstring& texto);
bool Eh_Json_Bytes(const std::string& bytes);

// The text with the value of every member `nome` emptied (for the log).
std::wstring Sem_Valor_Do_Membro(const std::wstring& json, const std::wstring& nome);
// Member `campo` of object member `objeto` of the answer, as text; empty
// when absent. Names count only as written in lower case.
std::wstring Conteudo_Json_String2(const std::wstring& json, const std::wstring& objeto, const std::wstring& campo);
// The same read as a 32-bit integer; 0 when absent or not an integer.
int Conteudo_Json_Integer(const std::wstring& json, const std::wstring& objeto, const std::wstring& campo);

// An answer parsed once, for several readings of a large text: the readers'
// rules and log lines, one parse. Long string values are not copied by the
// parser; they are resolved where they lie when read.
class Resposta_Lida {
public:
  // `bytes`: the answer as it came (UTF-8), reduced to ASCII in place;
  // `eh_json`: Eh_Json of the answer's text.
  Resposta_Lida(std::string&& bytes, bool eh_json);
  // An answer already read (as it arrived).
  Resposta_Lida(resposta_json::Documento&& doc, bool eh_json);
  Resposta_Lida(const Resposta_Lida&) = delete;
  Resposta_Lida& operator=(const Resposta_Lida&) = delete;

  // Conteudo_Json_String2 and Conteudo_Json_Integer of this answer.
  std::wstring Texto(const std::wstring& objeto, const std::wstring& campo) const;
  int Inteiro(const std::wstring& objeto, const std::wstring& campo) const;
  // The value's UTF-8 text, taken out of the answer: the answer is released
  // and reads as empty afterwards.
  std::string Tomar_Texto(const std::wstring& objeto, const std::wstring& campo);

private:
  const resposta_json::No* Valor(const std::wstring& objeto, const std::wstring& campo) const;

  bool eh_json_;
  resposta_json::Documento doc_;
};
