# Every dependency is a Debian 12 package (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(Iconv REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp libwebpdemux)
find_package(ZLIB REQUIRED)

# MuPDF ships as static archives; link what its static pkg-config entry lists.
pkg_check_modules(MUPDF REQUIRED mupdf)
add_library(ovn_mupdf_lib INTERFACE)
target_include_directories(ovn_mupdf_lib SYSTEM INTERFACE ${MUPDF_STATIC_INCLUDE_DIRS})
target_link_directories(ovn_mupdf_lib INTERFACE ${MUPDF_STATIC_LIBRARY_DIRS})
# Debian's archive uses HarfBuzz (text shaping) but its .pc file does not list it.
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
# The overlay embeds subsets of its Unicode font.
pkg_check_modules(HARFBUZZ_SUBSET REQUIRED IMPORTED_TARGET harfbuzz-subset)
target_link_libraries(ovn_mupdf_lib INTERFACE ${MUPDF_STATIC_LIBRARIES} PkgConfig::HARFBUZZ Threads::Threads)
add_library(ovn::mupdf ALIAS ovn_mupdf_lib)

if(ORVANE_BUILD_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
    set(OVN_CORPUS_DIR "${CMAKE_SOURCE_DIR}/../shared/corpus/pdf-damaged" CACHE PATH
        "Folder of damaged PDFs every PDF entry point must survive (tests skip when absent)")
endif()
if(ORVANE_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()
