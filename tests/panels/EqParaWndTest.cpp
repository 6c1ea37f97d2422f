// The equaliser panel driven headless: typed values, handle drags on the
// response graph, the repaint and a screenshot.
#include "panels/EqParaWnd.h"
#include "support/PanelSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
/** A mouse event at (x, y) on the panel. */
juce::MouseEvent mouseAt (EqParaWnd& p, float x, float y, bool dragged = false)
{
    // Both the event position and the mouse-down position are (x, y), and the event time equals
    // the press time with a click count of one. Each call therefore looks like a fresh left-button
    // press at that point, and `dragged` alone marks it as part of a drag.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &p, &p, now, { x, y }, now, 1,
                             dragged);
}

/** Paints the panel once, as the dialog would, so the graph geometry and the
    handle positions are in place. */
juce::Image paintOnce (EqParaWnd& p) { return p.createComponentSnapshot (p.getLocalBounds(), true, 1.0f); }

// With sendNotificationSync the label's listeners run before setText returns, so the panel has
// taken the typed value by the next check, with no message loop running.
void type (juce::Label& field, const juce::String& text) { field.setText (text, juce::sendNotificationSync); }

void selectBand (EqParaWnd& p, int band)
{
    // Combo box IDs start at 1, so band b is ID b + 1; the first test checks that item 2 has ID 3.
    // No notification is sent, so showSelectedBand is called directly to refill the three value
    // fields.
    p.bandList.setSelectedId (band + 1, juce::dontSendNotification);
    p.showSelectedBand();
}

// The engine holds three parameters per band, in the order frequency, gain, bandwidth, so k is 0,
// 1 or 2. Band 2's gain, for example, is index 7.
float pendingOf (EqParaWnd& p, int band, int k) { return p.dsp.getPendingParameter ((std::uint32_t) (band * 3 + k)); }
} // namespace

TEST (EqParaWnd, AFreshPanelShowsTheFirstBandAndFlatCurves)
{
    auto p = std::make_unique<EqParaWnd>();
    EXPECT_EQ (p->getWidth(), 560);
    EXPECT_EQ (p->getHeight(), 338);
    EXPECT_EQ (p->bandList.getNumItems(), 3);
    EXPECT_EQ (p->bandList.getItemText (2), "Band 3");
    EXPECT_EQ (p->bandList.getItemId (2), 3);
    EXPECT_EQ (p->selectedBand(), 0);
    EXPECT_EQ (p->frequencyValue.getText(), "125.00");
    EXPECT_EQ (p->gainValue.getText(), "0.00");
    EXPECT_EQ (p->bandwidthValue.getText(), "0.80");
    EXPECT_EQ (p->frequencyLabel.getText(), "Center Freq.(Hz) :");
    EXPECT_EQ (p->gainLabel.getText(), "Gain(dB) :");
    EXPECT_EQ (p->bandwidthLabel.getText(), "Bandwidth(Oct) :");
    EXPECT_EQ (p->sampleRate, 48000.0);

    // The bands start at 125, 630 and 4165 Hz, each with an all-zero response, which is a flat
    // curve.
    const double freqs[3] = { 125, 630, 4165 };
    for (int b = 0; b < 3; ++b)
    {
        EXPECT_EQ (p->bands[(size_t) b].frequency, freqs[b]);
        for (double v : p->bands[(size_t) b].response)
            ASSERT_EQ (v, 0.0);
    }

    // The graph size and the handle positions are only known after a paint.
    paintOnce (*p);
    EXPECT_EQ (p->graphWidth, 505);
    EXPECT_EQ (p->graphHeight, 263);
    // The vertical axis runs 45 dB over 263 px, from +15 dB at the top (y 50) down to -30 dB. So 0
    // dB lies a third of the way down, at about y 137.67.
    const float zeroDb = 50.0f + 263.0f / 3.0f;
    for (int b = 0; b < 3; ++b)
    {
        const auto& band = p->bands[(size_t) b];
        const int point = eq_nearest_axis_point (p->frequencyAxis, band.frequency);
        // 320 axis steps span the 505 px graph, starting at x 30; point 160, for example, sits at
        // 30 + 252.5 = 282.5.
        EXPECT_FLOAT_EQ (band.centreHandle.x, 30.0f + (float) (point * 505) / 320.0f) << b;
        EXPECT_FLOAT_EQ (band.centreHandle.y, zeroDb) << b;
        // On a flat curve each bandwidth handle sits ten axis points from the centre and is pushed
        // 5 px outward.
        EXPECT_FLOAT_EQ (band.lowHandle.x, 30.0f + (float) ((point - 10) * 505) / 320.0f - 5.0f) << b;
        EXPECT_FLOAT_EQ (band.highHandle.x, 30.0f + (float) ((point + 10) * 505) / 320.0f + 5.0f) << b;
        EXPECT_FLOAT_EQ (band.lowHandle.y, zeroDb) << b;
    }
}

