/*
 * Draws and edits a set of equaliser bands. Each band keeps its frequency, gain and bandwidth, a
 * display filter, and that filter's level at every point of the frequency axis; updateBand carries
 * any change into the filter, the dsp engine, the stored response and a repaint. The band list,
 * the three editable fields and mouse drags on the graph all act on the selected band and end in
 * updateBand. paint records the graph rectangle and each band's handle positions, and mouseDown,
 * mouseDrag and moveCentreTo work from these values as left by the latest paint. processBlock runs
 * the engine on one block and copies the result back over the inputs.
 */
#include "panels/EqParaWnd.h"

#include "core/Block.h"
#include "core/Palette.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr juce::uint32 outlineColour = palette::grey;
constexpr juce::uint32 graphColour = palette::eqGraph;
constexpr juce::uint32 gridColour = palette::eqGrid;
constexpr juce::uint32 textColour = palette::white;
constexpr juce::uint32 bandCurveColour = palette::eqBandCurve;
constexpr juce::uint32 combinedCurveColour = palette::eqCombinedCurve;
constexpr juce::uint32 selectedHandleColour = palette::waveformYellow;
constexpr juce::uint32 handleColour = palette::eqHandle;
constexpr juce::uint32 fieldOutlineColour = palette::lightBlue;

// At this panel size the graph is 560 - 30 - 25 = 505 pixels wide and 338 - 50 - 25 = 263 high.
// paint recomputes both from the actual size.
constexpr int panelWidth = 560, panelHeight = 338;

// Graph geometry: the rectangle's margins inside the panel, and its dB range.
constexpr int graphLeft = 30, graphTop = 50, graphRightMargin = 25, graphBottomMargin = 25;
// 0 dB lies 15 / 45, one third, of the way down the graph. This is the h / 3 that drawBandCurve
// uses for its zero line, and the k = 5 line in drawGrid.
constexpr double topDb = 15.0, bottomDb = -30.0, dbSpan = topDb - bottomDb; // 45 dB
constexpr int lastPoint = eqAxisPoints - 1; // 320

// The step is fixed however far the mouse moved, so 20 drag events widen a band from 0.8 octaves
// to 1.0.
constexpr double bandwidthStep = 0.01; // octaves per drag event

// Only x and width vary: every control sits on the same row at rowY with height rowH.
struct Box
{
    int x, w;
};
constexpr int rowY = 3, rowH = 21;
constexpr Box bandListBox { 10, 76 }, frequencyLabelBox { 90, 100 }, frequencyValueBox { 192, 68 },
    gainLabelBox { 266, 60 }, gainValueBox { 327, 50 }, bandwidthLabelBox { 386, 86 }, bandwidthValueBox { 475, 50 };

juce::String twoDecimals (double v) { return juce::String::formatted ("%.2f", v); }

/** Decimal places a value shows, up to 6 (5e-5 absorbs binary rounding). */
int countDecimals (double value)
{
    // Drops the whole part, then counts fractional digits until what remains is below 0.1. For
    // 1.25: 0.25005 becomes 2.5005 (one digit, 0.5005 left), then 5.005 (two digits, 0.005 left),
    // so the result is 2. A whole number returns 0.
    double b = value - (double) (int) value + 5e-5;
    int i = 0;
    while (b >= 0.1)
    {
        b *= 10.0;
        ++i;
        b -= (double) (int) b;
        if (i >= 6)
            break;
    }
    return i;
}

// Values of 1000 and above are shown in thousands with a k suffix, at most two places: 1000 gives
// 1k, 2500 gives 2.5k and 1250 gives 1.25k. Smaller values show one decimal when they have any, so
// 31.5 stays 31.5 and 63 gives 63.
juce::String anchorLabel (double v)
{
    if (v >= 1000.0)
    {
        const double u = v / 1000.0;
        const int d = countDecimals (u);
        if (d == 0)
            return juce::String::formatted ("%ldk", (long) (int) u);
        return juce::String::formatted (d == 1 ? "%.1fk" : "%.2fk", u);
    }
    if (countDecimals (v) >= 1)
        return juce::String::formatted ("%.1f", v);
    return juce::String::formatted ("%ld", (long) (int) v);
}

