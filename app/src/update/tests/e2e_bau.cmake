# Configures and builds the end-to-end shell: the same sources as the tree that runs this, with
# the test key of tests/schluessel built in (e2e.cmake), in a tree of its own beside it. Called by
# the test Update.E2eBau; a second run only rebuilds what changed.
#   cmake -DQUELLE=<source> -DBAU=<tree> -DGENERATOR=<gen> -DTYP=<build type>
#         -DCC=<c compiler> -DCXX=<c++ compiler> -DPDFIUM=<libpdfium.so> -DJOBS=<n> -P e2e_bau.cmake
foreach(name QUELLE BAU GENERATOR TYP CC CXX PDFIUM JOBS)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "e2e_bau: ${name} not given")
  endif()
endforeach()

# Warnings are checked by the tree that runs this; here they would only stop the build.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -C "${QUELLE}/tests/schluessel/e2e.cmake" -S "${QUELLE}" -B "${BAU}"
          -G "${GENERATOR}" "-DCMAKE_BUILD_TYPE=${TYP}" "-DCMAKE_C_COMPILER=${CC}"
          "-DCMAKE_CXX_COMPILER=${CXX}" "-DQUORVA_PDFIUM=${PDFIUM}" -DQUORVA_WERROR=OFF
          -DQUORVA_E2E_BAUM=ON
  RESULT_VARIABLE ergebnis OUTPUT_VARIABLE ausgabe ERROR_VARIABLE ausgabe)
if(NOT ergebnis EQUAL 0)
  message(FATAL_ERROR "e2e_bau: configure failed:\n${ausgabe}")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" --build "${BAU}" --target quorva-huelle -j "${JOBS}"
  RESULT_VARIABLE ergebnis OUTPUT_VARIABLE ausgabe ERROR_VARIABLE ausgabe)
if(NOT ergebnis EQUAL 0)
  message(FATAL_ERROR "e2e_bau: build failed:\n${ausgabe}")
endif()
