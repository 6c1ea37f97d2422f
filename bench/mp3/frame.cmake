# Frame decoder throughput (needs ZUN_MP3_BENCH_FILE; bench/mp3/run_vs_ffmpeg.sh sets it).
zun_bench(mp3_frame_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameDecodeBench.cpp LIBS mp3)
