# Initial cache of an end-to-end build: its update key is the test key beside this file, whose
# private half (update-test-privat.pem) the end-to-end tests sign their manifests with. Only a
# build made with it accepts their updates; nothing at run time changes the key.
#   cmake -C tests/schluessel/e2e.cmake -S . -B build/<name> -G Ninja ...
set(QUORVA_UPDATE_SCHLUESSEL "${CMAKE_CURRENT_LIST_DIR}/update-test.pem" CACHE FILEPATH
    "PEM file with the update publisher's Ed25519 public key")
