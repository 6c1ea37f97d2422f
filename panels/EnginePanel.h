#pragma once

#include "core/Block.h"
#include "core/BlockStage.h"
#include "panels/ReverbPanelLook.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <juce_gui_basics/juce_gui_basics.h>

/** What the panels of the table-driven engines share: the panel owns its
    engine for the whole run, is the dispatcher's stage for it, builds its
    parameter rows on the engine's hand-over and paints the panel background.

    The knobs' look and the engine are made before the derived panel's
    controls and outlive them. */
template <typename Engine>
class EnginePanel : public juce::Component,
                    public BlockStage
{
public:
    static constexpr int panelWidth = 338, panelHeight = 560;

    template <typename... EngineArgs>
    explicit EnginePanel (EngineArgs&&... engineArgs)
        : dsp (std::make_unique<Engine> (std::forward<EngineArgs> (engineArgs)...))
    {
    }

    /** [processing thread] Runs the engine on one 1024-frame block. */
    void processStage (float* const* inputs, float* const* outputs) override
    {
        dsp->process (inputs, outputs, (std::uint32_t) processBlockSize);
    }

    /** [message thread, never during a block] */
    void setProcessRate (int hz) override { dsp->setSampleRate ((double) hz); }

    void paint (juce::Graphics& g) override { ReverbPanelLook::paintPanel (*this, g); }

    juce::LookAndFeel_V3 lookAndFeel;
    std::unique_ptr<Engine> dsp;

protected:
    /** Sets up the panel's rows from the values waiting in the engine's
        hand-over; a moved control hands its value over. */
    void buildRows (const ReverbPanelLook::RowTable& rows)
    {
        rows.build (
            *this, [this] (std::uint32_t i)
            { return dsp->getPendingParameter (i); },
            lookAndFeel, [this] (std::uint32_t i, float v)
            { dsp->setParameter (i, v); });
    }
};