double clampFrequency (double hz) { return std::min (eqMaxFrequency, std::max (eqMinFrequency, hz)); }
double clampBandwidth (double octaves) { return std::min (eqMaxBandwidth, std::max (eqMinBandwidth, octaves)); }
} // namespace

//==============================================================================
EqParaWnd::EqParaWnd()
{
    setSize (panelWidth, panelHeight);

    sampleRate = dsp.getSampleRate();
    for (int b = 0; b < numBands; ++b)
    {
        auto& band = bands[(size_t) b];
        // For b = 0, 1 and 2 this adds 0, 505 and 8 × 505 = 4040 to 125 Hz.
        band.frequency = (double) (b * b * b) * 505.0 + 125.0; // 125, 630, 4165 Hz
        band.gain = 0.0;
        band.bandwidth = 0.8;
        eq_filter_init (&band.curveFilter);
        eq_filter_design (&band.curveFilter, (float) sampleRate, (float) band.frequency, (float) band.gain,
                          (float) band.bandwidth);
    }
    // computeBandResponse evaluates the curve filter at every point of this axis, so the axis must
    // be set before the responses below are computed.
    frequencyAxis = eq_frequency_axis();
    for (int b = 0; b < numBands; ++b)
        computeBandResponse (b);

    // Item ids start at 1, one above the band index. mouseDown selects with b + 1 to match, while
    // selectedBand works from the item index.
    for (int n = 1; n <= numBands; ++n)
        bandList.addItem ("Band " + juce::String (n), n);
    // Band 1 is selected without notification, and the fields below start from bands[0] so that
    // they agree with it.
    bandList.setSelectedId (1, juce::dontSendNotification);
    bandList.onItemSelected = [this] (int)
    { showSelectedBand(); };
    addAndMakeVisible (bandList);

    const auto& first = bands[0];
    // Each entry pairs a caption, an editable value label, a starting value and the member
    // function to run on edit, so one loop sets up all three fields.
    struct Field
    {
        juce::Label& caption;
        const char* text;
        juce::Label& value;
        double initial;
        void (EqParaWnd::*handler)();
    };
    Field fields[] = {
        { frequencyLabel, "Center Freq.(Hz) :", frequencyValue, first.frequency, &EqParaWnd::onFrequencyEdited },
        { gainLabel, "Gain(dB) :", gainValue, first.gain, &EqParaWnd::onGainEdited },
        { bandwidthLabel, "Bandwidth(Oct) :", bandwidthValue, first.bandwidth, &EqParaWnd::onBandwidthEdited },
    };
    for (auto& f : fields)
    {
        f.caption.setText (f.text, juce::dontSendNotification);
        addAndMakeVisible (f.caption);

        f.value.setText (twoDecimals (f.initial), juce::dontSendNotification);
        // Editing starts on a single click, and losing focus keeps the typed text instead of
        // discarding it.
        f.value.setEditable (true, false, false);
        addAndMakeVisible (f.value);
        f.value.setColour (juce::Label::outlineColourId, juce::Colour (fieldOutlineColour));
        f.value.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (fieldOutlineColour));
        // The handler is captured by value because fields is a local array that no longer exists
        // once the constructor returns.
        f.value.onTextChange = [this, handler = f.handler]
        { (this->*handler)(); };
    }
}

EqParaWnd::~EqParaWnd() = default;

//==============================================================================
int EqParaWnd::selectedBand() const
{
    const int index = bandList.getSelectedItemIndex();
    // Returns -1 when nothing is selected or the index is past the last band. Every editing path
    // stops on -1.
    return index >= 0 && index < numBands ? index : -1;
}

void EqParaWnd::showSelectedBand()
{
    const int b = selectedBand();
    if (b < 0)
        return;

    const auto& band = bands[(size_t) b];
    frequencyValue.setText (twoDecimals (band.frequency), juce::dontSendNotification);
    gainValue.setText (twoDecimals (band.gain), juce::dontSendNotification);
    bandwidthValue.setText (twoDecimals (band.bandwidth), juce::dontSendNotification);
    // A repaint is needed because only the selected band draws its curve and gets the highlighted
    // handle colour.
    repaint();
}

