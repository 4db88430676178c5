# Build against musl (Debian: musl-tools, musl-dev) with the system's GCC.
# Everything it links is a static PIE: no loader, no shared libraries, ASLR
# kept. The GCC driver file beside this one points it at musl's headers, start
# files and libraries; it names musl's start files and C library by their
# full paths, so that no -L in LDFLAGS can put glibc's libc.a in their place.
#
# gcc, not g++, drives the C++ sources too: it compiles them as C++ but links
# no libstdc++, which the tool does not use and which is built for glibc.
# -nostdinc++ keeps libstdc++'s headers out, so a C++ library header in the
# shipping sources fails at once instead of mixing two C libraries.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER gcc)

set(musl_specs "\"-specs=${CMAKE_CURRENT_LIST_DIR}/musl-static-pie.specs\"")
# For the project: every compile and link reads the driver file, and is done
# again when it changes.
set(AVX2CHECK_TOOLCHAIN_INPUTS ${CMAKE_CURRENT_LIST_DIR}/musl-static-pie.specs)
set(CMAKE_C_FLAGS_INIT "${musl_specs}")
set(CMAKE_CXX_FLAGS_INIT "${musl_specs} -nostdinc++")

# For the project: which C library this build links.
set(AVX2CHECK_C_LIBRARY musl)
