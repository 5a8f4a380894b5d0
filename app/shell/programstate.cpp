// The program whose state the lookups Prefs(), Workspace() and Units() still answer for
// code not yet handed its Program: the newest one alive, else one made on first use. They
// go once every unit takes its Program from its install function.
#include <vector>

#include "shell/program.h"

namespace {

std::vector<Program*>& Alive() {
  static std::vector<Program*> alive;
  return alive;
}

Program& Fallback() {
  static Program* fallback = [] {
    auto* made = new Program;
    std::erase(Alive(), made);
    return made;
  }();
  return *fallback;
}

Program& Current() { return Alive().empty() ? Fallback() : *Alive().back(); }

}  // namespace

Program::Program() { Alive().push_back(this); }

Program::~Program() { std::erase(Alive(), this); }

Settings& Prefs() { return Current().settings; }

ImageWorkspace& Workspace() { return Current().workspace; }

UnitHub& Units() { return Current().units; }