void EqParaWnd::onFrequencyEdited()
{
    const int b = selectedBand();
    if (b < 0)
        return;
    // The clamped value is not written back: the field keeps what was typed.
    bands[(size_t) b].frequency = clampFrequency (frequencyValue.getText().getDoubleValue());
    // Text that is not a number reads as 0 and is raised to eqMinFrequency.
    updateBand (b);
}

void EqParaWnd::onGainEdited()
{
    const int b = selectedBand();
    if (b < 0)
        return;
    // Held to the mouse's range (an unbounded gain overflows the design), and
    // the field shows the gain in use.
    auto& band = bands[(size_t) b];
    band.gain = std::min (eqMaxGain, std::max (eqMinGain, gainValue.getText().getDoubleValue()));
    // The field is rewritten with two decimals, so typing 3.14159 shows 3.14 while the band keeps
    // the full value.
    gainValue.setText (twoDecimals (band.gain), juce::dontSendNotification);
    updateBand (b);
}

void EqParaWnd::onBandwidthEdited()
{
    const int b = selectedBand();
    if (b < 0)
        return;
    // A bandwidth of 0 or below, or past eqMaxBandwidth, puts the poles on or
    // outside the unit circle; the field shows the bandwidth in use.
    auto& band = bands[(size_t) b];
    band.bandwidth = clampBandwidth (bandwidthValue.getText().getDoubleValue());
    bandwidthValue.setText (twoDecimals (band.bandwidth), juce::dontSendNotification);
    updateBand (b);
}

void EqParaWnd::updateBand (int b)
{
    if (b < 0 || b >= numBands)
        return;

    auto& band = bands[(size_t) b];
    // The curve is designed with the bandwidth the engine uses, however it was set.
    band.bandwidth = clampBandwidth (band.bandwidth);
    // Order matters here: the curve filter must be redesigned before computeBandResponse reads it,
    // and the engine receives the same clamped values the curve is drawn from.
    eq_filter_design (&band.curveFilter, (float) sampleRate, (float) band.frequency, (float) band.gain,
                      (float) band.bandwidth);
    dsp.setBand (b, band.frequency, band.gain, band.bandwidth);
    computeBandResponse (b);
    repaint();
}

void EqParaWnd::computeBandResponse (int b)
{
    if (b < 0 || b >= numBands)
        return;
    auto& band = bands[(size_t) b];
    // Fills the band's response array with the filter's level in dB at each of the 321 axis
    // points. The curve drawing and the handle placement read this array.
    eq_band_response (&band.curveFilter, frequencyAxis, band.response);
}

void EqParaWnd::setSampleRate (int rate)
{
    sampleRate = (double) rate;
    // The engine's rate is set first. Every band is then redesigned and sent again, so the engine
    // and the curves both use the new rate.
    dsp.setSampleRate ((double) rate);
    for (int b = 0; b < numBands; ++b)
        updateBand (b);
}

void EqParaWnd::processBlock (float* const* inputs, float* const* outputs)
{
    dsp.process (inputs, outputs, (std::uint32_t) processBlockSize);
    // The processed audio of both channels is copied back over the input buffers, so anything that
    // reads the inputs after this stage sees the equalised signal.
    std::copy (outputs[0], outputs[0] + processBlockSize, inputs[0]);
    std::copy (outputs[1], outputs[1] + processBlockSize, inputs[1]);
}

//==============================================================================
void EqParaWnd::resized()
{
    const std::pair<juce::Component*, Box> layout[] = {
        { &bandList, bandListBox },
        { &frequencyLabel, frequencyLabelBox },
        { &frequencyValue, frequencyValueBox },
        { &gainLabel, gainLabelBox },
        { &gainValue, gainValueBox },
        { &bandwidthLabel, bandwidthLabelBox },
        { &bandwidthValue, bandwidthValueBox },
    };
    for (auto& [child, box] : layout)
        child->setBounds (box.x, rowY, box.w, rowH);
}

