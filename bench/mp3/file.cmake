# Whole-file decoding through the container level.
zun_bench(mp3_file_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileDecodeBench.cpp LIBS mp3)
target_compile_definitions(mp3_file_bench PRIVATE
    ZUN_MP3_FILE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/mp3/fixtures")
# Whole-file passes through mp3DecodeBuffer, timed against mpg123 and ffmpeg by
# run_vs_ffmpeg.sh (a plain program: it is one process like the reference decoders).
add_executable(mp3_decode_passes ${CMAKE_CURRENT_LIST_DIR}/DecodePasses.cpp)
target_include_directories(mp3_decode_passes PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(mp3_decode_passes PRIVATE mp3)
zun_warnings(mp3_decode_passes)
zun_bench_runs_once(mp3_decode_passes COMMAND --fresh ${ZUN_BENCH_MP3_FIXTURE} 1)
# Whole file loads as the program does them (open, decode, play buffer, first block), with
# fresh or reused memory; timed by run_vs_ffmpeg.sh beside the decoder alone.
if(TARGET pipeline)
    add_executable(file_load_passes ${CMAKE_CURRENT_LIST_DIR}/LoadPasses.cpp ${CMAKE_CURRENT_LIST_DIR}/LoadPassesPages.cpp)
    target_include_directories(file_load_passes PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(file_load_passes PRIVATE pipeline)
    zun_warnings(file_load_passes)
    zun_bench_runs_once(file_load_passes COMMAND --times ${ZUN_BENCH_MP3_FIXTURE} 1)
endif()
