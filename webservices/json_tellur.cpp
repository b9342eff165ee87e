/*
 * Writes request envelopes as text in a fixed layout, and reads members out of the answers.
 * Requisicao_Json joins the web-service id, the client's name and version, the account and the key
 * from the endpoint table, then the caller's members, each value escaped by sj.
 * Sem_Valor_Do_Membro empties a member's value in a copy meant for the log. The readers reduce the
 * answer to ASCII, parse it into a Resposta_Lida and look up one member of one object; failures
 * become an empty text or 0 and a log line.
 */
#include "json_tellur.h"

#include <algorithm>
#include <cwchar>

#include "foundation/globais.h"
#include "foundation/falha.h"
#include "foundation/log.h"
#include "foundation/texto.h"
#include "webservices/tabela_exec.h"

// ---------------------------------------------------------------- requests

std::wstring sj(const std::wstring& texto) {
  try {
    std::wstring r;
    r.reserve(texto.size());
    for (wchar_t c : texto) {
      switch (c) {
        case L'\\': r += L"\\\\"; break;
        case L'"': r += L"\\\""; break;
        case L'\b': r += L"\\b"; break;
        case L'\f': r += L"\\f"; break;
        case L'\n': r += L"\\n"; break;
        case L'\r': r += L"\\r"; break;
        case L'\t': r += L"\\t"; break;
        default:
          if (c < 0x20) {
            wchar_t u[8];
            swprintf(u, 8, L"\\u%04x", static_cast<unsigned>(c));
            r += u;
          } else {
            r += c;
          }
      }
    }
    return r;
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em sj", e);
    return texto;
  }
}

namespace {
// One member, `"nome": "valor"`, with only the value escaped; names are written as given.
std::wstring Membro(const std::wstring& nome, const std::wstring& valor) {
  return L"\"" + nome + L"\": \"" + sj(valor) + L"\"";
}
}  // namespace

std::wstring Versao_Client_Tellur_Json() {
  try {
    const std::wstring nome = Membro(L"nome_client", NOME_EXE_U);
    // The version is cut to its first 14 characters; a shorter one goes whole.
    return nome + L", " + Membro(L"versao_client", VERSAO_U.substr(0, 14)) + L", ";
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Versao_Client_Tellur_Json", e);
    return L"";
  }
}

std::wstring Requisicao_Json(const std::wstring& exec, const std::wstring& key,
                             const std::vector<Membro_Json>& membros) {
  // Read in the envelope's order, so that their failure lines come in it.
  const std::wstring id = Membro(L"id_webservices", id_webservices_do_exec(exec));
  const std::wstring versao = Versao_Client_Tellur_Json();
  const std::wstring user = Membro(L"user", user_do_exec(exec));
  // The common part of "dados" comes first (client name, version, user, key), then each of the
  // caller's members in the order given.
  std::wstring r = L"{" + id + L", \"dados\": { " + versao + user + L", " + Membro(L"key", key);
  for (const Membro_Json& m : membros) r += L", " + Membro(m.nome, m.valor);
  return r + L" } } ";
}

std::wstring Requisicao_Json(const std::wstring& exec, const std::vector<Membro_Json>& membros) {
  // The key the endpoint table holds for `exec`; the other overload lets the logged copy carry an
  // empty one.
  return Requisicao_Json(exec, key_do_exec(exec), membros);
}

// ----------------------------------------------------------------- answers

bool Eh_Json(const std::wstring& texto) {
  try {
    const std::wstring t = Trim(texto);
    // Only the first character that Trim leaves is checked; "[{}]" and "OK" are not JSON here.
    return !t.empty() && t[0] == L'{';
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Eh_Json", e);
    return false;
  }
}

bool Eh_Json_Bytes(const std::string& bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) > ' ') return c == '{';
  return false;
}

