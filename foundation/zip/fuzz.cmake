# libFuzzer target for the ZIP core, built with clang beside the gcc build
# and run for a bounded time as a test.
find_program(TY_CLANGXX NAMES clang++-14 clang++ REQUIRED)
set(_fontes ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_zip.cpp ${CMAKE_CURRENT_SOURCE_DIR}/leitor_zip.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/maiusculas.cpp ${CMAKE_CURRENT_SOURCE_DIR}/nome_zip.cpp)
set(TY_FUZZ_ZIP ${CMAKE_CURRENT_BINARY_DIR}/fuzz_zip)
add_custom_command(OUTPUT ${TY_FUZZ_ZIP}
  COMMAND ${TY_CLANGXX} -std=c++20 -g -O1 -D_GLIBCXX_ASSERTIONS -fsanitize=fuzzer,address,undefined
          -fno-sanitize-recover=all -I${CMAKE_SOURCE_DIR} ${_fontes} ${TY_ZLIB_ESTATICA} -o ${TY_FUZZ_ZIP}
  DEPENDS ${_fontes} ${CMAKE_CURRENT_SOURCE_DIR}/leitor_zip.h ${CMAKE_CURRENT_SOURCE_DIR}/maiusculas.h
          ${CMAKE_CURRENT_SOURCE_DIR}/nome_zip.h
  COMMENT "ZIP fuzzer (clang, libFuzzer)")
add_custom_target(fuzz_zip ALL DEPENDS ${TY_FUZZ_ZIP})
add_dependencies(fuzz_zip zip_amostras)

set(TY_FUZZ_SEGUNDOS 40 CACHE STRING "How long the ZIP fuzzer test runs")
add_test(NAME zip.fuzz
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
          ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_zip.sh ${TY_FUZZ_ZIP} ${CMAKE_CURRENT_BINARY_DIR}/fuzz_corpus
          ${TY_ZIP_AMOSTRAS} ${TY_FUZZ_SEGUNDOS})
set_tests_properties(zip.fuzz PROPERTIES TIMEOUT 90)