void EqParaWnd::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colour (outlineColour));
    g.drawRect (getLocalBounds(), 1);

    // The graph rectangle is stored on every paint because the mouse handlers and moveCentreTo map
    // positions with it.
    graphX = graphLeft;
    graphY = graphTop;
    graphWidth = (int) (getWidth() - graphLeft - graphRightMargin);
    graphHeight = (int) (getHeight() - graphTop - graphBottomMargin);
    g.setColour (juce::Colour (graphColour));
    g.fillRect (graphX, graphY, graphWidth, graphHeight);

    drawGrid (g, graphX, graphY, graphWidth, graphHeight);
    // The band curves are drawn first because drawBandCurve also computes each band's handle
    // positions, which drawBandHandles and mouseDown read. The handles are drawn last so they sit
    // above every curve.
    for (int b = 0; b < numBands; ++b)
        drawBandCurve (g, b, graphX, graphY, graphWidth, graphHeight);
    drawCombinedCurve (g, graphX, graphY, graphWidth, graphHeight);
    for (int b = 0; b < numBands; ++b)
        drawBandHandles (g, b);
}

void EqParaWnd::drawGrid (juce::Graphics& g, int x, int y, int w, int h)
{
    g.setFont (juce::Font (13.0f, juce::Font::plain));
    // Sixteen horizontal lines, spaced h / 15 apart, carry labels from 15 down to -30 in steps of
    // 3, matching topDb and bottomDb. 0 falls on the line at k = 5.
    const float e = (float) h / 15.0f;
    const float f = (float) w / 32.0f;

    for (int k = 0; k <= 15; ++k)
    {
        const int n = 15 - 3 * k;
        const float ly = (float) y + (float) k * e;
        g.setColour (juce::Colour (gridColour));
        g.drawLine ((float) x, ly, (float) (x + w), ly);

        const int top = (int) (ly - e / 2.0f);
        const int bottom = (int) ((float) y + (float) (k + 1) * e - e / 2.0f);
        g.setColour (juce::Colour (textColour));
        g.drawText (juce::String::formatted ("%d", n), x - 23, top, 21, bottom - top, juce::Justification::centred, true);
    }

    // 31 vertical lines split the width into 32 columns, each line labelled with eqAxisAnchors[i].
    for (int i = 1; i <= 31; ++i)
    {
        const float lx = (float) x + (float) i * f;
        g.setColour (juce::Colour (gridColour));
        g.drawLine (lx, (float) y, lx, (float) (y + h));

        const auto text = anchorLabel (eqAxisAnchors[(size_t) i]);
        const int left = (int) (lx - f / 2.0f - 5.0f);
        const int width = (int) ((float) left + f + 12.0f) - left;
        // Odd lines are labelled above the graph and even ones below, so neighbouring labels do
        // not collide. Labels longer than four characters, such as 1.25k, drop to 11 pt.
        const int top = (i % 2 == 1) ? y - 20 : y + h + 3;
        g.setFont (juce::Font (text.length() <= 4 ? 13.0f : 11.0f, juce::Font::plain));
        g.setColour (juce::Colour (textColour));
        g.drawText (text, left, top, width, 20, juce::Justification::centred, true);
    }
}

