#pragma once

#include "effect/BrindleDescription.h"
#include "effect/editor/BrindleResources.h"
#include "effect/editor/EditorLayout.h"

// Where the editors' parts stand. Each plug-in's editor is one table below:
// which parameter (by its stable ID), which kind of control, where. The editor
// builds from it and the artwork program draws the background from it, with the
// captions from the parameters' names. A new parameter takes its line in the
// effect's parameter table, one here, and the images drawn again
// (`cmake --build <dir> --target brindle-artwork`); nothing else. A window's
// height is its layout's: a display under the rows makes it taller.

// The original editor: 849 x 155, the eight knobs in one row 103 pixels apart.
constexpr int kEditorWidth = 849;
constexpr int kEditorHeight = 155;
constexpr int kKnobFrames = 20;
constexpr int kKnobCount = 8;
constexpr int kKnobsWithReadout = 7;
constexpr int kFirstKnobLeft = 27;
constexpr int kKnobPitch = 103;
constexpr int kKnobTop = 40;
constexpr int kKnobWidth = 78;
constexpr int kReadoutControlHeight = 99;

namespace brindle_editor {

// The further editors keep the original's grid: columns 103 apart, 27 pixels of
// margin on either side, rows 125 apart (knob, readout and caption, then air).
// A row of more than nine controls would make the window wider than most
// screens' share for a plug-in, so the shapers put their own controls in a
// second row, centred under the first.
inline constexpr int kRowPitch = 125;

constexpr int Column(int column) { return kFirstKnobLeft + kKnobPitch * column; }
constexpr int Row(int row) { return kKnobTop + kRowPitch * row; }
constexpr int WidthForColumns(int columns) {
  return 2 * kFirstKnobLeft + kKnobPitch * (columns - 1) + kControlWidth;
}
constexpr int HeightForRows(int rows) { return kEditorHeight + kRowPitch * (rows - 1); }
// The left edge of the first of `count` controls centred in a window `width` wide.
constexpr int CentredColumn(int width, int count, int position) {
  return (width - (kKnobPitch * (count - 1) + kControlWidth)) / 2 + kKnobPitch * position;
}

using K = ControlKind;
namespace P = brindle_parameters;

// ---- Brindle: 849 x 155, pixel for pixel as it always was ----
inline constexpr ControlPlacement kBrindleControls[] = {
    {P::kPower.id, K::kKnobWithReadout, Column(0), kKnobTop, "RMS", 66},
    {P::kAttack.id, K::kKnobWithReadout, Column(1), kKnobTop, "Attack", 164},
    {P::kAttackRatio.id, K::kKnobWithReadout, Column(2), kKnobTop, "At. fraction", 269},
    {P::kRelease.id, K::kKnobWithReadout, Column(3), kKnobTop, "Release", 373},
    {P::kReleaseRatio.id, K::kKnobWithReadout, Column(4), kKnobTop, "Rel. fraction", 475},
    {P::kThreshold.id, K::kKnobWithReadout, Column(5), kKnobTop, "Threshold", 578},
    {P::kSlope.id, K::kKnobWithReadout, Column(6), kKnobTop, "Slope", 681},
    {P::kSoftness.id, K::kKnob, Column(7), kKnobTop, "Softness", 787},
};
inline constexpr plug::Table<ControlPlacement> kBrindleParts[] = {kBrindleControls};
inline constexpr EditorLayout kBrindleLayout{&kBrindleDescription, kEditorWidth, kEditorHeight,
                                             kBackgroundResourceId, kBackgroundResourceName,
                                             kBrindleParts};

// The new editors' first row: the splitter's eight, each with its readout.
inline constexpr ControlPlacement kSplitterRow[] = {
    {P::kPower.id, K::kKnobWithReadout, Column(0), Row(0)},
    {P::kAttack.id, K::kKnobWithReadout, Column(1), Row(0)},
    {P::kAttackRatio.id, K::kKnobWithReadout, Column(2), Row(0)},
    {P::kRelease.id, K::kKnobWithReadout, Column(3), Row(0)},
    {P::kReleaseRatio.id, K::kKnobWithReadout, Column(4), Row(0)},
    {P::kThreshold.id, K::kKnobWithReadout, Column(5), Row(0)},
    {P::kSlope.id, K::kKnobWithReadout, Column(6), Row(0)},
    {P::kSoftness.id, K::kKnobWithReadout, Column(7), Row(0)},
};
// The stereo plug-ins' Link, at the end of the first row.
inline constexpr ControlPlacement kLinkAtRowEnd[] = {
    {P::kLink.id, K::kKnobWithReadout, Column(8), Row(0)},
};
// The shapers' second row, centred in a window `kWidth` wide.
template <int kWidth>
inline constexpr ControlPlacement kShaperRow[] = {
    {P::kTransientGain.id, K::kKnobWithReadout, CentredColumn(kWidth, 4, 0), Row(1)},
    {P::kSustainGain.id, K::kKnobWithReadout, CentredColumn(kWidth, 4, 1), Row(1)},
    {P::kListen.id, K::kSwitch, CentredColumn(kWidth, 4, 2), Row(1), nullptr, 0,
     kListenSwitchResourceId, kListenSwitchResourceName},
    {P::kOutput.id, K::kKnobWithReadout, CentredColumn(kWidth, 4, 3), Row(1)},
};

// ---- Brindle Stereo: 956 x 155, the eight and Link in one row ----
inline constexpr plug::Table<ControlPlacement> kStereoParts[] = {kSplitterRow, kLinkAtRowEnd};
inline constexpr EditorLayout kStereoLayout{&kBrindleStereoDescription, WidthForColumns(9),
                                            HeightForRows(1), kStereoBackgroundResourceId,
                                            kStereoBackgroundResourceName, kStereoParts};

// ---- Brindle Shaper: 853 x 280, the eight; under them the gains, Listen, Output ----
inline constexpr int kShaperWidth = WidthForColumns(8);
inline constexpr plug::Table<ControlPlacement> kShaperParts[] = {kSplitterRow,
                                                                 kShaperRow<kShaperWidth>};
inline constexpr EditorLayout kShaperLayout{&kBrindleShaperDescription, kShaperWidth,
                                            HeightForRows(2), kShaperBackgroundResourceId,
                                            kShaperBackgroundResourceName, kShaperParts};

// ---- Brindle Shaper Stereo: 956 x 280, the stereo row; the shaper's row under it ----
inline constexpr int kShaperStereoWidth = WidthForColumns(9);
inline constexpr plug::Table<ControlPlacement> kShaperStereoParts[] = {
    kSplitterRow, kLinkAtRowEnd, kShaperRow<kShaperStereoWidth>};
inline constexpr EditorLayout kShaperStereoLayout{
    &kBrindleShaperStereoDescription,  kShaperStereoWidth,
    HeightForRows(2),                  kShaperStereoBackgroundResourceId,
    kShaperStereoBackgroundResourceName, kShaperStereoParts};

// Every editor of the module.
inline constexpr const EditorLayout* kEditorLayouts[] = {&kBrindleLayout, &kStereoLayout,
                                                         &kShaperLayout, &kShaperStereoLayout};

// The layout of `plugin`'s editor, or null when it has none. By the plug-in's
// unique ID: an instance holds a copy of its description.
constexpr const EditorLayout* LayoutFor(const plug::PluginDescription& plugin) {
  for (const EditorLayout* layout : kEditorLayouts)
    if (layout->plugin->unique_id == plugin.unique_id) return layout;
  return nullptr;
}

}  // namespace brindle_editor
