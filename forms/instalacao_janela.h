// What the installation flow uses of its window: the progress, the user's
// messages, the window's input state and the two fields. The main window
// answers it; tests give a window that records the calls.
#pragma once
#include <string>

enum class Cursor_Do_Fluxo { padrao, ampulheta };

class Janela_Do_Fluxo {
public:
  virtual ~Janela_Do_Fluxo() = default;

  // One progress step: the bar one further, the text as the current step.
  virtual void Passo(const std::wstring& texto) = 0;
  // The bar at 0 and shown, as a run begins.
  virtual void Mostrar_Progresso() = 0;
  virtual void Esconder_Progresso() = 0;
  // The step text empty and the bar at 0, as before the run.
  virtual void Zerar_Progresso() = 0;
  // A message with the OK button alone, modal over the window.
  virtual void Mensagem(const std::wstring& texto) = 0;
  virtual void Habilitar(bool habilitada) = 0;
  virtual void Cursor(Cursor_Do_Fluxo cursor) = 0;
  // Closes the window: the installer ends once the flow has returned.
  virtual void Fechar() = 0;
  // The two fields as typed.
  virtual std::wstring Usuario() const = 0;
  virtual std::wstring Senha() const = 0;
};
