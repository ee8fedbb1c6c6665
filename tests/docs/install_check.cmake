# Installs the build tree into PREFIX and checks that both programs run from there and that the
# manual pages are those of the source tree.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}): ${out}${err}")
endif()

set(qel "${PREFIX}/bin/qel")
set(page "${PREFIX}/share/man/man1/qel.1")
set(zuva "${PREFIX}/bin/zuva")
foreach(f "${qel}" "${zuva}" "${page}" "${PREFIX}/share/man/man1/zuva.1" "${PREFIX}/share/doc/qel/language.md" "${PREFIX}/share/doc/qel/vp.md")
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

execute_process(COMMAND "${qel}" -b -h INPUT_FILE /dev/null
  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 1 OR NOT out MATCHES "Run : QEL")
  message(FATAL_ERROR "the installed qel does not run: status ${rc}, output: ${out}")
endif()

execute_process(COMMAND "${zuva}" -b INPUT_FILE /dev/null RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 1 OR NOT out MATCHES "Run : ZUVA")
  message(FATAL_ERROR "the installed zuva does not run: status ${rc}, output: ${out}")
endif()

file(READ "${page}" installed)
file(READ "${SOURCE_DIR}/docs/qel.1" source)
if(NOT installed STREQUAL source)
  message(FATAL_ERROR "the installed manual page differs from docs/qel.1")
endif()
file(REMOVE_RECURSE "${PREFIX}")
