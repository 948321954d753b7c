# The installer of the Linux edition: install rules for the program folder, and the Debian
# package that `cpack -G DEB` builds from them (Quorva-Suite-<display word>-<version>-linux-amd64.deb).
#
# Program folder /opt/quorva-suite-<display word in lower case>:
#   quorva-huelle, uninstall (marks an installed copy), erweiterung/libquorva_erweiterung.so,
#   druck/quorva-druck with druck/libpdfium.so beside it, and druck/lizenzen with the licence
#   texts of everything the package carries (the about box names that folder).
# Beside it: the command /usr/bin/quorva-huelle (a link to the program folder's shell), its
# manual page, the desktop file, the icon in the hicolor sizes, and under
# /usr/share/doc/<package> the machine-readable copyright file and the changelog; Lintian's
# overrides for what the design asks.
# Destinations are relative, so `cmake --install <build> --prefix <root>` gives the same tree under
# <root> that the package unpacks under /.

# The display word of the edition, as the installer table of kern/src/update names it: the
# variant word's first part with a capital first letter ("buero-linux" gives "Buero"). A test
# checks that the package's file name is the installer name the update client expects.
string(REGEX REPLACE "-linux$" "" quorva_paket_wort "${QUORVA_VARIANTE}")
string(SUBSTRING "${quorva_paket_wort}" 0 1 quorva_paket_erstes)
string(SUBSTRING "${quorva_paket_wort}" 1 -1 quorva_paket_rest)
string(TOUPPER "${quorva_paket_erstes}" quorva_paket_erstes)
set(QUORVA_ANZEIGEWORT "${quorva_paket_erstes}${quorva_paket_rest}")
string(TOLOWER "${QUORVA_ANZEIGEWORT}" quorva_paket_klein)

set(QUORVA_PAKETDATEI "Quorva-Suite-${QUORVA_ANZEIGEWORT}-${PROJECT_VERSION}-linux-amd64")
set(QUORVA_PRODUKTNAME "Quorva Suite ${QUORVA_ANZEIGEWORT}")
set(quorva_programmordner_relativ "opt/quorva-suite-${quorva_paket_klein}")
set(QUORVA_PROGRAMMORDNER "/${quorva_programmordner_relativ}")
set(QUORVA_PAKETNAME "quorva-suite-${quorva_paket_klein}")
set(quorva_dokumente "usr/share/doc/${QUORVA_PAKETNAME}")
# The application identifier: the desktop file's name, the icon's name and the windows' class
# (StartupWMClass); a test checks it against the program's.
set(QUORVA_ANWENDUNGSKENNUNG "de.quorva.buero")
set(CPACK_PACKAGE_CONTACT "Quorva <desktop@quorva.example>")

# A package for debugging keeps the symbols of its programs and of PDFium.
option(QUORVA_PAKET_SYMBOLE "Keep the symbols in the packaged programs and libpdfium.so" OFF)

set(quorva_paket_bau "${CMAKE_BINARY_DIR}/paket")
file(MAKE_DIRECTORY "${quorva_paket_bau}")
file(WRITE "${quorva_paket_bau}/uninstall" "")
foreach(datei de.quorva.buero.desktop copyright lintian-overrides lizenzen/Quorva.txt)
  configure_file("${PROJECT_SOURCE_DIR}/paket/${datei}.in" "${quorva_paket_bau}/${datei}" @ONLY)
endforeach()
file(CREATE_LINK "${QUORVA_PROGRAMMORDNER}/quorva-huelle" "${quorva_paket_bau}/quorva-huelle" SYMBOLIC)

# Made at build time: the changelog and the manual page compressed as Debian wants them (gzip -9n:
# no name, no time stamp), the icon's PNG sizes drawn from its SVG, and PDFium stripped of the
# symbols its file brings (its exported functions stay).
find_program(QUORVA_RSVG rsvg-convert REQUIRED)
find_program(QUORVA_GZIP gzip REQUIRED)
set(quorva_symbolgroessen 16 22 24 32 48 64 128 256)
set(quorva_paket_erzeugt "${quorva_paket_bau}/changelog.gz" "${quorva_paket_bau}/quorva-huelle.1.gz")
foreach(datei changelog quorva-huelle.1)
  add_custom_command(OUTPUT "${quorva_paket_bau}/${datei}.gz"
    COMMAND "${QUORVA_GZIP}" -9n -c "${PROJECT_SOURCE_DIR}/paket/${datei}" > "${quorva_paket_bau}/${datei}.gz"
    DEPENDS "${PROJECT_SOURCE_DIR}/paket/${datei}" VERBATIM)