void EqParaWnd::drawBandCurve (juce::Graphics& g, int b, int x, int y, int w, int h)
{
    auto& band = bands[(size_t) b];
    const bool selected = b == selectedBand();
    // pointX spreads the 321 axis points across the width. levelY maps dB linearly, with topDb at
    // the top edge and bottomDb at the bottom.
    const auto pointX = [&] (int i)
    { return (float) x + (float) (i * w) / 320.0f; };
    const auto levelY = [&] (double db)
    { return (float) ((double) y + (topDb - db) * (double) h / dbSpan); };
    const float zeroDbY = (float) y + (float) h / 3.0f;

    // The centre handle starts at the axis point nearest the band frequency, on the 0 dB line. It
    // stays there only if every response value is exactly 0.
    int p = eq_nearest_axis_point (frequencyAxis, band.frequency);
    band.centreHandle = { pointX (p), zeroDbY };

    juce::Path path;
    double largest = 0.0, half = 0.0;
    for (int i = 0; i <= lastPoint; ++i)
    {
        const float px = pointX (i), py = levelY (band.response[(size_t) i]);
        if (selected)
        {
            if (i == 0)
                path.startNewSubPath (px, py);
            else
                path.lineTo (px, py);
        }
        // The point with the largest absolute response becomes the centre handle and p. half is
        // half of that point's signed level, so boosts and cuts are handled alike.
        if (std::fabs (band.response[(size_t) i]) > largest)
        {
            largest = std::fabs (band.response[(size_t) i]);
            band.centreHandle = { px, py };
            p = i;
            half = band.response[(size_t) i] * 0.5;
        }
    }

    if (selected)
    {
        g.setColour (juce::Colour (bandCurveColour));
        g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    int low = 0, high = 0;
    // If the peak exceeds 0.02 dB, low and high are the points on each side of the peak whose
    // response is closest to half the peak level. A flatter band gets handles 10 points either
    // side, so a flat band centred at point 100 gets 90 and 110.
    if (std::fabs (half) > 0.01)
    {
        double best = 100.0;
        for (int i = 0; i < p; ++i)
            if (const double d = std::fabs (band.response[(size_t) i] - half); d < best)
            {
                best = d;
                low = i;
            }
        best = 100.0;
        for (int i = p + 1; i <= lastPoint; ++i)
            if (const double d = std::fabs (band.response[(size_t) i] - half); d < best)
            {
                best = d;
                high = i;
            }
    }
    else
    {
        low = std::max (p - 10, 0);
        high = std::min (p + 10, lastPoint);
    }

    // The side handles sit midway between the peak and the 0 dB line. They are pushed 5 pixels
    // outward unless that would take them past the graph's edge.
    const float handleY = (band.centreHandle.y + zeroDbY) * 0.5f;
    float lx = pointX (low);
    if (lx > (float) (x + 5))
        lx -= 5.0f;
    float hx = pointX (high);
    if (hx < (float) (x + w - 5))
        hx += 5.0f;
    band.lowHandle = { lx, handleY };
    band.highHandle = { hx, handleY };
}

void EqParaWnd::drawCombinedCurve (juce::Graphics& g, int x, int y, int w, int h)
{
    juce::Path path;
    for (int i = 0; i <= lastPoint; ++i)
    {
        double s = 0.0;
        // The running sum is clamped to the graph's range after each band, so band order matters:
        // bands of +10, +10 and -5 dB give 10, then 15, then 10, where an unclamped sum would
        // reach 15.
        for (const auto& band : bands)
            s = std::min (topDb, std::max (bottomDb, s) + band.response[(size_t) i]);
        const double level = std::max (bottomDb, s);

        const float px = (float) x + (float) (i * w) / 320.0f;
        const float py = (float) ((double) y + (topDb - level) * (double) h / dbSpan);
        if (i == 0)
            path.startNewSubPath (px, py);
        else
            path.lineTo (px, py);
    }
    g.setColour (juce::Colour (combinedCurveColour));
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void EqParaWnd::drawBandHandles (juce::Graphics& g, int b)
{
    const auto& band = bands[(size_t) b];
    g.setColour (juce::Colour (b == selectedBand() ? selectedHandleColour : handleColour));
    // An 8-pixel square marks the peak. The triangles point inward: the low one has its tip at its
    // handle x and its base 8 pixels to the left, and the high one is mirrored, matching the hit
    // boxes in mouseDown.
    g.fillRect (band.centreHandle.x - 4.0f, band.centreHandle.y - 4.0f, 8.0f, 8.0f);

    const auto [lx, ly] = band.lowHandle;
    juce::Path low;
    low.addTriangle (lx, ly, lx - 8.0f, ly - 4.0f, lx - 8.0f, ly + 4.0f);
    g.fillPath (low);

    const auto [hx, hy] = band.highHandle;
    juce::Path high;
    high.addTriangle (hx, hy, hx + 8.0f, hy - 4.0f, hx + 8.0f, hy + 4.0f);
    g.fillPath (high);
}

//==============================================================================
void EqParaWnd::mouseDown (const juce::MouseEvent& e)
{
    // Each press starts with no drag mode set, so a press that hits nothing leaves mouseDrag and
    // mouseUp idle.
    draggingCentre = draggingLow = draggingHigh = false;
    const int mx = e.getPosition().x, my = e.getPosition().y;
    const float fx = (float) mx, fy = (float) my;

    for (int b = 0; b < numBands; ++b)
    {
        const auto& band = bands[(size_t) b];
        const auto [lx, ly] = band.lowHandle;
        // Side handles are tested over the same 8 × 8 area the triangles are drawn in. The first
        // band whose side handle is hit wins, and the loop stops there.
        if (ly - 4.0f < fy && fy < ly + 4.0f && lx - 8.0f < fx && fx < lx)
        {
            draggingLow = true;
            lastDragPosition = e.position;
            bandList.setSelectedId (b + 1, juce::sendNotificationAsync);
            return;
        }

        const auto [hx, hy] = band.highHandle;
        if (hy - 4.0f < fy && fy < hy + 4.0f && hx < fx && fx < hx + 8.0f)
        {
            draggingHigh = true;
            lastDragPosition = e.position;
            bandList.setSelectedId (b + 1, juce::sendNotificationAsync);
            return;
        }

        // A later band whose centre also matches wins.
        const int p = eq_nearest_axis_point (frequencyAxis, band.frequency);
        // The centre is hit-tested at the band's frequency point and set gain, not at the drawn
        // peak, with a tolerance of 3 pixels each way.
        const double gainY = (double) graphY + (topDb - band.gain) * (double) graphHeight / dbSpan;
        if (std::abs (mx - (p * graphWidth) / 320 - graphX) <= 3 && (int) std::fabs ((double) my - gainY) <= 3)
        {
            draggingCentre = true;
            bandList.setSelectedId (b + 1, juce::sendNotificationAsync);
        }
    }
}

void EqParaWnd::mouseDrag (const juce::MouseEvent& e)
{
    const int b = selectedBand();
    if (b < 0)
        return;

    if (draggingCentre)
        moveCentreTo (b, e.getPosition());
    else if (draggingLow)
        stepBandwidth (b, (float) e.getPosition().x <= lastDragPosition.x, e.position);
    else if (draggingHigh)
        stepBandwidth (b, (float) e.getPosition().x > lastDragPosition.x, e.position);
}

void EqParaWnd::mouseUp (const juce::MouseEvent& e)
{
    const int b = selectedBand();
    // A centre drag applies the release position once more, then all drag modes are cleared.
    if (b >= 0 && draggingCentre)
        moveCentreTo (b, e.getPosition());
    draggingCentre = draggingLow = draggingHigh = false;
}

bool EqParaWnd::moveCentreTo (int b, juce::Point<int> position)
{
    // Before the first paint, or on a graph with no area, there is no mapping.
    if (graphWidth <= 0 || graphHeight <= 0)
        return false;

    // Pixel offsets map by integer division to an axis point and a whole-dB step. On a 263-pixel
    // graph, a point 100 pixels below the top gives 100 × 45 / 263 = 17, so the gain becomes 15 -
    // 17 = -2 dB. Because division truncates toward zero, a point just left of or above the graph
    // still maps to 0 and is accepted.
    const int i = ((position.x - graphX) * lastPoint) / graphWidth;
    const int a = ((position.y - graphY) * (int) dbSpan) / graphHeight;
    if (i < 0 || i > lastPoint || a < 0 || a > (int) dbSpan)
        return false;

    auto& band = bands[(size_t) b];
    band.frequency = clampFrequency (frequencyAxis[(size_t) i]);
    band.gain = topDb - (double) a;
    frequencyValue.setText (twoDecimals (band.frequency), juce::dontSendNotification);
    gainValue.setText (twoDecimals (band.gain), juce::dontSendNotification);
    updateBand (b);
    return true;
}

void EqParaWnd::stepBandwidth (int b, bool widen, juce::Point<float> position)
{
    auto& band = bands[(size_t) b];
    band.bandwidth = clampBandwidth (band.bandwidth + (widen ? bandwidthStep : -bandwidthStep));
    bandwidthValue.setText (twoDecimals (band.bandwidth), juce::dontSendNotification);
    updateBand (b);
    // The position is recorded so that the next drag event compares against it.
    lastDragPosition = position;
}
