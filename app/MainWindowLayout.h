#pragma once

#include <algorithm>

/** The main window's fixed boxes, in pixels (x, y, width, height). The panel
    buttons sit in rows of four under the stage caption, as many rows as there
    are effects, and every box below them keeps its distance to the last row:
    with eight effects (two rows) the window has the coordinates it always had. */
namespace mainwindow
{
struct Box
{
    int x, y, w, h;

    constexpr int bottom() const noexcept { return y + h; }
    constexpr bool operator== (const Box& o) const noexcept { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

constexpr Box sourceLabel { 2, 32, 100, 26 };
constexpr Box infoLabel { 106, 32, 252, 26 };
constexpr Box sourceCombo { 6, 72, 330, 26 };
constexpr Box stageLabel { 2, 116, 150, 26 };

// The talk controls sit in the free strip above the source caption and
// beside the "Process Enable" toggle, clear of every other box.
constexpr Box talkToggle { 2, 2, 192, 26 };
constexpr Box hostLabel { 196, 4, 100, 22 };
constexpr Box connectButton { 300, 3, 56, 24 };

//==============================================================================
constexpr int buttonColumns = 4;
constexpr Box firstPanelButton { 6, 156, 80, 26 };
constexpr int buttonPitchX = 88, buttonPitchY = 37;

/** The panel button numbered button (0 is the first effect), left to right, then down. */
constexpr Box panelButton (int button) noexcept
{
    return { firstPanelButton.x + buttonPitchX * (button % buttonColumns),
             firstPanelButton.y + buttonPitchY * (button / buttonColumns),
             firstPanelButton.w, firstPanelButton.h };
}

/** The bottom edge of the last row of buttons. */
constexpr int buttonsBottom (int numButtons) noexcept
{
    return panelButton (std::max (numButtons, 1) - 1).bottom();
}

//==============================================================================
// Below the buttons, each box at its distance from the last row's bottom edge.

constexpr Box processToggle (int numButtons) noexcept { return { 2, buttonsBottom (numButtons) + 18, 100, 26 }; }

/** The talk status line, beside "Process Enable". */
constexpr Box statusLabel (int numButtons) noexcept { return { 106, processToggle (numButtons).y, 250, 26 }; }

/** Stage list slot (0 .. 3); only the first two are shown. */
constexpr Box stageCombo (int numButtons, int slot) noexcept
{
    return { 6 + 135 * slot, processToggle (numButtons).y + 40, 130, 26 };
}

/** The waveform takes the window's width but for its margins. */
constexpr Box waveform (int numButtons, int windowWidth) noexcept
{
    return { 6, stageCombo (numButtons, 0).y + 44, windowWidth - 13, 100 };
}

/** The notice takes what is left of the window, down to a 10-pixel margin:
    nothing in a window too short for it. */
constexpr Box notice (int numButtons, int windowWidth, int windowHeight) noexcept
{
    const int y = waveform (numButtons, windowWidth).bottom() + 20;
    return { 10, y, windowWidth - 20, std::max (0, windowHeight - y - 10) };
}
} // namespace mainwindow
