// Plugs the save optimizer into the save dialog's Optimize button through the unit hub.
#pragma once

class QObject;
class UnitHub;

// owner keeps the optimizer's pane settings and position for as long as it lives.
void InstallSaveOptimizer(UnitHub& units, QObject& owner);
