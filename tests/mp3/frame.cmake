# Frame-level decoder tests (header, bit reader, layers I-III, synthesis, tables,
# accuracy against recorded reference decodings, fuzz corpus replay).
zun_test(mp3_frame_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/BitReaderTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FrameAccuracyTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FrameCorpusTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FrameHeaderTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/Layer12Test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/Layer3Test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/SynthTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/TablesTest.cpp
    LIBS mp3
    LABELS mp3)
target_compile_definitions(mp3_frame_tests PRIVATE
    ZUN_MP3_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures"
    ZUN_MP3_FRAME_CORPUS="${PROJECT_SOURCE_DIR}/fuzz/mp3/corpus/frame")
target_include_directories(mp3_frame_tests PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
