// The filter menu command: runs a registered filter on the current image as one undoable
// step, with the image window's Cancel and progress, and the colour picker for filters
// that ask for a colour.
#pragma once

#include <QString>
#include <cstdint>

#include "filters/qt/winefilters.h"

class FilterRunFeedback;
class PluginDescList;
class Program;

// Runs filter `index` on the program's current document. Native modules run in this process, 64-bit
// and 32-bit Windows modules in their bridge under Wine; other modules, missing modules, a
// missing Wine or bridge and images too large for the interface get a message. Only a
// successful run changes the image and records its undo step. An exception from the
// filter is reported as the program reports errors and changes nothing. One run at a
// time: a run asked for while one is under way is refused.
void RunPhotoshopFilter(Program& program, const PluginDescList& descs, int index,
                        FilterRunFeedback& feedback, const WineBridges& bridges);

// The colour dialog for a filter: the prompt (or the program's own) as caption; returns
// the chosen colour, or the given one when the user cancels. 0x00RRGGBB both ways.
uint32_t PickColorForPlugin(uint32_t color, const QString& prompt);
