#include "shell/units.h"

void UnitHub::Command(const QString& name, Handler handler) {
  commands_.append({name, handler});
  if (binder_) binder_(name, handler);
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