TEST (EqParaWnd, TypedValuesAreHeldToTheMouseLimits)
{
    auto p = std::make_unique<EqParaWnd>();
    // 30000 Hz is above the 20 kHz limit, so the band and the engine get 20000 while the field
    // keeps the typed text.
    type (p->frequencyValue, "30000");
    EXPECT_EQ (p->bands[0].frequency, 20000.0);
    EXPECT_EQ (p->frequencyValue.getText(), "30000") << "the field keeps what was typed";
    EXPECT_EQ (pendingOf (*p, 0, 0), 20000.0f);

    // Text that is not a number ends at the 20 Hz floor.
    type (p->frequencyValue, "not a number");
    EXPECT_EQ (p->bands[0].frequency, 20.0);

    struct Case
    {
        const char* gain;
        double expectedGain;
        const char* bandwidth;
        double expectedBandwidth;
        const char* shownGain;
        const char* shownBandwidth;
    };
    // Past eqMaxBandwidth the design's poles reach the unit circle (630 Hz,
    // -30 dB, 52 octaves grew without bound), and past about 262 octaves the
    // curve turned to NaN.
    for (const auto& c : { Case { "40", 15.0, "0", 0.1, "15.00", "0.10" }, Case { "-99", -30.0, "-1", 0.1, "-30.00", "0.10" },
                           Case { "6", 6.0, "2.5", 2.5, "6.00", "2.50" },
                           Case { "-30", -30.0, "52", eqMaxBandwidth, "-30.00", "16.00" },
                           Case { "15", 15.0, "300", eqMaxBandwidth, "15.00", "16.00" } })
    {
        // Every case works on band 0 and types gain before bandwidth. Gain is held to -30..15 dB
        // and bandwidth to 0.1..eqMaxBandwidth, which the field shows as 16.00.
        type (p->gainValue, c.gain);
        type (p->bandwidthValue, c.bandwidth);
        EXPECT_EQ (p->bands[0].gain, c.expectedGain) << c.gain;
        EXPECT_EQ (p->bands[0].bandwidth, c.expectedBandwidth) << c.bandwidth;
        EXPECT_EQ (p->gainValue.getText(), c.shownGain) << "the field shows the gain in use";
        EXPECT_EQ (p->bandwidthValue.getText(), c.shownBandwidth) << "the field shows the bandwidth in use";
        EXPECT_EQ (pendingOf (*p, 0, 1), (float) c.expectedGain);
        EXPECT_EQ (pendingOf (*p, 0, 2), (float) c.expectedBandwidth);
        // Every held value must still give a finite response at each axis point.
        for (double v : p->bands[0].response)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (EqParaWnd, TypedGainRaisesTheSelectedBandsCurve)
{
    auto p = std::make_unique<EqParaWnd>();
    // Selecting band 1 refills the fields with its values, such as 630 Hz.
    selectBand (*p, 1);
    EXPECT_EQ (p->frequencyValue.getText(), "630.00");
    type (p->gainValue, "6");

    const auto& band = p->bands[1];
    const auto peak = std::max_element (band.response.begin(), band.response.end());
    // Axis point 160 is the band's centre, where the peak must sit at about +6 dB.
    EXPECT_EQ (peak - band.response.begin(), 160);
    EXPECT_NEAR (*peak, 6.0, 0.01);

    paintOnce (*p);
    // +6 dB lies 9 of the 45 dB below the top: 50 + 9 × 263 / 45 ≈ 102.6.
    const float sixDb = 50.0f + (15.0f - 6.0f) * 263.0f / 45.0f;
    EXPECT_NEAR (band.centreHandle.y, sixDb, 0.01f);
    EXPECT_FLOAT_EQ (band.centreHandle.x, 30.0f + (float) (160 * 505) / 320.0f);
    // Bandwidth handles halfway up, on the points nearest +3 dB either side.
    const float zeroDb = 50.0f + 263.0f / 3.0f;
    // With the centre at about y 102.6 and 0 dB at about y 137.67, the handle is expected near y
    // 120.1.
    EXPECT_FLOAT_EQ (band.lowHandle.y, (band.centreHandle.y + zeroDb) * 0.5f);
    int low = 0, high = 0;
    double bestLow = 100, bestHigh = 100;
    // The two scans find the response value closest to 3 dB on each side of the peak. The strict
    // comparison keeps the first point when two are equally close.
    for (int i = 0; i < 160; ++i)
        if (std::fabs (band.response[(size_t) i] - 3.0) < bestLow)
            bestLow = std::fabs (band.response[(size_t) (low = i)] - 3.0);
    for (int i = 161; i < eqAxisPoints; ++i)
        if (std::fabs (band.response[(size_t) i] - 3.0) < bestHigh)
            bestHigh = std::fabs (band.response[(size_t) (high = i)] - 3.0);
    // As on a flat curve, the handles sit 5 px outward of their axis points.
    EXPECT_FLOAT_EQ (band.lowHandle.x, 30.0f + (float) (low * 505) / 320.0f - 5.0f);
    EXPECT_FLOAT_EQ (band.highHandle.x, 30.0f + (float) (high * 505) / 320.0f + 5.0f);
}

TEST (EqParaWnd, DraggingACentreHandleMovesItsBand)
{
    auto p = std::make_unique<EqParaWnd>();
    paintOnce (*p);
    // The press lands on band 2's handle while band 0 is selected, so the press itself must switch
    // the selection.
    const auto start = p->bands[2].centreHandle; // the third band, while the first is selected
    p->mouseDown (mouseAt (*p, start.x, start.y));
    EXPECT_TRUE (p->draggingCentre);
    EXPECT_EQ (p->selectedBand(), 2);
    EXPECT_EQ (p->frequencyValue.getText(), "125.00") << "a press alone rewrites no field";

    // Up to +9 dB at the 1 kHz column.
    const int column = 30 + (180 * 505) / 320 + 1;
    // Axis point 180 is 1 kHz. In integer arithmetic 180 × 505 / 320 is 284, so the column is 30 +
    // 284 + 1 = 315. The extra pixel here and the one in y9 (50 + 6 × 263 / 45 + 1 ≈ 86.07) put
    // the pointer inside that point's cell.
    const float y9 = 50.0f + (15.0f - 9.0f) * 263.0f / 45.0f + 1.0f;
    p->mouseDrag (mouseAt (*p, (float) column, y9, true));
    EXPECT_NEAR (p->bands[2].frequency, 1000.0, 1e-9);
    EXPECT_EQ (p->bands[2].gain, 9.0);
    EXPECT_EQ (p->frequencyValue.getText(), "1000.00");
    EXPECT_EQ (p->gainValue.getText(), "9.00");
    EXPECT_EQ (pendingOf (*p, 2, 0), 1000.0f);
    EXPECT_EQ (pendingOf (*p, 2, 1), 9.0f);

    // The bottom edge is -30 dB; left of the 20 Hz column is 20 Hz. Outside the graph nothing moves.
    p->mouseDrag (mouseAt (*p, 31.0f, 50.0f + 263.0f, true));
    // The drag to x 31, one pixel inside the left edge, and y 313, the graph's bottom edge, gives
    // the lowest frequency and the lowest gain.
    EXPECT_EQ (p->bands[2].gain, -30.0);
    EXPECT_EQ (p->bands[2].frequency, 20.0);
    // (600, 400) is outside the 560 × 338 panel; the release there ends the drag without moving
    // the band.
    p->mouseUp (mouseAt (*p, 600.0f, 400.0f, true));
    EXPECT_EQ (p->bands[2].gain, -30.0);
    EXPECT_FALSE (p->draggingCentre);
}

TEST (EqParaWnd, DraggingABandwidthHandleStepsByOneHundredthOfAnOctave)
{
    auto p = std::make_unique<EqParaWnd>();
    paintOnce (*p);
    const auto low = p->bands[0].lowHandle;
    // A press 3 px left of the lower handle still grabs it.
    p->mouseDown (mouseAt (*p, low.x - 3.0f, low.y));
    ASSERT_TRUE (p->draggingLow);
    // Three drags, each 20 px further right, narrow the band from 0.80 to 0.77 octave, one
    // hundredth per drag event.
    for (int k = 1; k <= 3; ++k)
        p->mouseDrag (mouseAt (*p, low.x - 3.0f + (float) k * 20.0f, low.y, true));
    EXPECT_NEAR (p->bands[0].bandwidth, 0.77, 1e-9);
    EXPECT_EQ (p->bandwidthValue.getText(), "0.77");

    // A hundred more rightward drags would take the width below zero, but it stops at its floor.
    for (int k = 0; k < 100; ++k)
        p->mouseDrag (mouseAt (*p, low.x + 100.0f + (float) k, low.y, true));
    EXPECT_EQ (p->bands[0].bandwidth, 0.1) << "it stops at 0.1 octave";
    p->mouseUp (mouseAt (*p, low.x, low.y));

    // The upper handle widens to the right.
    paintOnce (*p);
    // The repaint just above moves the handles to the narrowed band before the upper handle is
    // pressed.
    const auto high = p->bands[0].highHandle;
    p->mouseDown (mouseAt (*p, high.x + 3.0f, high.y));
    ASSERT_TRUE (p->draggingHigh);
    // A single drag to the right widens the band from 0.10 to 0.11.
    p->mouseDrag (mouseAt (*p, high.x + 30.0f, high.y, true));
    EXPECT_NEAR (p->bands[0].bandwidth, 0.11, 1e-9);
}

// Fault: a drag before the first paint, or on a graph with no height, divided by zero.
TEST (EqParaWnd, ADragWithoutAGraphChangesNothing)
{
    auto p = std::make_unique<EqParaWnd>();
    // The drag flag is set by hand, so this drag arrives with no press and before any paint has
    // set the graph geometry.
    p->draggingCentre = true;
    p->mouseDrag (mouseAt (*p, 100.0f, 100.0f, true));
    p->mouseUp (mouseAt (*p, 100.0f, 100.0f));
    EXPECT_EQ (p->bands[0].frequency, 125.0);

    // The vertical margins take 338 − 263 = 75 px, so a panel 75 px tall leaves a graph 0 px high.
    p->setSize (560, 75); // a graph of no height
    paintOnce (*p);
    EXPECT_EQ (p->graphHeight, 0);
    p->draggingCentre = true;
    p->mouseDrag (mouseAt (*p, 100.0f, 50.0f, true));
    EXPECT_EQ (p->bands[0].frequency, 125.0);
    EXPECT_EQ (p->bands[0].gain, 0.0);
}

TEST (EqParaWnd, UpdateBandOutsideTheBandsDoesNothing)
{
    auto p = std::make_unique<EqParaWnd>();
    // A copy of all three bands, compared after calls with the indices just past each end of 0..2.
    const auto before = p->bands;
    p->updateBand (3);
    p->updateBand (-1);
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ (p->bands[(size_t) b].response, before[(size_t) b].response);
}

TEST (EqParaWnd, TheGraphRepaintsWithTheBand)
{
    auto p = std::make_unique<EqParaWnd>();
    const auto before = paintOnce (*p);
    type (p->gainValue, "12");
    const auto after = paintOnce (*p);

    // The combined curve (and the selected band's) left the 0 dB line at 125 Hz.
    const int x = (int) p->bands[0].centreHandle.x;
    int changed = 0;
    for (int y = 50; y < 50 + 263; ++y)
        changed += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 4);
    // +12 dB lies 3 dB below the top: 50 + 3 × 263 / 45 ≈ 67.5, which rounds to row 68.
    EXPECT_EQ (after.getPixelAt (x, (int) std::lround (50.0 + 3.0 * 263.0 / 45.0)).getGreen() > 200, true)
        << "the curve is drawn at +12 dB";
}

TEST (EqParaWnd, IsTheStageAndTakesTheRate)
{
    auto p = std::make_unique<EqParaWnd>();
    // The panel is driven through its BlockStage base.
    BlockStage& stage = *p;
    stage.setProcessRate (8000);
    EXPECT_EQ (p->sampleRate, 8000.0);
    EXPECT_EQ (p->dsp.getSampleRate(), 8000.0);
    // The third band's curve is computed at the new rate; it is designed below Nyquist.
    EXPECT_EQ (p->bands[2].curveFilter.fs, 8000.0f);

    // The left input holds 0.25 and the right −0.25, with separate output buffers.
    std::vector<float> l (1024, 0.25f), r (1024, -0.25f), ol (1024), or_ (1024);
    float* in[2] { l.data(), r.data() };
    float* out[2] { ol.data(), or_.data() };
    stage.processStage (in, out);
    EXPECT_EQ (l, ol) << "the inputs hold the equalised block too";
    EXPECT_EQ (ol[100], 0.25f) << "flat bands pass the block unchanged";
}

// Renders the panel as the dialog shows it, with the second band raised, and
// keeps the picture.
TEST (EqParaWnd, Screenshot)
{
    auto p = std::make_unique<EqParaWnd>();
    selectBand (*p, 1);
    // Band 1 is raised to +9 dB before the paint, so both its curve and the selected handle show
    // in the picture.
    type (p->gainValue, "9");
    paintOnce (*p);
    const auto image = testsupport::savePanelSnapshot (*p, "EqParaWnd");
    ASSERT_EQ (image.getWidth(), 560);
    ASSERT_EQ (image.getHeight(), 338);

    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xff808080));
    EXPECT_EQ (image.getPixelAt (40, 300), juce::Colour (0xff4b7085)) << "graph background";
    const auto handle = p->bands[1].centreHandle;
    // Each check samples the centre pixel of a handle; the selected band's handle has a different
    // colour from band 0's.
    EXPECT_EQ (image.getPixelAt ((int) handle.x, (int) handle.y), juce::Colour (0xfffafa1e)) << "the selected band's handle";
    const auto other = p->bands[0].centreHandle;
    EXPECT_EQ (image.getPixelAt ((int) other.x, (int) other.y), juce::Colour (0xff87cefa));
}
