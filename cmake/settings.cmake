# Built-in settings, set at configure time: cmake --preset win64 -DNAME=value.
# Every value lands in the generated header configuracao.h.
set(TY_SETTINGS "")
macro(ty_setting name default doc)
  set(${name} "${default}" CACHE STRING "${doc}")
  if("${${name}}" MATCHES "[\"\\\\]")
    message(FATAL_ERROR "${name}: double quotes and backslashes are not allowed")
  endif()
  list(APPEND TY_SETTINGS ${name})
endmacro()

ty_setting(NOME_MAQUINA_DESENVOLVIMENTO "" "Computer name of the developer workstation (empty: none)")
ty_setting(SERVIDOR_TELLURYVO_U "instalacao.telluryvo.example" "Installation server host of the agent product")
ty_setting(SERVIDOR_KOLOGIN_U "instalacao.kologin.example" "Installation server host of the client firm's mode")
ty_setting(URL_TESTE_INTERNET_U "http://conectividade.example/generate_204" "Connectivity-check URL (answers 204)")
ty_setting(KEY_RELAT_KO_V1_U "7Qm4Rt2WpZ8kHn3v" "Access key of account relat_ko_v1")
ty_setting(KEY_KOLOGIN_TELLUR_V1_U "qewirtu542pmc7vY" "Access key of account kologin_tellur_v1")
ty_setting(KEY_TRANSFERE_DADOS_KO_V1_U "m3b7tyu4zqe61c5n" "Access key of account transfere_dados_ko_v1")
ty_setting(KEY_KOLOGIN_TELLUR_V2_U "4rr2umfwgah6tnnb" "Access key of account kologin_tellur_v2")
ty_setting(KEY_TELLUR_YVO_V2_U "juw5h311c4k22rfp" "Access key of account tellur_yvo_v2")
ty_setting(CHAVE_STRING_AES "pruwevi571ghk72bmd4fo8265qzteyd6" "String key of the encryption wrapper (32 characters)")
ty_setting(PASS_AUTOTESTE_AES "DovrekTalmyrisnQZH475920384716539281746" "Self-test pass phrase of the encryption wrapper")
ty_setting(CODIGO_LANCAMENTO "908172" "Launch code the setup package passes as second parameter")
ty_setting(ZIP_LIMITE_BYTES "1073741824" "Largest declared uncompressed total of a package that is unpacked")

string(LENGTH "${CHAVE_STRING_AES}" _len)
if(NOT _len EQUAL 32)
  message(FATAL_ERROR "CHAVE_STRING_AES must have 32 characters")
endif()
if(NOT ZIP_LIMITE_BYTES MATCHES "^[0-9]+$")
  message(FATAL_ERROR "ZIP_LIMITE_BYTES must be a number of bytes")
endif()

set(_body "")
foreach(s IN LISTS TY_SETTINGS)
  if(s STREQUAL "ZIP_LIMITE_BYTES")
    string(APPEND _body "inline constexpr unsigned long long ${s} = ${${s}}ULL;\n")
  else()
    string(APPEND _body "inline constexpr const wchar_t* ${s} = L\"${${s}}\";\n")
    string(APPEND _body "inline constexpr const char* ${s}_A = \"${${s}}\";\n")
  endif()
endforeach()
set(TY_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${TY_GENERATED_DIR}/configuracao.h CONTENT
"// Generated at configure time from the build settings; do not edit.
#pragma once
namespace configuracao {
${_body}}
" @ONLY)
add_library(ty_settings INTERFACE)
target_include_directories(ty_settings INTERFACE ${TY_GENERATED_DIR})