endforeach()
set(quorva_symbol_svg "${PROJECT_SOURCE_DIR}/paket/${QUORVA_ANWENDUNGSKENNUNG}.svg")
foreach(groesse IN LISTS quorva_symbolgroessen)
  set(png "${quorva_paket_bau}/symbole/${groesse}x${groesse}/${QUORVA_ANWENDUNGSKENNUNG}.png")
  add_custom_command(OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${quorva_paket_bau}/symbole/${groesse}x${groesse}"
    COMMAND "${QUORVA_RSVG}" -w ${groesse} -h ${groesse} -o "${png}" "${quorva_symbol_svg}"
    DEPENDS "${quorva_symbol_svg}" VERBATIM)
  list(APPEND quorva_paket_erzeugt "${png}")
endforeach()
if(QUORVA_PAKET_SYMBOLE)
  set(quorva_pdfium_paket "${QUORVA_PDFIUM}")
else()
  set(quorva_pdfium_paket "${quorva_paket_bau}/libpdfium.so")
  add_custom_command(OUTPUT "${quorva_pdfium_paket}"
    COMMAND "${CMAKE_STRIP}" --strip-unneeded --remove-section=.comment --remove-section=.note
            -o "${quorva_pdfium_paket}" "${QUORVA_PDFIUM}"
    DEPENDS "${QUORVA_PDFIUM}" VERBATIM)
  list(APPEND quorva_paket_erzeugt "${quorva_pdfium_paket}")
endif()
add_custom_target(quorva_paketdateien ALL DEPENDS ${quorva_paket_erzeugt})

install(TARGETS quorva-huelle RUNTIME DESTINATION "${quorva_programmordner_relativ}")
install(FILES "${quorva_paket_bau}/uninstall" DESTINATION "${quorva_programmordner_relativ}")
install(TARGETS quorva_erweiterung LIBRARY DESTINATION "${quorva_programmordner_relativ}/erweiterung")
install(TARGETS quorva-druck RUNTIME DESTINATION "${quorva_programmordner_relativ}/druck")
install(FILES "${quorva_pdfium_paket}" DESTINATION "${quorva_programmordner_relativ}/druck"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/paket/lizenzen/" DESTINATION "${quorva_programmordner_relativ}/druck/lizenzen"
        FILES_MATCHING PATTERN "*.txt")
install(FILES "${quorva_paket_bau}/lizenzen/Quorva.txt" DESTINATION "${quorva_programmordner_relativ}/druck/lizenzen")
install(FILES "${PROJECT_SOURCE_DIR}/seiten/LICENSE-Inter.txt" DESTINATION "${quorva_programmordner_relativ}/druck/lizenzen"
        RENAME Inter.txt)
