# Frame-level decoder tests (header, bit reader, layers I-III, synthesis, tables,
# accuracy against recorded reference decodings, fuzz corpus replay).
zun_test(mp3_frame_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/FrameAccuracyTest.cpp
    LIBS mp3)
target_compile_definitions(mp3_frame_tests PRIVATE
    ZUN_MP3_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures"
    ZUN_MP3_FRAME_CORPUS="${PROJECT_SOURCE_DIR}/fuzz/mp3/corpus/frame")
target_include_directories(mp3_frame_tests PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
