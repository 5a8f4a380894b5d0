#include "shell/units.h"

void UnitHub::Command(const QString& name, Handler handler) {
  commands_.append({name, handler});
  if (binder_) binder_(name, handler);
}

bool UnitHub::RunCommand(const QString& name) const {
  for (auto it = commands_.crbegin(); it != commands_.crend(); ++it) {
    if (it->first != name) continue;
    // A copy: the handler may give commands of its own while it runs.
    const Handler handler = it->second;
    handler();
    return true;
  }
  return false;
}

void UnitHub::AttachCommandBinder(CommandBinder binder) {
  binder_ = std::move(binder);
  if (!binder_) return;
  for (const auto& [name, handler] : commands_) binder_(name, handler);
}

void UnitHub::Clear() {
  operations_.clear();
  commands_.clear();
}

UnitHub& Units() {
  static UnitHub hub;
  return hub;
}
