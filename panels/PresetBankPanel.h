#pragma once

#include "effects/ReverbPreset.h"
#include "panels/EnginePanel.h"
#include "panels/MyListBoxModel.h"
#include "panels/ReverbPanelLook.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <juce_gui_basics/juce_gui_basics.h>

/** An engine panel whose presets come in banks: a bank list and a preset list
    beside it. Choosing a bank fills the preset list and selects (and applies)
    its first preset; choosing a preset applies it. A preset sets every
    parameter from firstPresetParameter on and leaves the ones before it (the
    output levels) where the user put them. */
template <typename Engine, std::size_t NumBanks, std::size_t NumPresets>
class PresetBankPanel : public EnginePanel<Engine>
{
public:
    static constexpr std::uint32_t numParameters = Engine::numParameters;
    using Bank = ReverbBank<numParameters, NumPresets>;
    using Banks = std::array<Bank, NumBanks>;

    /** Selection callback of both lists. A bank row outside the table
        changes nothing. */
    void onListSelection (int row, juce::ListBox* list)
    {
        if (list == &bankList)
        {
            if (! isBank (row))
                return;

            ReverbPanelLook::fillList (presetModel, banks[(std::size_t) row].presets);
            presetList.updateContent();
            presetList.selectRow (0);
            applyPreset();
            presetList.repaint();
        }
        else if (list == &presetList)
        {
            applyPreset();
        }
    }

    /** Sends the selected preset's values from firstPresetParameter on to the
        engine and moves their rows to them; nothing without a selection in
        both lists. A slider keeps to its step: a preset value between two
        steps reaches the engine as stored, then (when the slider's
        notification arrives) as the slider's value. */
    void applyPreset()
    {
        const int bank = ReverbPanelLook::selectedRow (bankList);
        const int preset = ReverbPanelLook::selectedRow (presetList);

        if (! isBank (bank) || preset < 0 || preset >= (int) NumPresets || presetRows == nullptr)
            return;

        const auto& values = banks[(std::size_t) bank].presets[(std::size_t) preset].values;

        for (std::uint32_t i = firstPresetParameter; i < numParameters; ++i)
        {
            this->dsp->setParameter (i, values[i]);
            presetRows->showValue (i, values[i]);
        }
    }

    MyListBoxModel bankModel;
    MyListBoxModel presetModel;
    juce::ListBox bankList;
    juce::ListBox presetList;

protected:
    PresetBankPanel (const Banks& bankTable, std::uint32_t firstParameterOfPresets, double engineRate)
        : EnginePanel<Engine> (engineRate), banks (bankTable), firstPresetParameter (firstParameterOfPresets)
    {
    }

    /** Fills and adds both lists, then selects the starting bank and preset
        as clicks would: the bank fills the preset list, then the preset
        applies. rows (the panel's row table) shows the applied values. */
    void setUpBanks (const ReverbPanelLook::RowTable& rows, int startBank, int startPreset)
    {
        presetRows = &rows;
        ReverbPanelLook::fillList (bankModel, banks);
        ReverbPanelLook::fillList (presetModel, banks[0].presets);

        const auto onSelection = [this] (int row, juce::ListBox* list)
        { onListSelection (row, list); };
        ReverbPanelLook::setUpList (*this, bankList, bankModel, onSelection);
        ReverbPanelLook::setUpList (*this, presetList, presetModel, onSelection);

        bankList.selectRow (startBank);
        presetList.selectRow (startPreset);
        applyPreset();
    }

private:
    bool isBank (int row) const noexcept { return row >= 0 && row < (int) NumBanks; }

    const Banks& banks;
    const std::uint32_t firstPresetParameter;
    const ReverbPanelLook::RowTable* presetRows = nullptr;
};
