# Installs the build tree into PREFIX and checks that both programs run from there, that they
# load no window, desktop or sound library at start (only a run that chooses the window loads
# the installed window module, and SDL2 through it), and that the manual pages are those of the
# source tree.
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

# What the dynamic loader brings in at start.
foreach(program "${qel}" "${zuva}")
  execute_process(COMMAND ldd "${program}" RESULT_VARIABLE rc OUTPUT_VARIABLE libs ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ldd ${program} failed (${rc}): ${err}")
  endif()
  string(TOLOWER "${libs}" libs_lower)
  foreach(desktop sdl x11 xcb xext xrandr wayland xkbcommon drm gbm egl libgl pulse asound jack pipewire sndio dbus systemd)
    if(libs_lower MATCHES "(^|[/\t ])lib${desktop}|(^|[/\t ])${desktop}")
      message(FATAL_ERROR "${program} loads a ${desktop} library at start:\n${libs}")
    endif()
  endforeach()
endforeach()

# The installed programs find the installed module: SDL, given a video driver that does not
# exist, gives its own reason and the run goes on headless.
if(WINDOW)
  if(NOT EXISTS "${PREFIX}/${MODULE_DIR}/qel-window.so")
    message(FATAL_ERROR "not installed: ${PREFIX}/${MODULE_DIR}/qel-window.so")
  endif()
  file(WRITE "${PREFIX}/keys" " ")
  foreach(program "${qel}" "${zuva}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env QEL_SCREEN=window SDL_VIDEODRIVER=qel-none QEL_KEYS=${PREFIX}/keys
                            "${program}" INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 30)
    if(NOT err MATCHES "QEL : no window \\(qel-none not available\\)")
      message(FATAL_ERROR "${program} does not load the installed window module: ${err}")
    endif()
  endforeach()
endif()

file(READ "${page}" installed)
file(READ "${SOURCE_DIR}/docs/qel.1" source)
if(NOT installed STREQUAL source)
  message(FATAL_ERROR "the installed manual page differs from docs/qel.1")
endif()
file(REMOVE_RECURSE "${PREFIX}")
