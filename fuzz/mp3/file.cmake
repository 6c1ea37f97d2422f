# libFuzzer harnesses for the container level (clang only). Each links the mp3 library,
# which the fuzz build instruments for coverage.
#
#   CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DZUN_BUILD_FUZZ=ON \
#       -DZUN_SANITIZE=address,undefined -DZUN_BUILD_APP=OFF -DZUN_BUILD_TESTS=OFF
#   cmake --build build-fuzz --target fuzz_mp3_file_buffer fuzz_mp3_file_tags
#   build-fuzz/fuzz/fuzz_mp3_file_buffer -max_total_time=1200 -max_len=1500 \
#       -rss_limit_mb=2048 -malloc_limit_mb=1024 work-dir fuzz/mp3/corpus/file_buffer
#   build-fuzz/fuzz/fuzz_mp3_file_buffer -merge=1 new-corpus work-dir   # minimise
#
# The committed corpora (corpus/file_buffer, corpus/file_tags) are replayed by the
# ordinary test suite (tests/mp3/FileCorpusTest.cpp) in every build.
foreach(target file_buffer file_tags)
    add_executable(fuzz_mp3_${target} ${CMAKE_CURRENT_LIST_DIR}/fuzz_${target}.cpp)
    target_include_directories(fuzz_mp3_${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/fuzz)
    target_link_libraries(fuzz_mp3_${target} PRIVATE mp3)
    target_compile_options(fuzz_mp3_${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_mp3_${target} PRIVATE -fsanitize=fuzzer)
    zun_warnings(fuzz_mp3_${target})
    zun_fuzz_replays(fuzz_mp3_${target} ${CMAKE_CURRENT_LIST_DIR}/corpus/${target})
endforeach()
target_compile_options(mp3 PRIVATE -fsanitize=fuzzer-no-link)
