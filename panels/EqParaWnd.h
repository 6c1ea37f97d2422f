#pragma once

#include "core/BlockStage.h"
#include "effects/EqFilter.h"
#include "effects/EqualiserDSP.h"
#include "panels/MyComboBox.h"

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>

/** Parameter panel of the three-band equaliser. It owns the engine and lets
    the user edit each band by typing its centre, gain and bandwidth into three
    value fields, or by dragging its handles on a response graph that shows
    the selected band's curve and the combined curve of all three over a
    logarithmic axis from 16 Hz to 24 kHz and a dB axis from +15 to -30.

    Everything here runs on the message thread; band values reach the engine
    through its parameter hand-over, so the processing thread never sees a
    half-written design. The response curves come from the panel's own copy
    of each band's filter design. */
class EqParaWnd : public juce::Component,
                  public BlockStage
{
public:
    static constexpr int numBands = 3;

    /** One band as the panel sees it. */
    struct EqBand
    {
        double frequency = 0.0; // Hz
        double gain = 0.0; // dB
        double bandwidth = 0.8; // octaves
        eq_filter curveFilter {}; // designed like the engine's, for the curve only
        std::array<double, eqAxisPoints> response {}; // dB at each axis point
        juce::Point<float> centreHandle, lowHandle, highHandle; // written by paint()
    };

    EqParaWnd();
    ~EqParaWnd() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The band list's choice: shows the chosen band's values in the fields. */
    void showSelectedBand();

    /** Text-change handlers of the three value fields. Typed values are held
        to the limits the mouse keeps to (20 .. 20000 Hz, -30 .. +15 dB,
        eqMinBandwidth .. eqMaxBandwidth octaves); the gain and bandwidth
        fields then show the value in use. */
    void onFrequencyEdited();
    void onGainEdited();
    void onBandwidthEdited();

    /** Re-designs a band (band 0 .. 2; anything else does nothing), hands its
        values to the engine, recomputes its curve and repaints. */
    void updateBand (int band);

    /** Fills a band's response curve from its current design. */
    void computeBandResponse (int band);

    /** Stores the rate and re-designs every band at it. [message thread] */
    void setSampleRate (int rate);

    /** [processing thread] One 1024-frame block; afterwards the input arrays
        hold the equalised block as well. */
    void processBlock (float* const* inputs, float* const* outputs);

    void processStage (float* const* inputs, float* const* outputs) override { processBlock (inputs, outputs); }
    void setProcessRate (int hz) override { setSampleRate (hz); }

    /** The band selected in the list, or -1. */
    int selectedBand() const;

    // Public so that the owner and the tests can drive the panel as a user would.
    EqualiserDSP dsp;
    double sampleRate = 44100.0;
    std::array<EqBand, numBands> bands;
    std::array<double, eqAxisPoints> frequencyAxis {};
    int graphX = 0, graphY = 0, graphWidth = 0, graphHeight = 0; // of the last paint
    bool draggingCentre = false, draggingLow = false, draggingHigh = false;
    juce::Point<float> lastDragPosition;

    MyComboBox bandList;
    juce::Label frequencyLabel, frequencyValue, gainLabel, gainValue, bandwidthLabel, bandwidthValue;

private:
    void drawGrid (juce::Graphics& g, int x, int y, int w, int h);
    void drawBandCurve (juce::Graphics& g, int band, int x, int y, int w, int h);
    void drawCombinedCurve (juce::Graphics& g, int x, int y, int w, int h);
    void drawBandHandles (juce::Graphics& g, int band);

    /** Moves the selected band's centre to a graph position; false when the
        position lies outside the graph (or no graph has been painted yet). */
    bool moveCentreTo (int band, juce::Point<int> position);
    void stepBandwidth (int band, bool widen, juce::Point<float> position);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqParaWnd)
};
