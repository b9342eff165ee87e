/*
 * Sets up the window layer once: the failure hook that logs, the default font face and the bundled
 * fonts.
 */
#include "forms/janelas.h"

#include <exception>
#include <string>

#include "forms/recursos.h"
#include "forms/ui/application.h"
#include "foundation/log.h"

namespace {
void Logar_Falha_Da_Janela(const std::wstring& texto, const std::exception* e) {
  // A null exception means the layer caught something that is not a std::exception, so only the
  // text is logged, with a marker.
  if (e != nullptr)
    Logar_Excecao(texto, *e);
  else
    Logar(texto + L" [exceção desconhecida]");
}
}  // namespace

void Iniciar_Janelas() {
  ui::set_failure_hook(&Logar_Falha_Da_Janela);
  ui::set_default_font_face(FONTE_DAS_JANELAS);
  ui::initialize_application(RECURSOS_FONTES, QUANTIDADE_FONTES);
}
