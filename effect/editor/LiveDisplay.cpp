/*
 * Builds the display's two controls around one shared model. The order matters: the number of
 * meter groups decides the geometry, and the geometry's trace width decides how the model is made.
 * Each control holds its own share of the model, which therefore lives until the last holder is
 * gone.
 */
#include "effect/editor/LiveDisplay.h"

#include <memory>

#include "effect/BrindleParameters.h"
#include "effect/DisplayFeed.h"
#include "effect/editor/DisplayGeometry.h"
#include "effect/editor/DisplayModel.h"
#include "effect/editor/LevelMetersControl.h"
#include "effect/editor/TraceControl.h"

bool AddLiveDisplay(plug::IGraphics& graphics, plug::IPlugBase& plug, int top) {
  // The feed is an optional interface, found at run time. The check comes before anything is
  // added, so a false return leaves `graphics` as it was.
  auto* source = dynamic_cast<FeedsDisplay*>(&plug);
  if (source == nullptr) return false;
  const plug::PluginDescription& description = plug.Description();
  const int groups = static_cast<int>(MeteredPartsOf(description.meters).size());
  const live_display::Geometry geometry = live_display::GeometryFor(graphics.Width(), top, groups);
  // The trace's pixel width is passed on because TraceControl draws one model column per pixel.
  auto model = std::make_shared<DisplayModel>(source->Feed(), geometry.trace.Width(), live_display::kTraceSeconds);
  const int threshold = plug::ParameterIndexOfId(description, brindle_parameters::kThreshold.id);
  graphics.AddControl(std::make_unique<TraceControl>(&plug, geometry, threshold, model));
  graphics.AddControl(std::make_unique<LevelMetersControl>(&plug, geometry, description.meters, model));
  return true;
}