namespace {
wchar_t Minuscula(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// The inside of a JSON string with its escapes resolved, letters in lower
// case: a name written with escapes is the same name to the readers.
std::wstring Nome_Escrito(const std::wstring& t, size_t inicio, size_t fim) {
  std::wstring r;
  for (size_t i = inicio; i < fim; ++i) {
    wchar_t c = t[i];
    if (c == L'\\' && i + 1 < fim) {
      c = t[++i];
      if (c == L'u' && i + 4 < fim) {
        c = static_cast<wchar_t>(std::wcstoul(t.substr(i + 1, 4).c_str(), nullptr, 16));
        i += 4;
      }
    }
    // Only A to Z are lowered; any other character is compared as it stands.
    r += Minuscula(c);
  }
  return r;
}
}  // namespace

std::wstring Sem_Valor_Do_Membro(const std::wstring& json, const std::wstring& nome) {
  // Names in any case and however escaped: whatever the server wrote never
  // reaches the log.
  std::wstring procurado;
  for (wchar_t c : nome) procurado += Minuscula(c);
  std::wstring r = json;
  // Each pass starts at a quote and takes the whole string that it opens, a name or a value.
  for (size_t i = r.find(L'"'); i != std::wstring::npos; i = r.find(L'"', i)) {
    size_t fim = i + 1;
    while (fim < r.size() && r[fim] != L'"') fim += r[fim] == L'\\' ? 2 : 1;
    // A string without its closing quote ends the scan, and the rest of the text stays as it is.
    if (fim >= r.size()) break;
    size_t k = fim + 1;
    while (k < r.size() && r[k] <= L' ') ++k;
    // Only a string followed by a colon is a name; a value that reads "token" is left alone, as
    // the test cases show.
    if (k >= r.size() || r[k] != L':' || Nome_Escrito(r, i + 1, fim) != procurado) {
      i = fim + 1;  // a value, or another member's name
      continue;
    }
    ++k;
    while (k < r.size() && r[k] <= L' ') ++k;
    size_t valor = k;
    // A string value loses what lies between its quotes; any other value loses everything up to
    // the next comma or closing brace, so `"TOKEN" : 123,` becomes `"TOKEN" : ,`.
    const bool texto = k < r.size() && r[k] == L'"';
    if (texto) {
      valor = ++k;
      while (valor < r.size() && r[valor] != L'"') valor += r[valor] == L'\\' ? 2 : 1;
      // An unterminated value is cut to the end of the text.
      valor = std::min(valor, r.size());
    } else {
      while (valor < r.size() && r[valor] != L',' && r[valor] != L'}') ++valor;
    }
    r.erase(k, valor - k);
    // After the erase, r[k] is the closing quote of a string value, or the comma or brace after
    // another value.
    i = texto ? k + 1 : k;  // past the value's closing quote
  }
  return r;
}

namespace {
using resposta_json::No;

std::string Ascii_De(const std::wstring& texto) {
  std::string r(texto.size(), '?');
  for (size_t i = 0; i < texto.size(); ++i)
    if (texto[i] < 0x80) r[i] = static_cast<char>(texto[i]);
  return r;
}


// The name asked for goes through the same reduction as the answer; per the tests, " DADOS " and
// "A" find "dados" and "a".
std::string Nome_Pedido(const std::wstring& nome) { return resposta_json::Nome_Normal(Ascii_De(nome)); }

int Para_Int32(const std::wstring& t) {
  size_t i = 0;
  bool negativo = false;
  // A leading "+" or "-" is taken off; a sign alone or an empty text is not an integer.
  if (i < t.size() && (t[i] == L'-' || t[i] == L'+')) negativo = t[i++] == L'-';
  if (i >= t.size()) throw Falha(L"'" + t + L"' is not a valid integer value");
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < L'0' || t[i] > L'9') throw Falha(L"'" + t + L"' is not a valid integer value");
    v = v * 10 + (t[i] - L'0');
    // The limit 2147483648 keeps room for "-2147483648" and stops long inputs early, before the
    // long long could overflow.
    if (v > 2147483648LL) throw Falha(L"'" + t + L"' is not a valid integer value");
  }
  if (negativo) v = -v;
  // Checked after the sign: "2147483648" fails here, while "-2147483648" gives the smallest int.
  if (v > 2147483647LL) throw Falha(L"'" + t + L"' is not a valid integer value");
  return static_cast<int>(v);
}
}  // namespace

Resposta_Lida::Resposta_Lida(std::string&& bytes, bool eh_json) : eh_json_(eh_json), doc_(std::move(bytes)) {}

Resposta_Lida::Resposta_Lida(resposta_json::Documento&& doc, bool eh_json)
    : eh_json_(eh_json), doc_(std::move(doc)) {}

const No* Resposta_Lida::Valor(const std::wstring& objeto, const std::wstring& campo) const {
  // A text that is not JSON reads as absent.
  if (!eh_json_) return nullptr;
  return doc_.Valor(Nome_Pedido(objeto), Nome_Pedido(campo));
}

std::wstring Resposta_Lida::Texto(const std::wstring& objeto, const std::wstring& campo) const {
  try {
    const No* v = Valor(objeto, campo);
    // A missing member gives an empty text; numbers and true/false come back as written, and null
    // as empty.
    return v == nullptr ? std::wstring() : Texto_De_UTF8(doc_.Texto(*v));
  } catch (const std::exception& e) {
    // The label is the free reader's, so the log reads the same whichever way the answer was read.
    Logar_Excecao(L"Erro em Conteudo_Json_String2", e);
    return L"";
  }
}

int Resposta_Lida::Inteiro(const std::wstring& objeto, const std::wstring& campo) const {
  try {
    const No* v = Valor(objeto, campo);
    // A string and a number are read alike, so "1234" and 1234 both give 1234; 1.5 or "12a" throw
    // and end as 0.
    return v == nullptr ? 0 : Para_Int32(Texto_De_UTF8(doc_.Texto(*v)));
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Conteudo_Json_Integer", e);
    return 0;
  }
}

std::string Resposta_Lida::Tomar_Texto(const std::wstring& objeto, const std::wstring& campo) {
  try {
    const No* v = Valor(objeto, campo);
    if (v == nullptr) return {};
    // Marked as not JSON before the value is taken out, so every later read finds nothing.
    eh_json_ = false;
    return doc_.Tomar(*v);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Conteudo_Json_String2", e);
    return {};
  }
}

std::wstring Conteudo_Json_String2(const std::wstring& json, const std::wstring& objeto, const std::wstring& campo) {
  try {
    // Parses the whole answer once for this single read; for several reads of one answer,
    // Resposta_Lida parses it only once.
    return Resposta_Lida(Ascii_De(json), Eh_Json(json)).Texto(objeto, campo);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Conteudo_Json_String2", e);
    return L"";
  }
}

int Conteudo_Json_Integer(const std::wstring& json, const std::wstring& objeto, const std::wstring& campo) {
  try {
    return Resposta_Lida(Ascii_De(json), Eh_Json(json)).Inteiro(objeto, campo);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Conteudo_Json_Integer", e);
    return 0;
  }
}
