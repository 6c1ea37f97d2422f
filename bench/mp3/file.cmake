# Whole-file decoding through the container level.
zun_bench(mp3_file_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileDecodeBench.cpp LIBS mp3)
target_compile_definitions(mp3_file_bench PRIVATE
    ZUN_MP3_FILE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/mp3/fixtures")
