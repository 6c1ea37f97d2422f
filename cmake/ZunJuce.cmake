# The JUCE modules are compiled once, into zun_juce, which the program and
# every test link; the module settings below therefore hold for all of them.
add_library(zun_juce STATIC)
target_link_libraries(zun_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::CODECS)
target_compile_definitions(zun_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_LAME_AUDIO_FORMAT=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_JACK=1
        JUCE_ALSA=1
        JUCE_PLUGINHOST_VST3=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_MODAL_LOOPS_PERMITTED=0
    INTERFACE
        $<TARGET_PROPERTY:zun_juce,COMPILE_DEFINITIONS>)
target_include_directories(zun_juce
    INTERFACE
        $<TARGET_PROPERTY:zun_juce,INCLUDE_DIRECTORIES>)
set_target_properties(zun_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

# JUCE's FLAC glue shifts negative samples left; that is well defined from C++20
# on and harmless here, so the undefined-behaviour check leaves it out for the
# framework's own sources.
if(ZUN_SANITIZE MATCHES "undefined")
    target_compile_options(zun_juce PRIVATE -fno-sanitize=shift-base)
endif()
