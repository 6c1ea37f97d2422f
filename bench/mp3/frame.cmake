# Frame decoder throughput (needs ZUN_MP3_BENCH_FILE naming an MPEG audio file).
zun_bench(mp3_frame_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameDecodeBench.cpp LIBS mp3
    ENVIRONMENT ZUN_MP3_BENCH_FILE=${ZUN_BENCH_MP3_FIXTURE})
