# The installer of the Linux edition: install rules for the program folder, and the Debian
# package that `cpack -G DEB` builds from them (Quorva-Suite-<display word>-<version>-linux-amd64.deb).
#
# Program folder /opt/quorva-suite-<display word in lower case>:
#   quorva-huelle, uninstall (marks an installed copy), erweiterung/libquorva_erweiterung.so,
#   druck/quorva-druck with druck/libpdfium.so beside it.
# Beside it the desktop file and the icon under /usr/share.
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

set(quorva_paket_bau "${CMAKE_BINARY_DIR}/paket")
file(MAKE_DIRECTORY "${quorva_paket_bau}")
file(WRITE "${quorva_paket_bau}/uninstall" "")
configure_file("${PROJECT_SOURCE_DIR}/paket/de.quorva.buero.desktop.in"
               "${quorva_paket_bau}/de.quorva.buero.desktop" @ONLY)

install(TARGETS quorva-huelle RUNTIME DESTINATION "${quorva_programmordner_relativ}")
install(FILES "${quorva_paket_bau}/uninstall" DESTINATION "${quorva_programmordner_relativ}")
install(TARGETS quorva_erweiterung LIBRARY DESTINATION "${quorva_programmordner_relativ}/erweiterung")
install(TARGETS quorva-druck RUNTIME DESTINATION "${quorva_programmordner_relativ}/druck")
install(FILES "${QUORVA_PDFIUM}" DESTINATION "${quorva_programmordner_relativ}/druck"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES "${quorva_paket_bau}/de.quorva.buero.desktop" DESTINATION "usr/share/applications")
install(FILES "${PROJECT_SOURCE_DIR}/seiten/logo.png" DESTINATION "usr/share/icons/hicolor/72x72/apps"
        RENAME "de.quorva.buero.png")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quorva-suite-${quorva_paket_klein}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Quorva")
set(CPACK_PACKAGE_CONTACT "Quorva <desktop@quorva.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QUORVA_PRODUKTNAME}: desktop shell of the Quorva Suite ERP")
set(CPACK_PACKAGE_FILE_NAME "${QUORVA_PAKETDATEI}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "amd64")
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
# The dependencies are the Debian packages of the libraries the programs link; libpdfium.so
# comes with the package and is loaded by absolute path.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/druck")
# Updates are installed through the desktop's authorisation prompt.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pkexec | policykit-1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups")
set(CPACK_STRIP_FILES ON)
include(CPack)

# The package's name is the update client's installer name; the package holds what it must.
quorva_test(paket_test_name SOURCES "${PROJECT_SOURCE_DIR}/paket/paketname_test.cpp"
            LIBS kern_update kern_installation LABELS paket)
target_compile_definitions(paket_test_name PRIVATE
  QUORVA_VARIANTE="${QUORVA_VARIANTE}" QUORVA_VERSION="${PROJECT_VERSION}"
  QUORVA_PAKETDATEI="${QUORVA_PAKETDATEI}" QUORVA_PRODUKTNAME="${QUORVA_PRODUKTNAME}")
add_test(NAME Paket.BautUndEnthaeltDieDateien
         COMMAND "${PROJECT_SOURCE_DIR}/paket/paket_test.sh" "${CMAKE_BINARY_DIR}"
                 "${QUORVA_PAKETDATEI}" "${QUORVA_PROGRAMMORDNER}")
set_tests_properties(Paket.BautUndEnthaeltDieDateien PROPERTIES LABELS paket TIMEOUT 300
                     FIXTURES_SETUP paket_lauf)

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
