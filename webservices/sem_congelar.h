// Keeps the user interface alive while a request blocks: the job runs on a
// worker thread and the calling thread processes its window messages every
// 250 ms until the job ends. Besides the download's file writer, this is the
// program's only second thread; the job must not log or touch process-wide
// values.
#pragma once
#include <functional>

constexpr unsigned INTERVALO_MENSAGENS_MS = 250;

// Runs `tarefa` to its end; an exception it throws is raised again here.
void Executar_Sem_Congelar(const std::function<void()>& tarefa);
