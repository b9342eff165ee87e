# Tests inside an isolated test host (see tools/hospedeiro/README.md):
#  ty_add_host_test(NAME <name> COMMAND <target|exe> [args...]
#    [NOME <computer name>] [MACS <mac>...] [HOSTS <name>...]
#    [SERVIDORES <command>...] [PORTAS <port>...] [CA] [TELA] [SCRIPT]
#    [SERIAL] [TIMEOUT <s>] [PROPERTIES <prop> <value>...])
# registers one CTest test that runs the Windows program under Wine in a
# host of its own with its own prefix. It is skipped (not failed) only where
# the host cannot be made: not run as root. Does nothing in builds whose
# programs cannot run here.
set(TY_HOSPEDEIRO ${CMAKE_SOURCE_DIR}/tools/hospedeiro/hospedeiro.sh)
set(TY_SERVIDOR_TESTE ${CMAKE_SOURCE_DIR}/tools/hospedeiro/servidor_teste.py)
set(TY_TLS_DIR ${CMAKE_BINARY_DIR}/tls)
set(TY_HOSPEDEIRO_PULAR 77)

if(WIN32 AND TY_RUNS_HERE)
  # The template prefix that every host lays its own layer over, and the layer
  # that trusts the test CA (~20 s, once).
  add_test(NAME hospedeiro.modelo COMMAND ${TY_HOSPEDEIRO} --build ${CMAKE_BINARY_DIR} --preparar --ca)
  set_tests_properties(hospedeiro.modelo PROPERTIES FIXTURES_SETUP hospedeiro
    SKIP_RETURN_CODE ${TY_HOSPEDEIRO_PULAR} TIMEOUT 180 LABELS hospedeiro)
endif()

function(ty_add_host_test)
  cmake_parse_arguments(H "CA;TELA;SCRIPT;SERIAL" "NAME;NOME;TIMEOUT"
    "COMMAND;MACS;HOSTS;SERVIDORES;PORTAS;PROPERTIES" ${ARGN})
  if(NOT H_NAME OR NOT H_COMMAND)
    message(FATAL_ERROR "ty_add_host_test: NAME and COMMAND are required")
  endif()
  if(H_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ty_add_host_test(${H_NAME}): unknown arguments ${H_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT WIN32 OR NOT TY_RUNS_HERE)
    return()
  endif()
  list(POP_FRONT H_COMMAND programa)
  if(TARGET ${programa})
    set(programa $<TARGET_FILE:${programa}>)
  endif()
  set(args --build ${CMAKE_BINARY_DIR} --wine)
  if(H_NOME)
    list(APPEND args --nome ${H_NOME})
  endif()
  # Each value of a list becomes one runner option.
  foreach(par IN ITEMS MACS:--mac HOSTS:--host SERVIDORES:--servidor PORTAS:--porta)
    string(REPLACE ":" ";" par ${par})
    list(GET par 0 lista)
    list(GET par 1 opcao)
    foreach(v IN LISTS H_${lista})
      list(APPEND args ${opcao} ${v})
    endforeach()
  endforeach()
  if(H_CA)
    list(APPEND args --ca)
  endif()
  if(H_TELA)
    list(APPEND args --tela)
  endif()
  if(H_SCRIPT)
    set(comando ${programa} ${H_COMMAND})
  else()
    set(comando wine64 ${programa} ${H_COMMAND})
  endif()
  if(NOT H_TIMEOUT)
    set(H_TIMEOUT 120)
  endif()
  add_test(NAME ${H_NAME} COMMAND ${TY_HOSPEDEIRO} ${args} -- ${comando})
  set(props TIMEOUT ${H_TIMEOUT} SKIP_RETURN_CODE ${TY_HOSPEDEIRO_PULAR}
    FIXTURES_REQUIRED hospedeiro LABELS hospedeiro ${H_PROPERTIES})
  if(H_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  set_tests_properties(${H_NAME} PROPERTIES ${props})
endfunction()
