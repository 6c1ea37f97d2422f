// The main window's grid of panel buttons and the boxes below it, for the
// effect table's length and for a table one effect longer.
#include "app/EffectTable.h"
#include "app/MainWindowLayout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mainwindow;

namespace
{
std::vector<Box> boxesOfWindow (int numButtons, int w, int h)
{
    std::vector<Box> boxes { sourceLabel, infoLabel, sourceCombo, stageLabel, talkToggle, hostLabel, connectButton,
                             processToggle (numButtons), statusLabel (numButtons), stageCombo (numButtons, 0),
                             stageCombo (numButtons, 1), waveform (numButtons, w), notice (numButtons, w, h) };
    for (int i = 0; i < numButtons; ++i)
        boxes.push_back (panelButton (i));
    return boxes;
}

bool overlap (const Box& a, const Box& b)
{
    return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.bottom() && b.y < a.bottom();
}
} // namespace

// Eight effects: the coordinates the window has always had.
TEST (MainWindowLayout, EightEffectsKeepTheirPlaces)
{
    const int columns[] = { 6, 94, 182, 270 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (panelButton (i), (Box { columns[i % 4], i < 4 ? 156 : 193, 80, 26 })) << i;

    EXPECT_EQ (processToggle (8), (Box { 2, 237, 100, 26 }));
    EXPECT_EQ (statusLabel (8), (Box { 106, 237, 250, 26 }));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (stageCombo (8, k), (Box { 6 + 135 * k, 277, 130, 26 })) << k;
    EXPECT_EQ (waveform (8, 360), (Box { 6, 321, 347, 100 }));
    EXPECT_EQ (notice (8, 360, 600), (Box { 10, 441, 340, 149 }));
    EXPECT_EQ (notice (8, 360, 440), (Box { 10, 441, 340, 0 }));
}

// A ninth effect opens a third row; everything below moves down by one row
// and nothing overlaps, in a window of the usual size.
TEST (MainWindowLayout, ANinthEffectOpensARow)
{
    EXPECT_EQ (panelButton (8), (Box { 6, 230, 80, 26 }));
    EXPECT_EQ (processToggle (9), (Box { 2, 274, 100, 26 }));
    EXPECT_EQ (stageCombo (9, 1), (Box { 141, 314, 130, 26 }));
    EXPECT_EQ (waveform (9, 360), (Box { 6, 358, 347, 100 }));
    EXPECT_EQ (notice (9, 360, 600), (Box { 10, 478, 340, 112 }));

    for (int n : { numEffects, 9, 12, 13 })
    {
        const auto boxes = boxesOfWindow (n, 360, 600);
        for (size_t a = 0; a < boxes.size(); ++a)
        {
            EXPECT_LE (boxes[a].x + boxes[a].w, 360) << n << " effects, box " << a;
            EXPECT_LE (boxes[a].bottom(), 600) << n << " effects, box " << a;
            for (size_t b = a + 1; b < boxes.size(); ++b)
                EXPECT_FALSE (overlap (boxes[a], boxes[b])) << n << " effects, boxes " << a << " and " << b;
        }
    }
}
