// Plugs the save optimizer into the save dialog's Optimize button through the unit hub.
#pragma once

class Program;
class QObject;

// owner keeps the optimizer's pane settings and position for as long as it lives.
void InstallSaveOptimizer(Program& program, QObject& owner);