# The compiler's and linker's names in .comment go as well (CPack's strip keeps them).
if(NOT QUORVA_PAKET_SYMBOLE)
  install(CODE "
    foreach(datei quorva-huelle druck/quorva-druck erweiterung/libquorva_erweiterung.so)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${quorva_programmordner_relativ}/\${datei}\"
        RESULT_VARIABLE ergebnis)
      if(NOT ergebnis EQUAL 0)
        message(FATAL_ERROR \"objcopy \${datei}: \${ergebnis}\")
      endif()
    endforeach()")
endif()
install(FILES "${quorva_paket_bau}/quorva-huelle" DESTINATION "usr/bin")
install(FILES "${quorva_paket_bau}/quorva-huelle.1.gz" DESTINATION "usr/share/man/man1")
install(FILES "${quorva_paket_bau}/de.quorva.buero.desktop" DESTINATION "usr/share/applications")
install(FILES "${quorva_symbol_svg}" DESTINATION "usr/share/icons/hicolor/scalable/apps")
foreach(groesse IN LISTS quorva_symbolgroessen)
  install(FILES "${quorva_paket_bau}/symbole/${groesse}x${groesse}/${QUORVA_ANWENDUNGSKENNUNG}.png"
          DESTINATION "usr/share/icons/hicolor/${groesse}x${groesse}/apps")
endforeach()
install(FILES "${quorva_paket_bau}/copyright" "${quorva_paket_bau}/changelog.gz" DESTINATION "${quorva_dokumente}")
install(FILES "${quorva_paket_bau}/lintian-overrides" DESTINATION "usr/share/lintian/overrides"
        RENAME "${QUORVA_PAKETNAME}")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${QUORVA_PAKETNAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Quorva")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QUORVA_PRODUKTNAME}, the desktop shell of the Quorva Suite ERP")
file(READ "${PROJECT_SOURCE_DIR}/paket/beschreibung.txt" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGE_FILE_NAME "${QUORVA_PAKETDATEI}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "amd64")
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The dependencies are the Debian packages of the libraries the programs link; libpdfium.so
# comes with the package and is loaded by absolute path.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/druck")
# Updates are installed through the desktop's authorisation prompt (pkexec, which Debian 12
# ships as a package of its own; policykit-1 is only its transitional name).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pkexec")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups")
if(QUORVA_PAKET_SYMBOLE)
  set(CPACK_STRIP_FILES OFF)
else()
  set(CPACK_STRIP_FILES ON)
endif()
# Files and folders that dpkg creates are root's and readable by all, whatever the build's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
include(CPack)

# The package's name is the update client's installer name; the package holds what it must.
quorva_test(paket_test_name SOURCES "${PROJECT_SOURCE_DIR}/paket/paketname_test.cpp"
            LIBS kern_update kern_installation app_kern LABELS paket)
target_compile_definitions(paket_test_name PRIVATE
  QUORVA_VARIANTE="${QUORVA_VARIANTE}" QUORVA_VERSION="${PROJECT_VERSION}"
  QUORVA_PAKETDATEI="${QUORVA_PAKETDATEI}" QUORVA_PRODUKTNAME="${QUORVA_PRODUKTNAME}"
  QUORVA_ANWENDUNGSKENNUNG="${QUORVA_ANWENDUNGSKENNUNG}")
if(QUORVA_PAKET_SYMBOLE)
  set(quorva_paket_art symbole)
else()
  set(quorva_paket_art gestrippt)
endif()
add_test(NAME Paket.BautUndEnthaeltDieDateien
         COMMAND "${PROJECT_SOURCE_DIR}/paket/paket_test.sh" "${CMAKE_BINARY_DIR}"
                 "${QUORVA_PAKETDATEI}" "${QUORVA_PROGRAMMORDNER}" ${quorva_paket_art})
set_tests_properties(Paket.BautUndEnthaeltDieDateien PROPERTIES LABELS paket TIMEOUT 300
                     FIXTURES_SETUP "paket_lauf;paket_gebaut")

# Lintian on that package reports nothing but what the overrides file names, and the desktop
# file passes desktop-file-validate. (A package that keeps its symbols is for debugging only, and
# Lintian rightly calls it unstripped.)
if(NOT QUORVA_PAKET_SYMBOLE)
  add_test(NAME Paket.LintianUndDesktopdateiOhneBefund
           COMMAND "${PROJECT_SOURCE_DIR}/paket/lintian_test.sh" "${quorva_paket_bau}/${QUORVA_PAKETDATEI}.deb")
  set_tests_properties(Paket.LintianUndDesktopdateiOhneBefund PROPERTIES LABELS paket TIMEOUT 300
                       FIXTURES_REQUIRED paket_gebaut)
endif()

# The shell unpacked from that package starts, finds its print helper (which names the queues of
# a private CUPS scheduler) and counts as installed.
# The fixture paket_lauf: the package above and the scheduler.
quorva_cups_server(paket_lauf paket_cups_ordner LABELS paket cups)
quorva_test(paket_programm_gui_test
            SOURCES "${PROJECT_SOURCE_DIR}/app/src/update/tests/e2e_gui_test.cpp"
            LIBS app_gui_testhilfe app_sni_waechter app_plattform app_seiten app_probeseiten netz_testhilfe kern_update kern_sprache
            LABELS gui app paket
            PROPERTIES TIMEOUT 180 RESOURCE_LOCK paket_lauf EIGENE_ANZEIGE
            NACHHER FIXTURES_REQUIRED paket_lauf ENVIRONMENT "CUPS_SERVER=${paket_cups_ordner}/cups.sock")
target_compile_definitions(paket_programm_gui_test PRIVATE
  ARTEFAKTE="${PROJECT_BINARY_DIR}/artefakte" ERWEITERUNGSORDNER="${PROJECT_BINARY_DIR}/app/erweiterung"
  PAKET_DEB="${quorva_paket_bau}/${QUORVA_PAKETDATEI}.deb" PROGRAMMORDNER="${QUORVA_PROGRAMMORDNER}"
  QUORVA_VARIANTE="${QUORVA_VARIANTE}" QUORVA_VERSION="${PROJECT_VERSION}")
target_include_directories(paket_programm_gui_test PRIVATE
  "${PROJECT_SOURCE_DIR}/app/tests/gui" "${PROJECT_SOURCE_DIR}/app/tests/fenster")
