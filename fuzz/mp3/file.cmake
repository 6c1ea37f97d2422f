# libFuzzer harnesses for the container level (clang only). Each links the mp3 library,
# which the fuzz build instruments for coverage.
foreach(target file_buffer file_tags)
    add_executable(fuzz_mp3_${target} ${CMAKE_CURRENT_LIST_DIR}/fuzz_${target}.cpp)
    target_include_directories(fuzz_mp3_${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/fuzz)
    target_link_libraries(fuzz_mp3_${target} PRIVATE mp3)
    target_compile_options(fuzz_mp3_${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_mp3_${target} PRIVATE -fsanitize=fuzzer)
    zun_warnings(fuzz_mp3_${target})
endforeach()
target_compile_options(mp3 PRIVATE -fsanitize=fuzzer-no-link)
