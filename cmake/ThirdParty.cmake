# Libraries that Debian does not package for Qt 6.4, fetched by scripts/setup.sh into third_party/.

set(TANDEMIX_DUCKDB_DIR "${CMAKE_SOURCE_DIR}/third_party/duckdb" CACHE PATH "Folder holding libduckdb.so and duckdb.h")
if(EXISTS "${TANDEMIX_DUCKDB_DIR}/libduckdb.so" AND EXISTS "${TANDEMIX_DUCKDB_DIR}/duckdb.h")
    add_library(DuckDB::duckdb SHARED IMPORTED GLOBAL)
    set_target_properties(DuckDB::duckdb PROPERTIES
        IMPORTED_LOCATION "${TANDEMIX_DUCKDB_DIR}/libduckdb.so"
        IMPORTED_NO_SONAME ON
        INTERFACE_INCLUDE_DIRECTORIES "${TANDEMIX_DUCKDB_DIR}")
else()
    message(FATAL_ERROR "DuckDB not found in ${TANDEMIX_DUCKDB_DIR}: run scripts/setup.sh first")
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
# Qt Multimedia's back-end; video/ looks up the elements its player needs in GStreamer's registry.
pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET gstreamer-1.0)
find_package(Qt6Keychain REQUIRED)
