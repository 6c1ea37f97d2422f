# Container-level tests: tags, scanning, the VBR tag, whole-buffer and whole-file decoding,
# and the replay of the fuzzing corpus.
zun_test(mp3_file_test
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/FileTagsTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FileScanTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FileVbrTagTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FileDecodeTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FileReferenceTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FileAccessTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FileCorpusTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FileSinkTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/RecordedOutputTest.cpp
    LIBS mp3
    LABELS mp3)
target_compile_definitions(mp3_file_test PRIVATE
    ZUN_MP3_FILE_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures"
    ZUN_MP3_FILE_CORPUS="${PROJECT_SOURCE_DIR}/fuzz/mp3/corpus"
    ZUN_MP3_FUZZ_DIR="${PROJECT_SOURCE_DIR}/fuzz/mp3")
target_include_directories(mp3_file_test PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
