# libFuzzer harness for the frame decoder (clang only). The mp3 library is instrumented
# for coverage in the fuzz build.
add_executable(fuzz_mp3_frame_decode ${CMAKE_CURRENT_LIST_DIR}/fuzz_frame_decode.cpp)
target_include_directories(fuzz_mp3_frame_decode PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/fuzz)
target_link_libraries(fuzz_mp3_frame_decode PRIVATE mp3)
target_compile_options(fuzz_mp3_frame_decode PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_mp3_frame_decode PRIVATE -fsanitize=fuzzer)
zun_warnings(fuzz_mp3_frame_decode)
zun_fuzz_replays(fuzz_mp3_frame_decode ${CMAKE_CURRENT_LIST_DIR}/corpus/frame)
target_compile_options(mp3 PRIVATE -fsanitize=fuzzer-no-link)
